// A fake camera backend for tests and benchmarks. Each device delivers frames of a known pattern
// (PatternPixel) at its own pace; a device can fail to open, be lost at a given frame, or
// deliver frames whose size changes or whose bytes do not cover what they claim.
#pragma once

#include "platform/video/VideoBackend.h"

#include <QRgb>

#include <atomic>

namespace video {

struct FakeFrame {
    FrameFormat format;
    qsizetype shortBy = 0; // the frame's bytes fall this much short of stride x height
};

struct FakeDevice {
    QByteArray id;
    QString name;
    FrameFormat format{320, 240, 320 * kBytesPerPixel}; // what Open sets up
    // The frames in turn, repeating; empty: every frame whole, in the device's format.
    QList<FakeFrame> frames;
    bool failsToOpen = false;
    int lostAtFrame = -1;    // frames 0 to n-1 arrive, then the device is gone
    bool comesBack = false;  // lost at that frame only: it streams again once started again
    int frameIntervalMs = 2; // the camera's pace; 0 delivers at once
};

class FakeVideoBackend : public VideoBackend {
public:
    // Installs itself while it lives.
    FakeVideoBackend();
    explicit FakeVideoBackend(QList<FakeDevice> devices);
    ~FakeVideoBackend() override;

    QList<DeviceInfo> Devices() override;
    std::unique_ptr<CaptureStream> Open(const QByteArray &id) override;

    void SetDevices(QList<FakeDevice> devices);
    int OpenCount() const { return FOpenCount; }

    // The colour of pixel (x, y) of frame number `frame` (counted from 0 since the device opened).
    static QRgb PatternPixel(int x, int y, int frame);

    struct State; // one per device, shared with its streams: whether it is gone

private:
    QList<FakeDevice> FDevices;
    QList<std::shared_ptr<State>> FStates;
    std::atomic<int> FOpenCount{0};
};

} // namespace video
