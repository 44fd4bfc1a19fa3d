// One grabbed frame of the webcam control: the capture thread's copy of the fake camera's frame
// (CopyFrame) and the bitmap the owner gets (MakeCapturedBitmap: the default 24-bit form, and the
// room window's 16-bit form), beside a plain QImage copy of the same frame as the yardstick.
// Prints Google Benchmark's table, then each against the plain copy at 320x240 and 640x480.
#include "media/VCap.h"
#include "platform/video/FakeCamera.h"
#include "bench/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One frame read from a fake camera of that size, kept with its stream.
struct TOneFrame {
    std::unique_ptr<video::CaptureStream> Stream;
    video::FrameView View;
};

TOneFrame ReadFrame(video::FakeVideoBackend &Fake, int Width, int Height) {
    video::FakeDevice Device;
    Device.id = "bench";
    Device.name = "Bench";
    Device.format = {Width, Height, Width * video::kBytesPerPixel};
    Device.frameIntervalMs = 0;
    Fake.SetDevices({Device});
    TOneFrame F;
    F.Stream = Fake.Open("bench");
    if (!F.Stream || !F.Stream->Start() || F.Stream->Read(F.View, 1000) != video::ReadResult::Frame)
        F.Stream.reset();
    return F;
}

void GrabBench(benchmark::State &State, int Width, int Height, VCap::TPixelFormat Format) {
    video::FakeVideoBackend Fake;
    const TOneFrame F = ReadFrame(Fake, Width, Height);
    if (!F.Stream) {
        State.SkipWithError("the fake camera gave no frame");
        return;
    }
    for (auto _ : State) {
        const QImage Copy = VCap::CopyFrame(F.View);
        benchmark::DoNotOptimize(VCap::MakeCapturedBitmap(Copy, Format));
    }
    State.SetBytesProcessed(State.iterations() * F.View.size);
}

void QImageCopyBench(benchmark::State &State, int Width, int Height) {
    video::FakeVideoBackend Fake;
    const TOneFrame F = ReadFrame(Fake, Width, Height);
    if (!F.Stream) {
        State.SkipWithError("the fake camera gave no frame");
        return;
    }
    for (auto _ : State) {
        const QImage Wrapped(F.View.data, F.View.format.width, F.View.format.height,
                             F.View.format.stride, QImage::Format_RGB888);
        benchmark::DoNotOptimize(Wrapped.copy());
    }
    State.SetBytesProcessed(State.iterations() * F.View.size);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<TPair> Pairs;
    for (const auto &[W, H] : {std::pair{320, 240}, std::pair{640, 480}}) {
        const std::string N = "/" + std::to_string(W) + "x" + std::to_string(H);
        const int Width = W, Height = H;
        benchmark::RegisterBenchmark(("Grab_24bit" + N).c_str(), GrabBench, Width, Height,
                                     VCap::TPixelFormat::pf24bit)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Grab_16bit" + N).c_str(), GrabBench, Width, Height,
                                     VCap::TPixelFormat::pf16bit)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("QImage_copy" + N).c_str(), QImageCopyBench, Width, Height)
            ->Unit(benchmark::kMicrosecond);
        Pairs.push_back({"Grab_24bit" + N, "QImage_copy" + N});
        Pairs.push_back({"Grab_16bit" + N, "QImage_copy" + N});
    }
    TSideBySide Reporter;
    if (!RunSideBySide(argc, argv, Reporter))
        return 1;

    PrintPairs(Reporter, Pairs, "grab vs QImage copy", 24, "grab us", 12, "QImage copy us", 14);
    return 0;
}
