// The camera bot and the server's side of room video, seen from a raw client of our own in the
// same room: the bot's camera is announced, GetVideoUsers lists it to a newcomer, its frames reach
// the video link of a user who chose it in a slot (and no other), halved and named, and they move
// from one frame to the next; a camera whose user leaves goes off for the room.
#include "tests/support/RawSession.h"
#include "tests/support/Timeout.h"

#include "core/net/BBClient.h"
#include "core/wire/Commands.h"
#include "core/wire/ServerIni.h"
#include "media/VideoFrame.h"
#include "testserver/ChatServer.h"
#include "testserver/VideoBot.h"
#include "testserver/VideoRelay.h"

#include <QTest>
#include <gtest/gtest.h>

using testserver::ChatServer;
using testserver::VideoBot;
using testserver::VideoRelay;

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

// A user's video link, greeted, keeping what it hears.
struct TVideoLink {
    TBBClient Link;
    QList<QByteArray> Heard;
    void Join(quint16 port, const QByteArray &room, const QByteArray &name) {
        Link.SetAddress("127.0.0.1");
        Link.SetPort(port);
        Link.OnConnect = [this, room, name](TCustomWinSocket *) {
            Link.SendStream(Cmd::MakeMediaHello(room, name));
        };
        Link.OnRead = [this](TCustomWinSocket *, const QByteArray &m) { Heard << m; };
        Link.SetActive(true);
    }
};

class VideoBotTest : public ::testing::Test {
protected:
    void SetUp() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        ASSERT_TRUE(relay.Listen(0));
        relay.Watches = [this](const QByteArray &watcher, const QByteArray &sender) {
            return server.Video.Watches(watcher, sender);
        };
    }

    ChatServer server;
    VideoRelay relay;
};

TEST_F(VideoBotTest, FramesReachTheUserWhoChoseTheBotAndMove) {
    VideoBot bot(server, "General Chat", "Lounge", "webcam");
    bot.Start(relay.Port());
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge") == QList<QByteArray>{"webcam"}; }));

    // alice joins the room: the newcomer asks who sends video and hears of the bot.
    TRawSession alice;
    ASSERT_TRUE(alice.LogOn(server.Port(), "alice", "secret1"));
    alice.Send(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(alice.WaitFor("RJoinRoom"));
    alice.Send(Cmd::MakeGetVideoUsers("Lounge", "alice"));
    ASSERT_TRUE(alice.WaitFor("VCapON"));
    EXPECT_EQ(alice.Got("VCapON").first(), (TRawCommand{"VCapON", {"webcam", "Lounge"}}));
    // bob is in the room too but watches nobody.
    TRawSession bob;
    ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
    bob.Send(Cmd::MakeJoinRoom("bob", "General Chat", "Lounge"));
    ASSERT_TRUE(bob.WaitFor("RJoinRoom"));

    TVideoLink aliceVideo, bobVideo;
    aliceVideo.Join(relay.Port(), "Lounge", "alice");
    bobVideo.Join(relay.Port(), "Lounge", "bob");
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge").size() == 3; }));
    alice.Send(Cmd::MakeVCapFrom("alice", "webcam", 2));
    ASSERT_TRUE(Wait([&] { return server.Video.Watches("alice", "webcam"); }));

    // Two turns of the bot's timer, fired here.
    bot.Tick();
    bot.Tick();
    ASSERT_TRUE(Wait([&] { return aliceVideo.Heard.size() == 2; }));
    EXPECT_EQ(bot.FramesSent(), 2);
    QList<videoframe::TRgbImage> pictures;
    for (const QByteArray &m : aliceVideo.Heard) {
        videoframe::TVideoFrame frame;
        ASSERT_TRUE(videoframe::ReadVideoFramePacket(m, frame));
        EXPECT_EQ(m.right(16), QByteArray("webcam          "));
        pictures << videoframe::DecodeJpeg(frame.Image);
        ASSERT_EQ(pictures.last().Width, 160);
        ASSERT_EQ(pictures.last().Height, 120);
    }
    EXPECT_NE(pictures.at(0).Pixels, pictures.at(1).Pixels) << "the picture moves";
    // Both frames were relayed to alice alone.
    EXPECT_EQ(relay.FramesForwarded(), 2);
    EXPECT_TRUE(bobVideo.Heard.isEmpty());

    // The bot leaves: its camera goes off for the room.
    bot.Stop();
    ASSERT_TRUE(alice.WaitFor("VCapOFF"));
    EXPECT_EQ(alice.Got("VCapOFF").first(), (TRawCommand{"VCapOFF", {"webcam", "Lounge"}}));
    EXPECT_TRUE(server.Video.Cameras("Lounge").isEmpty());
}

TEST_F(VideoBotTest, CameraCommandsCountOnlyInTheUsersOwnRoom) {
    TRawSession alice;
    ASSERT_TRUE(alice.LogOn(server.Port(), "alice", "secret1"));
    alice.Send(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(alice.WaitFor("RJoinRoom"));
    // A camera said to be on in another room, or under another name, is alice's in her room only.
    alice.Send(Cmd::MakeVCapON("alice", "Music"));
    alice.Send(Cmd::MakeVCapON("mallory", "Lounge"));
    ASSERT_TRUE(alice.WaitFor("VCapON"));
    EXPECT_EQ(alice.Got("VCapON"), (QList<TRawCommand>{{"VCapON", {"alice", "Lounge"}}}));
    EXPECT_EQ(server.Video.Cameras("Lounge"), QList<QByteArray>{"alice"});
    EXPECT_TRUE(server.Video.Cameras("Music").isEmpty());
    // Leaving the room turns it off.
    alice.Send(Cmd::MakeExitRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return server.Video.Cameras("Lounge").isEmpty(); }));
}

} // namespace
