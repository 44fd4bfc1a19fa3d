// Video capture devices. The real backend is V4L2 with libv4lconvert (V4l2Backend.h); tests and
// benchmarks install a fake camera (FakeCamera.h). Frames always reach the program as 24-bit RGB
// rows (red, green, blue bytes), each frame with its own width, height and row stride.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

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

// One capture mode of a device: a pixel format of its own (a V4L2 FOURCC) at one frame size.
struct CaptureMode {
    quint32 fourcc = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;    // of the device's format (12 for the 4:2:0 formats, 24 for JPEG)
    double frameRate = 0;    // frames per second the device picks in this mode; 0: unknown
    double maxFrameRate = 0; // the fastest and the slowest it offers; 0: unknown
    double minFrameRate = 0;

    bool operator==(const CaptureMode &) const = default;
};

// The bits per pixel of a V4L2 pixel format, 0 for one the program does not know.
int BitsPerPixel(quint32 fourcc);
// The four characters of a FOURCC ("YUYV"), blanks for the bytes that are not printable.
QString FourccText(quint32 fourcc);

// One of the device's own controls (brightness, contrast, exposure...), as the driver lists it.
enum class ControlKind { Integer, Boolean, Menu, IntegerMenu, Button };

struct ControlMenuItem {
    qint32 index = 0;
    QString name; // a Menu's item text; an IntegerMenu's value in decimal
};

struct CameraControl {
    quint32 id = 0;
    QString name;
    ControlKind kind = ControlKind::Integer;
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 step = 1;
    qint32 defaultValue = 0;
    qint32 value = 0;
    bool readOnly = false;
    bool inactive = false; // not usable in the device's present state (an automatic mode is on)
    QList<ControlMenuItem> menu;
};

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

    // The device's modes: each pixel format of its own at each frame size, in the device's
    // order. Empty when it lists none.
    virtual QList<CaptureMode> Modes() const { return {}; }
    // The mode the device is set to (frame rates left 0).
    virtual CaptureMode CurrentMode() const { return {}; }
    // Sets one of the listed modes; only while stopped. Afterwards Format() is the mode's size.
    virtual bool SetMode(const CaptureMode &) { return false; }

    // The device's controls with their present values. Controls and SetControl run on the GUI
    // thread, also while the capture thread reads.
    virtual QList<CameraControl> Controls() { return {}; }
    // Sets a control at once; false when the device refused it.
    virtual bool SetControl(quint32, qint32) { return false; }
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
