/*
 * Runs a modal dialog in which a mixer device, one destination of it and the visible lines of that
 * destination are chosen. The current choice lives in MixerDevice1 and AudioLine1, while
 * AudioLine2 is a scratch line, pointed at one id after another to read names and types. A
 * LinesChange signal from the device refills OtherBox and then runs RefreshChoice, which sets
 * AudioLine1 and rebuilds the check list from the registry. Marks stay in the list until OK writes
 * them, and cancelling puts back the device and the choices noted by ShowProperties.
 */
#include "media/mixProps.h"

#include "media/mixRules.h"
#include "platform/mixer/MixerKit.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace mixer;

// Turns null by itself when the dialog is deleted, so users test it before each use.
QPointer<TmixPropForm> mixPropForm;

TmixPropForm::TmixPropForm(QWidget *parent) : QDialog(parent) {
    setObjectName("mixPropForm");
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    MixerDevice1 = new TMMMixerDevice(this);
    AudioLine1 = new TMMAudioLine(this);
    AudioLine1->SetMixer(MixerDevice1);
    AudioLine2 = new TMMAudioLine(this);
    AudioLine2->SetMixer(MixerDevice1);

    auto *layout = new QVBoxLayout(this);
    auto *deviceRow = new QHBoxLayout;
    auto *deviceLabel = new QLabel(QStringLiteral("&Mixer device:"), this);
    MixerBox = new QComboBox(this);
    MixerBox->setObjectName("MixerBox");
    MixerBox->setMinimumWidth(200);
    deviceLabel->setBuddy(MixerBox);
    deviceRow->addWidget(deviceLabel);
    deviceRow->addWidget(MixerBox, 1);
    layout->addLayout(deviceRow);

    AdjustGroup = new QGroupBox(QStringLiteral(" Adjust level for "), this);
    auto *group = new QGridLayout(AdjustGroup);
    PlaybackRadio = new QRadioButton(QStringLiteral("Playback"), AdjustGroup);
    RecordingRadio = new QRadioButton(QStringLiteral("Recording"), AdjustGroup);
    OtherRadio = new QRadioButton(QStringLiteral("Other"), AdjustGroup);
    OtherBox = new QComboBox(AdjustGroup);
    OtherBox->setObjectName("OtherBox");
    auto *radios = new QButtonGroup(this);
    for (QRadioButton *r : {PlaybackRadio, RecordingRadio, OtherRadio})
        radios->addButton(r);
    group->addWidget(PlaybackRadio, 0, 0);
    group->addWidget(RecordingRadio, 1, 0);
    group->addWidget(OtherRadio, 2, 0);
    group->addWidget(OtherBox, 2, 1);
    group->setColumnStretch(1, 1);
    RecordingRadio->setChecked(true);
    layout->addWidget(AdjustGroup);

    ShowLabel = new QLabel(QStringLiteral("Show the following volume controls:"), this);
    layout->addWidget(ShowLabel);
    LinesBox = new QListWidget(this);
    LinesBox->setObjectName("LinesBox");
    LinesBox->setMinimumHeight(120);
    layout->addWidget(LinesBox, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBut = new QPushButton(QStringLiteral("OK"), this);
    OKBut->setDefault(true);
    CancelBut = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(OKBut);
    buttons->addWidget(CancelBut);
    layout->addLayout(buttons);

    // Filled before the connections are made, so that adding the devices does not call
    // DeviceBoxChanged.
    FillDeviceBox(MixerBox);
    connect(MixerBox, &QComboBox::currentIndexChanged, this, &TmixPropForm::DeviceBoxChanged);
    connect(radios, &QButtonGroup::buttonClicked, this, [this] { RefreshChoice(); });
    connect(OtherBox, &QComboBox::currentIndexChanged, this, [this] { RefreshChoice(); });
    connect(LinesBox, &QListWidget::itemClicked, this, &TmixPropForm::ItemClicked);
    connect(OKBut, &QPushButton::clicked, this, &TmixPropForm::OKButClick);
    connect(CancelBut, &QPushButton::clicked, this, &TmixPropForm::reject);
    connect(MixerDevice1, &TMMMixerDevice::LinesChange, this, [this] {
        FillOther();
        RefreshChoice();
    });
    // The same two steps as on LinesChange, run once by hand so that the list is right before any
    // signal arrives.
    FillOther();
    RefreshChoice();
}

int TmixPropForm::DeviceId() const { return MixerDevice1->DeviceId(); }

void TmixPropForm::DeviceBoxChanged(int index) {
    // The index is -1 when the box has no current entry; the device is then left as it is.
    if (index >= 0)
        MixerDevice1->SetDeviceId(MixerBox->itemData(index).toInt());
}

void TmixPropForm::FillOther() {
    // Clearing and adding entries move the current index, and each move would run RefreshChoice on
    // a half-filled list. Both callers run it themselves once the filling is done.
    const QSignalBlocker block(OtherBox);
    OtherBox->clear();
    for (int i = 0; i < MixerDevice1->Destinations(); ++i) {
        AudioLine2->SetLineId(MixerDevice1->DestinationLineId(i));
        if (!AudioLine2->Exists() || AudioLine2->ComponentType() != TComponentType::Other)
            continue;
        OtherBox->addItem(AudioLine2->Name(), AudioLine2->LineId());
    }
    // Selects the last entry; with no entries this is 0 - 1 = -1, which means no selection.
    OtherBox->setCurrentIndex(OtherBox->count() - 1);
}

// The order matters: the destination must be set in AudioLine1 before the list is rebuilt, because
// LineList and ReadLineShown both read it.
void TmixPropForm::RefreshChoice() {
    const bool others = OtherBox->count() > 0;
    OtherRadio->setEnabled(others);
    const bool listEnabled = others && OtherRadio->isChecked();
    OtherBox->setEnabled(listEnabled);
    QPalette palette = OtherBox->palette();
    palette.setColor(QPalette::Base, listEnabled ? this->palette().color(QPalette::Window)
                                                 : QColor(0xC0, 0xC0, 0xC0));
    OtherBox->setPalette(palette);

    // The first two radios find their destination by component type, the third by the line id
    // stored with the entry. With "Other" checked and nothing selected, the last branch sets id
    // -1.
    if (PlaybackRadio->isChecked())
        AudioLine1->ChooseComponent(TComponentType::Speakers);
    else if (RecordingRadio->isChecked())
        AudioLine1->ChooseComponent(TComponentType::WaveIn);
    else if (OtherRadio->isChecked() && OtherBox->currentIndex() >= 0)
        AudioLine1->SetLineId(OtherBox->currentData().toInt());
    else
        AudioLine1->SetLineId(-1);

    // Marks that were not written with OK are lost here, since each row is made again from the
    // stored state.
    LinesBox->clear();
    const QList<int> lines = LineList();
    // Row i must stay line i of LineList, as the same number selects the record in "LineStates".
    // Leaving out a row would shift the state of all rows after it.
    for (int i = 0; i < lines.size(); ++i) {
        AudioLine2->SetLineId(lines[i]);
        auto *item = new QListWidgetItem(AudioLine2->Name(), LinesBox);
        // The mark is toggled by a click anywhere on the item, not only on its box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(ReadLineShown(i) ? Qt::Checked : Qt::Unchecked);
    }
    UpdateOk();
}

int TmixPropForm::DestinationLineId() const { return AudioLine1->LineId(); }

// The destination has to come first: the mixer window treats position 0 as the destination. With
// three connections the list has four ids, at positions 0 to 3.
QList<int> TmixPropForm::LineList() const {
    QList<int> lines;
    if (!AudioLine1->Exists())
        return lines;
    lines.append(AudioLine1->LineId());
    for (int i = 0; i < AudioLine1->Connections(); ++i)
        lines.append(AudioLine1->SourceLineId(i));
    return lines;
}

// A row outside the list gives a null item and counts as not checked.
bool TmixPropForm::IsLineChecked(int item) const {
    const QListWidgetItem *i = LinesBox->item(item);
    return i && i->checkState() == Qt::Checked;
}

// The key is built from the current device and destination, so the answer for one position changes
// with either of them.
bool TmixPropForm::ReadLineShown(int position) const {
    const registry::TRegistryKey key(
        mixrules::LineStatesKey(MixerDevice1->ProductName(), AudioLine1->ShortName()));
    return mixrules::LineShown(key.ReadBinary(QStringLiteral("LineStates")), position);
}

// Writes one record per row in list order, which is the order ReadLineShown counts in. The value
// is built from the whole list, not just from the rows that were changed.
bool TmixPropForm::WriteLineStates(QString *error) {
    QList<mixrules::TLineState> states;
    for (int i = 0; i < LinesBox->count(); ++i)
        states.append({LinesBox->item(i)->text(), IsLineChecked(i)});
    registry::TRegistryKey key(
        mixrules::LineStatesKey(MixerDevice1->ProductName(), AudioLine1->ShortName()));
    return key.WriteBinary(QStringLiteral("LineStates"), mixrules::LineStatesValue(states), error);
}

bool TmixPropForm::AdvancedShown() {
    const registry::TRegistryKey key(mixrules::OptionsKey());
    return mixrules::AdvancedShown(key.ReadInteger(QStringLiteral("Style")));
}

bool TmixPropForm::SetAdvancedShown(bool shown, QString *error) {
    registry::TRegistryKey key(mixrules::OptionsKey());
    // The old value is read first so that only the one bit changes: 0x801 becomes 0x001 when the
    // buttons are hidden.
    return key.WriteInteger(QStringLiteral("Style"),
                            mixrules::StyleWith(key.ReadInteger(QStringLiteral("Style")), shown),
                            error);
}

void TmixPropForm::ItemClicked(QListWidgetItem *item) {
    if (!item)
        return;
    LinesBox->setCurrentItem(item);
    // The items lack the user-checkable flag, so Qt does not toggle the box itself and a click
    // changes the mark exactly once.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    UpdateOk();
}

// OK needs at least one checked line, so an empty list disables it too. Must run after each change
// of the marks.
void TmixPropForm::UpdateOk() {
    bool any = false;
    for (int i = 0; i < LinesBox->count(); ++i)
        any = any || IsLineChecked(i);
    OKBut->setEnabled(any);
}

bool TmixPropForm::ShowProperties(int mixerDevice) {
    // Kept for reject, which goes back to this device.
    FMixerWindowDevice = mixerDevice;
    {
        // Keeps the index change from setting the device through DeviceBoxChanged; it is set
        // directly below. An unknown device gives index -1 and an empty box.
        const QSignalBlocker block(MixerBox);
        MixerBox->setCurrentIndex(MixerBox->findData(mixerDevice));
    }
    MixerDevice1->SetDeviceId(mixerDevice);
    // Noted after the device is set, because a LinesChange during that call refills OtherBox and
    // moves its index. The radios exclude each other, so the last case needs no test.
    FRememberedRadio = PlaybackRadio->isChecked()    ? PlaybackRadio
                       : RecordingRadio->isChecked() ? RecordingRadio
                                                     : OtherRadio;
    FRememberedOther = OtherBox->currentIndex();
    RefreshChoice();
    // The size is settled first, as the centring uses half of it.
    if (const QScreen *screen = this->screen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    return exec() == QDialog::Accepted;
}

void TmixPropForm::OKButClick() {
    QString error;
    // Nothing is handed over until the write has succeeded; on failure the dialog stays open with
    // the marks intact. DeviceChosen runs before accept, so the mixer window has its device by the
    // time ShowProperties returns.
    if (!WriteLineStates(&error)) {
        vcl::ShowError(error);
        return;
    }
    if (DeviceChosen)
        DeviceChosen(MixerDevice1->DeviceId());
    accept();
}

void TmixPropForm::reject() {
    {
        const QSignalBlocker block(MixerBox);
        MixerBox->setCurrentIndex(MixerBox->findData(FMixerWindowDevice));
    }
    // The device goes back before the other choices, since a refill of OtherBox selects its last
    // entry and would undo a restored index.
    MixerDevice1->SetDeviceId(FMixerWindowDevice);
    if (FRememberedRadio)
        FRememberedRadio->setChecked(true);
    OtherBox->setCurrentIndex(FRememberedOther);
    // Needed even though OtherBox has its own connection: checking a radio from code sends no
    // buttonClicked, and an unchanged index sends no signal.
    RefreshChoice();
    QDialog::reject();
}
