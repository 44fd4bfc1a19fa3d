// Shows the room's camera configuration window (opened by "Options" over a stored fake camera),
// the camera source dialog and the camera's controls dialog on a real display and saves their
// pictures for scripts/screenshot.sh camera. Skipped unless TRELWYN_CAMERA_SCREENSHOT names the
// folder for the pictures.
#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "media/CamDialogs.h"
#include "media/GraphConfigForm.h"
#include "media/VCap.h"
#include "media/opt.h"
#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"
#include "windows/Chat.h"

#include <QComboBox>
#include <QListWidget>
#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using video::CameraControl;
using video::ControlKind;

// The set of controls for the fake cameras: integers, some with a negative lower end, booleans,
// menus and one inactive control, so that one picture shows how the dialog draws each. The last
// two numbers are equal except for Contrast, which has 32 and 40.
QList<CameraControl> WebcamControls() {
    CameraControl power{0x980918, "Power Line Frequency", ControlKind::Menu, 0, 2, 1, 1, 1};
    power.menu = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}};
    CameraControl exposureAuto{0x9a0901, "Auto Exposure", ControlKind::Menu, 0, 3, 1, 3, 3};
    // The range runs from 0 to 3 but only 1 and 3 have entries, so an entry's place in the menu is
    // not its value: the current value 3 belongs to the second entry, at index 1.
    exposureAuto.menu = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    CameraControl exposure{0x9a0902, "Exposure Time, Absolute", ControlKind::Integer, 3, 2047, 1,
                           250, 250};
    // The exposure time is inactive to agree with Auto Exposure above, which stands at 3, Aperture
    // Priority Mode, and not at manual.
    exposure.inactive = true;
    return {{0x980900, "Brightness", ControlKind::Integer, -64, 64, 1, 0, 0},
            {0x980901, "Contrast", ControlKind::Integer, 0, 95, 1, 32, 40},
            {0x980902, "Saturation", ControlKind::Integer, 0, 100, 1, 55, 55},
            {0x980903, "Hue", ControlKind::Integer, -2000, 2000, 1, 0, 0},
            {0x98090c, "White Balance, Automatic", ControlKind::Boolean, 0, 1, 1, 1, 1},
            {0x980910, "Gamma", ControlKind::Integer, 100, 300, 1, 165, 165},
            power,
            {0x98091b, "Sharpness", ControlKind::Integer, 0, 7, 1, 2, 2},
            {0x98091c, "Backlight Compensation", ControlKind::Integer, 0, 2, 1, 1, 1},
            exposureAuto,
            exposure,
            {0x9a090c, "Focus, Automatic Continuous", ControlKind::Boolean, 0, 1, 1, 1, 1}};
}

TEST(CameraScreenshot, ConfigurationSourceAndControls) {
    const QString out = qEnvironmentVariable("TRELWYN_CAMERA_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_CAMERA_SCREENSHOT to the folder for the pictures";
    TestDataModule program;
    ASSERT_TRUE(program.Start("alice"));
    auto &dm = program.dm;
    // A bare listener takes the place of the video server: a connection to VideoPort can be made,
    // but nothing here ever answers it. It has to be listening before its port is copied into the
    // settings.
    QTcpServer videoPort;
    ASSERT_TRUE(videoPort.listen(QHostAddress::LocalHost, 0));
    dm->ServerSettings.VideoPort = videoPort.serverPort();

    video::FakeDevice camera;
    camera.id = "cam0";
    camera.name = "USB 2.0 HD Webcam";
    camera.modes = {{0x56595559, 640, 480, 16, 30, 30, 5}, {0x47504a4d, 1280, 720, 24, 30, 30, 15}};
    // An index into modes, so the camera starts in the first one, 640 by 480.
    camera.currentMode = 0;
    camera.controls = WebcamControls();
    // The second camera is a copy with its own id and name, so both offer the same modes and
    // controls and the source list still has two entries to tell apart.
    video::FakeDevice other = camera;
    other.id = "cam1";
    other.name = "Integrated Camera";
    video::FakeVideoBackend cameras({camera, other});
    TGraphConfig setting;
    setting.WantPreview = setting.WantCapture = setting.WantBitmaps = true;
    // The stored source is the name of the first fake camera, not its id "cam0". The two strings
    // must stay equal for the stored choice to mean that camera.
    setting.VCapSource = "USB 2.0 HD Webcam";
    // The settings are written before the chat window is built and its options opened, so that the
    // configuration window finds a stored camera.
    ASSERT_TRUE(SaveCamConfigFile(program.Path(), setting));
    ASSERT_TRUE(SaveVideoSpeed(program.Path(), 3));

    QPointer<TChatForm> w = new TChatForm;
    w->SetRoomName("Lounge");
    w->SetLobbyName("General Chat");
    w->SetMayUseMedia(true);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    w->move(0, 0);

    w->VOptBut->click();
    TOptForm *form = OptForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kTimeout));
    form->move(20, 20);
    // A row is chosen so that the picture shows the window with a page selected whatever it opened
    // with.
    form->DialogBox->setCurrentRow(0);
    EXPECT_TRUE(ScreenPicture(form).save(QDir(out).filePath("camconfig.png")));

    TFGraphConfig source;
    source.cbVSources->setCurrentIndex(0);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source, kTimeout));
    source.move(220, 20);
    EXPECT_TRUE(ScreenPicture(&source).save(QDir(out).filePath("camsource.png")));
    // The controls dialog is moved to the same place, 220 by 20, so this one is hidden first to
    // keep it out of the next picture.
    source.hide();

    video::CaptureStream *stream = w->VCapture->VideoSource();
    ASSERT_NE(stream, nullptr);
    // The dialog reads and changes the camera only through these two callbacks. They hold the bare
    // pointer that came from w's VCapture, so they may be called only while w and its stream live.
    TCamControlsDialog controls([stream] { return stream->Controls(); },
                                [stream](quint32 id, qint32 v) { return stream->SetControl(id, v); });
    controls.setWindowTitle("USB 2.0 HD Webcam Properties");
    controls.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controls, kTimeout));
    controls.move(220, 20);
    EXPECT_TRUE(ScreenPicture(&controls).save(QDir(out).filePath("camcontrols.png")));

    // The configuration window was opened from the chat window, so it is deleted first.
    delete form;
    delete w;
    // These globals outlast the test, so they are cleared to keep later code in the same process
    // from finding them set.
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
