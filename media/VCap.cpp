/*
 * Keeps the program's lists of cameras and sound inputs and runs a camera preview inside a widget.
 * InitCapFilters opens the chosen device, StartPreview starts its stream and then a thread, and
 * CaptureLoop copies frames into FCallback under its lock and posts calls that the WM handlers
 * serve on the GUI thread. FSerial marks the preview run a posted call belongs to, so late calls
 * do nothing. The thread reads the stream through a bare pointer, so it must be joined before the
 * stream is stopped, switched or released.
 */
#include "media/VCap.h"

#include "core/wire/Guard.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>

#include <cstring>
#include <system_error>

namespace VCap {
namespace {

// How long the capture thread waits for a frame before it looks at its stop flag again.
constexpr int kReadTimeoutMs = 50;

// pfDevice and pfCustom end at RGB888 like pf24bit, the format CopyFrame already produces, so
// these three need no conversion later.
QImage::Format ImageFormat(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::pf1bit:
        return QImage::Format_Mono;
    case TPixelFormat::pf4bit: // no 4-bit images: the nearest palette format
    case TPixelFormat::pf8bit:
        return QImage::Format_Indexed8;
    case TPixelFormat::pf15bit:
        return QImage::Format_RGB555;
    case TPixelFormat::pf16bit:
        return QImage::Format_RGB16;
    case TPixelFormat::pf32bit:
        return QImage::Format_RGB32;
    case TPixelFormat::pfDevice:
    case TPixelFormat::pf24bit:
    case TPixelFormat::pfCustom:
        break;
    }
    return QImage::Format_RGB888;
}

} // namespace

void AppendCapDevices(TCapDeviceList &list, const QList<video::DeviceInfo> &found) {
    for (const video::DeviceInfo &device : found) {
        const QString name = device.name.trimmed();
        if (name.isEmpty())
            continue;
        // Counts entries already in the list, so three devices named "Cam" become "Cam", "Cam (2)"
        // and "Cam (3)".
        qsizetype n = 1;
        for (const TCapDeviceInfo &listed : list) {
            if (listed.FriendlyName == name)
                ++n;
        }
        // Appended, not formatted: a name may itself hold "%1".
        const QString unique = n > 1 ? name + QStringLiteral(" (%1)").arg(n) : name;
        list.append({name, unique, device.id});
    }
}

// Returns the list itself, not a copy: a refill is seen by all callers, and references to entries
// do not survive it.
TCapDeviceList &CapDevices(TCapCategory category) {
    static TCapDeviceList videoSources;
    static TCapDeviceList audioSources;
    return category == TCapCategory::VideoSources ? videoSources : audioSources;
}

void EnumCapDevices(TCapCategory category) {
    TCapDeviceList &list = CapDevices(category);
    // Must be emptied before appending, because AppendCapDevices counts what is there: over the
    // old list, "Cam" would come back as "Cam (2)".
    list.clear();
    QList<video::DeviceInfo> found;
    if (category == TCapCategory::VideoSources) {
        found = video::CurrentVideoBackend().Devices();
    } else {
        for (const QAudioDevice &input : QMediaDevices::audioInputs())
            found.append({input.id(), input.description()});
    }
    AppendCapDevices(list, found);
}

void EnumAllDevices() {
    EnumCapDevices(TCapCategory::VideoSources);
    EnumCapDevices(TCapCategory::AudioSources);
}

void ClearCapDevices() {
    CapDevices(TCapCategory::VideoSources).clear();
    CapDevices(TCapCategory::AudioSources).clear();
}

QString FindDeviceName(const TCapDeviceList &list, const QByteArray &moniker) {
    for (const TCapDeviceInfo &d : list) {
        if (d.Moniker == moniker)
            return d.UniqueName;
    }
    return {};
}

// Matches the unique name, not the friendly one, so "Cam (2)" finds the second camera instead of
// the first.
QByteArray FindDeviceMoniker(const TCapDeviceList &list, const QString &name) {
    for (const TCapDeviceInfo &d : list) {
        if (d.UniqueName == name)
            return d.Moniker;
    }
    return {};
}

QStringList GetVideoSourceNames(bool reEnumerate) {
    if (reEnumerate || CapDevices(TCapCategory::VideoSources).isEmpty())
        EnumCapDevices(TCapCategory::VideoSources);
    QStringList names;
    for (const TCapDeviceInfo &d : CapDevices(TCapCategory::VideoSources))
        names.append(d.UniqueName);
    return names;
}

QImage CopyFrame(const video::FrameView &frame) {
    if (!video::FrameUsable(frame))
        return {};
    const video::FrameFormat &f = frame.format;
    QImage image(f.width, f.height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const std::size_t rowBytes = std::size_t(f.width) * video::kBytesPerPixel;
    // QImage pads RGB888 rows to a multiple of 4 bytes: 642 pixels take 1926 bytes in a row of
    // 1928. With that stride and 480 rows, the single copy is 1928 * 479 + 1926 = 925438 bytes, so
    // it does not read padding the source may lack after its last row.
    if (qsizetype(f.stride) == image.bytesPerLine()) {
        // Rows laid out alike: one copy, the last row without its padding.
        std::memcpy(image.bits(), frame.data, std::size_t(f.stride) * (f.height - 1) + rowBytes);
        return image;
    }
    // With another stride each row is placed by itself and the source's padding is left out. The
    // offset is computed as qsizetype so that a large frame does not overflow int.
    for (int y = 0; y < f.height; ++y)
        std::memcpy(image.scanLine(y), frame.data + qsizetype(y) * f.stride, rowBytes);
    return image;
}

TCapturedBitmap MakeCapturedBitmap(const QImage &frame, TPixelFormat format) {
    if (frame.isNull())
        return {};
    const QImage::Format target = ImageFormat(format);
    // A frame already in the target format is shared, not copied; QImage detaches when one holder
    // writes to it.
    return TCapturedBitmap(frame.format() == target ? frame : frame.convertToFormat(target));
}

TVideoCapture::TVideoCapture(QWidget *parent) : QWidget(parent) {
    resize(100, 100);
    // Qt then skips erasing the background, which is sound only because paintEvent covers the
    // whole rectangle in both of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVideoCapture::~TVideoCapture() {
    // Joined first, since the thread uses members that are about to go and destroying a joinable
    // std::thread terminates the program.
    StopThread();
    if (FVideoSource && FPreviewing)
        FVideoSource->Stop();
}

bool TVideoCapture::InitCapture() {
    EnumAllDevices();
    return !CapDevices(TCapCategory::VideoSources).isEmpty();
}

bool TVideoCapture::InitCapFilters() {
    ReleaseSource();
    bool bound = false;
    if (!FVideoSourceMoniker.isEmpty()) {
        std::unique_ptr<video::CaptureStream> stream =
            video::CurrentVideoBackend().Open(FVideoSourceMoniker);
        // A format too large to take is refused here, whichever backend opened the device.
        if (stream && video::FormatAcceptable(stream->Format())) {
            FVideoSource = std::move(stream);
            FVideoModes = FVideoSource->Modes();
            // The device was opened by moniker alone, so a camera that is not in the list still
            // binds, only with an empty name.
            for (const TCapDeviceInfo &d : CapDevices(TCapCategory::VideoSources)) {
                if (d.Moniker == FVideoSourceMoniker) {
                    FVideoSourceName = d.FriendlyName;
                    break;
                }
            }
            bound = true;
        }
    }
    // The sound source is bound whether or not the camera was.
    QPointer<TVideoCapture> self(this);
    // May raise CapInitError, whose handler can delete the control; hence the guarded pointer
    // tested before FindDialogs.
    BindAudioSource();
    if (self)
        FindDialogs();
    return bound;
}

void TVideoCapture::BindAudioSource() {
    if (!WantAudio || FAudioSourceMoniker.isEmpty())
        return;
    for (const QAudioDevice &input : QMediaDevices::audioInputs()) {
        if (input.id() != FAudioSourceMoniker)
            continue;
        FAudioSourceName = input.description().trimmed();
        FAudioFormats = AudioFormatsOf(input);
        if (FAudioFormats.isEmpty()) {
            Raise("TVideoCapture.CapInitError", CapInitError);
            return;
        }
        // The first format stands in when the preferred one was not listed, as with an input that
        // prefers 96000 Hz, a rate AudioFormatsOf does not offer.
        FAudioFormat = 0;
        const TAudioCapMode preferred = AudioCapModeOf(input.preferredFormat());
        for (qsizetype i = 0; i < FAudioFormats.size(); ++i) {
            if (SameAudioMode(AudioCapModeOf(FAudioFormats.at(i)), preferred)) {
                FAudioFormat = int(i);
                break;
            }
        }
        return;
    }
}

void TVideoCapture::ReleaseSource() {
    // Comes before the reset because it joins the thread that still reads from this stream.
    StopPreview();
    FVideoSource.reset();
    FVideoSourceName.clear();
    FAudioSourceName.clear();
    FAudioFormats.clear();
    FAudioFormat = -1;
    FVideoModes.clear();
    FDialogs = 0;
}

bool TVideoCapture::StartPreview() {
    if (FPreviewing)
        return true;
    if (!FVideoSource)
        return false;
    if (!FVideoSource->Start()) {
        // Stop follows even a failed Start, in case the stream got part of the way.
        FVideoSource->Stop();
        return false;
    }
    ++FSerial;
    // StopThread left this true after the last run; a new thread would see it and end at once.
    FCallback.Stop = false;
    FCallback.WantBitmap = false;
    {
        std::lock_guard<std::mutex> lock(FCallback.Lock);
        FCallback.Latest = QImage();
        FCallback.Grabbed = QImage();
        // A call posted by an earlier run is dropped by its serial without clearing this flag.
        // Left true, it would keep the new run from ever posting a frame.
        FCallback.FramePosted = false;
    }
    // The std::thread constructor throws when the system cannot give a thread; the stream is then
    // stopped and the control stays not previewing.
    try {
        FThread = std::thread(&TVideoCapture::CaptureLoop, this, FSerial);
    } catch (const std::system_error &) {
        FVideoSource->Stop();
        return false;
    }
    FPreviewing = true;
    Raise("TVideoCapture.OnStartPreview", OnStartPreview);
    return true;
}

bool TVideoCapture::StopPreview() {
    if (!FPreviewing)
        return false;
    // Joins before the stream is stopped, so Stop does not run while the thread is inside Read.
    // The wait is normally about one read timeout, kReadTimeoutMs.
    StopThread();
    FVideoSource->Stop();
    FPreviewing = false;
    // Outdates calls still in the queue: if run 5 ends here the serial becomes 6, its late calls
    // carry 5 and are dropped, and the next start uses 7.
    ++FSerial;
    FPreviewImage = QImage();
    update();
    Raise("TVideoCapture.OnStopPreview", OnStopPreview);
    return true;
}

bool TVideoCapture::GrabBitmap() {
    const bool result = FVideoSource && WantBitmaps && FPreviewing;
    // Storing the result also withdraws a pending request when this one is refused.
    FCallback.WantBitmap = result;
    return result;
}

void TVideoCapture::SetColor(const QColor &color) {
    FColor = color;
    update();
}

void TVideoCapture::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (FPreviewing && !FPreviewImage.isNull())
        painter.drawImage(rect(), FPreviewImage);
    else
        painter.fillRect(rect(), FColor);
}

void TVideoCapture::StopThread() {
    // The flag has to be set before the join, or the join would wait for a loop that has no reason
    // to end.
    FCallback.Stop = true;
    if (FThread.joinable())
        FThread.join();
}

// The capture thread: reads frames until told to stop or the device goes away. It touches only
// the stream and FCallback, and reaches the GUI thread by posted calls.
void TVideoCapture::CaptureLoop(quint64 serial) {
    // Stays valid for the whole loop, because the stream is released only after this thread has
    // been joined.
    video::CaptureStream *stream = FVideoSource.get();
    const bool ended = GuardHandler("TVideoCapture capture thread", [&] {
        while (!FCallback.Stop) {
            video::FrameView frame;
            const video::ReadResult result = stream->Read(frame, kReadTimeoutMs);
            if (result == video::ReadResult::Lost) {
                QMetaObject::invokeMethod(
                    this, [this, serial] { WMDeviceLost(serial); }, Qt::QueuedConnection);
                return;
            }
            if (result != video::ReadResult::Frame)
                continue;
            // The frame's own geometry travels with its pixels; a frame that does not hold what
            // it claims is dropped before it is asked for.
            const QImage image = CopyFrame(frame);
            if (image.isNull())
                continue;
            // Taken only once a frame was copied, so a dropped frame does not use up the owner's
            // request.
            const bool wanted = FCallback.WantBitmap.exchange(false);
            bool postFrame;
            {
                std::lock_guard<std::mutex> lock(FCallback.Lock);
                FCallback.Latest = image;
                if (wanted)
                    FCallback.Grabbed = image;
                // Keeps at most one preview call of a run waiting. If three frames arrive while
                // the GUI is busy, one call is posted and it shows the third.
                postFrame = !FCallback.FramePosted;
                FCallback.FramePosted = true;
            }
            if (wanted)
                QMetaObject::invokeMethod(
                    this, [this, serial] { WMCapBitmap(serial); }, Qt::QueuedConnection);
            if (postFrame)
                QMetaObject::invokeMethod(
                    this, [this, serial] { WMCapFrame(serial); }, Qt::QueuedConnection);
        }
    });
    // A stream that raised (or no memory for a frame copy) ends the preview; it is not started
    // again, as it would only fail the same way.
    if (!ended)
        GuardHandler("TVideoCapture capture thread", [&] {
            // Posted, not called: StopPreview joins this thread, which cannot join itself, and it
            // touches the widget.
            QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    GuardHandler("TVideoCapture.CaptureFailed", [&] {
                        if (serial == FSerial && FPreviewing)
                            StopPreview();
                    });
                },
                Qt::QueuedConnection);
        });
}

void TVideoCapture::WMCapFrame(quint64 serial) {
    GuardHandler("TVideoCapture.WMCapFrame", [&] {
        if (serial != FSerial || !FPreviewing)
            return;
        {
            std::lock_guard<std::mutex> lock(FCallback.Lock);
            FPreviewImage = FCallback.Latest;
            // Cleared under the same lock that takes the image, so a frame arriving right after
            // posts a new call.
            FCallback.FramePosted = false;
        }
        update();
        Raise("TVideoCapture.OnFrameRendered", OnFrameRendered);
    });
}

void TVideoCapture::WMCapBitmap(quint64 serial) {
    GuardHandler("TVideoCapture.WMCapBitmap", [&] {
        if (serial != FSerial)
            return;
        QImage frame;
        {
            std::lock_guard<std::mutex> lock(FCallback.Lock);
            // Moving the image out delivers it once. If two requests were served before the first
            // call ran, that call gets the newer frame and the second finds a null image and
            // raises nothing.
            frame = std::move(FCallback.Grabbed);
            FCallback.Grabbed = QImage();
        }
        const TCapturedBitmap bitmap = MakeCapturedBitmap(frame, BitmapPixelFormat);
        if (bitmap.isNull() || !OnBitmapGrabbed)
            return;
        OnBitmapGrabbed(this, bitmap);
    });
}

void TVideoCapture::WMDeviceLost(quint64 serial) {
    GuardHandler("TVideoCapture.WMDeviceLost", [&] {
        if (serial != FSerial || !FPreviewing)
            return;
        QPointer<TVideoCapture> self(this);
        Raise("TVideoCapture.OnDeviceLost", OnDeviceLost);
        if (!self)
            return;
        // Needed before the restart: StartPreview returns at once while FPreviewing is set, and
        // FThread must be joined before it can take a new thread.
        StopPreview();
        // Started again once; a device that is really gone fails quietly here.
        if (self && WantPreview)
            StartPreview();
    });
}

void TVideoCapture::Raise(const char *where, const TNotifyEvent &event) {
    // The guard keeps a throwing handler from breaking off the start, stop or binding that raised
    // the event.
    if (event)
        GuardHandler(where, [&] { event(this); });
}

} // namespace VCap
