// The loopback chat server's answers to the users' own commands, between logged-on connections
// of our own: the away mark, buddy queries, kicks and the paid member's icon and colour.
#include "tests/testserver/TwoUsersOnServer.h"

#include <gtest/gtest.h>

namespace {

class ServerUsers : public TwoUsersOnServer {
protected:
    // Every answer to what the session sent before has arrived once its own GS is answered: the
    // server handles a connection's commands in order and sends at once.
    void RoundTrip(TRawSession &session) {
        const int answers = int(session.Got("RGS").size());
        session.Send(MakeCommand("GS", {"marker"}));
        ASSERT_TRUE(session.WaitFor("RGS", answers + 1));
    }
};

TEST_F(ServerUsers, AwayMarksReachTheWholeLobbyAndTheRoomList) {
    bob.Send(MakeCommand("SAFK", {"bob"}));
    ASSERT_TRUE(alice.WaitFor("SAFK"));
    EXPECT_EQ(alice.Got("SAFK"), (QList<TRawCommand>{{"SAFK", {"bob"}}}));
    ASSERT_TRUE(bob.WaitFor("SAFK")) << "the own client shows the mark from the echo";
    // Away in a room: a newcomer's list shows the mark.
    bob.Send(MakeCommand("JoinRoom", {"bob", "General Chat", "Lounge"}));
    ASSERT_TRUE(bob.WaitFor("RJoinRoom"));
    alice.Send(MakeCommand("JoinRoom", {"alice", "General Chat", "Lounge"}));
    ASSERT_TRUE(alice.WaitFor("ChatOnLine"));
    EXPECT_EQ(alice.Got("ChatOnLine")[0].Fields.value(0), "bob");
    EXPECT_EQ(alice.Got("ChatOnLine")[0].Fields.value(8), "afk");
    bob.Send(MakeCommand("RAFK", {"someone else"}));
    ASSERT_TRUE(alice.WaitFor("RAFK"));
    EXPECT_EQ(alice.Got("RAFK"), (QList<TRawCommand>{{"RAFK", {"bob"}}}))
        << "the mark is the session's own";
}

TEST_F(ServerUsers, BuddyQueriesAnswerEachBuddysState) {
    alice.Send(MakeCommand("GS", {"BOB"}) + MakeCommand("GS", {"nobody"}) +
               MakeCommand("GS", {"admin"}));
    ASSERT_TRUE(alice.WaitFor("RGS", 3));
    EXPECT_EQ(alice.Got("RGS"),
              (QList<TRawCommand>{
                  {"RGS", {"BOB", "1"}}, {"RGS", {"nobody", "0"}}, {"RGS", {"admin", "0"}}}));
}

// Only staff kick: administrators out of the system, moderators out of a room.
TEST_F(ServerUsers, KicksByTheirRights) {
    TRawSession moddy, admin;
    ASSERT_TRUE(moddy.LogOn(server.Port(), "moddy", "secret3"));
    ASSERT_TRUE(admin.LogOn(server.Port(), "admin", "secret4"));
    alice.Send(MakeCommand("JoinRoom", {"alice", "General Chat", "Lounge"}));
    ASSERT_TRUE(alice.WaitFor("RJoinRoom"));

    bob.Send(MakeCommand("KikUser", {"alice", "0"}) + MakeCommand("KikUser", {"alice", "1"}));
    moddy.Send(MakeCommand("KikUser", {"alice", "1"}));
    RoundTrip(bob);
    RoundTrip(moddy);
    RoundTrip(alice);
    EXPECT_TRUE(alice.Got("ChatOffLine").isEmpty());
    EXPECT_TRUE(alice.Got("WKick").isEmpty());
    EXPECT_EQ(server.SessionRoom(server.SessionNamed("alice")), "Lounge");

    moddy.Send(MakeCommand("KikUser", {"ALICE", "0"}));
    ASSERT_TRUE(alice.WaitFor("ChatOffLine"));
    EXPECT_EQ(alice.Got("ChatOffLine")[0].Fields, (QList<QByteArray>{"alice", "Lounge"}));
    EXPECT_TRUE(server.SessionRoom(server.SessionNamed("alice")).isEmpty());

    admin.Send(MakeCommand("KikUser", {"admin", "1"}));
    RoundTrip(admin);
    EXPECT_TRUE(admin.Got("WKick").isEmpty()) << "nobody kicks itself";
    admin.Send(MakeCommand("KikUser", {"bob", "1"}));
    ASSERT_TRUE(bob.WaitFor("WKick"));
    ASSERT_TRUE(TRawSession::Wait([&] { return server.SessionNamed("bob") == 0; }));
}

// A paid member (bob) chooses its own icon and colour; everybody hears of it by UpIcon. Free
// members, another user's name and broken values are dropped.
TEST_F(ServerUsers, PaidMembersChangeTheirOwnIconAndColour) {
    alice.Send(MakeCommand("ChangeIcon", {"alice", "star.bmp"}) +
               MakeCommand("ChColor", {"alice", "16711680"}));
    bob.Send(MakeCommand("ChColor", {"alice", "16711680"}) +
             MakeCommand("ChangeIcon", {"bob", "../x.bmp"}) +
             MakeCommand("ChColor", {"bob", "-5"}) + MakeCommand("ChColor", {"bob", "blue"}));
    RoundTrip(alice);
    RoundTrip(bob);
    EXPECT_TRUE(alice.Got("UpIcon").isEmpty());
    EXPECT_TRUE(bob.Got("UpIcon").isEmpty());

    bob.Send(MakeCommand("ChangeIcon", {"BOB", "star.bmp"}));
    ASSERT_TRUE(alice.WaitFor("UpIcon"));
    EXPECT_EQ(alice.Got("UpIcon")[0], (TRawCommand{"UpIcon", {"bob", "255", "star.bmp", "65280"}}));
    ASSERT_TRUE(bob.WaitFor("UpIcon")) << "the own client changes only on the announcement";
    bob.Send(MakeCommand("ChColor", {"bob", "16711680"}));
    ASSERT_TRUE(alice.WaitFor("UpIcon", 2));
    EXPECT_EQ(alice.Got("UpIcon")[1],
              (TRawCommand{"UpIcon", {"bob", "16711680", "star.bmp", "65280"}}));
}

} // namespace
