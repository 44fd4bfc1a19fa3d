// A fake camera backend for tests and benchmarks. Each device delivers frames of a known pattern
// (PatternPixel) at its own pace; a device can fail to open, be lost at a given frame, or
// deliver frames whose size changes or whose bytes do not cover what they claim. A device may list
// modes (pixel formats and sizes; setting one changes the size of its frames) and controls, which
// it keeps, as a real device does, from one opening to the next.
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
    int lostAtFrame = -1;          // frames 0 to n-1 arrive, then the device is gone
    bool comesBack = false;        // lost at that frame only: it streams again once started again
    int frameIntervalMs = 2;       // the camera's pace; 0 delivers at once
    QList<CaptureMode> modes;      // empty: the device lists no mode
    int currentMode = -1;          // the mode it is set to at first; -1: none (its format)
    QList<CameraControl> controls; // with their values at first
    bool refusesModes = false;     // SetMode fails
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

    // What the device holds now: its mode's index (-1: none set) and a control's value (0 for a
    // control it does not list); how many times a control was set on it.
    int CurrentModeIndex(const QByteArray &id) const;
    qint32 ControlValue(const QByteArray &id, quint32 control) const;
    int ControlWrites(const QByteArray &id) const;

    struct State; // one per device, shared with its streams: whether it is gone

private:
    std::shared_ptr<State> StateOf(const QByteArray &id) const;

    QList<FakeDevice> FDevices;
    QList<std::shared_ptr<State>> FStates;
    std::atomic<int> FOpenCount{0};
};

} // namespace video
