/*
 * Puts objects and widgets over the current mixer backend: a device index leads to a line id, and
 * a line id to a control id. The objects hold just these ids and ask the backend afresh on each
 * read, so a line or control that has gone shows up as a missing Info rather than stale data.
 * Backend signals are filtered by device and passed on as Change, which makes the widgets refresh.
 * User input goes the other way, through SetValues to the backend. The three functions at the top
 * translate between channel values and a volume with a balance.
 */
#include "platform/mixer/MixerKit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace mixer {

// The volume is the loudest channel, so {50000, 30000} gives 50000; an empty list gives the
// minimum.
int VolumeOf(const QList<int> &channels, int minimum) {
    int loudest = minimum;
    for (int v : channels)
        loudest = std::max(loudest, v);
    return loudest;
}

// Result runs from -100 (left alone) to 100 (right alone), as the percentage by which the quieter
// side falls short of the louder, measured from the minimum. With minimum 0, {50000, 30000} gives
// -(20000 * 100 / 50000) = -40. Channels after the second are ignored.
int BalanceOf(const QList<int> &channels, int minimum) {
    if (channels.size() < 2)
        return 0;
    const qint64 left = channels[0] - minimum, right = channels[1] - minimum;
    // Equal channels are centred, and silence on both sides has no balance; past this test the
    // louder side is above zero and can be divided by.
    if (left == right || std::max(left, right) <= 0)
        return 0;
    if (left > right)
        return -int((left - right) * 100 / left);
    return int((right - left) * 100 / right);
}

// The inverse of VolumeOf and BalanceOf: the louder side gets the volume itself and the other is
// scaled down. Volume 50000 with balance -40 from minimum 0 gives 50000 * 60 / 100 = 30000, so
// {50000, 30000}. Division truncates, so a balance read back can differ slightly, and at the
// minimum it reads back as 0.
QList<int> ChannelsOf(int volume, int balance, int minimum, int channels) {
    if (channels < 2)
        return {volume};
    balance = std::clamp(balance, -100, 100);
    const qint64 level = volume - minimum;
    const int quieter = minimum + int(level * (100 - std::abs(balance)) / 100);
    if (balance < 0)
        return {volume, quieter};
    return {quieter, volume};
}

// ---- device, line, control ----

TMMMixerDevice::TMMMixerDevice(QObject *parent) : QObject(parent) {
    // The connection is to the backend installed at this moment, while the methods below look up
    // CurrentMixer on each call, so a test installs its fake before creating these objects.
    connect(&CurrentMixer(), &TMixerBackend::Changed, this, [this](int device) {
        if (device == FDevice)
            emit Change();
    });
    connect(&CurrentMixer(), &TMixerBackend::LinesChanged, this, [this](int device) {
        if (device == FDevice)
            emit LinesChange();
    });
}

void TMMMixerDevice::SetDeviceId(int device) {
    if (device == FDevice)
        return;
    FDevice = device;
    // Same order as the backend's own signals: listeners can rebuild their lines before they read
    // values.
    emit LinesChange();
    emit Change();
}

QString TMMMixerDevice::ProductName() const { return CurrentMixer().ProductName(FDevice); }

int TMMMixerDevice::Destinations() const { return CurrentMixer().Destinations(FDevice).size(); }

int TMMMixerDevice::DestinationLineId(int i) const {
    return CurrentMixer().Destinations(FDevice).value(i, -1);
}

TMMAudioLine::TMMAudioLine(QObject *parent) : QObject(parent) {}

void TMMAudioLine::SetMixer(TMMMixerDevice *device) { FDevice = device; }

void TMMAudioLine::SetLineId(int id) { FLine = id; }

// Takes the first destination of the type and remembers its id. The choice is not repeated when
// the device changes, so it has to be made again then; with no match the line is left at -1.
void TMMAudioLine::ChooseComponent(TComponentType type) {
    FLine = -1;
    if (!FDevice)
        return;
    for (int i = 0; i < FDevice->Destinations(); ++i) {
        const auto line = CurrentMixer().Line(FDevice->DeviceId(), FDevice->DestinationLineId(i));
        if (line && line->Component == type) {
            FLine = line->Id;
            return;
        }
    }
}

int TMMAudioLine::LineId() const { return Exists() ? FLine : -1; }

std::optional<TLineInfo> TMMAudioLine::Info() const {
    if (!FDevice || FLine < 0)
        return std::nullopt;
    return CurrentMixer().Line(FDevice->DeviceId(), FLine);
}

QString TMMAudioLine::Name() const {
    const auto info = Info();
    return info ? info->Name : QString();
}

QString TMMAudioLine::ShortName() const {
    const auto info = Info();
    return info ? info->ShortName : QString();
}

TComponentType TMMAudioLine::ComponentType() const {
    const auto info = Info();
    return info ? info->Component : TComponentType::Other;
}

int TMMAudioLine::Connections() const {
    const auto info = Info();
    return info ? info->Sources.size() : 0;
}

int TMMAudioLine::SourceLineId(int i) const {
    const auto info = Info();
    return info ? info->Sources.value(i, -1) : -1;
}

int TMMAudioLine::Controls() const {
    const auto info = Info();
    return info ? info->Controls.size() : 0;
}

int TMMAudioLine::ControlId(int i) const {
    const auto info = Info();
    return info ? info->Controls.value(i, -1) : -1;
}

TMMMixerControl::TMMMixerControl(QObject *parent) : QObject(parent) {
    // DeviceId is evaluated when the signal arrives, so moving to another line or device needs no
    // reconnection. Change is raised for any change on the device, not just for this control.
    connect(&CurrentMixer(), &TMixerBackend::Changed, this, [this](int device) {
        if (device == DeviceId())
            emit Change();
    });
}

void TMMMixerControl::SetLine(TMMAudioLine *line) { FLine = line; }

void TMMMixerControl::SetControlId(int id) { FControl = id; }

// Searches the current line, so SetLine has to come first. The first control of the type wins, and
// -1 stays if there is none.
void TMMMixerControl::ChooseType(TControlType type) {
    FControl = -1;
    if (!FLine)
        return;
    for (int i = 0; i < FLine->Controls(); ++i) {
        const auto info = CurrentMixer().Control(DeviceId(), FLine->ControlId(i));
        if (info && info->Type == type) {
            FControl = info->Id;
            return;
        }
    }
}

int TMMMixerControl::DeviceId() const {
    return FLine && FLine->Mixer() ? FLine->Mixer()->DeviceId() : -1;
}

std::optional<TControlInfo> TMMMixerControl::Info() const {
    // Control ids are looked up per device, so the line's own list is checked too; otherwise an id
    // kept from an earlier line would still resolve after SetLine.
    if (!FLine || FControl < 0 || !FLine->Info() || !FLine->Info()->Controls.contains(FControl))
        return std::nullopt;
    return CurrentMixer().Control(DeviceId(), FControl);
}

TControlClass TMMMixerControl::ControlClass() const {
    const auto info = Info();
    return info ? info->Class : TControlClass::Custom;
}

TControlType TMMMixerControl::ControlType() const {
    const auto info = Info();
    return info ? info->Type : TControlType::Custom;
}

QList<int> TMMMixerControl::Values() const {
    return Exists() ? CurrentMixer().Values(DeviceId(), FControl) : QList<int>();
}

bool TMMMixerControl::SetValues(const QList<int> &values) {
    return Exists() && CurrentMixer().SetValues(DeviceId(), FControl, values);
}

// ---- widgets ----

TMMMixerSlider::TMMMixerSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent) {
    connect(this, &QSlider::valueChanged, this, &TMMMixerSlider::Moved);
}

void TMMMixerSlider::SetControl(TMMMixerControl *control) {
    FControl = control;
    if (control)
        connect(control, &TMMMixerControl::Change, this, &TMMMixerSlider::Refresh);
    Refresh();
}

void TMMMixerSlider::Refresh() {
    // setRange and setValue can emit valueChanged, which runs Moved; the flag keeps a refresh from
    // being written back to the card as a user's move.
    FRefreshing = true;
    const auto info = FControl ? FControl->Info() : std::nullopt;
    setEnabled(info.has_value());
    if (info) {
        setRange(info->Minimum, info->Maximum);
        setValue(VolumeOf(FControl->Values(), info->Minimum));
    }
    FRefreshing = false;
}

void TMMMixerSlider::Moved(int value) {
    if (FRefreshing || !FControl)
        return;
    const auto info = FControl->Info();
    if (!info)
        return;
    // The balance is taken from the present channels so that moving the volume keeps it: {50000,
    // 30000} moved to 25000 becomes {25000, 15000}.
    const QList<int> now = FControl->Values();
    FControl->SetValues(
        ChannelsOf(value, BalanceOf(now, info->Minimum), info->Minimum, info->Channels));
}

TMMMixerCheckBox::TMMMixerCheckBox(QWidget *parent) : QCheckBox(parent) {
    // clicked is emitted for user clicks but not for setChecked, so Refresh needs no guard flag
    // here.
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        if (FControl)
            FControl->SetValues({on ? 1 : 0});
    });
}

void TMMMixerCheckBox::SetControl(TMMMixerControl *control) {
    FControl = control;
    if (control)
        connect(control, &TMMMixerControl::Change, this, &TMMMixerCheckBox::Refresh);
    Refresh();
}

void TMMMixerCheckBox::Refresh() {
    const auto info = FControl ? FControl->Info() : std::nullopt;
    setEnabled(info.has_value());
    // A missing control leaves the box disabled with its last caption and state.
    if (!info)
        return;
    setText(info->LongName);
    setChecked(FControl->Values().value(0) != 0);
}

TMMLineBlock::TMMLineBlock(QWidget *parent) : QWidget(parent) {
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setVerticalSpacing(3);
    FTitle = new QLabel(this);
    FTitle->setAlignment(Qt::AlignHCenter);
    FTitle->setWordWrap(true);
    layout->addWidget(FTitle, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Balance:"), this), 1, 0, 1, 2);
    FBalance = new QSlider(Qt::Horizontal, this);
    FBalance->setRange(-100, 100);
    layout->addWidget(FBalance, 2, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Volume:"), this), 3, 0, 1, 2);
    FVolume = new QSlider(Qt::Vertical, this);
    FVolume->setMinimumHeight(100);
    layout->addWidget(FVolume, 4, 0, Qt::AlignHCenter);
    FMeter = new QProgressBar(this);
    FMeter->setOrientation(Qt::Vertical);
    FMeter->setTextVisible(false);
    FMeter->setRange(0, 100);
    FMeter->setValue(0);
    FMeter->setFixedWidth(8);
    layout->addWidget(FMeter, 4, 1, Qt::AlignHCenter);
    FCheck = new QCheckBox(this);
    layout->addWidget(FCheck, 5, 0, 1, 2);
    FVolumeControl = new TMMMixerControl(this);
    FMuteControl = new TMMMixerControl(this);
    // Connected after the ranges are set, so building the widgets does not reach the slots.
    connect(FVolume, &QSlider::valueChanged, this, &TMMLineBlock::VolumeMoved);
    connect(FBalance, &QSlider::valueChanged, this, &TMMLineBlock::BalanceMoved);
    connect(FCheck, &QCheckBox::clicked, this, &TMMLineBlock::CheckClicked);
    // One connection serves the mute control too, since both controls follow the same line and
    // Change covers the whole device.
    connect(FVolumeControl, &TMMMixerControl::Change, this, &TMMLineBlock::Refresh);
}

void TMMLineBlock::SetLine(TMMAudioLine *line) {
    FLine = line;
    FVolumeControl->SetLine(line);
    FVolumeControl->ChooseType(TControlType::Volume);
    FMuteControl->SetLine(line);
    FMuteControl->ChooseType(TControlType::Mute);
    Refresh();
}

void TMMLineBlock::SetSelector(TMMMixerControl *selector) {
    FSelector = selector;
    Refresh();
}

// The check box selects the line for recording when the selector lists it, and mutes it otherwise.
// A Select result means the selector's Info exists and holds this line, which Refresh and
// CheckClicked rely on when they use both without testing.
TMuteKind TMMLineBlock::MuteKind() const {
    if (FSelector && FLine) {
        const auto info = FSelector->Info();
        if (info && info->ItemLines.contains(FLine->LineId()))
            return TMuteKind::Select;
    }
    return TMuteKind::Mute;
}

void TMMLineBlock::Refresh() {
    FRefreshing = true;
    FTitle->setText(FLine ? FLine->Name() : QString());
    const auto volume = FVolumeControl->Info();
    FVolume->setEnabled(volume.has_value());
    // Balance needs two channels to shift between.
    FBalance->setEnabled(volume && volume->Channels >= 2);
    if (volume) {
        const QList<int> values = FVolumeControl->Values();
        FVolume->setRange(volume->Minimum, volume->Maximum);
        FVolume->setValue(VolumeOf(values, volume->Minimum));
        FBalance->setValue(BalanceOf(values, volume->Minimum));
    }
    if (MuteKind() == TMuteKind::Select) {
        const auto info = FSelector->Info();
        const int item = info->ItemLines.indexOf(FLine->LineId());
        FCheck->setEnabled(true);
        FCheck->setChecked(FSelector->Values().value(item) != 0);
    } else {
        FCheck->setEnabled(FMuteControl->Exists());
        // Without a mute control the value list is empty and value(0) yields 0, so the disabled
        // box is unchecked.
        FCheck->setChecked(FMuteControl->Values().value(0) != 0);
    }
    FRefreshing = false;
}

void TMMLineBlock::VolumeMoved(int value) {
    if (FRefreshing)
        return;
    const auto info = FVolumeControl->Info();
    if (!info)
        return;
    FVolumeControl->SetValues(
        ChannelsOf(value, FBalance->value(), info->Minimum, info->Channels));
}

// The louder side stays at the volume slider: volume 40000 with balance moved to 25 gives {30000,
// 40000} from minimum 0.
void TMMLineBlock::BalanceMoved(int value) {
    if (FRefreshing)
        return;
    const auto info = FVolumeControl->Info();
    if (!info)
        return;
    FVolumeControl->SetValues(ChannelsOf(FVolume->value(), value, info->Minimum, info->Channels));
}

void TMMLineBlock::CheckClicked(bool checked) {
    if (FRefreshing)
        return;
    if (MuteKind() == TMuteKind::Select) {
        const auto info = FSelector->Info();
        const int item = info->ItemLines.indexOf(FLine->LineId());
        QList<int> values = FSelector->Values();
        // Pads to one value per item so that values[item] is in range; this needs Items to be as
        // long as ItemLines.
        while (values.size() < info->Items.size())
            values.append(0);
        if (info->Type == TControlType::Mux) {
            // One source records at a time: choosing one leaves the others; the chosen one
            // stays chosen.
            for (int &v : values)
                v = 0;
            values[item] = 1;
        } else {
            values[item] = checked ? 1 : 0;
        }
        FSelector->SetValues(values);
    } else {
        FMuteControl->SetValues({checked ? 1 : 0});
    }
    // The click has already toggled the box. Reading back restores the tick when the chosen mux
    // source is clicked again, or when the write was refused and no Change came.
    Refresh();
}

void FillDeviceBox(QComboBox *box) {
    box->clear();
    // The device index is stored as item data, and a device that has gone still gets an entry,
    // with an empty name, so rows and indices agree.
    for (int d = 0; d < CurrentMixer().DeviceCount(); ++d)
        box->addItem(CurrentMixer().ProductName(d), d);
}

} // namespace mixer
