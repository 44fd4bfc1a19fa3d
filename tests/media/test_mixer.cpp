// The volume mixer's windows over a fake card, and the rules of their settings.

#include "tests/support/ModalLoop.h"

#include "media/mixAdd.h"
#include "media/mixProps.h"
#include "media/mixRules.h"
#include "media/mixVolume.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/mixer/MixerKit.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace mixer;
using namespace mixrules;

namespace {

// ---- rules ----

QByteArray Records(std::initializer_list<quint32> flags) {
    // LineStatesValue takes only a shown or hidden bool, so this list serves to get the right
    // number of records. The real flags go in afterwards.
    QList<TLineState> lines;
    for (quint32 f : flags)
        lines.append({QStringLiteral("Line"), f == 0});
    QByteArray value = LineStatesValue(lines);
    int i = 0;
    // The flags word is the first four bytes of a record, little-endian, so record i takes it at i
    // * kLineRecordSize. Writing it directly allows words such as 1, which a bool cannot ask for.
    for (quint32 f : flags)
        qToLittleEndian<quint32>(f, value.data() + (i++) * kLineRecordSize);
    return value;
}

// A line is hidden only when a whole record exists at its position and that record's flags word is
// not zero; every doubtful case shows the line. The short record still holds its flags word of 4,
// yet it is ignored because one byte is missing at its end.
TEST(MixerRules, LineShownReadsTheRecordsFlags) {
    struct Case {
        const char *what;
        // nullopt stands for a value absent from the registry, which is a different input from a
        // value that is present but empty. Both must show the line.
        std::optional<QByteArray> value;
        int position;
        bool shown;
    } cases[] = {
        {"no value: every line shows", std::nullopt, 3, true},
        {"a flags word of 0 shows", Records({0, 4}), 0, true},
        {"4 hides", Records({0, 4}), 1, false},
        {"any other non-zero value hides", Records({1}), 0, false},
        {"past the records shows", Records({4, 4}), 2, true},
        {"a short last record shows", Records({4}).left(kLineRecordSize - 1), 0, true},
        {"an empty value shows", QByteArray(), 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineShown(c.value, c.position), c.shown) << c.what;
}

TEST(MixerRules, LineStatesRecordsHoldFlagsAndCutNames) {
    // Seventy characters overrun the 64-character name field, and a letter outside ASCII would
    // expose a name stored in a narrower encoding.
    const QString longName(70, QChar(u'\u00e9'));
    const QByteArray value =
        LineStatesValue({{"Speaker", true}, {"Wave", false}, {longName, true}});
    ASSERT_EQ(value.size(), 3 * kLineRecordSize);
    EXPECT_EQ(qFromLittleEndian<quint32>(value.constData()), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(value.constData() + kLineRecordSize), 4u);
    // Decodes a record's name as little-endian 16-bit units starting after the four flag bytes. It
    // stops at the first NUL or after 64 units, so an unterminated name cannot carry it into the
    // next record.
    auto nameAt = [&](int record) {
        const char *p = value.constData() + record * kLineRecordSize + 4;
        QString name;
        for (int i = 0; i < 64; ++i) {
            const char16_t c = qFromLittleEndian<quint16>(p + 2 * i);
            if (c == 0)
                break;
            name.append(QChar(c));
        }
        return name;
    };
    EXPECT_EQ(nameAt(0), "Speaker");
    EXPECT_EQ(nameAt(1), "Wave");
    EXPECT_EQ(nameAt(2), longName.left(63));
    // The 64th character is the terminating NUL, and the rest is zero.
    const char *rest = value.constData() + 2 * kLineRecordSize + 4 + 2 * 63;
    // The tail starts 4 + 2 * 63 = 130 bytes into the third record, at the terminator itself.
    // Comparing all of it with zeros shows that no piece of the cut name is left behind it.
    EXPECT_EQ(QByteArray(rest, kLineRecordSize - 4 - 2 * 63), QByteArray(kLineRecordSize - 130, 0));
    // Each flags word reads back.
    EXPECT_TRUE(LineShown(value, 0));
    EXPECT_FALSE(LineShown(value, 1));
}

// Covers the 0x800 bit of the style number, which kinds of control count as advanced, and the
// caption of a column's check box.
TEST(MixerRules, StyleBitAndControlKinds) {
    EXPECT_TRUE(AdvancedShown(std::nullopt));
    EXPECT_TRUE(AdvancedShown(0x801));
    EXPECT_FALSE(AdvancedShown(0x1));
    // Only the 0x800 bit may change: 0x13 becomes 0x813 and goes back to 0x13, so the other stored
    // bits survive. A missing number counts as 0 when written, although when read it means that
    // the advanced controls show.
    EXPECT_EQ(StyleWith(0x13, true), 0x813);
    EXPECT_EQ(StyleWith(0x813, false), 0x13);
    EXPECT_EQ(StyleWith(std::nullopt, false), 0);
    EXPECT_EQ(StyleWith(std::nullopt, true), 0x800);

    using C = TControlClass;
    using T = TControlType;
    // Every switch here except Mute is advanced. A Custom type is advanced in the fader, number,
    // time and slider classes, but not in the Custom class.
    struct Case {
        C cls;
        T type;
        bool advanced;
    } cases[] = {
        {C::Switch, T::Mute, false},    {C::Switch, T::OnOff, true},
        {C::Switch, T::Loudness, true}, {C::Fader, T::Volume, false},
        {C::Fader, T::Bass, false},     {C::Fader, T::Treble, false},
        {C::Slider, T::Pan, false},     {C::Fader, T::Custom, true},
        {C::Number, T::Custom, true},   {C::Time, T::Custom, true},
        {C::Slider, T::Custom, true},   {C::List, T::Mux, false},
        {C::Meter, T::Peak, false},     {C::Custom, T::Custom, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAdvancedControl(c.cls, c.type), c.advanced)
            << int(c.cls) << " " << int(c.type);

    auto control = [](C cls, T type) {
        TControlInfo info;
        info.Class = cls;
        info.Type = type;
        return info;
    };
    EXPECT_FALSE(HasAdvancedControls({control(C::Fader, T::Volume), control(C::Slider, T::Pan),
                                      control(C::Switch, T::Mute)}));
    // Bass makes the line advanced even though IsAdvancedControl says false for it. The two rules
    // differ here, so HasAdvancedControls cannot be reduced to asking IsAdvancedControl about each
    // control.
    EXPECT_TRUE(HasAdvancedControls({control(C::Fader, T::Bass)}));
    EXPECT_TRUE(HasAdvancedControls({control(C::Fader, T::Volume), control(C::Switch, T::OnOff)}));

    // The first argument wins over the second: with both true the caption is the mute one, as on
    // the destination's column on the recording side.
    EXPECT_EQ(BlockCheckCaption(true, true), "&Mute all");
    EXPECT_EQ(BlockCheckCaption(false, true), "&Select");
    EXPECT_EQ(BlockCheckCaption(false, false), "&Mute");
}

// Balance runs from -100 (left only) to 100 (right only) and measures how far the quieter channel
// lies below the louder: {100, 50} gives -50. Two silent channels give 0, where a plain ratio
// would divide by zero, and a single channel has no balance.
TEST(MixerRules, BalanceAndChannels) {
    EXPECT_EQ(BalanceOf({100, 100}, 0), 0);
    EXPECT_EQ(BalanceOf({100, 50}, 0), -50);
    EXPECT_EQ(BalanceOf({0, 80}, 0), 100);
    EXPECT_EQ(BalanceOf({0, 0}, 0), 0);
    EXPECT_EQ(BalanceOf({70}, 0), 0);
    // The volume goes to the louder side and the other is scaled down: at balance -50 the right
    // channel gets 100 * 50 / 100 = 50. With one channel the balance is ignored, so 40 stays 40.
    EXPECT_EQ(ChannelsOf(100, -50, 0, 2), (QList<int>{100, 50}));
    EXPECT_EQ(ChannelsOf(100, 100, 0, 2), (QList<int>{0, 100}));
    EXPECT_EQ(ChannelsOf(100, 0, 0, 2), (QList<int>{100, 100}));
    EXPECT_EQ(ChannelsOf(40, 30, 0, 1), (QList<int>{40}));
    // Round trip of a two-channel level.
    EXPECT_EQ(ChannelsOf(VolumeOf({30000, 60000}, 0), BalanceOf({30000, 60000}, 0), 0, 2),
              (QList<int>{30000, 60000}));
}

// ---- windows ----

class MixerWindows : public ::testing::Test {
protected:
    // The registry file must be redirected before a window opens, because the windows read their
    // stored style and line states when they start. A new folder for each test means that none
    // inherits another's settings.
    void SetUp() override {
        ASSERT_TRUE(FFolder.isValid());
        registry::SetFileName(FFolder.filePath("registry.ini"));
        TSampleCard::AddTo(FMixer);
    }
    // Runs before the fixture's members are destroyed, so the windows go while the fake card and
    // the dialogs still exist. A test that has already closed the mixer leaves a null pointer
    // here, and deleting that does nothing.
    void TearDown() override {
        delete MixVolForm;
        registry::SetFileName({});
    }

    // The mixer window's columns: their titles and check box captions.
    static QStringList Titles() {
        // The destination's own column comes first and its sources follow, so index 0 in the tests
        // is the destination and the sources start at 1.
        QStringList titles;
        for (const auto &c : MixVolForm->Columns())
            titles.append(c.Block->Title()->text());
        return titles;
    }
    static QStringList Checks() {
        QStringList checks;
        for (const auto &c : MixVolForm->Columns())
            checks.append(c.Block->CheckBox()->text());
        return checks;
    }
    static QList<bool> AdvancedButtons() {
        QList<bool> shown;
        // isVisibleTo asks whether the button would show along with its window, so the answer does
        // not depend on the window being on screen.
        for (const auto &c : MixVolForm->Columns())
            shown.append(c.AdvancedBut->isVisibleTo(MixVolForm));
        return shown;
    }
    // Runs the properties dialog: `change` while it shows, then `button` is pressed.
    static bool RunProperties(const std::function<void()> &change, QPushButton *button) {
        // The timer has to be set before PropertiesClick, which does not return until the dialog
        // closes. It fires inside the dialog's own event loop, and the button it presses must end
        // the dialog, or the call would never come back.
        QTimer::singleShot(0, mixPropForm, [change, button] {
            change();
            button->click();
        });
        MixVolForm->PropertiesClick();
        return mixPropForm->result() == QDialog::Accepted;
    }

    QTemporaryDir FFolder;
    TFakeMixer FMixer;
    // Stands in for the message boxes: it records each one in `shown` and can run a test's code
    // through `whileShown` while the box is up.
    vcl::ScriptedDialogs FDialogs;
};

TEST_F(MixerWindows, OpenOnTheRecordingDestinationWithItsSources) {
    ShowMixerWindows();
    ASSERT_TRUE(MixVolForm && mixPropForm && MIxAddForm);
    EXPECT_TRUE(mixPropForm->RecordingRadio->isChecked());
    EXPECT_EQ(MixVolForm->windowTitle(), "Recording");
    EXPECT_EQ(vcl::ApplicationTitle(), "Recording");
    EXPECT_EQ(Titles(), (QStringList{"Recording", "Microphone", "Line In"}));
    // The recording side selects its sources through the mux.
    EXPECT_EQ(Checks(), (QStringList{"&Mute all", "&Select", "&Select"}));
    EXPECT_EQ(MixVolForm->DeviceLabel->text(), "Sample Card");
    // "Style" is missing: the advanced buttons show, for the microphone's boost only.
    EXPECT_TRUE(MixVolForm->AdditionalItem->isChecked());
    EXPECT_TRUE(MixVolForm->AdditionalItem->isEnabled());
    EXPECT_EQ(AdvancedButtons(), (QList<bool>{false, true, false}));

    // A second Options makes nothing new.
    QPointer<TMixVolForm> first = MixVolForm.data();
    ShowMixerWindows();
    // `first` is a guarded pointer, so a window deleted and made again would leave it null and
    // fail here, even if the new one had the same address.
    EXPECT_EQ(MixVolForm.data(), first.data());

    // Selecting the line input through its block moves the mux to it.
    MixVolForm->Columns()[2].Block->CheckBox()->click();
    // The mux holds one value per source, so {0, 1} selects the line input, the second source.
    // Only one can be selected, which is why the microphone's box loses its tick.
    EXPECT_EQ(FMixer.Values(0, TSampleCard::kMux), (QList<int>{0, 1}));
    EXPECT_FALSE(MixVolForm->Columns()[1].Block->CheckBox()->isChecked());
}

// The mixer's line name becomes the title of plain message boxes only: Qt adds its application
// display name to the platform title of every window, so that name never takes it.
TEST_F(MixerWindows, TheLinesNameTitlesPlainBoxesAndNoOtherWindow) {
    // A different title is set first, so that finding "Recording" afterwards proves that opening
    // the mixer changed it.
    vcl::SetApplicationTitle("Trelwyn");
    ShowMixerWindows();
    ASSERT_EQ(vcl::ApplicationTitle(), "Recording");
    EXPECT_NE(QGuiApplication::applicationDisplayName(), "Recording");

    QWidget later;
    later.setWindowTitle("Chat");
    later.show();
    // The platform window exists only once the widget is shown. Its title is checked apart from
    // the widget's, since that is where Qt would append the display name.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    EXPECT_EQ(later.windowTitle(), "Chat");
    EXPECT_EQ(later.windowHandle()->title(), "Chat");

    // The real service's plain box.
    vcl::InstallDialogs(nullptr);
    vcl::CurrentDialogs().Open(vcl::DialogKind::Plain, "Saved", nullptr, {});
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->text() == "Saved")
            box = b;
    // The scripted dialogs are put back before the first assertion that can leave the test, so a
    // failure does not leave the real service installed.
    vcl::InstallDialogs(&FDialogs);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Recording");
    box->accept();
    // Waits until the box is no longer counted as open, so that it does not linger into the next
    // test.
    EXPECT_TRUE(QTest::qWaitFor([] { return vcl::OpenBoxCount() == 0; }));
}

TEST_F(MixerWindows, PlaybackShowsMuteBoxesAndTheBassLinesAdvancedButton) {
    ShowMixerWindows();
    ASSERT_TRUE(RunProperties([] { mixPropForm->PlaybackRadio->click(); }, mixPropForm->OKBut));
    EXPECT_EQ(Titles(), (QStringList{"Speaker", "Wave", "CD Player"}));
    EXPECT_EQ(Checks(), (QStringList{"&Mute all", "&Mute", "&Mute"}));
    // Speaker has a bass control and nothing else advanced; Wave has volume, pan and mute.
    EXPECT_EQ(AdvancedButtons(), (QList<bool>{true, false, false}));
    // The CD player is muted on the card.
    EXPECT_TRUE(MixVolForm->Columns()[2].Block->CheckBox()->isChecked());
    // Wave's two channels show as a volume and a balance to the left.
    const auto &wave = MixVolForm->Columns()[1];
    EXPECT_EQ(wave.Block->VolumeSlider()->value(), 50000);
    EXPECT_EQ(wave.Block->BalanceSlider()->value(), -40);
    // Moving the volume keeps the balance of -40: the left channel gets 25000 and the right 25000
    // * 60 / 100 = 15000.
    wave.Block->VolumeSlider()->setValue(25000);
    EXPECT_EQ(FMixer.Values(0, TSampleCard::kWaveVolume), (QList<int>{25000, 15000}));
}

TEST_F(MixerWindows, AnUntickedLineIsHiddenAndStoredAsFour) {
    ShowMixerWindows();
    ASSERT_EQ(mixPropForm->LinesBox->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(mixPropForm->IsLineChecked(i));
    ASSERT_TRUE(RunProperties(
        [] {
            // The signal is emitted by hand in place of a mouse click, and the dialog answers it
            // by flipping the item's tick. Item 1 is the microphone.
            QListWidget *list = mixPropForm->LinesBox;
            emit list->itemClicked(list->item(1));
        },
        mixPropForm->OKBut));
    EXPECT_EQ(Titles(), (QStringList{"Recording", "Line In"}));
    const registry::TRegistryKey key(LineStatesKey("Sample Card", "Recording"));
    const auto value = key.ReadBinary("LineStates");
    ASSERT_TRUE(value);
    // Every line gets a record, shown or hidden, because a line is found again by its position
    // alone.
    ASSERT_EQ(value->size(), 3 * kLineRecordSize);
    EXPECT_EQ(qFromLittleEndian<quint32>(value->constData() + kLineRecordSize), 4u);
    EXPECT_EQ(qFromLittleEndian<quint32>(value->constData()), 0u);

    // The next start reads it back: the microphone stays hidden.
    delete MixVolForm;
    ShowMixerWindows();
    EXPECT_EQ(Titles(), (QStringList{"Recording", "Line In"}));
    EXPECT_FALSE(mixPropForm->IsLineChecked(1));
}

TEST_F(MixerWindows, OkNeedsATickAndCancelRestoresTheChoice) {
    ShowMixerWindows();
    QListWidget *list = mixPropForm->LinesBox;
    // Starts as true, so only the reading taken inside the open dialog can turn it false.
    bool okEnabled = true;
    EXPECT_FALSE(RunProperties(
        [&] {
            // All lines start ticked, so one click on each leaves none ticked, and OK must then be
            // disabled. It is read before the switch to playback changes the destination.
            for (int i = 0; i < list->count(); ++i)
                emit list->itemClicked(list->item(i));
            okEnabled = mixPropForm->OKBut->isEnabled();
            mixPropForm->PlaybackRadio->click();
        },
        mixPropForm->CancelBut));
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(mixPropForm->RecordingRadio->isChecked());
    EXPECT_EQ(Titles(), (QStringList{"Recording", "Microphone", "Line In"}));
    // Nothing was written.
    EXPECT_FALSE(registry::TRegistryKey(LineStatesKey("Sample Card", "Recording"))
                     .ReadBinary("LineStates"));
}

TEST_F(MixerWindows, ARegistryFailureOnOkIsShownAndTheDialogStays) {
    ShowMixerWindows();
    // The file is moved only after the windows have opened, so just the write on OK fails. No
    // folder can be created under /proc, not even by root.
    registry::SetFileName("/proc/trelwyn-no-such-folder/registry.ini");
    bool stillOpen = false;
    // RunProperties presses a single button and relies on it to close the dialog. Here OK must
    // leave it open, so Cancel follows to end the loop that ShowProperties is waiting in.
    QTimer::singleShot(0, mixPropForm, [&] {
        mixPropForm->OKBut->click();
        stillOpen = mixPropForm->isVisible();
        mixPropForm->CancelBut->click();
    });
    EXPECT_FALSE(mixPropForm->ShowProperties(0));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(FDialogs.shown.size(), 1);
    EXPECT_EQ(FDialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_TRUE(FDialogs.shown[0].text.contains("could not be written"));
}

TEST_F(MixerWindows, AdditionalPropertiesTogglesTheStyleBit) {
    registry::TRegistryKey(OptionsKey()).WriteInteger("Style", 0x813);
    ShowMixerWindows();
    EXPECT_TRUE(MixVolForm->AdditionalItem->isChecked());
    MixVolForm->AdditionalItem->trigger();
    EXPECT_EQ(registry::TRegistryKey(OptionsKey()).ReadInteger("Style"), 0x13);
    EXPECT_FALSE(MixVolForm->AdditionalItem->isChecked());
    EXPECT_EQ(AdvancedButtons(), (QList<bool>{false, false, false}));
    EXPECT_FALSE(MixVolForm->Columns()[1].AddPanel->isVisibleTo(MixVolForm));
    // The height without the advanced panels is the base for the last check: bringing them back
    // must make the window exactly 34 taller.
    const int without = MixVolForm->height();
    MixVolForm->AdditionalItem->trigger();
    EXPECT_EQ(registry::TRegistryKey(OptionsKey()).ReadInteger("Style"), 0x813);
    EXPECT_EQ(AdvancedButtons(), (QList<bool>{false, true, false}));
    EXPECT_EQ(MixVolForm->height(), without + 34);
}

// The mixer closes while the box that says the setting could not be written is up.
TEST_F(MixerWindows, ClosedWhileTheAdditionalFailureIsShown) {
    ShowMixerWindows();
    registry::SetFileName("/proc/trelwyn-no-such-folder/registry.ini");
    const QPointer<TMixVolForm> mixer = MixVolForm.data();
    bool wentWhileUp = false;
    // Runs while trigger() is still on the stack, so the window is destroyed beneath its own
    // handler. Once the box returns, that handler must not touch the window again.
    FDialogs.whileShown = [&](const vcl::ScriptedDialogs::Shown &) {
        wentWhileUp = modal::CloseUntilGone(mixer);
    };
    mixer->AdditionalItem->trigger();
    EXPECT_EQ(FDialogs.shown.size(), 1);
    EXPECT_TRUE(wentWhileUp);
    EXPECT_TRUE(mixer.isNull());
}

TEST_F(MixerWindows, TheAdvancedDialogBuildsTheLinesOtherControls) {
    ShowMixerWindows();
    MIxAddForm->Prepare(TSampleCard::kMic);
    EXPECT_EQ(MIxAddForm->windowTitle(), "Advanced controls for Microphone");
    // Only the boost is built: the microphone's ordinary controls are left to the mixer's own
    // column.
    ASSERT_EQ(MIxAddForm->Built.size(), 1);
    auto *boost = qobject_cast<QCheckBox *>(MIxAddForm->Built[0]);
    ASSERT_TRUE(boost);
    EXPECT_EQ(boost->text(), "Boost");
    EXPECT_FALSE(MIxAddForm->BassLow->isEnabled());
    EXPECT_FALSE(MIxAddForm->TrebleHigh->isEnabled());
    boost->click();
    EXPECT_EQ(FMixer.Values(0, TSampleCard::kMicBoost), (QList<int>{1}));

    // Preparing another line discards the controls built for the last one. The speaker's bass uses
    // the dialog's fixed slider, so nothing is built for it and the box for other controls hides.
    MIxAddForm->Prepare(TSampleCard::kSpeaker);
    EXPECT_TRUE(MIxAddForm->Built.isEmpty());
    EXPECT_FALSE(MIxAddForm->OtherBox->isVisibleTo(MIxAddForm));
    EXPECT_TRUE(MIxAddForm->BassLow->isEnabled());
    EXPECT_TRUE(MIxAddForm->BassHigh->isEnabled());
    EXPECT_FALSE(MIxAddForm->TrebleLow->isEnabled());
    MIxAddForm->BassSlider->setValue(1000);
    EXPECT_EQ(FMixer.Values(0, TSampleCard::kBass), (QList<int>{1000}));
}

TEST_F(MixerWindows, ACardThatGoesLeavesTheWindowsEmpty) {
    ShowMixerWindows();
    ASSERT_EQ(MixVolForm->Columns().size(), 3);
    // Prepared while the card is still there, so that a control bound to it outlives the card and
    // can be clicked afterwards.
    MIxAddForm->Prepare(TSampleCard::kMic);
    FMixer.RemoveDevice(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(MixVolForm->Columns().isEmpty());
    EXPECT_EQ(mixPropForm->LinesBox->count(), 0);
    EXPECT_EQ(mixPropForm->LineList(), QList<int>());
    // The controls built before it went do nothing now.
    auto *boost = qobject_cast<QCheckBox *>(MIxAddForm->Built.value(0));
    ASSERT_TRUE(boost);
    boost->click();
    // A rebuild asked for with no card present must also end with no columns.
    MixVolForm->RebuildMixer();
    EXPECT_TRUE(MixVolForm->Columns().isEmpty());
}

TEST_F(MixerWindows, ClosingTheMixerFreesTheOtherTwo) {
    ShowMixerWindows();
    MixVolForm->close();
    // Delivers the deferred deletions directly; processEvents would not carry them out here, as
    // the test runs outside any event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(MixVolForm);
    EXPECT_FALSE(mixPropForm);
    EXPECT_FALSE(MIxAddForm);
    // The next Options starts again on the recording side.
    ShowMixerWindows();
    EXPECT_TRUE(mixPropForm->RecordingRadio->isChecked());
    EXPECT_EQ(Titles().value(0), "Recording");
}

TEST_F(MixerWindows, OtherDestinationsAreOfferedOnlyWhenThereAreSome) {
    ShowMixerWindows();
    EXPECT_FALSE(mixPropForm->OtherRadio->isEnabled());
    EXPECT_FALSE(mixPropForm->OtherBox->isEnabled());
    TLineInfo monitor;
    monitor.Id = 30;
    monitor.Name = "Monitor";
    monitor.ShortName = "Monitor";
    TLineInfo voice = monitor;
    voice.Id = 31;
    voice.Name = voice.ShortName = "Voice";
    FMixer.AddLine(0, monitor, true);
    FMixer.AddLine(0, voice, true);
    // The signal is sent by hand after both lines are in, and the open windows read the card's
    // lines again on it.
    emit FMixer.LinesChanged(0);
    // The last one is chosen.
    EXPECT_TRUE(mixPropForm->OtherRadio->isEnabled());
    EXPECT_EQ(mixPropForm->OtherBox->count(), 2);
    EXPECT_EQ(mixPropForm->OtherBox->currentText(), "Voice");
    ASSERT_TRUE(RunProperties([] { mixPropForm->OtherRadio->click(); }, mixPropForm->OKBut));
    EXPECT_TRUE(mixPropForm->OtherBox->isEnabled());
    EXPECT_EQ(mixPropForm->DestinationLineId(), 31);
    // The new destination was given no sources, so its own column is the only one.
    EXPECT_EQ(Titles(), (QStringList{"Voice"}));
}

} // namespace
