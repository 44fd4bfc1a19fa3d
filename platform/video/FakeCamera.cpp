/*
 * Simulates cameras in memory, with modes, controls, frame timing and failures taken from
 * FakeDevice descriptions. The backend installs itself on construction and keeps one State per
 * device; Open gives a stream its own copy of the description and a share of that State. A mode or
 * control set through a stream is therefore visible to the backend's query methods and to later
 * streams of the same device. Read paces itself by sleeping, then fills a buffer with a pattern
 * computed from pixel position and frame number.
 */
#include "platform/video/FakeCamera.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace video {

struct FakeVideoBackend::State {
    // Atomic because it is read and set without the lock. Once true, the device is no longer
    // listed, opened or started, until SetDevices makes new states.
    std::atomic<bool> gone{false};
    mutable std::mutex lock; // over what follows: the GUI thread sets, the capture thread reads
    // Index into the device's modes; -1 means none is chosen and the device's own format applies.
    int mode = -1;
    QList<CameraControl> controls;
    int controlWrites = 0;
};

namespace {

class FakeStream : public CaptureStream {
public:
    FakeStream(FakeDevice device, std::shared_ptr<FakeVideoBackend::State> state)
        : FDevice(std::move(device)), FState(std::move(state)) {}

    FrameFormat Format() const override {
        std::lock_guard<std::mutex> lock(FState->lock);
        if (FState->mode < 0)
            return FDevice.format;
        const CaptureMode &m = FDevice.modes.at(FState->mode);
        return {m.width, m.height, m.width * kBytesPerPixel};
    }

    QList<CaptureMode> Modes() const override { return FDevice.modes; }

    CaptureMode CurrentMode() const override {
        std::lock_guard<std::mutex> lock(FState->lock);
        if (FState->mode < 0)
            return {};
        CaptureMode m = FDevice.modes.at(FState->mode);
        // The rates are cleared, so the answer tells only the pixel format and size.
        m.frameRate = m.maxFrameRate = m.minFrameRate = 0;
        return m;
    }

    bool SetMode(const CaptureMode &mode) override {
        if (FDevice.refusesModes)
            return false;
        for (qsizetype i = 0; i < FDevice.modes.size(); ++i) {
            const CaptureMode &m = FDevice.modes.at(i);
            // Frame rates are not compared: of modes that differ only in rate, the first is
            // chosen.
            if (m.fourcc == mode.fourcc && m.width == mode.width && m.height == mode.height) {
                std::lock_guard<std::mutex> lock(FState->lock);
                FState->mode = int(i);
                return true;
            }
        }
        return false;
    }

    QList<CameraControl> Controls() override {
        std::lock_guard<std::mutex> lock(FState->lock);
        return FState->controls;
    }

    bool SetControl(quint32 id, qint32 value) override {
        std::lock_guard<std::mutex> lock(FState->lock);
        for (CameraControl &c : FState->controls) {
            if (c.id != id)
                continue;
            // A refused write changes neither the value nor the write count.
            if (c.readOnly || c.inactive || value < c.minimum || value > c.maximum)
                return false;
            // Menu indices may have gaps, so being within minimum and maximum is not enough; the
            // value must be one of the listed items.
            if ((c.kind == ControlKind::Menu || c.kind == ControlKind::IntegerMenu) &&
                std::none_of(c.menu.begin(), c.menu.end(),
                             [&](const ControlMenuItem &item) { return item.index == value; }))
                return false;
            // A button press has no value to keep, but it still counts as a write.
            if (c.kind != ControlKind::Button)
                c.value = value;
            ++FState->controlWrites;
            return true;
        }
        return false;
    }

    bool Start() override { return !FState->gone; }
    void Stop() override {}

    ReadResult Read(FrameView &frame, int timeoutMs) override {
        if (FState->gone)
            return ReadResult::Lost;
        // The wait starts afresh on each call. With an interval of 100 and a timeout of 40, each
        // read sleeps 40 ms and reports Timeout, and no frame is produced.
        if (FDevice.frameIntervalMs > timeoutMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return ReadResult::Timeout;
        }
        if (FDevice.frameIntervalMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FDevice.frameIntervalMs));
        // With lostAtFrame 2, frames 0 and 1 arrive and the third read is Lost. If the device
        // comes back, the counter moves to 3 so that the next read delivers; otherwise the shared
        // state marks it gone for its other streams too.
        if (FDevice.lostAtFrame >= 0 && FFrame == FDevice.lostAtFrame) {
            if (FDevice.comesBack)
                ++FFrame;
            else
                FState->gone = true;
            return ReadResult::Lost;
        }
        // Listed frames repeat in a cycle: with three of them, frame 4 uses entry 1. With none
        // listed, Format() supplies the current mode's size; it takes the lock itself, so the lock
        // must not be held here.
        const FakeFrame shape = FDevice.frames.isEmpty()
                                    ? FakeFrame{Format()}
                                    : FDevice.frames.at(FFrame % FDevice.frames.size());
        const FrameFormat &format = shape.format;
        Fill(shape);
        frame.format = format;
        // The view points into the stream's own buffer, so its data holds only until the next Read
        // refills it or the stream is destroyed.
        frame.data = FBytes.data();
        frame.size = qsizetype(FBytes.size());
        ++FFrame;
        return ReadResult::Frame;
    }

private:
    void Fill(const FakeFrame &shape) {
        const FrameFormat &format = shape.format;
        // Computed in 64 bits so that large strides and heights do not overflow; negative ones
        // count as 0. Stride 12, height 2 and shortBy 5 give 24 - 5 = 19 bytes.
        const qint64 whole = qint64(std::max(format.stride, 0)) * std::max(format.height, 0);
        FBytes.assign(std::size_t(std::max<qint64>(whole - shape.shortBy, 0)), 0);
        // Bounds the inner loop for a format that declares a huge width; the format handed to the
        // reader keeps the declared width.
        const int width = std::min(format.width, kMaxFrameSide + 1);
        for (int y = 0; y < format.height; ++y) {
            for (int x = 0; x < width; ++x) {
                const qint64 at = qint64(y) * format.stride + qint64(x) * kBytesPerPixel;
                // Skips pixels that do not fit whole into the buffer, as at the end of a shortened
                // frame.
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
    // FStates runs parallel to FDevices, index by index, so both are replaced together. Streams
    // opened earlier keep their old State alive and no longer affect the new ones.
    FStates.clear();
    for (const FakeDevice &d : FDevices) {
        auto state = std::make_shared<State>();
        // An index outside the mode list becomes -1, which keeps the later modes.at() calls in
        // range.
        state->mode = d.currentMode >= 0 && d.currentMode < d.modes.size() ? d.currentMode : -1;
        state->controls = d.controls;
        FStates.append(state);
    }
}

std::shared_ptr<FakeVideoBackend::State> FakeVideoBackend::StateOf(const QByteArray &id) const {
    for (qsizetype i = 0; i < FDevices.size(); ++i) {
        if (FDevices.at(i).id == id)
            return FStates.at(i);
    }
    return nullptr;
}

int FakeVideoBackend::CurrentModeIndex(const QByteArray &id) const {
    const std::shared_ptr<State> state = StateOf(id);
    if (!state)
        return -1;
    std::lock_guard<std::mutex> lock(state->lock);
    return state->mode;
}

qint32 FakeVideoBackend::ControlValue(const QByteArray &id, quint32 control) const {
    const std::shared_ptr<State> state = StateOf(id);
    if (!state)
        return 0;
    std::lock_guard<std::mutex> lock(state->lock);
    for (const CameraControl &c : state->controls) {
        if (c.id == control)
            return c.value;
    }
    return 0;
}

int FakeVideoBackend::ControlWrites(const QByteArray &id) const {
    const std::shared_ptr<State> state = StateOf(id);
    if (!state)
        return 0;
    std::lock_guard<std::mutex> lock(state->lock);
    return state->controlWrites;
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
        // Counted before the failure check, so failed attempts count too; unknown or lost devices
        // do not.
        ++FOpenCount;
        if (d.failsToOpen)
            return nullptr;
        return std::make_unique<FakeStream>(d, FStates.at(i));
    }
    return nullptr;
}

QRgb FakeVideoBackend::PatternPixel(int x, int y, int frame) {
    // Each channel wraps at 256, and red and blue shift with the frame number, so successive
    // frames differ. Pixel (10, 5) of frame 2 gives red 10 + 6 = 16, green 5 and blue 70 + 65 + 2
    // = 137.
    return qRgb((x + 3 * frame) & 0xFF, y & 0xFF, (7 * x + 13 * y + frame) & 0xFF);
}

} // namespace video
