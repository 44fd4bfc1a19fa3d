// The real client (data module, chat connection, dispatcher) in the lobby of the loopback test
// chat server with its seeded bots: the lobby's rooms, users, announcements and chat lines reach
// a recording main window; a room joined reaches a recording room window.
#include "tests/support/DispatchFakes.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "core/net/ComClient.h"
#include "core/wire/ServerIni.h"
#include "testserver/ChatServer.h"

#include <QTest>

using namespace fakes;

namespace {

class LobbyE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override {
        bots = server.AddSeededBots();
        ASSERT_TRUE(ListenForProgram(server, root.path()));
    }
    void SetUp() override {
        DataModuleFixture::SetUp();
        // No icon server here: icons are not asked for.
        dm->RequestUserIcon = [](const QByteArray &) {};
        dm->RequestRoomIcon = [](const QByteArray &) {};
    }
    bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

    // Connects as the program does and logs on as alice in "General Chat".
    void LogOn() {
        dm->ShowLogonWindow();
        ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
        dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
        ASSERT_TRUE(Wait([&] { return !main.isNull() && main->roomItems.size() == 3; }));
    }
    // A marker line a bot says after everything sent before: once it is shown, every earlier
    // line has been handled.
    void WaitForMarker() {
        const QByteArray marker = "marker " + QByteArray::number(++markers);
        server.BotSends(bots[1], MakeCommand("ChatMsg", {"LOBBY", "tessa", marker}));
        ASSERT_TRUE(Wait([&] {
            return !main->chatLines.isEmpty() && main->chatLines.last() == "tessa:" + marker;
        }));
        main->chatLines.removeLast();
    }

    testserver::ChatServer server;
    QList<int> bots;
    int markers = 0;
};

TEST_F(LobbyE2E, LogOnBringsTheLobbysRoomsUsersAndAnnouncements) {
    vcl::ScriptedDialogs dialogs;
    LogOn();
    QList<QByteArray> captions;
    for (const auto &item : main->roomItems)
        captions << item.first;
    EXPECT_EQ(captions, (QList<QByteArray>{"Lounge", "Music", "Locked Room"}));
    EXPECT_EQ(main->roomItems[2].second, 1) << "the locked room's picture";
    ASSERT_TRUE(main->rooms.Locate("Name", "Lounge"));
    EXPECT_EQ(main->rooms.AsString("URL"), "http://127.0.0.1/lounge.html");

    // The own user from the logon answer, then the lobby's bots.
    ASSERT_TRUE(Wait([&] { return LobbyNodes().size() == 3; }));
    EXPECT_EQ(LobbyNodes(), (QList<QByteArray>{"alice/0", "robin/1", "tessa/0"}));
    ASSERT_TRUE(dm->AUserTable->Locate("Name", "robin"));
    EXPECT_EQ(dm->AUserTable->AsString("Status"), "online");
    EXPECT_EQ(dm->AUserTable->AsInteger("ncolor"), 65535);

    ASSERT_TRUE(Wait([&] { return dm->InfoTable->RecordCount() == 2; }));
    EXPECT_EQ(main->tickerLines, QList<QByteArray>{server.Data.Announcements.value(0)});

    // A user who arrives later, and leaves.
    const int zed = server.AddBot("zed");
    ASSERT_TRUE(Wait([&] { return LobbyNodes().size() == 4; }));
    EXPECT_EQ(LobbyNodes().last(), "zed/0");
    server.Disconnect(zed);
    ASSERT_TRUE(Wait([&] { return LobbyNodes().size() == 3; }));
    EXPECT_FALSE(dm->LobbyUsers->HasUser("zed"));
    EXPECT_FALSE(dm->AUserTable->Locate("Name", "zed"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LobbyE2E, BotLinesReachTheLobbyChat) {
    LogOn();
    server.BotChatTick();
    ASSERT_TRUE(Wait([&] { return main->chatLines.size() == 1; }));
    EXPECT_TRUE(main->chatLines[0].startsWith("robin:<font")) << main->chatLines[0].constData();
    EXPECT_TRUE(main->chatLines[0].contains("robin: </font>"));
}

// The client shows its own line only from the server's echo, under its logged-on name whatever
// name it wrote, and once.
TEST_F(LobbyE2E, OwnLineComesBackOnlyAsTheEcho) {
    LogOn();
    WaitForMarker();
    ASSERT_TRUE(main->chatLines.isEmpty());
    dm->SendCommand(Cmd::MakeChatMsg(Cmd::LobbyRoom, "alice", "<b>mine</b>"));
    dm->SendCommand(Cmd::MakeChatMsg(Cmd::LobbyRoom, "robin", "not robin"));
    // The marker goes out once the server has handled both lines.
    ASSERT_TRUE(Wait([&] {
        int fromAlice = 0;
        for (const auto &c : server.ReceivedWord("ChatMsg"))
            fromAlice += server.SessionName(c.Session) == "alice";
        return fromAlice == 2;
    }));
    WaitForMarker();
    EXPECT_EQ(main->chatLines, (QList<QByteArray>{"alice:<b>mine</b>", "alice:not robin"}));
    QList<QList<QByteArray>> robinGot;
    for (const auto &c : server.BotInbox(bots[0]))
        if (c.Word == "ChatMsg")
            robinGot << c.Fields;
    EXPECT_TRUE(robinGot.contains(QList<QByteArray>{"LOBBY", "alice", "not robin"}));
}

// The window's sanitizer decides what a line may show; the dispatcher hands it over as it came.
TEST_F(LobbyE2E, HostileLinePassesThroughUnchanged) {
    LogOn();
    const QByteArray hostile =
        "<script>alert(1)</script><a href=\"javascript:alert(2)\">x</a><img src=\"file:///etc/"
        "passwd\" onerror=\"alert(3)\"><iframe src=http://127.0.0.1/></iframe>\x93\x01\xFF";
    server.BotSends(bots[0], MakeCommand("ChatMsg", {"LOBBY", "robin", hostile}));
    ASSERT_TRUE(Wait([&] { return main->chatLines.size() == 1; }));
    EXPECT_EQ(main->chatLines[0], "robin:" + hostile);
}

// Joining a room makes the room window; joining another tears the first down before the second
// exists; the room's users and lines reach the room window.
TEST_F(LobbyE2E, RoomsJoinedAndLeft) {
    LogOn();
    dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    auto roomNames = [&] { return dm->RoomUsers->Names(); };
    ASSERT_TRUE(Wait([&] { return Room() && roomNames() == QList<QByteArray>{"alice"}; }));
    QPointer<RoomWindow> lounge = Room();
    const QString loungeName = lounge->objectName();
    EXPECT_EQ(lounge->roomName, "Lounge");
    EXPECT_EQ(lounge->navigated, QList<QByteArray>{"http://127.0.0.1/lounge.html"});
    EXPECT_TRUE(lounge->mayUseMedia);
    EXPECT_FALSE(dm->LobbyUsers->HasUser("alice")) << "out of the lobby list while in a room";

    server.BotSends(bots[0], Cmd::MakeJoinRoom("robin", "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return roomNames().size() == 2; }));
    server.BotSends(bots[0], MakeCommand("ChatMsg", {"Lounge", "robin", "hello room"}));
    ASSERT_TRUE(Wait([&] { return !lounge->chatLines.isEmpty(); }));
    EXPECT_EQ(lounge->chatLines, QList<QByteArray>{"robin:hello room"});

    Events().clear();
    dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Music"));
    ASSERT_TRUE(Wait([&] { return Room() && Room() != lounge && !roomNames().isEmpty(); }));
    EXPECT_EQ(Events().value(0), "close " + loungeName + " Lounge");
    EXPECT_EQ(Events().value(1), "create room window");
    ASSERT_EQ(dm->ChatFormTable->RecordCount(), 1);
    EXPECT_EQ(dm->ChatFormTable->AsString("Name"), "Music");
    EXPECT_EQ(server.RoomSessions("General Chat", "Lounge"), QList<int>{bots[0]});
    ASSERT_TRUE(Wait([&] { return server.ReceivedWord("ExitRoom").size() == 1; }));
    EXPECT_EQ(server.ReceivedWord("ExitRoom")[0].Fields,
              (QList<QByteArray>{"alice", "General Chat", "Lounge"}));
}

} // namespace
