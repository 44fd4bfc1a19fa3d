// Shows the room window with the viewer panel open, the camera bot's frames in two slots and the
// own camera's preview (a fake camera) sending, on a real display, and saves a picture for
// scripts/screenshot.sh roomvideo. Skipped unless TRELWYN_ROOMVIDEO_SCREENSHOT names the file.
#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/ChatFormat.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/net/BBClient.h"
#include "core/net/ComClient.h"
#include "core/ui/Res.h"
#include "media/VCap.h"
#include "media/VideoFrame.h"
#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"
#include "testserver/VideoBot.h"
#include "testserver/VideoRelay.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"
#include "windows/Chat.h"
#include "windows/ChatVideo.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Turns the bot's picture number n into a packet like one from the video link. The packet carries
// the name webcam, which has to match the user and the camera box entries in the test.
QByteArray BotFrame(int n) {
    const videoframe::TRgbImage p = testserver::MakeBotPicture(n);
    // The row length passed is the width times 3, one byte each for three colours, so the pixel
    // rows must follow one another without padding.
    return videoframe::MakeVideoFramePacket(
        videoframe::MakeFrameImage(reinterpret_cast<const uchar *>(p.Pixels.constData()), p.Width,
                                   p.Width * 3, p.Height),
        "webcam");
}

// The relay, address and fake camera are ready before the window is made. The link must then be
// active before the own camera starts to send, and the viewers are filled last.
TEST(RoomVideoScreenshot, ViewersWithTheBotAndTheOwnPreview) {
    const QString out = qEnvironmentVariable("TRELWYN_ROOMVIDEO_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_ROOMVIDEO_SCREENSHOT to the file for the picture";
    TestDataModule program;
    ASSERT_TRUE(program.Start("alice"));
    auto &dm = program.dm;
    testserver::VideoRelay relay;
    // Port 0 lets the system choose a free port. The real number is read back with Port
    // afterwards, so Listen must come first.
    ASSERT_TRUE(relay.Listen(0));
    dm->ServerSettings.VideoPort = relay.Port();
    // The chat connection's address, which the video link takes.
    dm->MainClient->SetAddress(QStringLiteral("127.0.0.1"));
    video::FakeDevice device;
    device.id = "fake-cam";
    device.name = "Fake camera";
    // One frame every 40 ms is 25 frames a second.
    device.frameIntervalMs = 40;
    // Declared before the window and so still alive when the window is deleted at the end of the
    // test.
    video::FakeVideoBackend cameras({device});

    QPointer<TChatForm> w = new TChatForm;
    w->SetRoomName("Lounge");
    w->SetLobbyName("General Chat");
    w->SetMayUseMedia(true);
    w->setWindowTitle("Lounge");
    w->NavigateWebBrowser("http://127.0.0.1/lounge.html");
    TRoomUsersModel &model = *dm->RoomUsers;
    MemTable &table = *model.UserTable();
    for (const char *name : {"alice", "webcam", "bob"}) {
        table.Append();
        table.SetAsString("Name", name);
        // Alice and webcam are marked as having a camera, and bob is not.
        table.SetAsString("VCap", QByteArray(name) == "bob" ? "" : "1");
        model.AddUser(name, "", "0", "");
    }
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    w->move(0, 0);
    w->SetFrameCaption("Lounge");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DVClient->Active(); }, kTimeout));

    // The own camera previews and sends.
    ASSERT_TRUE(w->VCapture->InitCapture());
    // The text must equal the id given to the fake device above. The source is chosen before
    // InitCapFilters, which is called to set up the capture for it.
    w->VCapture->SetVideoSourceMoniker("fake-cam");
    ASSERT_TRUE(w->VCapture->InitCapFilters());
    int rendered = 0;
    // The callback counts in a local variable held by reference, so it must not run after the test
    // has returned.
    w->VCapture->OnFrameRendered = [&](VCap::TVideoCapture *) { ++rendered; };
    ASSERT_TRUE(w->VCapture->StartPreview());
    w->VCapBut->click();
    // The changed caption shows that the click started the sending.
    ASSERT_EQ(w->VCapBut->Caption(), QStringLiteral("Stop Cap"));

    // The viewers: the bot in slots 1 and 2, slot 3 free to choose.
    w->VShowButClick();
    // The name is offered in three boxes, but it is chosen in the first two below, which leaves
    // the third open. The entries are added before the choice so that there is one to pick.
    for (int box = 0; box < 3; ++box)
        w->AddCameraBoxItem(box, "webcam");
    for (const char *box : {"Cam1Box", "Cam2Box"})
        w->findChild<TCamBox *>(box)->setCurrentText("webcam");
    // The packet is handed straight to the window's read handler, so this picture does not depend
    // on a bot sending through the relay.
    w->DVClientRead(BotFrame(6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->CamPicture(1).isNull(); }, kTimeout));
    // Waiting for a second frame shows that the preview keeps running. At 40 ms a frame this is
    // normally a short wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered >= 2; }, kTimeout));
    w->AppendChatLine("webcam", FormatChatLine("My camera is on: pick me in a slot.", TChatStyle(),
                                               "webcam"));
    EXPECT_TRUE(ScreenPicture(w).save(out));
    // The preview is stopped before the window goes, so frames end while the callback's counter
    // still exists.
    w->VCapture->StopPreview();
    delete w;
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
