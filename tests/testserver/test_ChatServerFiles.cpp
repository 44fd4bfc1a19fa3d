// The loopback chat server's relay of file offers and their answers between two logged-on
// connections of our own: names and addresses are the ones the server knows, whatever the
// clients wrote.
#include "tests/testserver/TwoUsersOnServer.h"

#include <gtest/gtest.h>

namespace {

class ServerFiles : public TwoUsersOnServer {
protected:
    // A keep-alive to both after what the commands before caused has been sent.
    void RoundTrip() {
        for (TRawSession *s : {&alice, &bob}) {
            const int keepAlives = int(s->Got("p").size());
            server.SendKeepAlive(server.SessionNamed(s == &alice ? "alice" : "bob"));
            ASSERT_TRUE(s->WaitFor("p", keepAlives + 1));
        }
    }
};

TEST_F(ServerFiles, OfferAndAnswersReachTheOtherUser) {
    // Alice writes addresses of her own choosing and the receiver's name in another case.
    alice.Send(MakeCommand("SFile", {"mallory", "BOB", "10.9.9.9", "10.8.8.8", "notes.txt",
                                     "12bytes"}));
    ASSERT_TRUE(bob.WaitFor("SFile"));
    EXPECT_EQ(bob.Got("SFile").value(0),
              (TRawCommand{"SFile",
                           {"alice", "bob", "127.0.0.1", "127.0.0.1", "notes.txt", "12bytes"}}));

    struct Case {
        QByteArray answer;
        TRawCommand relayed;
    };
    const Case cases[] = {
        {MakeCommand("RFile", {"YES", "alice", "someone", "1.1.1.1", "2.2.2.2"}),
         {"RFile", {"YES", "alice", "bob", "127.0.0.1", "127.0.0.1"}}},
        {MakeCommand("RFile", {"NO", "ALICE", "someone"}), {"RFile", {"NO", "alice", "bob"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        bob.Send(c.answer);
        ASSERT_TRUE(alice.WaitFor("RFile", ++n));
        EXPECT_EQ(alice.Got("RFile").value(n - 1), c.relayed);
    }
}

TEST_F(ServerFiles, OffersToNobodyOrToOneselfAreDropped) {
    alice.Send(MakeCommand("SFile", {"alice", "nobody", "", "", "a.txt", "1bytes"}) +
               MakeCommand("SFile", {"alice", "alice", "", "", "a.txt", "1bytes"}) +
               MakeCommand("RFile", {"YES", "nobody", "alice"}) +
               MakeCommand("RFile", {"NO", "alice", "alice"}));
    RoundTrip();
    EXPECT_TRUE(alice.Got("SFile").isEmpty());
    EXPECT_TRUE(alice.Got("RFile").isEmpty());
    EXPECT_TRUE(bob.Got("SFile").isEmpty());
    EXPECT_TRUE(bob.Got("RFile").isEmpty());
}

} // namespace
