// Video capture devices. The real backend is V4L2 with libv4lconvert (V4l2Backend.h); tests and
// benchmarks install a fake camera (FakeCamera.h). Frames always reach the program as 24-bit RGB
// rows (red, green, blue bytes), each frame with its own width, height and row stride.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace video {

// The largest frame side accepted from a device, in pixels.
constexpr int kMaxFrameSide = 4096;
constexpr int kBytesPerPixel = 3;

struct FrameFormat {
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next
};

// A format the program takes: both sides from 1 to kMaxFrameSide and rows wide enough for their
// pixels.
bool FormatAcceptable(const FrameFormat &format);

// One frame as a device delivered it; the bytes belong to the stream.
struct FrameView {
    FrameFormat format;
    const unsigned char *data = nullptr;
    qsizetype size = 0;
};

// An acceptable format whose bytes cover every row it claims (the last row needs only its
// pixels, not its padding).
bool FrameUsable(const FrameView &frame);

struct DeviceInfo {
    QByteArray id; // how the backend opens it again (a device node's path)
    QString name;  // as the device reports it
};

enum class ReadResult { Frame, Timeout, Lost };

// An opened capture device. Start, Stop and the destructor run on the GUI thread while no
// thread reads; Read runs on the capture thread between Start and Stop.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // The format the device was set to (its frames carry their own, which Read reports).
    virtual FrameFormat Format() const = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Waits at most timeoutMs for the next frame. A Frame stays valid until the next Read or Stop.
    // Lost: the device went away; the stream delivers nothing more.
    virtual ReadResult Read(FrameView &frame, int timeoutMs) = 0;
};

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    // The capture devices, in the machine's order.
    virtual QList<DeviceInfo> Devices() = 0;
    // Opens a device and sets its format; nullptr when it cannot be opened. (The component
    // refuses a stream whose format is not acceptable, whichever backend opened it.)
    virtual std::unique_ptr<CaptureStream> Open(const QByteArray &id) = 0;
};

// The backend in use: V4L2 over /dev unless a test installed another.
VideoBackend &CurrentVideoBackend();
// Installs a backend (not owned; nullptr restores the real one).
void InstallVideoBackend(VideoBackend *backend);

} // namespace video
