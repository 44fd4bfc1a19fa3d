#include "platform/video/FakeCamera.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace video {

struct FakeVideoBackend::State {
    std::atomic<bool> gone{false};
};

namespace {

class FakeStream : public CaptureStream {
public:
    FakeStream(FakeDevice device, std::shared_ptr<FakeVideoBackend::State> state)
        : FDevice(std::move(device)), FState(std::move(state)) {}

    FrameFormat Format() const override { return FDevice.format; }

    bool Start() override { return !FState->gone; }
    void Stop() override {}

    ReadResult Read(FrameView &frame, int timeoutMs) override {
        if (FState->gone)
            return ReadResult::Lost;
        if (FDevice.frameIntervalMs > timeoutMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return ReadResult::Timeout;
        }
        if (FDevice.frameIntervalMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FDevice.frameIntervalMs));
        if (FDevice.lostAtFrame >= 0 && FFrame == FDevice.lostAtFrame) {
            if (FDevice.comesBack)
                ++FFrame;
            else
                FState->gone = true;
            return ReadResult::Lost;
        }
        const FakeFrame shape = FDevice.frames.isEmpty()
                                    ? FakeFrame{FDevice.format}
                                    : FDevice.frames.at(FFrame % FDevice.frames.size());
        const FrameFormat &format = shape.format;
        Fill(shape);
        frame.format = format;
        frame.data = FBytes.data();
        frame.size = qsizetype(FBytes.size());
        ++FFrame;
        return ReadResult::Frame;
    }

private:
    void Fill(const FakeFrame &shape) {
        const FrameFormat &format = shape.format;
        const qint64 whole = qint64(std::max(format.stride, 0)) * std::max(format.height, 0);
        FBytes.assign(std::size_t(std::max<qint64>(whole - shape.shortBy, 0)), 0);
        const int width = std::min(format.width, kMaxFrameSide + 1);
        for (int y = 0; y < format.height; ++y) {
            for (int x = 0; x < width; ++x) {
                const qint64 at = qint64(y) * format.stride + qint64(x) * kBytesPerPixel;
                if (at < 0 || at + kBytesPerPixel > qint64(FBytes.size()))
                    continue;
                const QRgb c = FakeVideoBackend::PatternPixel(x, y, FFrame);
                FBytes[at] = qRed(c);
                FBytes[at + 1] = qGreen(c);
                FBytes[at + 2] = qBlue(c);
            }
        }
    }

    FakeDevice FDevice;
    std::shared_ptr<FakeVideoBackend::State> FState;
    std::vector<unsigned char> FBytes;
    int FFrame = 0;
};

} // namespace

FakeVideoBackend::FakeVideoBackend() { InstallVideoBackend(this); }

FakeVideoBackend::FakeVideoBackend(QList<FakeDevice> devices) : FakeVideoBackend() {
    SetDevices(std::move(devices));
}

FakeVideoBackend::~FakeVideoBackend() { InstallVideoBackend(nullptr); }

void FakeVideoBackend::SetDevices(QList<FakeDevice> devices) {
    FDevices = std::move(devices);
    FStates.clear();
    for (qsizetype i = 0; i < FDevices.size(); ++i)
        FStates.append(std::make_shared<State>());
}

QList<DeviceInfo> FakeVideoBackend::Devices() {
    QList<DeviceInfo> found;
    for (qsizetype i = 0; i < FDevices.size(); ++i) {
        if (!FStates.at(i)->gone)
            found.append({FDevices.at(i).id, FDevices.at(i).name});
    }
    return found;
}

std::unique_ptr<CaptureStream> FakeVideoBackend::Open(const QByteArray &id) {
    for (qsizetype i = 0; i < FDevices.size(); ++i) {
        const FakeDevice &d = FDevices.at(i);
        if (d.id != id || FStates.at(i)->gone)
            continue;
        ++FOpenCount;
        if (d.failsToOpen)
            return nullptr;
        return std::make_unique<FakeStream>(d, FStates.at(i));
    }
    return nullptr;
}

QRgb FakeVideoBackend::PatternPixel(int x, int y, int frame) {
    return qRgb((x + 3 * frame) & 0xFF, y & 0xFF, (7 * x + 13 * y + frame) & 0xFF);
}

} // namespace video
