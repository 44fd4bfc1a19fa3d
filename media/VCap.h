// The webcam control. It lists the machine's video and audio sources, binds the chosen camera,
// paints its live preview in its own client area, and hands single frames to its owner on
// request. Frames are read on a capture thread of the control's own: the thread copies each frame
// with its own width, height and stride, hands the copy over under the control's lock and posts a
// call to the GUI thread; it never touches the widget. The control shows no messages: a camera
// that fails shows as one that does not preview.
#pragma once

#include "platform/video/VideoBackend.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace VCap {

// A grabbed frame: an image of its own (deep) pixels, width, height and stride.
class TCapturedBitmap : public QImage {
public:
    TCapturedBitmap() = default;
    explicit TCapturedBitmap(QImage image) : QImage(std::move(image)) {}
};

enum class TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

struct TCapDeviceInfo {
    QString FriendlyName; // as the device reports it, trimmed
    QString UniqueName;   // the friendly name, " (n)" added for the n-th of the same name
    QByteArray Moniker;   // how the backend finds the device again
};
using TCapDeviceList = QList<TCapDeviceInfo>;

// Appends each found device to the list: blank names are skipped, the n-th device of one
// friendly name (counted exactly, case counts) is listed as "<name> (n)" from the second on.
void AppendCapDevices(TCapDeviceList &list, const QList<video::DeviceInfo> &found);

enum class TCapCategory { VideoSources, AudioSources };

// The program's device lists, kept for the whole run (GUI thread only).
TCapDeviceList &CapDevices(TCapCategory category);
// Empties the list of the category and fills it again from the machine: video sources from the
// video backend, audio sources from Qt Multimedia's audio inputs.
void EnumCapDevices(TCapCategory category);
void EnumAllDevices();
void ClearCapDevices();
// The unique name of the first entry with that moniker, else empty.
QString FindDeviceName(const TCapDeviceList &list, const QByteArray &moniker);
// The moniker of the first entry whose unique name equals the name exactly, else empty.
QByteArray FindDeviceMoniker(const TCapDeviceList &list, const QString &name);
// The video sources' unique names in list order; enumerates first when asked or when the list is
// empty.
QStringList GetVideoSourceNames(bool reEnumerate);

// A frame's pixels copied into an image of its own geometry; null for a frame that is not usable.
QImage CopyFrame(const video::FrameView &frame);
// A copied frame in the pixel format the owner asked for.
TCapturedBitmap MakeCapturedBitmap(const QImage &frame, TPixelFormat format);

class TVideoCapture : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TVideoCapture *Sender)>;
    using TBitmapCapturedEvent =
        std::function<void(TVideoCapture *Sender, const TCapturedBitmap &CapturedImage)>;

    explicit TVideoCapture(QWidget *parent = nullptr);
    ~TVideoCapture() override; // stops the preview without raising events

    // Fills the device lists; true when at least one video source exists.
    bool InitCapture();

    // The chosen video source (a moniker from the video source list; empty: none).
    void SetVideoSourceMoniker(const QByteArray &moniker) { FVideoSourceMoniker = moniker; }
    QByteArray VideoSourceMoniker() const { return FVideoSourceMoniker; }
    // Releases the previous binding (stopping the preview) and opens the chosen video source.
    // True when it opened with an acceptable format; otherwise the control stays unbound and
    // StartPreview gives false.
    bool InitCapFilters();
    // The friendly name of the bound video source; empty when none is bound.
    QString VideoSourceName() const { return FVideoSourceName; }

    bool StartPreview(); // true when previewing (already, or now)
    bool StopPreview();  // false when it was not previewing
    bool Previewing() const { return FPreviewing; }
    // Asks for the next frame as a bitmap (OnBitmapGrabbed); false when bitmaps are not wanted
    // or nothing previews. Asking again before it arrives still delivers one.
    bool GrabBitmap();

    QColor Color() const { return FColor; }
    void SetColor(const QColor &color);
    bool WantBitmaps = true;
    bool WantPreview = true;
    TPixelFormat BitmapPixelFormat = TPixelFormat::pf24bit;

    TNotifyEvent OnStartPreview;
    TNotifyEvent OnStopPreview;
    TNotifyEvent OnFrameRendered;
    TNotifyEvent OnDeviceLost;
    TBitmapCapturedEvent OnBitmapGrabbed;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the capture thread and the GUI thread share.
    struct TSampleGrabberCB {
        std::mutex Lock;
        std::atomic<bool> WantBitmap{false};
        std::atomic<bool> Stop{false};
        QImage Latest; // the newest frame, for the preview
        bool FramePosted = false;
        QImage Grabbed; // the frame copied for a bitmap request
    };

    void CaptureLoop(quint64 serial);
    void StopThread();
    void ReleaseSource();
    void WMCapFrame(quint64 serial);
    void WMCapBitmap(quint64 serial);
    void WMDeviceLost(quint64 serial);
    void Raise(const char *where, const TNotifyEvent &event);

    QByteArray FVideoSourceMoniker;
    QString FVideoSourceName;
    std::unique_ptr<video::CaptureStream> FVideoSource;
    bool FPreviewing = false;
    quint64 FSerial = 0; // one per preview run; posted calls of an earlier run are dropped
    QColor FColor{Qt::blue};
    QImage FPreviewImage;
    TSampleGrabberCB FCallback;
    std::thread FThread;
};

} // namespace VCap
