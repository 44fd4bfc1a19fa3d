// The loopback chat server's administration commands between connections of our own: what an
// administrator changes is kept and told to the sessions concerned; anybody else's command is
// refused without an answer.
#include "tests/support/RawSession.h"
#include "testserver/ChatServer.h"

#include <gtest/gtest.h>

using testserver::ChatServer;

namespace {

// Each test starts with admin, bob and alice logged on to one server, sends commands as one of
// them and compares what each connection received with the server's own data. Many commands are
// expected to be dropped without an answer, so there is nothing to wait for. RoundTrip fills that
// gap: it makes the sender's connection answer one more command, then sends a keep-alive to each
// session still open, after which a missing message really is missing. Checks that something did
// not arrive, or arrived exactly so many times, are only meaningful after it.
class ServerAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        ASSERT_TRUE(admin.LogOn(server.Port(), "admin", "secret4"));
        ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
        ASSERT_TRUE(alice.LogOn(server.Port(), "alice", "secret1"));
    }
    // Once each open session has its keep-alive, it has everything the commands before caused:
    // the server handles a connection's commands in order and sends at once.
    void RoundTrip(TRawSession &sender) {
        // The count is taken before sending, so an EndRCL left from an earlier round trip cannot
        // satisfy the wait. With two already received, it waits for the third.
        const int answers = int(sender.Got("EndRCL").size());
        sender.Send(MakeCommand("GCL", {"General Chat", "Lounge"}));
        ASSERT_TRUE(sender.WaitFor("EndRCL", answers + 1));
        for (TRawSession *s : {&admin, &bob, &alice}) {
            // A session that was kicked out has no id any more and is skipped; waiting for its
            // keep-alive would fail the test.
            const int id = server.SessionNamed(Name(*s));
            if (!id)
                continue;
            const int keepAlives = int(s->Got("p").size());
            server.SendKeepAlive(id);
            ASSERT_TRUE(s->WaitFor("p", keepAlives + 1));
        }
    }
    // Sessions are told apart by address, so this works only for the fixture's own three; another
    // session passed in would be taken for alice.
    QByteArray Name(const TRawSession &s) const {
        return &s == &admin ? "admin" : &s == &bob ? "bob" : "alice";
    }

    ChatServer server;
    TRawSession admin, bob, alice;
};

TEST_F(ServerAdmin, OthersAreRefusedQuietly) {
    // Ten commands go out in one send, each of which would change something or be answered if an
    // administrator sent it. KikUser and DelUser come last, so alice is still there as a target
    // for the others.
    bob.Send(MakeCommand("SetRDot", {"alice", "1111"}) +
             MakeCommand("SetUserType", {"alice", "3", ""}) +
             MakeCommand("GetOnLineCount", {"bob"}) + MakeCommand("CLATC", {""}) +
             MakeCommand("AddBlack", {"alice", "", "", "", "", "1"}) +
             MakeCommand("DelRoom", {"General Chat", "Lounge"}) +
             MakeCommand("AddInfoList", {"spam"}) + MakeCommand("GetAInfo", {"alice"}) +
             MakeCommand("KikUser", {"alice", "1"}) + MakeCommand("DelUser", {"alice"}));
    // Without this the checks below could pass simply because the server had not read the commands
    // yet.
    RoundTrip(bob);
    for (const char *word : {"SetRDot", "SetUserType", "CLATC", "RoomDeleted", "WKick"})
        EXPECT_TRUE(alice.Got(word).isEmpty()) << word;
    for (const char *word : {"RGetOnLineCount", "RAddBlack", "RAddInfoList", "RGetAInfo"})
        EXPECT_TRUE(bob.Got(word).isEmpty()) << word;
    // Silence alone is not enough: a command could be carried out without telling anybody, so the
    // data is compared with its seeded values too.
    const testserver::Account *a = server.Data.FindAccount("alice");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->RedDot, "0000");
    EXPECT_EQ(a->Type, "0");
    EXPECT_TRUE(server.Data.BlackList.isEmpty());
    EXPECT_EQ(server.Data.Announcements.size(), 2);
    EXPECT_EQ(server.Data.FindLobby("General Chat")->Rooms.size(), 3);
    EXPECT_TRUE(server.IsOpen(server.SessionNamed("alice")));
}

TEST_F(ServerAdmin, RedDotsTypeAndLookReachTheSessions) {
    // Good and bad values are mixed, and just the good ones may show below. "BOB" finds bob, while
    // "01" is not accepted as a set of red dots, "-1" is not accepted as a type, and asking about
    // nobody brings no answer.
    admin.Send(MakeCommand("SetRDot", {"BOB", "0110"}) + MakeCommand("SetRDot", {"bob", "01"}) +
               MakeCommand("SetUserType", {"bob", "2", "20300101"}) +
               MakeCommand("SetUserType", {"bob", "-1", ""}) + MakeCommand("GetAInfo", {"bob"}) +
               MakeCommand("GetAInfo", {"nobody"}) + MakeCommand("GetOnLineCount", {"admin"}));
    RoundTrip(admin);
    // The dots go to the user concerned alone, under the name as the account spells it and not as
    // the administrator typed it.
    EXPECT_EQ(bob.Got("SetRDot"), (QList<TRawCommand>{{"SetRDot", {"bob", "0110"}}}));
    EXPECT_TRUE(alice.Got("SetRDot").isEmpty());
    // The new type is told to everybody, but without the date 20300101, which shows only in the
    // administrator's RGetAInfo.
    for (TRawSession *s : {&admin, &bob, &alice})
        EXPECT_EQ(s->Got("SetUserType"), (QList<TRawCommand>{{"SetUserType", {"bob", "2"}}}));
    EXPECT_EQ(admin.Got("RGetAInfo"),
              (QList<TRawCommand>{{"RGetAInfo",
                                   {"bob", "2", "M", "31", "2", "20300101", "0110", "OnLine", "255",
                                    "bob.bmp", "65280"}}}));
    EXPECT_EQ(admin.Got("RGetOnLineCount"), (QList<TRawCommand>{{"RGetOnLineCount", {"3"}}}));

    // Colours and icon: UpIcon to everybody; what a client could not read is refused.
    admin.Send(MakeCommand("ChColor", {"bob", "123"}) + MakeCommand("ChColor", {"bob", "red"}) +
               MakeCommand("ChBoxColor", {"bob", "456"}) +
               MakeCommand("ChangeIcon", {"bob", "../x.bmp"}) +
               MakeCommand("ChangeIcon", {"bob", "star.bmp"}) + MakeCommand("RESETCI", {"bob"}));
    RoundTrip(admin);
    // Six commands give four announcements, since "red" and "../x.bmp" are dropped. Each UpIcon
    // carries the whole look, so the values build up: 123 stays while the box colour becomes 456
    // and then the icon star.bmp. The reset is announced by the name alone.
    EXPECT_EQ(alice.Got("UpIcon"),
              (QList<TRawCommand>{{"UpIcon", {"bob", "123", "bob.bmp", "65280"}},
                                  {"UpIcon", {"bob", "123", "bob.bmp", "456"}},
                                  {"UpIcon", {"bob", "123", "star.bmp", "456"}},
                                  {"UpIcon", {"bob"}}}));
    // The reset empties the account's own fields; it does not bring back the seeded 255, bob.bmp
    // and 65280.
    const testserver::Account *b = server.Data.FindAccount("bob");
    EXPECT_TRUE(b->Color.isEmpty() && b->Icon.isEmpty() && b->BoxColor.isEmpty());
}

TEST_F(ServerAdmin, KicksAndDeletedAccounts) {
    bob.Send(MakeCommand("JoinRoom", {"bob", "General Chat", "Lounge"}));
    ASSERT_TRUE(bob.WaitFor("RJoinRoom"));
    // "0" puts bob out of his room but leaves him connected, so his session can still be looked up
    // afterwards; "1" further down ends the connection.
    admin.Send(MakeCommand("KikUser", {"bob", "0"}));
    ASSERT_TRUE(bob.WaitFor("ChatOffLine"));
    EXPECT_EQ(bob.Got("ChatOffLine").value(0), (TRawCommand{"ChatOffLine", {"bob", "Lounge"}}));
    EXPECT_TRUE(server.SessionRoom(server.SessionNamed("bob")).isEmpty());

    // The id has to be fetched before the kick, because the name no longer leads to a session once
    // it is closed.
    const int bobSession = server.SessionNamed("bob");
    admin.Send(MakeCommand("KikUser", {"bob", "1"}));
    ASSERT_TRUE(bob.WaitFor("WKick"));
    EXPECT_TRUE(TRawSession::Wait([&] { return !server.IsOpen(bobSession); }));

    // A deleted account is kicked out and cannot log on again; the administrator keeps its own.
    const int aliceSession = server.SessionNamed("alice");
    admin.Send(MakeCommand("DelUser", {"alice"}) + MakeCommand("DelUser", {"admin"}));
    ASSERT_TRUE(alice.WaitFor("WKick"));
    EXPECT_TRUE(TRawSession::Wait([&] { return !server.IsOpen(aliceSession); }));
    EXPECT_EQ(server.Data.FindAccount("alice"), nullptr);
    // Deleting admin is refused without an answer, so only a round trip shows that the command has
    // been dealt with. It also proves that the administrator's connection is still open.
    RoundTrip(admin);
    EXPECT_NE(server.Data.FindAccount("admin"), nullptr);
    TRawSession again;
    EXPECT_EQ(again.LogOnAnswer(server.Port(), "alice", "secret1"), "NO");
}

TEST_F(ServerAdmin, RoomsRenamedRecodedAndDeleted) {
    alice.Send(MakeCommand("JoinRoom", {"alice", "General Chat", "Lounge"}));
    ASSERT_TRUE(alice.WaitFor("RJoinRoom"));
    // The order matters, as the later commands rely on the first rename. PARLOUR is taken only
    // because Lounge has just become Parlour, and the codec and icon commands address the room by
    // its new name.
    admin.Send(MakeCommand("ChRN", {"General Chat", "Lounge", "Parlour"}) +
               MakeCommand("ChRN", {"General Chat", "Music", "PARLOUR"}) + // taken
               MakeCommand("SetCodec", {"7", "General Chat", "Parlour"}) +
               MakeCommand("SetCodec", {"33", "General Chat", "Parlour"}) +
               MakeCommand("ChRoomIcon", {"General Chat", "Parlour", "castle.bmp"}));
    RoundTrip(admin);
    for (TRawSession *s : {&admin, &bob, &alice})
        EXPECT_EQ(s->Got("ChRN"), (QList<TRawCommand>{{"ChRN", {"Lounge", "Parlour"}}}));
    // One message for two SetCodec commands: 7 is accepted and 33 refused. It reaches alice
    // although she is still in the room under its old name.
    EXPECT_EQ(alice.Got("ChCodec").size(), 1);
    EXPECT_TRUE(bob.Got("ChCodec").isEmpty()) << "only the room hears of its codec";
    // alice's client knows the room by the name it joined: she stays in it under that name.
    EXPECT_EQ(server.SessionRoom(server.SessionNamed("alice")), "Lounge");
    // The list is requested before the join, so its answers are already here when RJoinRoom
    // arrives and need no wait of their own.
    bob.Send(MakeCommand("GetRooms", {"General Chat", "", "1"}) +
             MakeCommand("JoinRoom", {"bob", "General Chat", "Parlour"}));
    ASSERT_TRUE(bob.WaitFor("RJoinRoom"));
    EXPECT_EQ(bob.Got("RGetRooms").value(0).Fields.value(5), "castle.bmp");
    EXPECT_EQ(bob.Got("RJoinRoom").value(0).Fields.value(5), "7");

    admin.Send(MakeCommand("DelRoom", {"General Chat", "Parlour"}) +
               MakeCommand("DelGroup", {"Games"}));
    RoundTrip(admin);
    // Deleting a group reports the rooms in it, not the group: Chess is announced because Games
    // was deleted.
    for (TRawSession *s : {&admin, &bob, &alice})
        EXPECT_EQ(s->Got("RoomDeleted"),
                  (QList<TRawCommand>{{"RoomDeleted", {"Parlour"}}, {"RoomDeleted", {"Chess"}}}));
    // alice was in the room as Lounge, yet deleting Parlour puts her out: the deletion has to
    // follow the old name too.
    EXPECT_TRUE(server.SessionRoom(server.SessionNamed("alice")).isEmpty());
    EXPECT_EQ(server.Data.FindLobby("Games"), nullptr);
    // Three seeded rooms less the deleted one; the refused rename of Music neither added nor
    // removed any.
    EXPECT_EQ(server.Data.FindLobby("General Chat")->Rooms.size(), 2);

    admin.Send(MakeCommand("CLATC", {""}));
    RoundTrip(admin);
    for (TRawSession *s : {&admin, &bob, &alice})
        EXPECT_EQ(s->Got("CLATC").size(), 1);
}

TEST_F(ServerAdmin, BlackListAndAnnouncementsKeptForTheRun) {
    // The last field decides what an entry keeps. With "1" the lobby and room are dropped, so
    // eve's Games and Chess come back empty; with "0" they stay. An entry with neither name nor
    // address is refused, and so is a name already held in another case.
    admin.Send(MakeCommand("AddBlack", {"eve", "20300101", "Games", "Chess", "", "1"}) +
               MakeCommand("AddBlack", {"EVE", "", "", "", "", "1"}) + // held already
               MakeCommand("AddBlack", {"", "", "General Chat", "Lounge", "10.0.0.9", "0"}) +
               MakeCommand("AddBlack", {"", "", "", "", "", "1"}) + MakeCommand("GetBlack", {""}));
    RoundTrip(admin);
    EXPECT_EQ(
        admin.Got("RAddBlack"),
        (QList<TRawCommand>{{"RAddBlack", {"eve", "20300101", "", "", "", "1"}},
                            {"RAddBlack", {"", "", "General Chat", "Lounge", "10.0.0.9", "0"}}}));
    // The listing orders its fields differently from RAddBlack: here the address comes second,
    // before the date, and not after the room. Code that reads both must not share one field
    // order.
    EXPECT_EQ(
        admin.Got("RGetBlack"),
        (QList<TRawCommand>{{"RGetBlack", {"eve", "", "20300101", "", "", "1"}},
                            {"RGetBlack", {"", "10.0.0.9", "", "General Chat", "Lounge", "0"}}}));
    // An entry is found by its name and address together, so the one without a name is deleted by
    // an empty name and its address. A pair that matches nothing is not answered.
    admin.Send(MakeCommand("DelBlack", {"", "10.0.0.9"}) + MakeCommand("DelBlack", {"nobody", ""}));
    RoundTrip(admin);
    EXPECT_EQ(admin.Got("RDelBlack"), (QList<TRawCommand>{{"RDelBlack", {"", "10.0.0.9"}}}));
    EXPECT_EQ(server.Data.BlackList.size(), 1);

    admin.Send(MakeCommand("AddInfoList", {"Tea at five"}) + MakeCommand("AddInfoList", {""}) +
               MakeCommand("DelInfoList", {"Be kind: every room here is a test room."}) +
               MakeCommand("DelInfoList", {""}) + MakeCommand("GetInfoList", {""}));
    RoundTrip(admin);
    EXPECT_EQ(admin.Got("RAddInfoList"), (QList<TRawCommand>{{"RAddInfoList", {"Tea at five"}}}));
    EXPECT_EQ(admin.Got("RDelInfoList").size(), 1);
    // Two seeded lines, one added and one deleted leave two, with the new one at the end. The
    // empty texts change nothing and get no answer.
    EXPECT_EQ(admin.Got("RGetInfoList"),
              (QList<TRawCommand>{{"RGetInfoList", {"Welcome to the Trelwyn test server!"}},
                                  {"RGetInfoList", {"Tea at five"}}}));
    // The lobby's ticker shows the same list.
    bob.Send(MakeCommand("GetBInfo", {"bob"}));
    // One RGetBInfo comes for each announcement, so the wait is for two before the second is read.
    ASSERT_TRUE(bob.WaitFor("RGetBInfo", 2));
    EXPECT_EQ(bob.Got("RGetBInfo").value(1).Fields.value(0), "Tea at five");
}

// Those in a room when it is renamed stay in it under the name their clients know: their lines
// and the floor go on there, newcomers join under the new name, and the old name is not given
// to another room until the last of them has left.
TEST_F(ServerAdmin, ARenamedRoomKeepsItsUsersUnderTheNameTheyKnow) {
    for (TRawSession *s : {&bob, &alice})
        s->Send(MakeCommand("JoinRoom", {Name(*s), "General Chat", "Lounge"}));
    ASSERT_TRUE(bob.WaitFor("RJoinRoom"));
    ASSERT_TRUE(alice.WaitFor("RJoinRoom"));
    admin.Send(MakeCommand("ChRN", {"General Chat", "Lounge", "Parlour"}));
    // Both must have heard of the rename before the chat goes on, or the lines below would not
    // show that the old name works after it.
    ASSERT_TRUE(alice.WaitFor("ChRN"));
    ASSERT_TRUE(bob.WaitFor("ChRN"));

    // alice writes to the old name, and the room's messages have to come back under it as well;
    // her client and bob's know no other.
    alice.Send(MakeCommand("ChatMsg", {"Lounge", "alice", "still on?"}) +
               MakeCommand("WTM", {"Lounge"}));
    ASSERT_TRUE(bob.WaitFor("ChatMsg"));
    EXPECT_EQ(bob.Got("ChatMsg").value(0),
              (TRawCommand{"ChatMsg", {"Lounge", "alice", "still on?"}}));
    ASSERT_TRUE(bob.WaitFor("MicStat"));
    EXPECT_EQ(bob.Got("MicStat").value(0), (TRawCommand{"MicStat", {"Lounge", "alice"}}));
    ASSERT_TRUE(alice.WaitFor("RWTM"));
    EXPECT_EQ(alice.Got("RWTM").value(0), (TRawCommand{"RWTM", {"Lounge", "1"}}));

    // The old name is still the room's: no new room and no rename takes it.
    admin.Send(MakeCommand("NewRoom", {"General Chat", "lounge", "", "admin", ""}) +
               MakeCommand("ChRN", {"General Chat", "Music", "Lounge"}));
    ASSERT_TRUE(admin.WaitFor("RNewRoom"));
    EXPECT_EQ(admin.Got("RNewRoom").value(0).Fields.value(0), "NO");
    // RNewRoom answers only the first of the two commands. The refused rename after it is silent,
    // so the count of ChRN is taken after a round trip.
    RoundTrip(admin);
    EXPECT_EQ(alice.Got("ChRN").size(), 1);

    // Once both have left, the name is free again.
    for (TRawSession *s : {&bob, &alice})
        s->Send(MakeCommand("ExitRoom", {Name(*s), "General Chat", "Lounge"}));
    // Commands are kept in order on one connection, not between two, so each of those leaving
    // needs a round trip of its own before the name can be expected to be free.
    RoundTrip(alice);
    RoundTrip(bob);
    EXPECT_TRUE(server.SessionRoom(server.SessionNamed("alice")).isEmpty());
    EXPECT_TRUE(server.SessionRoom(server.SessionNamed("bob")).isEmpty());
    // alice was given the floor above and never handed it back herself.
    EXPECT_EQ(server.Floor.Holder("Lounge"), "") << "leaving gives the floor back";
    admin.Send(MakeCommand("NewRoom", {"General Chat", "Lounge", "", "admin", ""}));
    // The second RNewRoom is the one that counts here; the first is the refusal from before they
    // left.
    ASSERT_TRUE(admin.WaitFor("RNewRoom", 2));
    EXPECT_EQ(admin.Got("RNewRoom").value(1).Fields.value(0), "OK");
}

} // namespace
