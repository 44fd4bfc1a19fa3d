// The loopback chat server's lobbies and rooms, spoken to through chat connections of our own:
// who is told of an arrival or a departure, where chat lines go, the room previews, the
// announcements and the seeded bots. What a client must not get is checked with a marker the
// server sends after it: everything before the marker is what the client got.
#include "core/net/ComClient.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using testserver::ChatServer;

// Readable failure output for the lists of received commands.
static void PrintTo(const QString &text, std::ostream *os) { *os << text.toStdString(); }

namespace {

// One client connection: every command it receives as "Word|f0|f1" (trailing empty fields left
// out).
class Client {
public:
    // The session id is found by difference: the server's sessions are noted before connecting,
    // and the one not among them afterwards is this client's. Connections must therefore be opened
    // one at a time, or the id could be another client's.
    Client(ChatServer &server) : FServer(server) {
        const QList<int> before = server.Sessions();
        FSocket.SetAddress("127.0.0.1");
        FSocket.SetPort(server.Port());
        FSocket.OnRead = [this](QObject *, TCustomWinSocket *, const QByteArray &payload) {
            // Payloads of up to three bytes are parsed as they come, longer ones are decoded
            // first. One payload can hold several commands, hence the loop below.
            QByteArray text = payload.size() > 3 ? DecodePayload(payload) : payload;
            QByteArray word;
            TCommandFields f;
            while (ParseNextCommand(text, word, f)) {
                int last = MaxCommandFields - 1;
                while (last >= 0 && f[last].isEmpty())
                    --last;
                QByteArrayList parts{word};
                for (int i = 0; i <= last; ++i)
                    parts << f[i];
                FGot << QString::fromLatin1(parts.join('|'));
            }
        };
        FSocket.SetActive(true);
        // Both ends must be ready: an active socket alone does not mean that the server has listed
        // the session yet, and the search below would then find nothing and leave FSession at 0.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return FSocket.Active() && server.Sessions().size() > before.size(); },
            kTimeout));
        for (int id : server.Sessions())
            if (!before.contains(id))
                FSession = id;
    }
    int Session() const { return FSession; }
    // Sends the commands and waits until the server has handled them.
    void Send(const QByteArray &commandText) {
        // Each command starts with byte 0x9F, so a text of three commands raises the expected
        // total by three. The total is taken before sending, while it still excludes them.
        const qsizetype expected = Handled() + commandText.count(char(0x9F));
        FSocket.Socket()->SendText(EncodeCommand(commandText));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Handled() >= expected; }, kTimeout));
    }
    // The password comes from the server's own account data, so a test needs only the name,
    // spelled as in the account because the session name is compared exactly. The closing Flush
    // drops the logon answer and the lobby list, and the test starts with nothing pending.
    void LogOn(const QByteArray &name, const QByteArray &lobby = "General Chat") {
        const auto *account = FServer.Data.FindAccount(name);
        ASSERT_TRUE(account);
        Send(MakeCommand("Login", {name, account->Password, lobby, "m", ""}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FServer.SessionName(FSession) == name; }, kTimeout));
        Flush();
    }
    // What arrived up to a marker the server sends now, the marker left out.
    QStringList Flush() {
        // mid(8) cuts off "TechMsg|", leaving "marker 1" as the field to send, while the full text
        // is what FGot will hold. The rising number keeps one Flush from stopping at the marker of
        // another.
        const QString marker = "TechMsg|marker " + QString::number(++FMarkers);
        FServer.Send(FSession, MakeCommand("TechMsg", {marker.mid(8).toLatin1()}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return FGot.contains(marker); }, kTimeout));
        // What came after the marker stays in FGot for the next Flush. If the marker never came,
        // the index is -1: the whole list is returned and also kept, and the expectation above has
        // already failed the test.
        const qsizetype at = FGot.indexOf(marker);
        const QStringList before = FGot.mid(0, at);
        FGot = FGot.mid(at + 1);
        return before;
    }
    void Close() { FSocket.SetActive(false); }

private:
    // Counts in the server's record of received commands, which covers all sessions and also holds
    // commands sent before logon. Send can therefore wait for a connection that is not logged on.
    qsizetype Handled() const {
        qsizetype n = 0;
        for (const auto &c : FServer.Received())
            n += c.Session == FSession;
        return n;
    }

    ChatServer &FServer;
    TComClient FSocket;
    int FSession = 0;
    int FMarkers = 0;
    QStringList FGot;
};

class ChatServerLobby : public ::testing::Test {
protected:
    void SetUp() override {
        TServerSettings settings;
        // Port 0 lets the system pick a free port, so test runs do not collide; the clients ask
        // the server for the actual number.
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
    }
    // Each client is held by pointer because its read handler captures its address. The returned
    // reference also stays valid when later calls make the vector grow.
    Client &Connect() {
        clients.push_back(std::make_unique<Client>(server));
        return *clients.back();
    }
    // An OnLine as the server writes it for an account with a socket on 127.0.0.1.
    QString OnLine(const QByteArray &name) {
        const auto *a = server.Data.FindAccount(name);
        QByteArrayList parts{"OnLine", a->Name, a->Country, a->Sex,  a->Age,      a->Type,
                             "",       "",      a->Color,   a->Icon, "127.0.0.1", a->BoxColor};
        // Trailing empty fields go, as in the client's own lists, or the comparison would fail for
        // an account without a box colour. The word at the front is never empty, which ends the
        // loop.
        while (parts.last().isEmpty())
            parts.removeLast();
        return QString::fromLatin1(parts.join('|'));
    }
    // Bots have no socket of ours, so what they were sent is read from the server. Unlike the
    // client's lists, the fields are joined as recorded, without trimming empty ones at the end.
    QStringList BotInbox(int bot) {
        QStringList out;
        for (const auto &c : server.BotInbox(bot))
            out << QString::fromLatin1(
                (QByteArrayList{c.Word} + QByteArrayList(c.Fields)).join('|'));
        return out;
    }

    // Declared before the clients, which keep a reference to it: members are destroyed in reverse
    // order, so the clients go first.
    ChatServer server;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(ChatServerLobby, LogonAnnouncesTheNewcomerAndListsTheLobby) {
    const QList<int> bots = server.AddSeededBots();
    ASSERT_EQ(bots.size(), 2);
    Client &alice = Connect();
    // Logs on by hand because LogOn would throw away the very answers checked here. The three
    // expected commands are the logon answer and one OnLine for each bot; alice's own arrival is
    // not among them.
    alice.Send(MakeCommand("Login", {"alice", "secret1", "General Chat", "m", ""}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.SessionName(alice.Session()) == "alice"; }, kTimeout));
    QStringList got = alice.Flush();
    ASSERT_EQ(got.size(), 3);
    EXPECT_TRUE(got[0].startsWith("RLogin|OK|alice")) << "the logon answer comes first";
    EXPECT_EQ(got[1], "OnLine|robin|2|M|28|1|||65535");
    EXPECT_EQ(got[2], "OnLine|tessa|5|F|33|0|||16776960");
    EXPECT_TRUE(BotInbox(bots[0]).isEmpty()) << "bots are not told who is where";

    Client &bob = Connect();
    bob.LogOn("bob");
    EXPECT_EQ(alice.Flush(), QStringList{OnLine("bob")});
    Client &moddy = Connect();
    moddy.LogOn("moddy", "Games");
    EXPECT_TRUE(alice.Flush().isEmpty()) << "another lobby's arrival";
    // Alice, bob and the two bots make four; moddy is in Games. The lobby is found although its
    // name is written in lower case.
    EXPECT_EQ(server.LobbySessions("general chat").size(), 4);
}

TEST_F(ChatServerLobby, LobbyLinesReachEveryMemberUnderTheSendersName) {
    const int robin = server.AddSeededBots().value(0);
    Client &alice = Connect();
    alice.LogOn("alice");
    Client &bob = Connect();
    bob.LogOn("bob");
    Client &moddy = Connect();
    moddy.LogOn("moddy", "Games");
    alice.Flush();
    // The client claims to be "admin" in the sender field, but the line must go out as alice's.
    // The markup in the text passes unchanged.
    alice.Send(MakeCommand("ChatMsg", {"LOBBY", "admin", "<b>hi</b>"}));
    const QString line = "ChatMsg|LOBBY|alice|<b>hi</b>";
    EXPECT_TRUE(QTest::qWaitFor([&] { return BotInbox(robin).contains(line); }, kTimeout));
    EXPECT_EQ(alice.Flush(), QStringList{line}) << "the sender gets its own line back";
    EXPECT_EQ(bob.Flush(), QStringList{line});
    EXPECT_TRUE(moddy.Flush().isEmpty());
}

TEST_F(ChatServerLobby, CommandsBeforeLogonAreOnlyRecorded) {
    Client &alice = Connect();
    alice.LogOn("alice");
    Client &stranger = Connect();
    // Had the server acted on these, alice would have seen the chat line, and the stranger would
    // have got a room answer and the announcements. Flush still works for the stranger because the
    // marker is addressed to the session, not to a user name.
    stranger.Send(MakeCommand("ChatMsg", {"LOBBY", "alice", "spoof"}) +
                  MakeCommand("JoinRoom", {"alice", "General Chat", "Lounge"}) +
                  MakeCommand("GetBInfo", {"alice"}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.ReceivedWord("GetBInfo").size() == 1; }, kTimeout));
    EXPECT_TRUE(stranger.Flush().isEmpty());
    EXPECT_TRUE(alice.Flush().isEmpty());
}

TEST_F(ChatServerLobby, JoinAndLeaveARoom) {
    Client &alice = Connect();
    alice.LogOn("alice");
    Client &bob = Connect();
    bob.LogOn("bob");
    alice.Flush();

    // The room is asked for as "lounge" and answered as "Lounge", the server's own spelling. The
    // one entering also gets a ChatOnLine for each member, itself included, while bob, who is only
    // in the lobby, gets just the ERoom.
    alice.Send(MakeCommand("JoinRoom", {"alice", "General Chat", "lounge"}));
    EXPECT_EQ(alice.Flush(),
              (QStringList{"RJoinRoom|Lounge||General Chat|0||||http://127.0.0.1/lounge.html",
                           "ChatOnLine|alice|Lounge||0"}));
    EXPECT_EQ(bob.Flush(), QStringList{"ERoom|alice"});

    bob.Send(MakeCommand("JoinRoom", {"bob", "General Chat", "Lounge"}));
    EXPECT_EQ(
        bob.Flush(),
        (QStringList{"RJoinRoom|Lounge||General Chat|1||||http://127.0.0.1/lounge.html",
                     "ChatOnLine|alice|Lounge||0", "ChatOnLine|bob|Lounge||1||255|bob.bmp|65280"}));
    // Alice is in both the lobby and the room, so she hears of bob twice: ERoom for the lobby
    // first, then ChatOnLine for the room.
    EXPECT_EQ(alice.Flush(),
              (QStringList{"ERoom|bob", "ChatOnLine|bob|Lounge||1||255|bob.bmp|65280"}));

    // Room lines go to the room's members; a line for a room the sender is not in goes nowhere.
    alice.Send(MakeCommand("ChatMsg", {"LOUNGE", "alice", "in here"}) +
               MakeCommand("ChatMsg", {"Music", "alice", "elsewhere"}));
    const QString line = "ChatMsg|Lounge|alice|in here";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.ReceivedWord("ChatMsg").size() == 2; }, kTimeout));
    EXPECT_EQ(alice.Flush(), QStringList{line});
    EXPECT_EQ(bob.Flush(), QStringList{line});

    // The room's preview and the lobby's room list count the members.
    alice.Send(MakeCommand("GCL", {"General Chat", "Lounge"}) +
               MakeCommand("GetRooms", {"General Chat", "", ""}));
    // The answers follow the order of the two commands. EndRCL closes the preview's member list,
    // and each room line gives the member count and then 1 for a room with a password, so "Locked
    // Room|0|1" is empty and locked.
    EXPECT_EQ(alice.Flush(), (QStringList{"RCL|alice", "RCL|bob", "EndRCL",
                                          "RGetRooms|Lounge|2|0||http://127.0.0.1/lounge.html",
                                          "RGetRooms|Music|0|0", "RGetRooms|Locked Room|0|1"}));

    bob.Send(MakeCommand("ExitRoom", {"bob", "General Chat", "Lounge"}));
    EXPECT_EQ(bob.Flush(), QStringList{"ChatOffLine|bob|Lounge"});
    // Leaving a room by ExitRoom puts bob back in the lobby list, which is why alice gets an
    // OnLine after the ChatOffLine. Bob himself gets only the ChatOffLine.
    EXPECT_EQ(alice.Flush(), (QStringList{"ChatOffLine|bob|Lounge", OnLine("bob")}));
    EXPECT_EQ(server.RoomSessions("General Chat", "Lounge").size(), 1);
}

struct JoinCase {
    const char *name;
    QList<QByteArray> fields;
    QString answer;
};

class RoomJoins : public ChatServerLobby, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(RoomJoins, AreAdmittedOrRefused) {
    Client &alice = Connect();
    alice.LogOn("alice");
    // The command is put together by hand because the number of fields differs between cases. A
    // hex escape takes in every hex digit after it: "\x9FJoinRoom" works since J is none, but a
    // word starting with A to F would need a split literal.
    QByteArray text = "\x9FJoinRoom";
    for (const QByteArray &f : GetParam().fields)
        text += "\xA6" + f;
    alice.Send(text + "\xA6");
    const QStringList got = alice.Flush();
    ASSERT_FALSE(got.isEmpty());
    // Only the first command is compared, since an admitted client also gets the member list. The
    // next check ties the answer to the state: after RJoinRNO the session has no room, after any
    // other answer it has one.
    EXPECT_EQ(got[0], GetParam().answer);
    EXPECT_EQ(server.SessionRoom(alice.Session()).isEmpty(), GetParam().answer == "RJoinRNO");
}

// "door" against "door1" shows that the beginning of a password is not enough. Chess does exist,
// but in Games, and alice is in General Chat.
INSTANTIATE_TEST_SUITE_P(
    Rooms, RoomJoins,
    ::testing::Values(
        JoinCase{"OpenWithItsCodec",
                 {"alice", "General Chat", "Music"},
                 "RJoinRoom|Music||General Chat|0||24"},
        JoinCase{"LockedWithItsPassword",
                 {"alice", "General Chat", "Locked Room", "door1"},
                 "RJoinRoom|Locked Room||General Chat|0"},
        JoinCase{"LockedWithoutPassword", {"alice", "General Chat", "Locked Room"}, "RJoinRNO"},
        JoinCase{
            "LockedWrongPassword", {"alice", "General Chat", "Locked Room", "door"}, "RJoinRNO"},
        JoinCase{"UnknownRoom", {"alice", "General Chat", "Attic"}, "RJoinRNO"},
        JoinCase{"RoomOfAnotherLobby", {"alice", "Games", "Chess"}, "RJoinRNO"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChatServerLobby, DisconnectInARoomTellsTheRoomAndTheLobby) {
    Client &alice = Connect();
    alice.LogOn("alice");
    Client &bob = Connect();
    bob.LogOn("bob");
    // The "x" in the name field is ignored: bob's departure is announced below under the name he
    // logged on with.
    for (Client *c : {&alice, &bob})
        c->Send(MakeCommand("JoinRoom", {"x", "General Chat", "Music"}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.RoomSessions("General Chat", "Music").size() == 2; }, kTimeout));
    alice.Flush();
    bob.Close();
    // The server learns of the closed socket only later. Flushing alice before bob has left the
    // lobby could put the marker ahead of the two announcements.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.LobbySessions("General Chat").size() == 1; },
                                kTimeout));
    // The room is told before the lobby. No OnLine comes between, as it does after ExitRoom,
    // because bob does not return to the lobby.
    EXPECT_EQ(alice.Flush(), (QStringList{"ChatOffLine|bob|Music", "OffLine|bob|1"}));
}

TEST_F(ChatServerLobby, EnteringAnotherLobbyLeavesTheFirst) {
    Client &alice = Connect();
    alice.LogOn("alice");
    Client &bob = Connect();
    bob.LogOn("bob");
    Client &moddy = Connect();
    moddy.LogOn("moddy", "Games");
    alice.Flush();
    alice.Send(MakeCommand("JoinRoom", {"alice", "General Chat", "Lounge"}));
    bob.Send(MakeCommand("JoinRoom", {"bob", "General Chat", "Lounge"}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.RoomSessions("General Chat", "Lounge").size() == 2; }, kTimeout));
    bob.Flush();
    alice.Flush();
    // The rooms of a lobby can be listed before entering it. EntLob then brings an OnLine for each
    // user already there, here moddy alone.
    alice.Send(MakeCommand("GetRooms", {"Games", "", ""}) +
               MakeCommand("EntLob", {"Games", "", ""}));
    EXPECT_EQ(alice.Flush(), (QStringList{"RGetRooms|Chess|0|0", OnLine("moddy")}));
    EXPECT_EQ(bob.Flush(), (QStringList{"ChatOffLine|alice|Lounge", "OffLine|alice|1"}));
    EXPECT_EQ(moddy.Flush(), QStringList{OnLine("alice")});
    EXPECT_TRUE(server.SessionRoom(alice.Session()).isEmpty());

    // A lobby that asks for a password is entered only with it.
    alice.Send(MakeCommand("EntLob", {"Private Club", "club", ""}));
    // A wrong password gets no answer at all, and alice stays where she was, in Games.
    EXPECT_TRUE(alice.Flush().isEmpty());
    EXPECT_EQ(server.SessionLobby(alice.Session()), "Games");
    alice.Send(MakeCommand("EntLob", {"private club", "club1", ""}));
    alice.Flush();
    EXPECT_EQ(server.SessionLobby(alice.Session()), "Private Club");
    // Only the successful move is announced; the refused attempt before it told moddy nothing.
    EXPECT_EQ(moddy.Flush(), QStringList{"OffLine|alice|1"});
}

TEST_F(ChatServerLobby, AnnouncementsAnswerGetBInfo) {
    Client &alice = Connect();
    alice.LogOn("alice");
    alice.Send(MakeCommand("GetBInfo", {"alice"}));
    QStringList expected;
    for (const QByteArray &line : server.Data.Announcements)
        expected << "RGetBInfo|" + QString::fromLatin1(line);
    // With no announcements, the comparison below would pass on two empty lists and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(alice.Flush(), expected);
}

TEST_F(ChatServerLobby, SeededBotsTakeTurnsInTheLobbyChat) {
    server.AddSeededBots();
    Client &alice = Connect();
    alice.LogOn("alice");
    for (int i = 0; i < 3; ++i)
        server.BotChatTick();
    const QStringList got = alice.Flush();
    ASSERT_EQ(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString speaker = i % 2 == 0 ? "robin" : "tessa";
        EXPECT_TRUE(got[i].startsWith("ChatMsg|LOBBY|" + speaker + "|")) << got[i].toStdString();
        EXPECT_TRUE(got[i].contains(speaker + ": ")) << "the line carries the name";
    }
    EXPECT_NE(got[0], got[2]) << "a bot says its lines in turn";
    // Quiet bots: a closed bot says nothing; with none open the tick does nothing.
    for (int id : server.Sessions())
        if (server.IsBot(id))
            server.Disconnect(id);
    // If a closed bot still spoke, a ChatMsg would follow the two departures in alice's list.
    server.BotChatTick();
    EXPECT_EQ(alice.Flush(), (QStringList{"OffLine|robin|1", "OffLine|tessa|1"}));
}

} // namespace
