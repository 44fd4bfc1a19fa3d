// The room window's video controls offscreen, without a chat connection: the viewer slots' size
// rule, the viewer panel's "Show" and "Hide", the no-video flag, "Start Cap" with the video link
// down, and received frames of one sender that come together (only the newest is decoded).
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "media/VCap.h"
#include "media/VideoFrame.h"
#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"
#include "testserver/VideoBot.h"
#include "testserver/VideoRelay.h"
#include "windows/Chat.h"
#include "windows/ChatVideo.h"

#include <QFile>
#include <QPointer>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each case is width, panel height and expected slot height. A slot is three quarters of its
// width, 168 giving 126, as long as three of them fit the panel; otherwise it is a third of the
// panel's height, rounded down. 168 in 300 needs 378, so it gets 100. 200 in 450 fits exactly at
// 150, and one pixel less gives 149.
TEST(ViewerSlotHeight, ThreeQuartersOfTheWidthUnlessThreeDoNotFit) {
    struct TCase {
        int Width, PanelHeight, Height;
    };
    for (const TCase c : {TCase{168, 600, 126}, TCase{168, 300, 100}, TCase{200, 450, 150},
                          TCase{200, 449, 149}, TCase{168, 0, 0}, TCase{400, 2000, 300}})
        EXPECT_EQ(chatwin::ViewerSlotHeight(c.Width, c.PanelHeight), c.Height)
            << c.Width << "x" << c.PanelHeight;
}

class RoomVideoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.Start("alice"));
        // The video link of a window that may use media goes to this relay, never to a fixed
        // port of the machine.
        ASSERT_TRUE(relay.Listen(0));
        program.dm->ServerSettings.VideoPort = relay.Port();
        video::FakeDevice camera;
        camera.id = "fake-cam";
        camera.name = "Fake camera";
        cameras.SetDevices({camera});
        w = new TChatForm;
        w->SetRoomName("Lounge");
        w->SetLobbyName("General Chat");
    }
    // The window goes before the program state it was made on. The QPointer is null if setup
    // stopped early or the window is already gone, and deleting null does nothing.
    void TearDown() override {
        delete w;
        program.Stop();
    }

    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void Show(bool mayUseMedia) {
        w->SetMayUseMedia(mayUseMedia);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    }

    // Builds a packet as the link delivers it: the encoded picture n followed by the sender's
    // name. The row stride is Width * 3 because the pixels are packed RGB without padding.
    static QByteArray Frame(int n, const QByteArray &sender) {
        const videoframe::TRgbImage p = testserver::MakeBotPicture(n);
        return videoframe::MakeVideoFramePacket(
            videoframe::MakeFrameImage(reinterpret_cast<const uchar *>(p.Pixels.constData()),
                                       p.Width, p.Width * 3, p.Height),
            sender);
    }

    // A received frame's picture as a slot of that size shows it.
    static QImage Stretched(const QByteArray &message, QSize size) {
        const videoframe::TRgbImage rgb = videoframe::DecodeJpeg(message.chopped(16));
        const QImage whole(reinterpret_cast<const uchar *>(rgb.Pixels.constData()), rgb.Width,
                           rgb.Height, rgb.Width * 3, QImage::Format_RGB888);
        return whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    }

    // A frame of the bot's picture at that size, sent as it is (not halved as the program does).
    static QByteArray WholeFrame(int n, int side, const QByteArray &sender) {
        const videoframe::TRgbImage p = testserver::MakeBotPicture(n, side, side);
        return videoframe::MakeVideoFramePacket(videoframe::CompressJpeg(p, 50), sender);
    }

    TestDataModule program;
    testserver::VideoRelay relay;
    video::FakeVideoBackend cameras;
    QPointer<TChatForm> w;
};

TEST_F(RoomVideoWindow, ViewerPanelShowsAndHidesWithSlotsByTheRule) {
    ASSERT_NO_FATAL_FAILURE(Show(false));
    EXPECT_FALSE(w->VPanel->isVisible());
    w->VShowButClick();
    EXPECT_EQ(w->VShowBut->Caption(), QStringLiteral("Hide"));
    ASSERT_TRUE(w->VPanel->isVisible());
    // One pass of the event loop lets the layout settle before sizes are read.
    QTest::qWait(0);
    const int h = chatwin::ViewerSlotHeight(w->C1Pan->width(), w->VPanel->height());
    EXPECT_GT(h, 0);
    for (TSKPanel *slot : {w->C1Pan, w->C2Pan, w->C3Pan})
        EXPECT_EQ(slot->height(), h) << slot->objectName().toStdString();
    EXPECT_LE(3 * h, w->VPanel->height());
    EXPECT_GE(w->VPanel->width(), 168);
    // Widened by its splitter in a wider window: the slots grow by the same rule.
    w->resize(1100, w->height());
    // The splitter cannot widen the panel past its maximum width, so the limit is raised above the
    // 240 asked for below.
    w->VPanel->setMaximumWidth(400);
    QTest::qWait(0);
    auto *splitter = w->findChild<QSplitter *>("Splitter2");
    ASSERT_TRUE(splitter);
    const QList<int> sizes = splitter->sizes();
    // The two sizes keep their old sum, so the splitter has nothing to redistribute and the panel
    // gets exactly 240.
    splitter->setSizes({sizes[0] + sizes[1] - 240, 240});
    QTest::qWait(0);
    EXPECT_EQ(w->VPanel->width(), 240);
    const int wider = chatwin::ViewerSlotHeight(240, w->VPanel->height());
    EXPECT_EQ(w->C3Pan->height(), wider);
    EXPECT_GT(wider, h);
    w->VShowButClick();
    EXPECT_EQ(w->VShowBut->Caption(), QStringLiteral("Show"));
    EXPECT_FALSE(w->VPanel->isVisible());
}

TEST_F(RoomVideoWindow, NoVideoFlagHidesTheStripAndTheViewers) {
    // Media is allowed here, so the flag alone must keep the video hidden.
    program.dm->RedDotFlags[1] = true;
    ASSERT_NO_FATAL_FAILURE(Show(true));
    EXPECT_FALSE(w->MVideoPanel->isVisible());
    w->VShowButClick();
    EXPECT_FALSE(w->VPanel->isVisible());
    EXPECT_EQ(w->VShowBut->Caption(), QStringLiteral("Show"));
}

TEST_F(RoomVideoWindow, StartCapNeedsTheVideoLink) {
    relay.Close(); // the link cannot come up
    ASSERT_NO_FATAL_FAILURE(Show(true));
    // The camera is brought all the way to a running preview, which leaves the missing link as the
    // only reason for the button to refuse.
    ASSERT_TRUE(w->VCapture->InitCapture());
    w->VCapture->SetVideoSourceMoniker("fake-cam");
    ASSERT_TRUE(w->VCapture->InitCapFilters());
    ASSERT_TRUE(w->VCapture->StartPreview());
    ASSERT_FALSE(w->DVClient->Active());
    EXPECT_EQ(w->CapTimer->interval(), 1000) << "no Data\\vspeed.dat: a frame a second";
    w->VCapBut->click();
    EXPECT_EQ(w->VCapBut->Caption(), QStringLiteral("Start Cap"));
    EXPECT_FALSE(w->CapTimer->isActive());
}

TEST_F(RoomVideoWindow, CaptureSpeedAboveTenSecondsIsHeldToTen) {
    // The window already exists from SetUp, so the expected interval also shows that the file is
    // read after construction. Its 25 seconds would be 25000 ms without the limit.
    QFile speed(ResolveUnder(program.Path(), "Data\\vspeed.dat"));
    ASSERT_TRUE(speed.open(QIODevice::WriteOnly));
    speed.write("25\r\n");
    speed.close();
    ASSERT_NO_FATAL_FAILURE(Show(true));
    EXPECT_EQ(w->CapTimer->interval(), 10000);
}

TEST_F(RoomVideoWindow, FramesOfOneSenderThatComeTogetherDrawOnlyTheNewest) {
    ASSERT_NO_FATAL_FAILURE(Show(false));
    for (int box = 0; box < 3; ++box)
        w->AddCameraBoxItem(box, "bob");
    EXPECT_TRUE(w->CameraBoxText(0).isEmpty()) << "an added item is not chosen";
    w->findChild<TCamBox *>("Cam1Box")->setCurrentText("bob");
    // Three frames of bob in one read of the link, and one of a user no slot shows.
    for (int n : {1, 2, 3})
        w->DVClientRead(Frame(n, "bob"));
    w->DVClientRead(Frame(4, "carol"));
    EXPECT_EQ(w->DecodedFrames(), 0) << "decoding waits for the read to end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DecodedFrames() > 0; }, kTimeout));
    QTest::qWait(0);
    EXPECT_EQ(w->DecodedFrames(), 1);
    // The slot shows the newest frame, stretched to its own size.
    const QImage shown = w->CamPicture(0).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.size(), w->findChild<TCamImage *>("Cam1Image")->PictureSize());
    EXPECT_EQ(shown, Stretched(Frame(3, "bob"), shown.size()));
    EXPECT_NE(shown, Stretched(Frame(2, "bob"), shown.size()));
    EXPECT_TRUE(w->CamPicture(1).isNull());
}

// A slot's box is told to close its list whenever it hides, open or not: hiding the viewers or
// the window asks the server for nothing and leaves each slot's picture; a list really opened
// and closed asks for its user.
TEST_F(RoomVideoWindow, HidingTheViewersLeavesTheSlotsAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(Show(false));
    w->VShowButClick();
    ASSERT_TRUE(w->VPanel->isVisible());
    w->AddCameraBoxItem(0, "bob");
    auto *box = w->findChild<TCamBox *>("Cam1Box");
    ASSERT_TRUE(box);
    box->setCurrentText("bob");
    w->DVClientRead(Frame(1, "bob"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->CamPicture(0).isNull(); }, kTimeout));
    int closeUps = 0;
    const std::function<void()> closeUp = box->OnCloseUp;
    box->OnCloseUp = [&] {
        ++closeUps;
        closeUp();
    };
    w->VShowButClick();
    EXPECT_FALSE(w->VPanel->isVisible());
    w->hide();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    w->VShowButClick();
    QTest::qWait(0);
    EXPECT_EQ(closeUps, 0);
    EXPECT_FALSE(w->CamPicture(0).isNull()) << "the slot keeps its picture";
    box->showPopup();
    box->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closeUps == 1; }, kTimeout));
    EXPECT_TRUE(w->CamPicture(0).isNull()) << "a chosen user's slot waits for its frames";
}

// A flood of the largest frames under many names: the slots hold their own size and no more, the
// frames waiting for their decode are one for each slot's user, and frames past what a camera of
// the program sends are refused. A slot that changes size fits its picture once.
TEST_F(RoomVideoWindow, FloodOfHugeFramesFromManyNamesKeepsEachSlotAtItsSize) {
    ASSERT_NO_FATAL_FAILURE(Show(false));
    w->VShowButClick();
    ASSERT_TRUE(w->VPanel->isVisible());
    QTest::qWait(0);
    const QByteArray huge = WholeFrame(1, 4096, "x").chopped(16);
    const QByteArray largest = WholeFrame(2, videoframe::kMaxReceivedSide, "x").chopped(16);
    ASSERT_LE(huge.size() + 16, 900 * 1024) << "within a link's message";
    const QByteArray watched[3] = {"u0", "u1", "u2"};
    for (int box = 0; box < 3; ++box) {
        for (const QByteArray &name : watched)
            w->AddCameraBoxItem(box, QString::fromLatin1(name));
        w->findChild<TCamBox *>(QStringLiteral("Cam%1Box").arg(box + 1))
            ->setCurrentText(QString::fromLatin1(watched[box]));
    }
    // Forty names, three of them watched; u2 sends only frames past the bound.
    for (int n = 0; n < 40; ++n) {
        const QByteArray name = "u" + QByteArray::number(n);
        w->DVClientRead(videoframe::MakeVideoFramePacket(huge, name));
        if (name != "u2")
            w->DVClientRead(videoframe::MakeVideoFramePacket(largest, name));
        w->DVClientRead(videoframe::MakeVideoFramePacket(huge, name));
    }
    EXPECT_LE(w->PendingFrames(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DecodedFrames() > 0; }, kTimeout));
    QTest::qWait(0);
    EXPECT_EQ(w->PendingFrames(), 0);
    EXPECT_EQ(w->DecodedFrames(), 3);
    auto fits = [&](int slot) {
        const auto *image = w->findChild<TCamImage *>(QStringLiteral("Cam%1Image").arg(slot + 1));
        const QImage picture = w->CamPicture(slot);
        const QSize most = image->size() * image->devicePixelRatioF();
        return picture.size() == image->PictureSize() && picture.width() <= most.width() &&
               picture.height() <= most.height();
    };
    // Only each user's newest frame is decoded, and it is past the bound: every slot stays empty.
    EXPECT_TRUE(w->CamPicture(0).isNull());
    EXPECT_TRUE(w->CamPicture(1).isNull());
    EXPECT_TRUE(w->CamPicture(2).isNull());

    // Each watched user's newest frame is the largest a camera sends: it shows, at slot size.
    for (const QByteArray &name : watched)
        w->DVClientRead(videoframe::MakeVideoFramePacket(largest, name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DecodedFrames() == 6; }, kTimeout));
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_FALSE(w->CamPicture(slot).isNull()) << slot;
        EXPECT_TRUE(fits(slot)) << slot;
    }
    const QImage before = w->CamPicture(0);
    for (const QByteArray &name : watched)
        w->DVClientRead(videoframe::MakeVideoFramePacket(huge, name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DecodedFrames() == 9; }, kTimeout));
    EXPECT_EQ(w->CamPicture(0), before) << "a refused frame leaves the slot as it was";

    // The viewers widened: each slot's picture takes the new size once.
    w->resize(1100, w->height());
    w->VPanel->setMaximumWidth(400);
    auto *splitter = w->findChild<QSplitter *>("Splitter2");
    ASSERT_TRUE(splitter);
    const QList<int> sizes = splitter->sizes();
    splitter->setSizes({sizes[0] + sizes[1] - 300, 300});
    QTest::qWait(0);
    ASSERT_EQ(w->VPanel->width(), 300);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(fits(slot)) << slot;
        EXPECT_GT(w->CamPicture(slot).width(), before.width()) << slot;
    }
}

} // namespace
