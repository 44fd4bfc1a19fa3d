// The webcam control. It lists the machine's video and audio sources, binds the chosen camera,
// paints its live preview in its own client area, and hands single frames to its owner on
// request. Frames are read on a capture thread of the control's own: the thread copies each frame
// with its own width, height and stride, hands the copy over under the control's lock and posts a
// call to the GUI thread; it never touches the widget. The control shows no messages: a camera
// that fails shows as one that does not preview.
#pragma once

#include "media/GraphConfig.h"
#include "platform/video/VideoBackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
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

enum class TDVResolution { dvrDontWorry, dvrFull, dvrHalf, dvrQuater, dvrDC };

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

// ---- Modes ----

// The media subtype of a FOURCC format: {FOURCC-0000-0010-8000-00AA00389B71}.
QUuid FourccSubType(quint32 fourcc);
// The FOURCC of such a subtype; 0 for a subtype of another kind.
quint32 SubTypeFourcc(const QUuid &subType);
// The subtypes of integer PCM ({00000001-...}) and of 32-bit float samples ({00000003-...}).
QUuid PcmSubType();
QUuid FloatSubType();
// A device mode as a video mode record, and an audio format as an audio mode record.
TVideoCapMode VideoCapModeOf(const video::CaptureMode &mode);
TAudioCapMode AudioCapModeOf(const QAudioFormat &format);
// The formats an audio input offers: each sample format at each channel count (1 or 2) and each
// usual rate within its range.
QList<QAudioFormat> AudioFormatsOf(const QAudioDevice &device);
// Equal subtype and channels, and for PCM equal rate and sample size, for any other subtype
// equal rate and average rate.
bool SameAudioMode(const TAudioCapMode &a, const TAudioCapMode &b);
// Equal subtype, width, height and bits.
bool SameVideoMode(const TVideoCapMode &a, const TVideoCapMode &b);

// ---- Property dialogs ----

constexpr int kCapDialogCount = 14;
// The names of the dialogs 0 to 13, by index (the index is the bit of the available set).
extern const char *const CapDialogNames[kCapDialogCount];
// The two that a V4L2 camera has: its own controls (the capture filter's pages) and the capture
// format (the capture pin's stream configuration). The others have no counterpart here.
constexpr int kVideoCaptureFilterDialog = 3;
constexpr int kVideoCapturePinDialog = 9;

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

    // ---- Settings transfer ----
    // Releases the binding, takes the record's flags, names and modes, binds the devices it
    // names, and starts the preview when the record wants one; then OnChangeDevice and
    // OnChangeCompressor.
    void LoadConfig(const TGraphConfig *config);
    // The control's setting into the record (after its reset).
    void SaveConfig(TGraphConfig *config);

    // ---- Modes (refused while a file capture runs: none ever does) ----
    int VideoCapModeCount() const;
    TVideoCapMode VideoCapMode() const;                 // the current one
    TVideoCapMode VideoCapModeByIndex(int index) const; // with its frame rates; zero outside
    // Stops the preview and sets the mode; the preview stays stopped until started again.
    // OnChangeVCapMode when the device took it.
    bool SetVideoCapModeByIndex(int index);
    // True at once when the current mode equals the record; else the first equal mode is set.
    bool SetVideoCapMode(const TVideoCapMode &mode);
    int AudioCapModeCount() const;
    TAudioCapMode AudioCapMode() const;
    TAudioCapMode AudioCapModeByIndex(int index) const;
    bool SetAudioCapModeByIndex(int index);
    bool SetAudioCapMode(const TAudioCapMode &mode);
    TDVResolution DVResolution() const { return FDVResolution; }
    void SetDVResolution(TDVResolution value); // no DV camera here: kept as a value

    // ---- Property dialogs ----
    // Works out which dialogs the bound devices offer (run at every binding).
    void FindDialogs();
    bool DialogAvailable(int index) const;
    // False when the dialog is not available; otherwise shows it (modal) and gives true.
    bool ShowDialog(int index);

    // The chosen audio source (a moniker of the audio source list; empty: none).
    void SetAudioSourceMoniker(const QByteArray &moniker) { FAudioSourceMoniker = moniker; }
    QByteArray AudioSourceMoniker() const { return FAudioSourceMoniker; }
    QString AudioSourceName() const { return FAudioSourceName; }
    // The bound video source, for its dialogs (null when unbound).
    video::CaptureStream *VideoSource() const { return FVideoSource.get(); }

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
    // Kept as values: nothing in the program captures to a file or previews sound here.
    bool WantAudio = true;
    bool WantDVAudio = true;
    bool WantAudioPreview = true;
    bool WantCapture = true;
    bool UseTempFile = false;
    bool UseTimeLimit = false;
    int TimeLimit = 0;
    bool DoPreallocFile = false;
    quint32 PreallocFileSize = 1;
    bool UseFrameRate = false;
    QString CaptureFileName;
    QString TempCaptureFileName;
    double FrameRate() const { return FFrameRate; }
    void SetFrameRate(double rate); // 1 to 50 kept, anything else gives 25

    TNotifyEvent OnStartPreview;
    TNotifyEvent OnStopPreview;
    TNotifyEvent OnFrameRendered;
    TNotifyEvent OnDeviceLost;
    TNotifyEvent OnChangeDevice;
    TNotifyEvent OnChangeCompressor;
    TNotifyEvent OnChangeVCapMode;
    TNotifyEvent OnChangeACapMode;
    // The chosen audio source offers no format (its binding stays as it is).
    TNotifyEvent CapInitError;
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
    void BindAudioSource();
    void WMCapFrame(quint64 serial);
    void WMCapBitmap(quint64 serial);
    void WMDeviceLost(quint64 serial);
    void Raise(const char *where, const TNotifyEvent &event);

    bool ShowControlsDialog();
    bool ShowFormatDialog();

    QByteArray FVideoSourceMoniker;
    QString FVideoSourceName;
    QByteArray FAudioSourceMoniker;
    QString FAudioSourceName;
    QList<video::CaptureMode> FVideoModes; // of the bound video source, read when it is bound
    QList<QAudioFormat> FAudioFormats;     // of the bound audio source; empty: none bound
    int FAudioFormat = -1;                 // the chosen one
    quint32 FDialogs = 0;                  // bit n: dialog n available
    TDVResolution FDVResolution = TDVResolution::dvrDontWorry;
    double FFrameRate = 0;
    std::unique_ptr<video::CaptureStream> FVideoSource;
    bool FPreviewing = false;
    quint64 FSerial = 0; // one per preview run; posted calls of an earlier run are dropped
    QColor FColor{Qt::blue};
    QImage FPreviewImage;
    TSampleGrabberCB FCallback;
    std::thread FThread;
};

} // namespace VCap
