/*
 * Builds and runs a modal dialog for one audio line's extra mixer controls. The constructor makes
 * the fixed parts, including the bass and treble sliders, which live as long as the form. Prepare
 * points the shared FLine at a line, binds those two sliders and adds a widget for each other
 * advanced control. Hiding the dialog, or preparing it again, discards the bindings and added
 * widgets through FreeBuilt.
 */
#include "media/mixAdd.h"

#include "media/mixRules.h"
#include "platform/mixer/MixerKit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace mixer;

// A QPointer turns null by itself when the form is destroyed, so it can be tested before use.
QPointer<TMIxAddForm> MIxAddForm;

namespace {

// Gives an empty list when the line has no info, and skips ids for which the mixer returns no
// control.
QList<TControlInfo> ControlsOf(const TMMAudioLine &line) {
    QList<TControlInfo> controls;
    const auto info = line.Info();
    if (!info)
        return controls;
    for (int id : info->Controls)
        if (const auto c = CurrentMixer().Control(line.Mixer()->DeviceId(), id))
            controls.append(*c);
    return controls;
}

} // namespace

TMIxAddForm::TMIxAddForm(QWidget *parent) : QDialog(parent) {
    setObjectName("MIxAddForm");
    setWindowTitle(QStringLiteral("Advanced controls"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    FDevice = new TMMMixerDevice(this);
    FLine = new TMMAudioLine(this);
    // ControlsOf reaches the device id through the line's mixer, so the line is tied to its device
    // before any query.
    FLine->SetMixer(FDevice);

    auto *layout = new QVBoxLayout(this);
    // Keeps the dialog at its layout's size hint, so it grows and shrinks with the widgets that
    // Prepare adds or hides.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    IntroLabel =
        new QLabel(QStringLiteral("These settings can be used to make fine adjustments to your audio."),
                   this);
    layout->addWidget(IntroLabel);

    ToneBox = new QGroupBox(QStringLiteral(" Tone Controls "), this);
    auto *tone = new QGridLayout(ToneBox);
    auto *toneText = new QLabel(
        QStringLiteral("These settings control how the tone of your audio sounds."), ToneBox);
    toneText->setWordWrap(true);
    tone->addWidget(toneText, 0, 0, 1, 4);
    // The slider and label arguments are references to the member pointers, which each call fills
    // in for one grid row.
    auto row = [&](int r, const QString &caption, TMMMixerSlider *&slider, QLabel *&low,
                   QLabel *&high) {
        auto *label = new QLabel(caption, ToneBox);
        slider = new TMMMixerSlider(Qt::Horizontal, ToneBox);
        slider->setMinimumWidth(160);
        label->setBuddy(slider);
        low = new QLabel(QStringLiteral("Low"), ToneBox);
        high = new QLabel(QStringLiteral("High"), ToneBox);
        tone->addWidget(label, r, 0);
        tone->addWidget(low, r, 1);
        tone->addWidget(slider, r, 2);
        tone->addWidget(high, r, 3);
    };
    row(1, QStringLiteral("&Bass:"), BassSlider, BassLow, BassHigh);
    row(2, QStringLiteral("&Treble:"), TrebleSlider, TrebleLow, TrebleHigh);
    tone->setColumnStretch(2, 1);
    layout->addWidget(ToneBox);

    OtherBox = new QGroupBox(QStringLiteral(" Other Controls "), this);
    auto *other = new QVBoxLayout(OtherBox);
    OtherText = new QLabel(QStringLiteral("These settings make other changes to how your audio "
                                          "sounds. See your hardware documentation for details."),
                           OtherBox);
    OtherText->setWordWrap(true);
    // One text line's height after each widget.
    other->setSpacing(fontMetrics().height());
    other->addWidget(OtherText);
    layout->addWidget(OtherBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseBut = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(CloseBut);
    layout->addLayout(buttons);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::accept);
}

void TMIxAddForm::SetDeviceId(int device) { FDevice->SetDeviceId(device); }

// Although const, this moves the shared FLine to lineId and leaves it there; Prepare selects its
// own line again.
bool TMIxAddForm::HasAdvancedControls(int lineId) const {
    FLine->SetLineId(lineId);
    return mixrules::HasAdvancedControls(ControlsOf(*FLine));
}

// Clearing first keeps a repeated call from adding a second set of widgets.
void TMIxAddForm::Prepare(int lineId) {
    FreeBuilt();
    FLine->SetLineId(lineId);
    setWindowTitle(QStringLiteral("Advanced controls for ") + FLine->Name());
    auto tone = [&](TControlType type, TMMMixerSlider *slider, QLabel *low, QLabel *high) {
        auto *control = new TMMMixerControl(slider);
        control->SetLine(FLine);
        control->ChooseType(type);
        slider->SetControl(control);
        // Tone rows stay visible when the line lacks the control; their Low and High labels are
        // greyed instead.
        low->setEnabled(control->Exists());
        high->setEnabled(control->Exists());
    };
    tone(TControlType::Bass, BassSlider, BassLow, BassHigh);
    tone(TControlType::Treble, TrebleSlider, TrebleLow, TrebleHigh);

    for (const TControlInfo &info : ControlsOf(*FLine)) {
        if (!mixrules::IsAdvancedControl(info.Class, info.Type))
            continue;
        QWidget *widget = nullptr;
        // Made without a parent because the widget that will own it depends on the control's
        // class, decided below.
        auto *control = new TMMMixerControl;
        control->SetLine(FLine);
        control->SetControlId(info.Id);
        if (info.Class == TControlClass::Switch) {
            auto *box = new TMMMixerCheckBox(OtherBox);
            box->SetControl(control);
            widget = box;
        } else {
            auto *slider = new TMMMixerSlider(Qt::Horizontal, OtherBox);
            // No caption is placed beside this slider, so the tooltip carries the control's name.
            slider->setToolTip(info.Name);
            slider->SetControl(control);
            widget = slider;
        }
        // From here the control is destroyed along with its widget, so FreeBuilt needs to delete
        // only the widget.
        control->setParent(widget);
        OtherBox->layout()->addWidget(widget);
        Built.append(widget);
    }
    // An empty group is hidden before the size is settled, as ShowAdvanced centres the dialog by
    // that size.
    OtherBox->setVisible(!Built.isEmpty());
    adjustSize();
}

void TMIxAddForm::ShowAdvanced(int lineId) {
    Prepare(lineId);
    // On a 1920 x 1040 work area at the origin, a 400 x 300 dialog goes to (959 - 199, 519 - 149)
    // = (760, 370).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Blocks until the dialog closes; by then hideEvent has already freed what Prepare built.
    exec();
}

void TMIxAddForm::hideEvent(QHideEvent *event) {
    FreeBuilt();
    QDialog::hideEvent(event);
}

// Deleting a widget also takes it out of OtherBox's layout. The tone sliders survive, so only
// their controls are deleted and their pointers cleared; the test lets this run when nothing is
// bound, as on the first Prepare.
void TMIxAddForm::FreeBuilt() {
    for (QWidget *w : Built)
        delete w;
    Built.clear();
    for (TMMMixerSlider *slider : {BassSlider, TrebleSlider})
        if (slider->Control()) {
            delete slider->Control();
            slider->SetControl(nullptr);
        }
}
