// The webcam control's modes, property dialogs and setting transfer against the fake camera: a
// camera of several pixel formats and sizes, one with controls of each kind, the dialogs built
// from them, and a setting taken from a record and given back.
#include "media/CamDialogs.h"
#include "media/VCap.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Timeout.h"

#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

using VCap::TVideoCapture;
using video::CameraControl;
using video::CaptureMode;
using video::ControlKind;
using video::FakeDevice;
using video::FakeVideoBackend;

namespace {

// Packs the first letter into the lowest byte, so "YUYV" becomes 0x56595559. The array reference
// of five takes just four letters and their terminating null, so a shorter or longer literal does
// not compile. Each character passes through quint8 first, because a signed char above 0x7f would
// otherwise spread its sign bits over the bytes above it.
constexpr quint32 Fourcc(const char (&c)[5]) {
    return quint32(quint8(c[0])) | quint32(quint8(c[1])) << 8 | quint32(quint8(c[2])) << 16 |
           quint32(quint8(c[3])) << 24;
}

const quint32 kYuyv = Fourcc("YUYV");
const quint32 kMjpg = Fourcc("MJPG");

// Two pixel formats at two sizes each, in the device's order.
QList<CaptureMode> SeveralModes() {
    // The tests address these by position, so the order and the count are part of their
    // expectations. The size 64 x 48 occurs in both formats, at index 0 and index 3: a lookup that
    // compared the size alone would stop at 0 where 3 is expected. The last value of a row is the
    // lowest rate, as the check of index 2 (30 down to 15) shows.
    return {{kYuyv, 64, 48, 16, 30, 30, 5},
            {kYuyv, 32, 24, 16, 30, 30, 5},
            {kMjpg, 128, 96, 24, 30, 30, 15},
            {kMjpg, 64, 48, 24, 25, 25, 25}};
}

// The fixed quint32 type lets these names go straight into calls that take a control id, such as
// Editor and ControlValue.
enum : quint32 {
    kBrightness = 0x980900,
    kAutoWhite = 0x98090c,
    kPowerLine = 0x980918,
    kExposure = 0x9a0902,
    kPanReset = 0x9a0906,
    kGain = 0x980913,
    kBitrate = 0x9909cf
};

// After the kind come the minimum, maximum, step, default and current value. Brightness therefore
// runs from -64 to 64 and stands at 10, away from its default 0, so an editor that showed the
// default would be noticed.
QList<CameraControl> SomeControls() {
    CameraControl brightness{kBrightness, "Brightness", ControlKind::Integer, -64, 64, 1, 0, 10};
    CameraControl autoWhite{
        kAutoWhite, "White Balance, Automatic", ControlKind::Boolean, 0, 1, 1, 1, 1};
    CameraControl power{kPowerLine, "Power Line Frequency", ControlKind::Menu, 0, 2, 1, 1, 1};
    // The current value 1 selects the middle entry, which is why the dialog test expects "50 Hz"
    // at the start.
    power.menu = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}};
    CameraControl exposure{kExposure, "Exposure, Absolute", ControlKind::Integer, 3, 2047, 1, 250,
                           250};
    exposure.inactive = true; // the automatic exposure is on
    // A button holds no value, hence the zeros; what a press does can be seen only in the number
    // of writes.
    CameraControl reset{kPanReset, "Pan, Reset", ControlKind::Button, 0, 0, 0, 0, 0};
    CameraControl gain{kGain, "Gain", ControlKind::Integer, 0, 255, 1, 0, 7};
    // Read-only and inactive are separate flags, one on Gain and one on Exposure, and the dialog
    // has to disable the editor for either.
    gain.readOnly = true;
    CameraControl bitrate{kBitrate, "Bitrate", ControlKind::IntegerMenu, 0, 1, 1, 0, 0};
    bitrate.menu = {{0, "1000000"}, {1, "2000000"}};
    return {brightness, autoWhite, power, exposure, reset, gain, bitrate};
}

// Builds a camera that starts in its first mode. Passing an empty mode list gives one with nothing
// to choose from, and an empty control list one with nothing to adjust.
FakeDevice Camera(const char *id, const QString &name, QList<CaptureMode> modes = SeveralModes(),
                  QList<CameraControl> controls = SomeControls()) {
    FakeDevice d;
    d.id = id;
    d.name = name;
    // 40 x 30 matches none of the sizes in SeveralModes, so a frame of a listed size shows that
    // the mode decided it and not this format.
    d.format = {40, 30, 40 * 3};
    d.modes = std::move(modes);
    // Asks d.modes, because the parameter has already been moved from. With no modes the index is
    // -1, otherwise 0.
    d.currentMode = d.modes.isEmpty() ? -1 : 0;
    d.controls = std::move(controls);
    return d;
}

// Runs `act` on the modal dialog that the next call opens, once it is up.
void OnModal(std::function<void(QWidget *)> act) {
    // Opening the dialog blocks the caller in a nested event loop, so the action has to be queued
    // beforehand; the zero timer fires once that loop runs. `act` is copied into the timer and
    // outlives this call, but locals it captured by reference must last until the dialog closes.
    // It must also close the dialog itself, or the blocked call does not return.
    QTimer::singleShot(0, qApp, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        // A failed ASSERT here leaves only this lambda, not the test that queued it. Tests
        // therefore keep a `shown` flag and check it after the dialog call.
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

class VCapModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device lists are reached through free functions and not through the fixture, so they
        // are emptied before each test sets up its own cameras.
        VCap::ClearCapDevices();
        Capture.resize(64, 48);
        Capture.OnChangeVCapMode = [this](TVideoCapture *) { ++ModeChanges; };
        // Device and compressor events go into one list, so a test can check their order as well
        // as their number.
        Capture.OnChangeDevice = [this](TVideoCapture *) { Events.append("device"); };
        Capture.OnChangeCompressor = [this](TVideoCapture *) { Events.append("compressor"); };
        Capture.OnFrameRendered = [this](TVideoCapture *) { ++Rendered; };
        Capture.OnBitmapGrabbed = [this](TVideoCapture *, const VCap::TCapturedBitmap &b) {
            Grabbed = b;
        };
    }

    // Looks the camera up by its display name and builds the capture on it. Fake.SetDevices has to
    // come first, since the name is searched in the listed video sources, and the moniker has to
    // be set before InitCapFilters. Calling it again moves the same control to another camera or
    // binds the same one anew.
    bool Bind(const QString &name) {
        Capture.InitCapture();
        Capture.SetVideoSourceMoniker(
            VCap::FindDeviceMoniker(VCap::CapDevices(VCap::TCapCategory::VideoSources), name));
        return Capture.InitCapFilters();
    }

    // The size of the next frame the control hands over.
    QSize NextFrameSize() {
        // Clearing the old bitmap keeps an earlier grab from ending the second wait at once. The
        // first wait is for a frame rendered after this call: with Rendered at 7 it holds out for
        // 8. Only then is a grab requested, which arrives later through OnBitmapGrabbed. A timeout
        // or refused grab gives an invalid QSize, which equals no expected size.
        Grabbed = {};
        const int target = Rendered + 1;
        if (!QTest::qWaitFor([&] { return Rendered >= target; }, kTimeout) ||
            !Capture.GrabBitmap() || !QTest::qWaitFor([&] { return !Grabbed.isNull(); }, kTimeout))
            return {};
        return Grabbed.size();
    }

    // Members are destroyed in reverse order, so Capture, declared later, goes before the backend
    // and the scripted dialogs.
    FakeVideoBackend Fake;
    vcl::ScriptedDialogs Boxes;
    TVideoCapture Capture;
    int ModeChanges = 0, Rendered = 0;
    QStringList Events;
    VCap::TCapturedBitmap Grabbed;
};

} // namespace

TEST(VCapModeRules, SubtypesAndEquality) {
    // The fourcc is the first 32 bits of the GUID and the rest is a constant tail, the same one
    // that PCM carries behind the number 1.
    EXPECT_EQ(VCap::FourccSubType(kYuyv),
              QUuid::fromString(u"{56595559-0000-0010-8000-00AA00389B71}"));
    // The hex text follows the bytes in memory, not the printed GUID: the first field comes out as
    // 4D 4A 50 47, the letters M, J, P, G in order, and 0x0010 comes out as 1000.
    EXPECT_EQ(GUIDToHex(VCap::FourccSubType(kMjpg)), "4D4A5047000010008000"
                                                     "00AA00389B71");
    EXPECT_EQ(VCap::SubTypeFourcc(VCap::FourccSubType(kMjpg)), kMjpg);
    // This GUID has a different tail, so there is no fourcc to take out and the answer is 0.
    EXPECT_EQ(VCap::SubTypeFourcc(QUuid::fromString(u"{e436eb7e-524f-11ce-9f53-0020af0ba770}")),
              0u);
    EXPECT_EQ(VCap::PcmSubType(), QUuid::fromString(u"{00000001-0000-0010-8000-00AA00389B71}"));

    struct Case {
        TAudioCapMode a, b;
        bool same;
    };
    const QUuid pcm = VCap::PcmSubType(), other = VCap::FloatSubType();
    // The fields are subtype, sample rate, bits, channels and average rate. PCM modes are told
    // apart by bits and not by average rate, other subtypes the other way round. Each of the
    // remaining rows changes one field, so a comparison that forgets that field fails on its own
    // row.
    const Case cases[] = {
        {{pcm, 44100, 16, 1, 88200}, {pcm, 44100, 16, 1, 1}, true}, // PCM: average rate ignored
        {{pcm, 44100, 16, 1, 88200}, {pcm, 44100, 8, 1, 88200}, false},
        {{other, 48000, 32, 2, 384000}, {other, 48000, 16, 2, 384000}, true}, // size ignored
        {{other, 48000, 32, 2, 384000}, {other, 48000, 32, 2, 1}, false},
        {{pcm, 44100, 16, 1, 88200}, {pcm, 44100, 16, 2, 88200}, false},
        {{pcm, 44100, 16, 1, 88200}, {pcm, 22050, 16, 1, 88200}, false},
        {{pcm, 44100, 16, 1, 88200}, {other, 44100, 16, 1, 88200}, false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(VCap::SameAudioMode(k.a, k.b), k.same) << k.a.SampleRate << "/" << k.b.Channels;

    TVideoCapMode v{VCap::FourccSubType(kYuyv), 640, 480, 16, 30, 30, 5};
    TVideoCapMode rates = v;
    rates.FrameRate = rates.MaxFrameRate = 1;
    EXPECT_TRUE(VCap::SameVideoMode(v, rates)); // the rates are no part of a mode
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // a type of its own and the list could not be deduced. Each one alters a single field of a
    // fresh copy.
    for (auto change :
         {+[](TVideoCapMode &m) { m.Width = 320; }, +[](TVideoCapMode &m) { m.Height = 240; },
          +[](TVideoCapMode &m) { m.Bits = 24; },
          +[](TVideoCapMode &m) { m.SubType = VCap::FourccSubType(kMjpg); }}) {
        TVideoCapMode w = v;
        change(w);
        EXPECT_FALSE(VCap::SameVideoMode(v, w));
    }

    TVideoCapture capture;
    // A rate outside 1 to 50 is replaced by 25 and not moved to the nearer limit: 0.5 and 60 both
    // read back as 25. The limits themselves are kept, and so is a fraction such as 12.5.
    for (const auto &[written, read] :
         {std::pair{0.5, 25.0}, {60.0, 25.0}, {1.0, 1.0}, {50.0, 50.0}, {12.5, 12.5}}) {
        capture.SetFrameRate(written);
        EXPECT_EQ(capture.FrameRate(), read) << written;
    }
}

TEST_F(VCapModesTest, ModesOfSeveralFormatsAndSizesAreListedAndSet) {
    EXPECT_EQ(Capture.VideoCapModeCount(), 0); // nothing bound
    EXPECT_EQ(Capture.VideoCapMode(), TVideoCapMode());
    FakeDevice stubborn = Camera("cam1", "Stubborn");
    // This camera lists the same four modes but turns down a change, which separates a refused
    // mode from one that is not listed.
    stubborn.refusesModes = true;
    Fake.SetDevices({Camera("cam0", "Cam"), stubborn});
    ASSERT_TRUE(Bind("Cam"));

    ASSERT_EQ(Capture.VideoCapModeCount(), 4);
    const TVideoCapMode current = Capture.VideoCapMode();
    EXPECT_EQ(current.SubType, VCap::FourccSubType(kYuyv));
    EXPECT_EQ(current.Width, 64u);
    EXPECT_EQ(current.Height, 48u);
    EXPECT_EQ(current.Bits, 16u);
    EXPECT_EQ(current.MaxFrameRate, 0); // only a mode read by index carries its rates
    const TVideoCapMode third = Capture.VideoCapModeByIndex(2);
    EXPECT_EQ(third.SubType, VCap::FourccSubType(kMjpg));
    EXPECT_EQ(QSize(int(third.Width), int(third.Height)), QSize(128, 96));
    EXPECT_EQ(third.Bits, 24u);
    EXPECT_EQ(third.MaxFrameRate, 30);
    EXPECT_EQ(third.MinFrameRate, 15);
    // Indexes just past either end give an empty record and no error.
    EXPECT_EQ(Capture.VideoCapModeByIndex(4), TVideoCapMode());
    EXPECT_EQ(Capture.VideoCapModeByIndex(-1), TVideoCapMode());

    // Setting a mode stops the preview; started again, the frames come in the mode's size.
    ASSERT_TRUE(Capture.StartPreview());
    EXPECT_EQ(NextFrameSize(), QSize(64, 48));
    EXPECT_TRUE(Capture.SetVideoCapModeByIndex(1));
    EXPECT_EQ(ModeChanges, 1);
    EXPECT_FALSE(Capture.Previewing());
    EXPECT_EQ(Fake.CurrentModeIndex("cam0"), 1);
    ASSERT_TRUE(Capture.StartPreview());
    EXPECT_EQ(NextFrameSize(), QSize(32, 24));

    // From a record: the current mode changes nothing; another is found by its format and size
    // whatever its rates; one the camera does not offer leaves the current mode.
    EXPECT_TRUE(Capture.SetVideoCapMode(Capture.VideoCapMode()));
    EXPECT_EQ(ModeChanges, 1);
    EXPECT_TRUE(Capture.Previewing());
    TVideoCapMode wanted = Capture.VideoCapModeByIndex(3);
    // With the rates at zero the record equals no listed mode exactly, so it can only be found by
    // subtype, size and bits. That leads to index 3 and not to the YUYV mode of the same size.
    wanted.MaxFrameRate = wanted.MinFrameRate = 0;
    EXPECT_TRUE(Capture.SetVideoCapMode(wanted));
    EXPECT_EQ(Fake.CurrentModeIndex("cam0"), 3);
    TVideoCapMode missing = wanted;
    missing.Width = 999;
    EXPECT_FALSE(Capture.SetVideoCapMode(missing));
    EXPECT_FALSE(Capture.SetVideoCapModeByIndex(4));
    EXPECT_EQ(Fake.CurrentModeIndex("cam0"), 3);
    // Two changes in all, to index 1 and then to index 3; setting the current mode again and the
    // two failed requests add nothing.
    EXPECT_EQ(ModeChanges, 2);

    // The camera keeps its mode from one binding to the next.
    ASSERT_TRUE(Bind("Cam"));
    EXPECT_TRUE(VCap::SameVideoMode(Capture.VideoCapMode(), wanted));

    // A camera that refuses the mode raises nothing.
    ASSERT_TRUE(Bind("Stubborn"));
    EXPECT_FALSE(Capture.SetVideoCapModeByIndex(2));
    // The count is still 2 after the refusal, and rebinding twice has not raised it either.
    EXPECT_EQ(ModeChanges, 2);
    EXPECT_EQ(Fake.CurrentModeIndex("cam1"), 0);
}

TEST_F(VCapModesTest, OnlyTheControlsAndTheFormatDialogsAreListed) {
    Fake.SetDevices({Camera("cam0", "Cam"), Camera("cam1", "Plain", {}, {}),
                     Camera("cam2", "Fixed", {}, SomeControls())});
    const auto listed = [this] {
        QList<int> available;
        // Runs from -1 through kCapDialogCount itself, so that the indexes just outside the range
        // are asked as well.
        for (int i = -1; i <= VCap::kCapDialogCount; ++i) {
            if (Capture.DialogAvailable(i))
                available.append(i);
        }
        return available;
    };
    EXPECT_TRUE(listed().isEmpty()); // nothing bound
    ASSERT_TRUE(Bind("Cam"));
    // Entry 3 depends on the camera having controls and entry 9 on it having modes. "Plain" has
    // neither and lists nothing; "Fixed" has controls only and lists 3 alone.
    EXPECT_EQ(listed(), QList<int>({3, 9}));
    EXPECT_STREQ(VCap::CapDialogNames[3], "Video Capture Filter");
    EXPECT_STREQ(VCap::CapDialogNames[9], "Video Capture Pin");
    // ShowDialog must turn these down without opening anything, since no action is queued here to
    // close a modal dialog.
    for (int i : {0, 4, 7, 8, 12, 14})
        EXPECT_FALSE(Capture.ShowDialog(i)) << i;
    ASSERT_TRUE(Bind("Plain"));
    EXPECT_TRUE(listed().isEmpty());
    ASSERT_TRUE(Bind("Fixed"));
    EXPECT_EQ(listed(), QList<int>({3}));
}

TEST_F(VCapModesTest, ControlsDialogSetsTheCameraLive) {
    Fake.SetDevices({Camera("cam0", "Cam")});
    ASSERT_TRUE(Bind("Cam"));
    ASSERT_TRUE(Capture.StartPreview());
    bool shown = false;
    OnModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TCamControlsDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), "Cam Properties");
        auto *slider = dialog->Editor(kBrightness)->findChild<QSlider *>();
        ASSERT_NE(slider, nullptr);
        slider->setValue(-20);
        // Checked before the dialog is closed: the value goes out with the slider's move and does
        // not wait for an accept.
        EXPECT_EQ(Fake.ControlValue("cam0", kBrightness), -20); // at once, while it previews
        dialog->reject();
    });
    // True means that the dialog was shown, not that it was accepted, for the action above ends it
    // with reject.
    EXPECT_TRUE(Capture.ShowDialog(VCap::kVideoCaptureFilterDialog));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Capture.Previewing());
}

TEST_F(VCapModesTest, ControlsDialogHasAnEditorOfEachKind) {
    Fake.SetDevices({Camera("cam0", "Cam")});
    ASSERT_TRUE(Bind("Cam"));
    video::CaptureStream *stream = Capture.VideoSource();
    ASSERT_NE(stream, nullptr);
    // The dialog knows the camera only through these two functions, one to read the list of
    // controls and one to write a value. Both hold the plain stream pointer, so the stream has to
    // stay bound for as long as the dialog is used. Here it is never opened modally; its editors
    // are driven directly.
    TCamControlsDialog dialog([stream] { return stream->Controls(); },
                              [stream](quint32 id, qint32 v) { return stream->SetControl(id, v); });

    auto *box = dialog.Editor(kBrightness)->findChild<QSpinBox *>();
    auto *slider = dialog.Editor(kBrightness)->findChild<QSlider *>();
    ASSERT_TRUE(box && slider);
    EXPECT_EQ(QPair(box->minimum(), box->maximum()), QPair(-64, 64));
    EXPECT_EQ(slider->value(), 10);
    box->setValue(33);
    EXPECT_EQ(slider->value(), 33); // the two show one value
    EXPECT_EQ(Fake.ControlValue("cam0", kBrightness), 33);

    auto *check = qobject_cast<QCheckBox *>(dialog.Editor(kAutoWhite));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    check->setChecked(false);
    EXPECT_EQ(Fake.ControlValue("cam0", kAutoWhite), 0);

    auto *menu = qobject_cast<QComboBox *>(dialog.Editor(kPowerLine));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->currentText(), "50 Hz");
    menu->setCurrentIndex(2);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends the signal itself.
    emit menu->activated(2);
    EXPECT_EQ(Fake.ControlValue("cam0", kPowerLine), 2);

    auto *integerMenu = qobject_cast<QComboBox *>(dialog.Editor(kBitrate));
    ASSERT_NE(integerMenu, nullptr);
    EXPECT_EQ(integerMenu->itemText(1), "2000000");

    // Counted after the edits above, so that the click is measured as exactly one more write.
    const int writes = Fake.ControlWrites("cam0");
    auto *button = qobject_cast<QPushButton *>(dialog.Editor(kPanReset));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(Fake.ControlWrites("cam0"), writes + 1);

    // What the driver does not let the user change is shown and cannot be changed.
    EXPECT_FALSE(dialog.Editor(kExposure)->isEnabled());
    EXPECT_FALSE(dialog.Editor(kGain)->isEnabled());
    // An id that is not among the camera's controls has no editor, and the result is null.
    EXPECT_EQ(dialog.Editor(0x12345), nullptr);
}

// A driver may list a control over the whole 32-bit range (and one whose span is a single step):
// the dialog opens over it, and its slider and value box move over the whole range.
TEST_F(VCapModesTest, ControlsDialogTakesAControlOverTheWhole32BitRange) {
    constexpr qint32 kLowest = std::numeric_limits<qint32>::min();
    constexpr qint32 kHighest = std::numeric_limits<qint32>::max();
    constexpr quint32 kWide = 0x9a0910, kCoarse = 0x9a0911;
    // The distance from lowest to highest is 4294967295, which does not fit a qint32, so page
    // steps and handle positions over it need wider arithmetic.
    const QList<CameraControl> controls = {
        {kWide, "Wide", ControlKind::Integer, kLowest, kHighest, 1, 0, 0},
        {kCoarse, "Coarse", ControlKind::Integer, kLowest, kHighest, kHighest, 0, 0}};
    Fake.SetDevices({Camera("cam0", "Cam", SeveralModes(), controls)});
    ASSERT_TRUE(Bind("Cam"));
    bool shown = false;
    OnModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TCamControlsDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        auto *slider = dialog->Editor(kWide)->findChild<QSlider *>();
        auto *box = dialog->Editor(kWide)->findChild<QSpinBox *>();
        ASSERT_TRUE(slider && box);
        EXPECT_EQ(QPair(slider->minimum(), slider->maximum()), QPair(kLowest, kHighest));
        EXPECT_EQ(QPair(box->minimum(), box->maximum()), QPair(kLowest, kHighest));
        EXPECT_EQ(slider->pageStep(), 429496729); // a tenth of 2^32 - 1
        EXPECT_EQ(slider->singleStep(), 1);
        // A tenth of the span would be 429496729, less than this control's own step of 2147483647;
        // the page is then the step itself.
        EXPECT_EQ(dialog->Editor(kCoarse)->findChild<QSlider *>()->pageStep(), kHighest);

        // A page at a time up to the top and down to the bottom; each value reaches the camera.
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_EQ(slider->value(), 429496729);
        EXPECT_EQ(box->value(), 429496729);
        EXPECT_EQ(Fake.ControlValue("cam0", kWide), 429496729);
        // Five pages in all come to 2147483645, two short of the top, so the sixth has to stop at
        // the highest value. The clicks after it must stay there and not wrap round to negative
        // numbers.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_EQ(slider->value(), kHighest);
        EXPECT_EQ(Fake.ControlValue("cam0", kWide), kHighest);
        QTest::keyClick(slider, Qt::Key_End);
        EXPECT_EQ(slider->value(), kHighest);
        QTest::keyClick(slider, Qt::Key_Home);
        EXPECT_EQ(box->value(), kLowest);
        EXPECT_EQ(Fake.ControlValue("cam0", kWide), kLowest);
        // The same at the lower end: a page down from the lowest value must not wrap to a positive
        // one.
        QTest::keyClick(slider, Qt::Key_PageDown);
        EXPECT_EQ(slider->value(), kLowest);
        // One below the top shows that the value passes between box, slider and camera exactly,
        // with no rounding to a coarser scale.
        box->setValue(kHighest - 1);
        EXPECT_EQ(slider->value(), kHighest - 1);
        EXPECT_EQ(Fake.ControlValue("cam0", kWide), kHighest - 1);

        // The handle sits where the value lies along the groove: the middle value in the middle.
        slider->resize(401, slider->height());
        slider->setValue(0);
        QStyleOptionSlider option;
        // initFrom copies only the general widget state. The range, orientation and position are
        // filled in by hand, because QSlider's own initStyleOption is protected.
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderHandle, slider);
        EXPECT_NEAR(handle.center().x(), slider->width() / 2, 2);
        dialog->reject();
    });
    EXPECT_TRUE(Capture.ShowDialog(VCap::kVideoCaptureFilterDialog));
    EXPECT_TRUE(shown);
}

TEST_F(VCapModesTest, FormatDialogSetsTheChosenModeAndPreviewsAgain) {
    Fake.SetDevices({Camera("cam0", "Cam")});
    ASSERT_TRUE(Bind("Cam"));
    ASSERT_TRUE(Capture.StartPreview());
    // ShowDialog stops the preview before the dialog is up, applies the row chosen on accept and
    // then starts the preview again. The frame size checked afterwards shows that the stream
    // really restarted in the new mode.
    OnModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TCamFormatDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(Capture.Previewing()); // stopped while the format is chosen
        ASSERT_EQ(dialog->ModeList()->count(), 4);
        EXPECT_EQ(dialog->ModeList()->currentRow(), 0);
        EXPECT_EQ(dialog->ModeList()->item(2)->text(), "MJPG 128 x 96, 24 bit, 30 fps");
        dialog->ModeList()->setCurrentRow(2);
        dialog->accept();
    });
    EXPECT_TRUE(Capture.ShowDialog(VCap::kVideoCapturePinDialog));
    EXPECT_EQ(Fake.CurrentModeIndex("cam0"), 2);
    EXPECT_EQ(ModeChanges, 1);
    EXPECT_TRUE(Capture.Previewing());
    EXPECT_EQ(NextFrameSize(), QSize(128, 96));

    // Cancelling keeps the mode and raises no change event, though ShowDialog still returns true.
    OnModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    EXPECT_TRUE(Capture.ShowDialog(VCap::kVideoCapturePinDialog));
    EXPECT_EQ(Fake.CurrentModeIndex("cam0"), 2);
    EXPECT_EQ(ModeChanges, 1);
}

TEST_F(VCapModesTest, SettingIsTakenFromARecordAndGivenBack) {
    Fake.SetDevices({Camera("cam0", "Fake Camera"), Camera("cam1", "Fake Camera")});
    TGraphConfig record;
    // Both cameras bear the same name, so the listing sets the second apart with "(2)". The record
    // has to reach cam1 and leave cam0 in its first mode.
    record.VCapSource = "Fake Camera (2)";
    record.WantPreview = record.WantBitmaps = record.WantCapture = true;
    record.PixelFormat = 5;
    record.CaptureFileName = "c.avi";
    // The rates are left out, as a record's mode is matched by subtype, size and bits; MJPG at 64
    // x 48 is index 3.
    record.VCapMode = {VCap::FourccSubType(kMjpg), 64, 48, 24};

    Capture.LoadConfig(&record);
    EXPECT_EQ(Events, QStringList({"device", "compressor"}));
    EXPECT_EQ(Capture.VideoSourceMoniker(), "cam1");
    EXPECT_TRUE(Capture.Previewing());
    EXPECT_EQ(Capture.BitmapPixelFormat, VCap::TPixelFormat::pf16bit);
    EXPECT_EQ(Fake.CurrentModeIndex("cam1"), 3);
    EXPECT_EQ(Fake.CurrentModeIndex("cam0"), 0);
    EXPECT_EQ(NextFrameSize(), QSize(64, 48));

    TGraphConfig back;
    // Filled in beforehand to show that SaveConfig overwrites the field with an empty value and
    // does not leave what was there.
    back.VCompState = "old";
    Capture.SaveConfig(&back);
    EXPECT_EQ(back.VCapSource, record.VCapSource);
    EXPECT_EQ(back.ACapSource, QByteArray());
    EXPECT_EQ(back.CaptureFileName, "c.avi");
    EXPECT_EQ(back.VCompState, QByteArray());
    EXPECT_TRUE(VCap::SameVideoMode(back.VCapMode, record.VCapMode));
    TGraphConfig expected = record;
    // These two fields may differ from the record: the saved mode was already compared without its
    // rates, and the record never set the temporary file name. Taking both from `back` lets the
    // text comparison cover everything else.
    expected.VCapMode = back.VCapMode;
    expected.TempCaptureFileName = back.TempCaptureFileName;
    EXPECT_EQ(back.SaveToText(), expected.SaveToText());

    // A name no camera has chooses none: nothing previews, the owner still hears of it.
    Events.clear();
    record.VCapSource = "Gone";
    Capture.LoadConfig(&record);
    EXPECT_EQ(Events, QStringList({"device", "compressor"}));
    EXPECT_TRUE(Capture.VideoSourceMoniker().isEmpty());
    EXPECT_FALSE(Capture.Previewing());
    EXPECT_FALSE(Capture.StartPreview());
    // Saved into the same record as before, so the earlier "Fake Camera (2)" has to be replaced by
    // an empty name.
    Capture.SaveConfig(&back);
    EXPECT_EQ(back.VCapSource, QByteArray());

    Events.clear();
    // A null record is ignored altogether: not even the device event is raised.
    Capture.LoadConfig(nullptr);
    EXPECT_TRUE(Events.isEmpty());
}

// The sound source's modes come from a real input: a private PulseAudio server's microphone.
TEST(VCapAudioModes, TakenFromTheSourceAndGivenBack) {
    // Outside the child the test only starts it and returns; the body below runs where InTestChild
    // is true.
    if (!InTestChild()) {
        RunInPulseChild();
        return;
    }
    VCap::ClearCapDevices();
    // Declared before the capture control, so that it is destroyed after it.
    FakeVideoBackend fake({Camera("cam0", "Cam")});
    TVideoCapture capture;
    int changes = 0;
    capture.OnChangeACapMode = [&](TVideoCapture *) { ++changes; };
    int initErrors = 0;
    capture.CapInitError = [&](TVideoCapture *) { ++initErrors; };
    // The inputs have to be enumerated before the microphone can be looked up by name, here and
    // when the record is loaded.
    VCap::EnumAllDevices();
    const VCap::TCapDeviceList &inputs = VCap::CapDevices(VCap::TCapCategory::AudioSources);
    ASSERT_FALSE(VCap::FindDeviceMoniker(inputs, "CI_Mic").isEmpty());

    // The average rate is in bytes: 16000 samples x 2 bytes x 1 channel = 32000.
    const TAudioCapMode mono16k{VCap::PcmSubType(), 16000, 16, 1, 32000};
    TGraphConfig record;
    record.WantAudio = record.WantPreview = true;
    record.VCapSource = "Cam";
    record.ACapSource = "CI_Mic";
    record.ACapMode = mono16k;
    capture.LoadConfig(&record);
    EXPECT_EQ(initErrors, 0);
    EXPECT_EQ(capture.AudioSourceName(), "CI_Mic");
    ASSERT_GT(capture.AudioCapModeCount(), 1);
    EXPECT_TRUE(VCap::SameAudioMode(capture.AudioCapMode(), mono16k));
    EXPECT_EQ(capture.AudioCapMode().AvgSampleRate, 32000u);
    // Loading the record may already have raised the event, so the checks below count from here
    // and not from zero.
    const int changed = changes;

    // The current mode again changes nothing; another one by index is taken.
    EXPECT_TRUE(capture.SetAudioCapMode(mono16k));
    EXPECT_EQ(changes, changed);
    int other = 0;
    // Finds the first mode that differs from the current one. If all were the same, `other` would
    // end at the count and the ASSERT below would stop the test before an index out of range is
    // used.
    while (other < capture.AudioCapModeCount() &&
           VCap::SameAudioMode(capture.AudioCapModeByIndex(other), mono16k))
        ++other;
    ASSERT_LT(other, capture.AudioCapModeCount());
    EXPECT_TRUE(capture.SetAudioCapModeByIndex(other));
    EXPECT_EQ(changes, changed + 1);
    EXPECT_FALSE(capture.SetAudioCapModeByIndex(capture.AudioCapModeCount()));
    EXPECT_EQ(capture.AudioCapModeByIndex(-1), TAudioCapMode());

    TGraphConfig back;
    capture.SaveConfig(&back);
    EXPECT_EQ(back.ACapSource, "CI_Mic");
    // Full equality this time, average rate included, as the saved mode should be the very one
    // taken by index.
    EXPECT_EQ(back.ACapMode, capture.AudioCapModeByIndex(other));

    // Without WantAudio the source is not bound: no modes.
    record.WantAudio = false;
    capture.LoadConfig(&record);
    EXPECT_EQ(capture.AudioCapModeCount(), 0);
    EXPECT_EQ(capture.AudioCapMode(), TAudioCapMode());
}
