// Room video through the test server's video relay: the real client (data module, dispatcher,
// room window with the webcam control on a fake camera) and a second user, bob, who is a bot of
// the chat server with a raw video link. The client's camera frames reach bob halved and named;
// bob's frames fill every slot of the client that shows him, each at the slot's size; hostile
// frames from the relay (damaged, claiming a huge size, or real but larger than a camera of the
// program sends) are dropped and leave the slot as it was; the lobby's Disconnect and Connect take
// the video link down and up; closing the room while the camera previews tells the room the camera
// is off.
#include "tests/e2e/RoomVoiceFixture.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "core/net/BBClient.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/wire/ServerIni.h"
#include "media/VCap.h"
#include "media/VideoFrame.h"
#include "platform/audio/FakeAudio.h"
#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"
#include "testserver/ChatServer.h"
#include "testserver/VideoBot.h"
#include "testserver/VideoRelay.h"
#include "windows/Chat.h"
#include "windows/ChatVideo.h"

#include <QAbstractItemView>
#include <QTest>
#include <QTimer>

using namespace fakes;

namespace {

constexpr const char *kRoom = "Lounge";

class RoomVideoE2E : public RoomVoiceFixture {
protected:
    void BeforeCreate() override {
        ASSERT_TRUE(relay.Listen(0));
        ASSERT_TRUE(video.Listen(0));
        video.Watches = [this](const QByteArray &watcher, const QByteArray &sender) {
            return server.Video.Watches(watcher, sender);
        };
        TServerSettings settings;
        settings.VoicePort = relay.Port();
        settings.VideoPort = video.Port();
        ASSERT_TRUE(ListenForProgram(server, root.path(), settings));
        audio::FakeMicrophone mic;
        mic.id = "fake-mic";
        mic.name = "Fake microphone";
        audio.SetMicrophones({mic});
        video::FakeDevice camera;
        camera.id = "fake-cam";
        camera.name = "Fake camera";
        camera.format = {320, 240, 320 * video::kBytesPerPixel};
        cameras.SetDevices({camera});
    }
    void TearDown() override {
        bobVideo.SetActive(false);
        RoomVoiceFixture::TearDown();
    }

    // alice logs on and joins; her video link greets the relay.
    void AliceJoins() {
        ASSERT_NO_FATAL_FAILURE(LogOnAndJoin(kRoom));
        ASSERT_TRUE(Wait([&] { return window->DVClient->Active(); }));
        ASSERT_TRUE(Wait([&] { return video.Members(kRoom) == QList<QByteArray>{"alice"}; }));
    }

    // bob: a member of the room on the chat side, and a video link that keeps what it hears.
    void BobJoins() {
        bob = server.AddBot("bob");
        server.BotSends(bob, Cmd::MakeJoinRoom("bob", "General Chat", kRoom));
        bobVideo.SetAddress(QStringLiteral("127.0.0.1"));
        bobVideo.SetPort(video.Port());
        bobVideo.OnConnect = [this](TCustomWinSocket *) {
            bobVideo.SendStream(Cmd::MakeMediaHello(kRoom, "bob"));
        };
        bobVideo.OnRead = [this](TCustomWinSocket *, const QByteArray &m) { bobHeard << m; };
        bobVideo.SetActive(true);
        ASSERT_TRUE(Wait([&] { return video.Members(kRoom).size() == 2; }));
    }

    // alice's camera previews the fake camera (as the stored camera setting would have it).
    void AliceCameraPreviews() {
        VCap::TVideoCapture *camera = window->VCapture;
        ASSERT_TRUE(camera->InitCapture());
        camera->SetVideoSourceMoniker("fake-cam");
        ASSERT_TRUE(camera->InitCapFilters());
        ASSERT_TRUE(camera->StartPreview());
    }

    // bob's camera is announced: alice's boxes list him.
    void BobCameraOn() {
        server.BotSends(bob, Cmd::MakeVCapON("bob", kRoom));
        ASSERT_TRUE(Wait([&] {
            for (int box = 0; box < 3; ++box)
                if (!window->CameraBoxItems(box).contains("bob"))
                    return false;
            return true;
        }));
    }

    // As the user does it: the slot's list opened, bob clicked in it.
    void AliceWatchesBobIn(int slot) {
        auto *box = window->findChild<TCamBox *>(QStringLiteral("Cam%1Box").arg(slot + 1));
        ASSERT_TRUE(box);
        const int row = box->findText(QStringLiteral("bob"));
        ASSERT_GE(row, 0);
        box->showPopup();
        QAbstractItemView *list = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), kTimeout));
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_EQ(box->currentText(), QStringLiteral("bob"));
    }

    QList<int> VCapFromSlots() const {
        QList<int> chosen;
        for (const auto &c : server.ReceivedWord("VCapFrom"))
            if (c.Fields.value(0) == "alice" && c.Fields.value(1) == "bob")
                chosen << c.Fields.value(2).toInt();
        return chosen;
    }

    static QByteArray BobFrame(int n) {
        const videoframe::TRgbImage picture = testserver::MakeBotPicture(n);
        return videoframe::MakeVideoFramePacket(
            videoframe::MakeFrameImage(reinterpret_cast<const uchar *>(picture.Pixels.constData()),
                                       picture.Width, picture.Width * 3, picture.Height),
            "bob");
    }

    vcl::ScriptedDialogs boxes;
    audio::FakeAudioBackend audio;
    video::FakeVideoBackend cameras;
    testserver::VideoRelay video;
    int bob = 0;
    TBBClient bobVideo;
    QList<QByteArray> bobHeard;
};

TEST_F(RoomVideoE2E, OwnFramesReachTheWatcherHalvedAndNamed) {
    ASSERT_NO_FATAL_FAILURE(AliceJoins());
    ASSERT_NO_FATAL_FAILURE(BobJoins());
    server.BotSends(bob, Cmd::MakeVCapFrom("bob", "alice", 1));

    // "Start Cap" sends nothing while the camera does not preview; a box says why.
    window->VCapBut->click();
    EXPECT_EQ(window->VCapBut->Caption(), QStringLiteral("Start Cap"));
    EXPECT_FALSE(window->CapTimer->isActive());
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_TRUE(boxes.shown.last().text.startsWith("No camera is on"))
        << boxes.shown.last().text.toStdString();

    ASSERT_NO_FATAL_FAILURE(AliceCameraPreviews());
    window->VCapBut->click();
    EXPECT_EQ(window->VCapBut->Caption(), QStringLiteral("Stop Cap"));
    EXPECT_TRUE(window->CapTimer->isActive());
    // The room hears of the camera: bob's session is told, and alice's own list marks it.
    ASSERT_TRUE(Wait([&] { return !server.ReceivedWord("VCapON").isEmpty(); }));
    EXPECT_EQ(server.Video.Cameras(kRoom), QList<QByteArray>{"alice"});

    // The timer's turn, fired here, grabs a frame, which goes out through the relay to bob.
    ASSERT_TRUE(Wait([&] {
        if (bobHeard.isEmpty())
            window->CapTimerTimer();
        return !bobHeard.isEmpty();
    }));
    const QByteArray packet = bobHeard.first();
    ASSERT_GT(packet.size(), videoframe::kMinFrameBytes);
    EXPECT_EQ(packet.right(16), QByteArray("alice           "));
    const QByteArray image = packet.chopped(16);
    EXPECT_TRUE(image.startsWith("\xFF\xD8"));
    int w = 0, h = 0;
    ASSERT_TRUE(videoframe::ReadJpegSize(image, w, h));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_FALSE(videoframe::DecodeJpeg(image).IsNull());

    // Closing the room while the camera previews: VCapOFF before ExitRoom, then the link goes.
    server.ClearReceived();
    window->close();
    ASSERT_TRUE(Wait([&] { return !server.ReceivedWord("ExitRoom").isEmpty(); }));
    const QList<testserver::ReceivedCommand> off = server.ReceivedWord("VCapOFF");
    ASSERT_EQ(off.size(), 1);
    EXPECT_EQ(off.first().Fields.value(0), "alice");
    EXPECT_LE(off.first().Payload, server.ReceivedWord("ExitRoom").first().Payload);
    ASSERT_TRUE(Wait([&] { return video.Members(kRoom) == QList<QByteArray>{"bob"}; }));
    EXPECT_TRUE(server.Video.Cameras(kRoom).isEmpty());
}

TEST_F(RoomVideoE2E, WatchedUserFillsEverySlotShowingHim) {
    ASSERT_NO_FATAL_FAILURE(AliceJoins());
    ASSERT_NO_FATAL_FAILURE(BobJoins());
    ASSERT_NO_FATAL_FAILURE(BobCameraOn());

    // A box closed without a choice sends nothing; slots 1 and 3 choose bob.
    window->CamBoxCloseUp(1);
    ASSERT_NO_FATAL_FAILURE(AliceWatchesBobIn(0));
    ASSERT_NO_FATAL_FAILURE(AliceWatchesBobIn(2));
    ASSERT_TRUE(Wait([&] { return VCapFromSlots().size() == 2; }));
    EXPECT_EQ(VCapFromSlots(), (QList<int>{1, 3}));

    bobVideo.SendStream(BobFrame(0));
    ASSERT_TRUE(Wait([&] { return !window->CamPicture(0).isNull(); }));
    ASSERT_TRUE(Wait([&] { return !window->CamPicture(2).isNull(); }));
    EXPECT_TRUE(window->CamPicture(1).isNull());
    // Held at the slot's size (the viewer panel hidden: the least a slot has).
    EXPECT_EQ(window->CamPicture(0).size(),
              window->findChild<TCamImage *>(QStringLiteral("Cam1Image"))->PictureSize());
    EXPECT_EQ(window->CamPicture(0), window->CamPicture(2));

    // "X" empties slot 1 only; bob's next frame shows in slot 3 alone.
    window->MButClick(0);
    EXPECT_TRUE(window->CamPicture(0).isNull());
    EXPECT_TRUE(window->CameraBoxText(0).isEmpty());
    const QImage before = window->CamPicture(2);
    bobVideo.SendStream(BobFrame(7));
    ASSERT_TRUE(Wait([&] { return window->CamPicture(2) != before; }));
    EXPECT_TRUE(window->CamPicture(0).isNull());

    // bob's camera goes off: the slot showing him empties and the boxes forget him.
    server.BotSends(bob, Cmd::MakeVCapOFF("bob", kRoom));
    ASSERT_TRUE(Wait([&] { return window->CamPicture(2).isNull(); }));
    EXPECT_FALSE(window->CameraBoxItems(2).contains("bob"));
}

TEST_F(RoomVideoE2E, HostileFramesLeaveTheSlotAsItWas) {
    ASSERT_NO_FATAL_FAILURE(AliceJoins());
    ASSERT_NO_FATAL_FAILURE(BobJoins());
    ASSERT_NO_FATAL_FAILURE(BobCameraOn());
    ASSERT_NO_FATAL_FAILURE(AliceWatchesBobIn(1));
    ASSERT_TRUE(Wait([&] { return VCapFromSlots().size() == 1; }));

    // Too short to hold a name: dropped before anything else; the good frame after it shows.
    bobVideo.SendStream("tiny frame");
    bobVideo.SendStream(BobFrame(3));
    ASSERT_TRUE(Wait([&] { return !window->CamPicture(1).isNull(); }));
    const QImage shown = window->CamPicture(1);

    const QByteArray good = BobFrame(5).chopped(16);
    QByteArray damaged = good;
    for (qsizetype i = damaged.size() / 3; i < damaged.size() * 2 / 3; i += 5)
        damaged[i] = char(0xFF);
    // A header claiming 60000 x 60000: the good image with its frame header's size changed.
    QByteArray huge = good;
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = huge[sof + 7] = char(60000 >> 8);
    huge[sof + 6] = huge[sof + 8] = char(60000 & 0xFF);
    // The largest message a link takes (900 KB), its image no JPEG at all.
    const QByteArray big = QByteArray(int(TMediaLinkReader::kMaxMessage) - 16, '\x5A');
    // A real 4096 x 4096 image, well within a message: past what a camera of the program sends.
    const QByteArray camera4096 =
        videoframe::CompressJpeg(testserver::MakeBotPicture(5, 4096, 4096), 50);
    ASSERT_LT(camera4096.size(), int(TMediaLinkReader::kMaxMessage) - 16);
    const struct {
        const char *What;
        QByteArray Image;
    } hostile[] = {{"damaged", damaged},
                   {"60000 x 60000", huge},
                   {"900 KB", big},
                   {"4096 x 4096", camera4096}};
    for (const auto &h : hostile) {
        const int decoded = window->DecodedFrames();
        bobVideo.SendStream(videoframe::MakeVideoFramePacket(h.Image, "bob"));
        ASSERT_TRUE(Wait([&] { return window->DecodedFrames() > decoded; })) << h.What;
        EXPECT_EQ(window->CamPicture(1), shown) << h.What;
    }
    // The slot still takes good frames.
    bobVideo.SendStream(BobFrame(9));
    ASSERT_TRUE(Wait([&] { return window->CamPicture(1) != shown; }));
}

TEST_F(RoomVideoE2E, LobbyDisconnectAndConnectTakeTheVideoLinkDownAndUp) {
    ASSERT_NO_FATAL_FAILURE(AliceJoins());
    ASSERT_NO_FATAL_FAILURE(BobJoins());
    ASSERT_NO_FATAL_FAILURE(BobCameraOn());
    ASSERT_NO_FATAL_FAILURE(AliceWatchesBobIn(0));
    ASSERT_TRUE(Wait([&] { return VCapFromSlots().size() == 1; }));
    bobVideo.SendStream(BobFrame(1));
    ASSERT_TRUE(Wait([&] { return !window->CamPicture(0).isNull(); }));
    ASSERT_NO_FATAL_FAILURE(AliceCameraPreviews());
    window->VCapBut->click();
    ASSERT_TRUE(window->CapTimer->isActive());

    // The link down (the lobby's Disconnect does this for each room window): the timer stops,
    // the caption stays, the slots empty.
    window->SetMediaLinksActive(false);
    ASSERT_TRUE(Wait([&] { return video.Members(kRoom) == QList<QByteArray>{"bob"}; }));
    EXPECT_FALSE(window->DVClient->Active());
    EXPECT_FALSE(window->CapTimer->isActive());
    EXPECT_EQ(window->VCapBut->Caption(), QStringLiteral("Stop Cap"));
    EXPECT_TRUE(window->CamPicture(0).isNull());

    // And up again (the lobby's Connect with the chat connection up): the video link greets again
    // and asks who sends video.
    server.ClearReceived();
    window->SetMediaLinksActive(true);
    ASSERT_TRUE(Wait([&] { return video.Members(kRoom).size() == 2; }));
    ASSERT_TRUE(Wait([&] { return !server.ReceivedWord("GetVideoUsers").isEmpty(); }));
    EXPECT_TRUE(window->DVClient->Active());
}

} // namespace
