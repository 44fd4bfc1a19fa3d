// The loopback chat server's private messages, new rooms, user information and administrators'
// messages, between two logged-on connections of our own and its bots.
#include "tests/testserver/TwoUsersOnServer.h"

#include <gtest/gtest.h>

using testserver::ChatServer;

namespace {

class ServerMessages : public TwoUsersOnServer {
protected:
    // Markers answered after everything the commands sent before them caused: the server
    // handles a connection's commands in order and sends at once.
    void RoundTrip() {
        // The answers already received are counted first, so an earlier one cannot pass for the
        // marker. Alice goes first because the tests send through her: once her own query is
        // answered, whatever her commands caused for bob is already on its way, and the keep-alive
        // lands behind it.
        const int answers = int(alice.Got("RGetInfo").size());
        alice.Send(MakeCommand("GetInfo", {"alice"}));
        ASSERT_TRUE(alice.WaitFor("RGetInfo", answers + 1));
        const int keepAlives = int(bob.Got("p").size());
        server.SendKeepAlive(server.SessionNamed("bob"));
        ASSERT_TRUE(bob.WaitFor("p", keepAlives + 1));
    }
};

TEST_F(ServerMessages, PrivateMessageReachesThePartnerAndIsAcknowledged) {
    // The client sends partner, sender, text and message id; the partner receives sender, text and
    // id. The same id returns to the sender in field 2 of RPrivMsg, which ties the acknowledgement
    // to the message.
    alice.Send(MakeCommand("PrivMsg", {"BOB", "alice", "<b>hi</b>", "msg3"}));
    ASSERT_TRUE(bob.WaitFor("PrivMsg"));
    EXPECT_EQ(bob.Got("PrivMsg"),
              (QList<TRawCommand>{{"PrivMsg", {"alice", "<b>hi</b>", "msg3"}}}));
    ASSERT_TRUE(alice.WaitFor("RPrivMsg"));
    EXPECT_EQ(alice.Got("RPrivMsg").value(0).Fields.value(2), "msg3");

    // Bob names the user to be told, and the server replaces that name with his own: {"alice",
    // "msg3"} arrives as {"bob", "msg3"}.
    bob.Send(MakeCommand("RRPrivMsg", {"alice", "msg3"}));
    ASSERT_TRUE(alice.WaitFor("RRPrivMsg"));
    EXPECT_EQ(alice.Got("RRPrivMsg"), (QList<TRawCommand>{{"RRPrivMsg", {"bob", "msg3"}}}));
}

// The sender is the user the session logged on as, whatever the client writes in field 1.
TEST_F(ServerMessages, SenderNameComesFromTheSession) {
    alice.Send(MakeCommand("PrivMsg", {"bob", "admin", "trust me", "msg1"}));
    ASSERT_TRUE(bob.WaitFor("PrivMsg"));
    EXPECT_EQ(bob.Got("PrivMsg").value(0).Fields.value(0), "alice");
}

TEST_F(ServerMessages, MessageToNobodyIsDropped) {
    alice.Send(MakeCommand("PrivMsg", {"nobody", "alice", "hi", "msg1"}) +
               MakeCommand("RRPrivMsg", {"nobody", "msg1"}));
    // An absent message cannot be waited for, so the lists are checked only after the markers. The
    // sender gets no RPrivMsg either: the drop is silent.
    RoundTrip();
    EXPECT_TRUE(alice.Got("RPrivMsg").isEmpty());
    EXPECT_TRUE(bob.Got("PrivMsg").isEmpty());
}

TEST_F(ServerMessages, BotAnswersAPrivateMessage) {
    const int robot = server.AddBot("robot");
    alice.Send(MakeCommand("PrivMsg", {"robot", "alice", "hello", "msg9"}));
    // The reply is the last of the three commands alice gets, so once it is here the other two are
    // as well. The loop keeps the order of arrival: the server's acknowledgement, the bot's
    // receipt, the bot's reply.
    ASSERT_TRUE(alice.WaitFor("PrivMsg"));
    QList<QByteArray> words;
    for (const TRawCommand &c : alice.Received)
        if (c.Word.contains("PrivMsg"))
            words << c.Word;
    EXPECT_EQ(words, (QList<QByteArray>{"RPrivMsg", "RRPrivMsg", "PrivMsg"}));
    EXPECT_EQ(alice.Got("RRPrivMsg").value(0).Fields, (QList<QByteArray>{"robot", "msg9"}));
    const TRawCommand reply = alice.Got("PrivMsg").value(0);
    EXPECT_EQ(reply.Fields.value(0), "robot");
    EXPECT_EQ(reply.Fields.value(1), ChatServer::BotReply("robot"));
    EXPECT_FALSE(reply.Fields.value(2).isEmpty());
    // The bot got the message, and the acknowledgement of its own reply.
    ASSERT_FALSE(server.BotInbox(robot).isEmpty());
    EXPECT_EQ(server.BotInbox(robot).value(0).Word, "PrivMsg");
    alice.Send(MakeCommand("RRPrivMsg", {"robot", reply.Fields.value(2)}));
    // The three entries are alice's message, the server's RPrivMsg for the bot's reply, and the
    // receipt just sent.
    ASSERT_TRUE(TRawSession::Wait([&] { return server.BotInbox(robot).size() >= 3; }));
    EXPECT_EQ(server.BotInbox(robot).last().Word, "RRPrivMsg");
}

TEST_F(ServerMessages, BotsDoNotAnswerEachOther) {
    const int one = server.AddBot("one");
    server.AddBot("two");
    server.BotSends(one, MakeCommand("PrivMsg", {"two", "one", "hi", "w"}));
    // A bot that answered would have added its receipt and its reply to this inbox.
    EXPECT_EQ(server.BotInbox(one).size(), 1) << "only the server's RPrivMsg";
}

// The fields are lobby, room name, password, creator and page address, in the order they are sent.
// The answer lists the fields of RNewRoom, where an empty page address is left out, as for
// "Vault".
struct RoomCase {
    const char *name;
    QList<QByteArray> fields;
    QList<QByteArray> answer;
};

// Without this, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RoomCase &c, std::ostream *os) { *os << c.name; }

class NewRooms : public ServerMessages, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(NewRooms, AreAddedOrRefused) {
    QByteArray text = "\x9FNewRoom\xA6";
    for (const QByteArray &f : GetParam().fields)
        text += f + "\xA6";
    alice.Send(text);
    ASSERT_TRUE(alice.WaitFor("RNewRoom"));
    EXPECT_EQ(alice.Got("RNewRoom").value(0).Fields, GetParam().answer);
    if (GetParam().answer.value(0) == "OK") {
        alice.Send(MakeCommand("GetRooms", {"General Chat", "", ""}));
        // The lobby starts with three rooms, and each case runs on a server of its own, so a new
        // room always makes four and is listed last.
        ASSERT_TRUE(alice.Wait([&] { return alice.Got("RGetRooms").size() == 4; }));
        EXPECT_EQ(alice.Got("RGetRooms").last().Fields.value(0), GetParam().fields.value(1));
    }
}

// "LOUNGE" is refused because it differs from the existing Lounge only in case, while "general
// chat" is accepted as the lobby. All three refusals carry the same "1".
INSTANTIATE_TEST_SUITE_P(
    Rooms, NewRooms,
    ::testing::Values(
        RoomCase{"Open",
                 {"General Chat", "Attic", "", "alice", "http://127.0.0.1/a"},
                 {"OK", "Attic", "0", "http://127.0.0.1/a"}},
        RoomCase{"Locked", {"general chat", "Vault", "pw", "alice", ""}, {"OK", "Vault", "1"}},
        RoomCase{"NameTaken", {"General Chat", "LOUNGE", "", "alice", ""}, {"NO", "1"}},
        RoomCase{"NoSuchLobby", {"Nowhere", "Attic", "", "alice", ""}, {"NO", "1"}},
        RoomCase{"NoName", {"General Chat", "", "", "alice", ""}, {"NO", "1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerMessages, InformationIsAnsweredAndChangesAreKeptForTheRun) {
    alice.Send(MakeCommand("GetInfo", {"Bob"}));
    ASSERT_TRUE(alice.WaitFor("RGetInfo"));
    EXPECT_EQ(alice.Got("RGetInfo").value(0).Fields, (QList<QByteArray>{"bob", "2", "M", "31"}));

    // Another user's information and a name that is taken are not changed.
    alice.Send(MakeCommand("SetInfo", {"bob", "bobby", "1", "M", "20", "x", ""}) +
               MakeCommand("SetInfo", {"alice", "BOB", "1", "F", "20", "x", ""}));
    alice.Send(MakeCommand("SetInfo", {"alice", "alicia", "5", "Female", "25", "newpass", "me"}));
    ASSERT_TRUE(alice.WaitFor("RSetInfo"));
    // "Female" is stored as "F". The password appears in this answer to its owner, while the
    // RGetInfo that bob gets later carries the text "me" and no password.
    EXPECT_EQ(alice.Got("RSetInfo"),
              (QList<TRawCommand>{{"RSetInfo", {"alicia", "5", "F", "25", "newpass"}}}));
    EXPECT_EQ(server.SessionNamed("alicia"), server.SessionNamed("ALICIA"));
    // SessionNamed gives 0 for an unknown name, so the equality above would also hold if neither
    // spelling were found.
    EXPECT_NE(server.SessionNamed("alicia"), 0);
    EXPECT_EQ(server.SessionNamed("alice"), 0);
    ASSERT_TRUE(server.Data.FindAccount("alicia"));
    EXPECT_EQ(server.Data.FindAccount("alicia")->Password, "newpass");
    ASSERT_TRUE(server.Data.FindAccount("bob"));

    bob.Send(MakeCommand("GetInfo", {"alicia"}));
    ASSERT_TRUE(bob.WaitFor("RGetInfo"));
    EXPECT_EQ(bob.Got("RGetInfo").value(0).Fields,
              (QList<QByteArray>{"alicia", "5", "F", "25", "me"}));
    // A message to the new name arrives on alice's old connection: the rename reaches the running
    // session, not just the account.
    bob.Send(MakeCommand("PrivMsg", {"alicia", "bob", "hi", "m"}));
    ASSERT_TRUE(alice.WaitFor("PrivMsg"));
}

TEST_F(ServerMessages, AdministratorsMessageReachesEveryone) {
    TRawSession admin;
    ASSERT_TRUE(admin.LogOn(server.Port(), "admin", "secret4"));
    const int robot = server.AddBot("robot");
    bob.Send(MakeCommand("AdmMsg", {"bob", "not an administrator"}));
    admin.Send(MakeCommand("AdmMsg", {"admin", "Restart at ten"}));
    for (TRawSession *s : {&alice, &bob, &admin}) {
        ASSERT_TRUE(s->WaitFor("RAdmMsg"));
        // Comparing the whole list, not just its last entry, also shows that bob's attempt reached
        // nobody. The administrator gets its own message back.
        EXPECT_EQ(s->Got("RAdmMsg"),
                  (QList<TRawCommand>{{"RAdmMsg", {"admin", "Restart at ten"}}}));
    }
    EXPECT_EQ(server.BotInbox(robot).value(0).Word, "RAdmMsg");

    // The server can also send such a message itself, without an administrator's command. It is
    // bob's second, so the wait asks for two.
    server.PushAdminMessage("From the test");
    ASSERT_TRUE(bob.WaitFor("RAdmMsg", 2));
    EXPECT_EQ(bob.Got("RAdmMsg").value(1).Fields.value(1), "From the test");
}

} // namespace
