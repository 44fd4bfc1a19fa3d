// The webcam control's modes, property dialogs and the transfer of its setting to and from the
// settings record.
#include "media/CamDialogs.h"
#include "media/VCap.h"

#include "platform/vcl/Codec.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>

namespace VCap {

// The order is fixed by use: kVideoCaptureFilterDialog (3) and kVideoCapturePinDialog (9) are
// positions here and bits in FDialogs, so an entry put in between would shift both.
const char *const CapDialogNames[kCapDialogCount] = {
    "Video Format",     "Video Source",      "Video Display",        "Video Capture Filter",
    "Video Crossbar",   "TV Tuner",          "Audio Capture Filter", "Audio Crossbar",
    "TV Audio",         "Video Capture Pin", "Video Preview Pin",    "Audio Capture Pin",
    "Video Compressor", "Audio Compressor"};

namespace {

// The tail every FOURCC-based (and wave-format based) media subtype shares.
constexpr quint8 kBaseTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Only the first 32 bits vary. The FOURCC "YUYV", 0x56595559, becomes
// {56595559-0000-0010-8000-00AA00389B71}.
QUuid BaseSubType(quint32 data1) {
    return QUuid(data1, 0x0000, 0x0010, kBaseTail[0], kBaseTail[1], kBaseTail[2], kBaseTail[3],
                 kBaseTail[4], kBaseTail[5], kBaseTail[6], kBaseTail[7]);
}

// A record's name of a device: the list entry whose unique name, in the program's 8-bit text,
// is that name (a name the 8-bit text cannot hold is stored as it reads there).
QByteArray MonikerOfName(const TCapDeviceList &list, const QByteArray &name) {
    if (name.isEmpty())
        return {};
    for (const TCapDeviceInfo &d : list) {
        // Compares through the same conversion NameOfMoniker applies when saving, so a saved name
        // finds its device again even where the 8-bit text altered it.
        if (vcl::ToAnsi(d.UniqueName) == name)
            return d.Moniker;
    }
    return {};
}

// The chosen device's unique name; the list is enumerated again once when it is not there.
QByteArray NameOfMoniker(TCapCategory category, const QByteArray &moniker) {
    if (moniker.isEmpty())
        return {};
    QString name = FindDeviceName(CapDevices(category), moniker);
    // One retry covers a list that was cleared or is out of date. A device still missing after it,
    // such as an unplugged camera, is saved with an empty name.
    if (name.isEmpty()) {
        EnumCapDevices(category);
        name = FindDeviceName(CapDevices(category), moniker);
    }
    return vcl::ToAnsi(name);
}

} // namespace

QUuid FourccSubType(quint32 fourcc) { return BaseSubType(fourcc); }

// Rebuilds the full subtype from its first 32 bits and compares, so a foreign tail gives 0. The
// null subtype gives 0 too, while PCM shares the tail and gives 1.
quint32 SubTypeFourcc(const QUuid &subType) {
    const QUuid base = BaseSubType(subType.data1);
    return subType == base ? subType.data1 : 0;
}

QUuid PcmSubType() { return BaseSubType(0x00000001); }
QUuid FloatSubType() { return BaseSubType(0x00000003); }

TVideoCapMode VideoCapModeOf(const video::CaptureMode &mode) {
    TVideoCapMode m;
    m.SubType = FourccSubType(mode.fourcc);
    // Negative sizes are raised to 0 first, as the cast alone would turn -1 into 4294967295.
    m.Width = quint32(std::max(mode.width, 0));
    m.Height = quint32(std::max(mode.height, 0));
    m.Bits = quint32(std::max(mode.bitsPerPixel, 0));
    m.FrameRate = mode.frameRate;
    m.MaxFrameRate = mode.maxFrameRate;
    m.MinFrameRate = mode.minFrameRate;
    return m;
}

TAudioCapMode AudioCapModeOf(const QAudioFormat &format) {
    if (!format.isValid())
        return {};
    TAudioCapMode m;
    // Integer samples of whatever width count as PCM; SampleSize is what tells them apart.
    m.SubType = format.sampleFormat() == QAudioFormat::Float ? FloatSubType() : PcmSubType();
    m.SampleRate = quint32(format.sampleRate());
    m.SampleSize = quint32(format.bytesPerSample() * 8);
    m.Channels = quint32(format.channelCount());
    // Despite its name this is bytes per second: 16-bit stereo at 44100 Hz has 4 bytes a frame,
    // giving 176400.
    m.AvgSampleRate = quint32(format.bytesPerFrame()) * m.SampleRate;
    return m;
}

QList<QAudioFormat> AudioFormatsOf(const QAudioDevice &device) {
    QList<QAudioFormat> formats;
    if (device.isNull())
        return formats;
    static const int usualRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    for (const QAudioFormat::SampleFormat sample : device.supportedSampleFormats()) {
        if (sample == QAudioFormat::Unknown)
            continue;
        // An input whose minimum is above two channels gets no formats at all, which
        // BindAudioSource reports through CapInitError.
        for (int channels = std::max(device.minimumChannelCount(), 1);
             channels <= std::min(device.maximumChannelCount(), 2); ++channels) {
            // The nesting order (sample format, channels, rate) decides the indexes FAudioFormat
            // refers to. An input of 16000 to 48000 Hz, one or two channels and two sample formats
            // yields 2 * 2 * 5 = 20 entries.
            for (const int rate : usualRates) {
                if (rate < device.minimumSampleRate() || rate > device.maximumSampleRate())
                    continue;
                QAudioFormat f;
                f.setSampleFormat(sample);
                f.setChannelCount(channels);
                f.setSampleRate(rate);
                formats.append(f);
            }
        }
    }
    return formats;
}

bool SameAudioMode(const TAudioCapMode &a, const TAudioCapMode &b) {
    if (a.SubType != b.SubType || a.Channels != b.Channels || a.SampleRate != b.SampleRate)
        return false;
    // For PCM the average rate is ignored, so a record whose average was filled in differently
    // still matches on rate, channels and sample size.
    return a.SubType == PcmSubType() ? a.SampleSize == b.SampleSize
                                     : a.AvgSampleRate == b.AvgSampleRate;
}

// Frame rates are left out on purpose of the search: VideoCapMode reports them as 0, so comparing
// them would keep the current mode from matching its own list entry.
bool SameVideoMode(const TVideoCapMode &a, const TVideoCapMode &b) {
    return a.SubType == b.SubType && a.Width == b.Width && a.Height == b.Height && a.Bits == b.Bits;
}

// Written as a test for the good range, so NaN fails it as well and gives 25; 50 is kept, while
// 0.5 and 51 give 25.
void TVideoCapture::SetFrameRate(double rate) { FFrameRate = rate >= 1 && rate <= 50 ? rate : 25; }

void TVideoCapture::SetDVResolution(TDVResolution value) {
    // No DV camera reaches the program through V4L2: the value is only kept for the setting.
    FDVResolution = value;
}

// ---- Modes ----

int TVideoCapture::VideoCapModeCount() const { return int(FVideoModes.size()); }

TVideoCapMode TVideoCapture::VideoCapMode() const {
    if (!FVideoSource)
        return {};
    TVideoCapMode m = VideoCapModeOf(FVideoSource->CurrentMode());
    m.FrameRate = m.MaxFrameRate = m.MinFrameRate = 0;
    return m;
}

TVideoCapMode TVideoCapture::VideoCapModeByIndex(int index) const {
    if (index < 0 || index >= FVideoModes.size())
        return {};
    return VideoCapModeOf(FVideoModes.at(index));
}

bool TVideoCapture::SetVideoCapModeByIndex(int index) {
    if (!FVideoSource || index < 0 || index >= FVideoModes.size())
        return false;
    QPointer<TVideoCapture> self(this);
    // The capture thread must be off the stream before its mode changes. OnStopPreview may delete
    // or unbind the control, which the next test catches.
    StopPreview();
    if (!self || !FVideoSource)
        return false;
    const bool set = FVideoSource->SetMode(FVideoModes.at(index));
    // A device left in a format the program does not take is let go.
    if (!video::FormatAcceptable(FVideoSource->Format())) {
        ReleaseSource();
        return false;
    }
    // A refused mode leaves the camera bound but the preview stopped; starting it again is up to
    // the caller.
    if (!set)
        return false;
    Raise("TVideoCapture.OnChangeVCapMode", OnChangeVCapMode);
    return true;
}

bool TVideoCapture::SetVideoCapMode(const TVideoCapMode &mode) {
    // A mode already in use returns here without stopping the preview or raising OnChangeVCapMode.
    if (SameVideoMode(VideoCapMode(), mode))
        return true;
    for (int i = 0; i < VideoCapModeCount(); ++i) {
        // Modes that differ only in frame rate count as equal, so the first of them is taken.
        if (SameVideoMode(VideoCapModeByIndex(i), mode))
            return SetVideoCapModeByIndex(i);
    }
    return false;
}

int TVideoCapture::AudioCapModeCount() const { return int(FAudioFormats.size()); }

TAudioCapMode TVideoCapture::AudioCapMode() const {
    // The index is -1 while no sound source with formats is bound, and the result is then a
    // default record.
    if (FAudioFormat < 0 || FAudioFormat >= FAudioFormats.size())
        return {};
    return AudioCapModeOf(FAudioFormats.at(FAudioFormat));
}

TAudioCapMode TVideoCapture::AudioCapModeByIndex(int index) const {
    if (index < 0 || index >= FAudioFormats.size())
        return {};
    return AudioCapModeOf(FAudioFormats.at(index));
}

bool TVideoCapture::SetAudioCapModeByIndex(int index) {
    if (index < 0 || index >= FAudioFormats.size())
        return false;
    // The control takes no sound itself here: the format is the one a capture would use.
    FAudioFormat = index;
    Raise("TVideoCapture.OnChangeACapMode", OnChangeACapMode);
    return true;
}

bool TVideoCapture::SetAudioCapMode(const TAudioCapMode &mode) {
    if (SameAudioMode(AudioCapMode(), mode))
        return true;
    for (int i = 0; i < AudioCapModeCount(); ++i) {
        if (SameAudioMode(AudioCapModeByIndex(i), mode))
            return SetAudioCapModeByIndex(i);
    }
    return false;
}

// ---- Property dialogs ----

void TVideoCapture::FindDialogs() {
    // Cleared first so that no dialog of an earlier camera stays on offer. A camera with both
    // controls and modes ends with bits 3 and 9, 8 + 512 = 520.
    FDialogs = 0;
    if (!FVideoSource)
        return;
    // A V4L2 camera has no Video for Windows dialogs (0 to 2), no compressors (12, 13) and no
    // separate preview pin (10); its tuner, crossbar and sound parts are not offered (4 to 8,
    // 11). What it has: its own controls and its capture formats.
    if (!FVideoSource->Controls().isEmpty())
        FDialogs |= 1u << kVideoCaptureFilterDialog;
    if (!FVideoModes.isEmpty())
        FDialogs |= 1u << kVideoCapturePinDialog;
}

bool TVideoCapture::DialogAvailable(int index) const {
    // The range test has to come before the shift, because shifting by a negative or too large
    // count is undefined.
    return index >= 0 && index < kCapDialogCount && (FDialogs & (1u << index));
}

bool TVideoCapture::ShowDialog(int index) {
    if (!DialogAvailable(index))
        return false;
    if (index == kVideoCaptureFilterDialog)
        ShowControlsDialog();
    else if (index == kVideoCapturePinDialog)
        ShowFormatDialog();
    return true;
}

bool TVideoCapture::ShowControlsDialog() {
    QPointer<TVideoCapture> self(this);
    // No parent: the control (and its room window) may go while the dialog is up; the dialog
    // then reads and sets nothing.
    TCamControlsDialog dialog(
        [self]() -> QList<video::CameraControl> {
            if (!self || !self->FVideoSource)
                return {};
            return self->FVideoSource->Controls();
        },
        [self](quint32 id, qint32 value) {
            return self && self->FVideoSource && self->FVideoSource->SetControl(id, value);
        });
    dialog.setWindowTitle(FVideoSourceName.isEmpty()
                              ? QStringLiteral("Properties")
                              : FVideoSourceName + QStringLiteral(" Properties"));
    dialog.move(mapToGlobal(QPoint(30, 30)));
    // Runs an event loop of its own in which the control may be deleted, so no member is used
    // after it.
    dialog.exec();
    return true;
}

bool TVideoCapture::ShowFormatDialog() {
    QPointer<TVideoCapture> self(this);
    QList<TVideoCapMode> modes;
    int current = -1;
    const TVideoCapMode now = VideoCapMode();
    for (int i = 0; i < VideoCapModeCount(); ++i) {
        modes.append(VideoCapModeByIndex(i));
        // Keeps the first match, the same entry SetVideoCapMode would pick; current stays -1 when
        // the camera's mode is not in the list.
        if (current < 0 && SameVideoMode(modes.last(), now))
            current = i;
    }
    StopPreview();
    if (!self)
        return false;
    TCamFormatDialog dialog(modes, current);
    dialog.move(mapToGlobal(QPoint(30, 30)));
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (!self)
        return false;
    // An accepted but unchanged choice is skipped, which avoids setting the mode and raising
    // OnChangeVCapMode for nothing.
    if (chosen && dialog.Chosen() >= 0 && dialog.Chosen() != current)
        SetVideoCapModeByIndex(dialog.Chosen());
    // Runs after a cancelled dialog too, since the preview was stopped before it opened. If the
    // mode change released the camera, StartPreview just gives false.
    if (self && WantPreview)
        StartPreview();
    return true;
}

// ---- Settings transfer ----

void TVideoCapture::LoadConfig(const TGraphConfig *config) {
    if (!config)
        return;
    const TGraphConfig c = *config; // the owner's record may change under the events below
    QPointer<TVideoCapture> self(this);
    // Stopping the old preview raises an event, and so can the binding, mode and start steps
    // below; self is tested after each because a handler may delete the control.
    ReleaseSource();
    if (!self)
        return;
    UseTempFile = c.UseTempFile;
    WantBitmaps = c.WantBitmaps;
    DoPreallocFile = c.DoPreallocFile;
    WantCapture = c.WantCapture;
    WantPreview = c.WantPreview;
    WantDVAudio = c.WantDVAudio;
    WantAudio = c.WantAudio;
    WantAudioPreview = c.WantAudioPreview;
    PreallocFileSize = c.PreallocFileSize;
    // Numbers outside the enums are replaced before the cast: a DVResolution of 5 gives dvrFull
    // and a PixelFormat of 9 gives pf24bit.
    SetDVResolution(c.DVResolution <= 4 ? TDVResolution(c.DVResolution) : TDVResolution::dvrFull);
    BitmapPixelFormat = c.PixelFormat <= 8 ? TPixelFormat(c.PixelFormat) : TPixelFormat::pf24bit;
    // An empty name in the record keeps the control's present one; the same holds for
    // CaptureFileName below.
    if (!c.TempCaptureFileName.isEmpty())
        TempCaptureFileName = vcl::FromAnsi(c.TempCaptureFileName);
    if (!c.CaptureFileName.isEmpty())
        CaptureFileName = vcl::FromAnsi(c.CaptureFileName);

    // The record holds names, not monikers, so the lists must be current before the lookup. A name
    // that is not found gives an empty moniker and leaves that source unbound.
    EnumAllDevices();
    FVideoSourceMoniker = MonikerOfName(CapDevices(TCapCategory::VideoSources), c.VCapSource);
    FAudioSourceMoniker = MonikerOfName(CapDevices(TCapCategory::AudioSources), c.ACapSource);
    // No compressors here: the record's compressor names and state choose nothing.
    InitCapFilters();
    if (!self)
        return;
    // Both modes are searched among the formats of the bound devices, so this must follow
    // InitCapFilters. It precedes StartPreview because a video mode change stops the preview. A
    // mode the device lacks leaves its current one in place.
    SetAudioCapMode(c.ACapMode);
    if (!self)
        return;
    SetVideoCapMode(c.VCapMode);
    if (!self)
        return;
    if (FVideoSource && WantPreview)
        StartPreview();
    if (!self)
        return;
    // Raised even when no camera was bound or the preview did not start, so owners must not take
    // it as a sign of success.
    Raise("TVideoCapture.OnChangeDevice", OnChangeDevice);
    if (self)
        Raise("TVideoCapture.OnChangeCompressor", OnChangeCompressor);
}

void TVideoCapture::SaveConfig(TGraphConfig *config) {
    if (!config)
        return;
    // Comes first so that fields not written below hold their reset values instead of those of an
    // earlier save.
    config->Reset();
    config->UseTempFile = UseTempFile;
    config->WantBitmaps = WantBitmaps;
    config->DoPreallocFile = DoPreallocFile;
    config->WantCapture = WantCapture;
    config->WantPreview = WantPreview;
    config->WantDVAudio = WantDVAudio;
    config->WantAudio = WantAudio;
    config->WantAudioPreview = WantAudioPreview;
    config->PreallocFileSize = PreallocFileSize;
    config->TempCaptureFileName = vcl::ToAnsi(TempCaptureFileName);
    config->CaptureFileName = vcl::ToAnsi(CaptureFileName);
    // Stored as the position in the enum, which LoadConfig casts back; reordering TDVResolution or
    // TPixelFormat would change the meaning of saved settings.
    config->DVResolution = quint8(FDVResolution);
    config->PixelFormat = quint8(BitmapPixelFormat);
    config->ACapMode = AudioCapMode();
    config->VCapMode = VideoCapMode();
    config->VCompState.clear();
    // Saves the chosen device, not the bound one, so a listed camera that failed to open stays in
    // the setting.
    config->VCapSource = NameOfMoniker(TCapCategory::VideoSources, FVideoSourceMoniker);
    config->ACapSource = NameOfMoniker(TCapCategory::AudioSources, FAudioSourceMoniker);
    config->VComp.clear();
    config->AComp.clear();
}

} // namespace VCap
