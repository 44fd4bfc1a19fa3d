// The room's video frames: the send road of one grabbed frame (compress at 90, decode at half
// scale, compress at 50) beside a bare TurboJPEG compress at 50 of the already halved frame, the
// yardstick of what the road's two extra steps cost; and the decode of a received frame as the
// viewer slots do it. Prints Google Benchmark's table, then the send road against the bare
// compress at 320x240 and 640x480, and a received frame taken into the least viewer slot
// (decoded at the decoder's scale for the slot, stretched to it once) against the whole decode
// and one stretch of the same frame, at the largest frame a camera of the program sends and at
// 4096 x 4096, which a hostile peer sends and the slot refuses.
#include "bench/SideBySide.h"
#include "media/VideoFrame.h"
#include "platform/video/FakeCamera.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A frame of the fake camera's pattern, as RGB rows.
videoframe::TRgbImage CameraFrame(int Width, int Height) {
    videoframe::TRgbImage Image;
    Image.Width = Width;
    Image.Height = Height;
    Image.Pixels.resize(qsizetype(Width) * Height * 3);
    auto *P = reinterpret_cast<uchar *>(Image.Pixels.data());
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X, P += 3) {
            const QRgb C = video::FakeVideoBackend::PatternPixel(X, Y, 5);
            P[0] = uchar(qRed(C)), P[1] = uchar(qGreen(C)), P[2] = uchar(qBlue(C));
        }
    return Image;
}

void SendRoadBench(benchmark::State &State, int Width, int Height) {
    const videoframe::TRgbImage Frame = CameraFrame(Width, Height);
    const auto *Rgb = reinterpret_cast<const uchar *>(Frame.Pixels.constData());
    for (auto _ : State)
        benchmark::DoNotOptimize(videoframe::MakeFrameImage(Rgb, Width, Width * 3, Height));
    State.SetBytesProcessed(State.iterations() * Frame.Pixels.size());
}

void BareCompressBench(benchmark::State &State, int Width, int Height) {
    // The halved frame the road ends with, compressed once at 50.
    const videoframe::TRgbImage Half = videoframe::DecodeJpeg(
        videoframe::CompressJpeg(CameraFrame(Width, Height), videoframe::kFirstQuality), true);
    if (Half.IsNull()) {
        State.SkipWithError("no halved frame");
        return;
    }
    for (auto _ : State)
        benchmark::DoNotOptimize(videoframe::CompressJpeg(Half, videoframe::kSendQuality));
    State.SetBytesProcessed(State.iterations() * Half.Pixels.size());
}

void ReceivedDecodeBench(benchmark::State &State, int Width, int Height) {
    const videoframe::TRgbImage Frame = CameraFrame(Width, Height);
    const QByteArray Message = videoframe::MakeVideoFramePacket(
        videoframe::MakeFrameImage(reinterpret_cast<const uchar *>(Frame.Pixels.constData()), Width,
                                   Width * 3, Height),
        "webcam");
    for (auto _ : State) {
        videoframe::TVideoFrame F;
        videoframe::ReadVideoFramePacket(Message, F);
        benchmark::DoNotOptimize(videoframe::DecodeJpeg(F.Image));
    }
    State.SetBytesProcessed(State.iterations() * Message.size());
}

// The least viewer slot's picture.
constexpr int kSlotWidth = 168, kSlotHeight = 104;

// A received message of a frame of that size, compressed as it is (not halved): smooth colour
// ramps, so that even the 4096 x 4096 image fits in one message of the video link.
QByteArray WholeFrameMessage(int Side) {
    videoframe::TRgbImage Image;
    Image.Width = Image.Height = Side;
    Image.Pixels.resize(qsizetype(Side) * Side * 3);
    auto *P = reinterpret_cast<uchar *>(Image.Pixels.data());
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X, P += 3)
            P[0] = uchar(X * 255 / Side), P[1] = uchar(Y * 255 / Side), P[2] = uchar((X + Y) / 64);
    return videoframe::MakeVideoFramePacket(
        videoframe::CompressJpeg(Image, videoframe::kSendQuality), "hostile");
}

// The picture a slot holds: the decoded rows stretched to the slot.
QImage SlotPicture(const videoframe::TRgbImage &Rgb) {
    const QImage Rows(reinterpret_cast<const uchar *>(Rgb.Pixels.constData()), Rgb.Width,
                      Rgb.Height, qsizetype(Rgb.Width) * 3, QImage::Format_RGB888);
    return Rows.scaled(kSlotWidth, kSlotHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// What the slot does with a received frame.
void SlotFrameBench(benchmark::State &State, int Side) {
    const QByteArray Message = WholeFrameMessage(Side);
    qsizetype Decoded = 0;
    for (auto _ : State) {
        videoframe::TVideoFrame F;
        videoframe::ReadVideoFramePacket(Message, F);
        const videoframe::TRgbImage Rgb =
            videoframe::DecodeReceivedFrame(F.Image, kSlotWidth, kSlotHeight);
        Decoded = Rgb.Pixels.size();
        if (!Rgb.IsNull())
            benchmark::DoNotOptimize(SlotPicture(Rgb));
    }
    State.counters["decoded_bytes"] = double(Decoded);
    State.counters["message_bytes"] = double(Message.size());
}

// The yardstick: the frame decoded whole, then stretched to the slot once.
void WholeDecodeBench(benchmark::State &State, int Side) {
    const QByteArray Message = WholeFrameMessage(Side);
    qsizetype Decoded = 0;
    for (auto _ : State) {
        videoframe::TVideoFrame F;
        videoframe::ReadVideoFramePacket(Message, F);
        const videoframe::TRgbImage Rgb = videoframe::DecodeJpeg(F.Image);
        Decoded = Rgb.Pixels.size();
        if (!Rgb.IsNull())
            benchmark::DoNotOptimize(SlotPicture(Rgb));
    }
    State.counters["decoded_bytes"] = double(Decoded);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<TPair> Pairs;
    for (const auto &[W, H] : {std::pair{320, 240}, std::pair{640, 480}}) {
        const std::string N = "/" + std::to_string(W) + "x" + std::to_string(H);
        const int Width = W, Height = H;
        benchmark::RegisterBenchmark(("SendRoad" + N).c_str(), SendRoadBench, Width, Height)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BareCompress50_half" + N).c_str(), BareCompressBench, Width,
                                     Height)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ReceivedDecode" + N).c_str(), ReceivedDecodeBench, Width,
                                     Height)
            ->Unit(benchmark::kMicrosecond);
        Pairs.push_back({"SendRoad" + N, "BareCompress50_half" + N});
    }
    for (const int Side : {videoframe::kMaxReceivedSide, 4096}) {
        const std::string N = "/" + std::to_string(Side) + "x" + std::to_string(Side);
        benchmark::RegisterBenchmark(("SlotFrame" + N).c_str(), SlotFrameBench, Side)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WholeDecodeAndStretch" + N).c_str(), WholeDecodeBench, Side)
            ->Unit(benchmark::kMillisecond);
        Pairs.push_back({"SlotFrame" + N, "WholeDecodeAndStretch" + N});
    }
    TSideBySide Reporter;
    if (!RunSideBySide(argc, argv, Reporter))
        return 1;

    PrintPairs(Reporter, Pairs, "ours vs yardstick", 24, "ours us", 12, "yardstick us", 16);
    return 0;
}
