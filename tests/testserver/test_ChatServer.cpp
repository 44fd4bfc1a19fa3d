// The loopback chat server's answers up to logon, its record of received commands, its
// scripting and its bots, spoken to through a chat connection of our own.
#include "core/net/ComClient.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"

#include <QTest>
#include <gtest/gtest.h>

using testserver::ChatServer;
using testserver::ReceivedCommand;

namespace {

// Checks the test server from the client's side of one real connection. The fixture listens on a
// free port, connects, and turns what arrives into Answer values; Ask sends commands, waits until
// the server has recorded them, then uses a keep-alive as the end mark of the replies. Most tests
// compare the returned answers and then look into the server's own records or sessions. The waits
// run the event loop, so answers grows only while a test is waiting.
struct Answer {
    QByteArray Word;
    QList<QByteArray> Fields;
    bool operator==(const Answer &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Answer &a) {
    os << a.Word.constData();
    for (const QByteArray &f : a.Fields)
        os << "|" << f.constData();
    return os;
}

// Starts with one connected session that has not logged on, which lets a test choose its own logon
// or do without one.
class ChatServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TServerSettings settings;
        // Port 0 lets the system choose a free port, so the client must take the real number from
        // server.Port() after Listen.
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        ASSERT_NE(server.Port(), 0);
        client.SetAddress("127.0.0.1");
        client.SetPort(server.Port());
        client.OnRead = [&](QObject *, TCustomWinSocket *, const QByteArray &payload) {
            // Payloads of three bytes or fewer are parsed as they are, without decoding. The bare
            // keep-alive, 0x9F p 0xA6, is exactly three bytes long.
            QByteArray text = payload.size() > 3 ? DecodePayload(payload) : payload;
            QByteArray word;
            TCommandFields f;
            while (ParseNextCommand(text, word, f)) {
                Answer a{word, {}};
                // Trailing empty fields are dropped because TCommandFields has a fixed number of
                // slots. A lobby without a password mark thus compares as {"General Chat"}, while
                // {"Private Club", "1"} keeps both fields. An empty field between filled ones
                // stays, but a test cannot tell a trailing empty field from an absent one.
                int last = MaxCommandFields - 1;
                while (last >= 0 && f[last].isEmpty())
                    --last;
                for (int i = 0; i <= last; ++i)
                    a.Fields << f[i];
                answers << a;
            }
        };
        client.SetActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, kTimeout));
        // The client can be active before the server has listed the connection, and both Ask and
        // the tests take the first entry of Sessions().
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sessions().size() == 1; }, kTimeout));
    }

    // Sends the commands and returns every answer to them: once the server has handled them it
    // sends the keep-alive, which arrives after whatever it answered.
    QList<Answer> Ask(const QByteArray &commandText, int expected) {
        answers.clear();
        QByteArray rest = commandText, word;
        TCommandFields fields;
        // The target is a total, since the server's record grows through the whole test: with 3
        // commands recorded and 1 in the text, the wait is for 4. The text is counted on a copy
        // because ParseNextCommand consumes what it reads.
        qsizetype count = server.Received().size();
        while (ParseNextCommand(rest, word, fields))
            ++count;
        client.Socket()->SendText(EncodeCommand(commandText));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.Received().size() >= count; }, kTimeout));
        server.SendKeepAlive(server.Sessions().value(0));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Only a keep-alive without fields ends the wait. An answer that came after it
                // would not be last, so the order of the two matters here.
                return !answers.isEmpty() && answers.last() == Answer{"p", {}};
            },
            kTimeout));
        // The end mark is taken off, so expected counts the real answers alone and may be 0 for
        // commands that get none.
        answers.removeLast();
        EXPECT_EQ(answers.size(), expected);
        return answers;
    }

    ChatServer server;
    TComClient client;
    QList<Answer> answers;
};

TEST_F(ChatServerTest, LobbiesOrVersionRefusal) {
    EXPECT_EQ(Ask(MakeCommand("GetLob", {"8.55"}), 3),
              (QList<Answer>{{"RLob", {"General Chat"}},
                             {"RLob", {"Games"}},
                             {"RLob", {"Private Club", "1"}}}));
    // One version step lower, the lobby list is replaced by a single VINV carrying the download
    // address from the server's data.
    EXPECT_EQ(Ask(MakeCommand("GetLob", {"8.54"}), 1),
              (QList<Answer>{{"VINV", {server.Data.DownloadUrl}}}));
}

struct LoginCase {
    const char *name;
    QList<QByteArray> fields;
    QByteArray answer;
};

// Runs one test body over both logon commands; the case's name becomes the test's suffix and so
// must be unique and alphanumeric.
class LoginCases : public ChatServerTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCases, Answer) {
    // The number of fields picks the command: the Login cases have 5 and the NewUser cases 8. A
    // new case has to keep to the right side of that limit.
    const QByteArray word = GetParam().fields.size() > 5 ? "NewUser" : "Login";
    // The frame is put together by hand from a list whose length varies: 0x9F, the word, then 0xA6
    // before each field and once more at the end. An empty last field therefore leaves two 0xA6
    // bytes in a row.
    QByteArray text = "\x9F" + word;
    for (const QByteArray &f : GetParam().fields)
        text += "\xA6" + f;
    text += "\xA6";
    const QList<Answer> got = Ask(text, 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].Word, word == "Login" ? "RLogin" : "RNewUser");
    EXPECT_EQ(got[0].Fields.value(0), GetParam().answer);
    // The session has a name exactly when the answer was OK, and that holds for a registration
    // too: it logs the new user on.
    EXPECT_EQ(server.SessionName(server.Sessions()[0]).isEmpty(), GetParam().answer != "OK");
}

// Login fields are name, password, lobby, a fourth that is "m" throughout, and the lobby's
// password. The pairs around Private Club differ in that last field alone: "club" and an empty one
// are refused, "club1" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Logon, LoginCases,
    ::testing::Values(
        LoginCase{"Good", {"alice", "secret1", "General Chat", "m", ""}, "OK"},
        LoginCase{"NameInOtherCase", {"ALICE", "secret1", "Games", "m", ""}, "OK"},
        LoginCase{"WrongPassword", {"alice", "secret", "General Chat", "m", ""}, "NO"},
        LoginCase{"UnknownName", {"nobody", "secret1", "General Chat", "m", ""}, "NO"},
        LoginCase{"LobbyPasswordWrong", {"alice", "secret1", "Private Club", "m", "club"}, "NO"},
        LoginCase{"UnknownLobby", {"alice", "secret1", "Nowhere", "m", ""}, "NO"},
        LoginCase{"LobbyPasswordMissing", {"alice", "secret1", "Private Club", "m", ""}, "NO"},
        LoginCase{"LobbyPasswordGiven", {"alice", "secret1", "Private Club", "m", "club1"}, "OK"},
        LoginCase{"NewName", {"dora", "pass55", "1", "Female", "20", "", "d@x.org", "m"}, "OK"},
        LoginCase{"TakenName", {"Bob", "pass55", "1", "Male", "20", "", "b@x.org", "m"}, "NO"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChatServerTest, RLoginCarriesTheAccount) {
    const QList<Answer> got = Ask(MakeCommand("Login", {"bob", "secret2", "Games", "m", ""}), 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].Fields, (QList<QByteArray>{"OK", "bob", "secret2", "2", "1", "31", "0000",
                                                "255", "bob.bmp", "65280", "Games"}));
    // Asked on the same connection after the logon to Games, so the room list is that of the lobby
    // just entered.
    EXPECT_EQ(Ask(MakeCommand("GetRooms", {"Games", "", "1"}), 1),
              (QList<Answer>{{"RGetRooms", {"Chess", "0", "0"}}}));
}

TEST_F(ChatServerTest, RecordsEveryCommandAndMasksPasswordsInItsLog) {
    // Only the Login is answered, hence the 1; the client's keep-alive and the unknown word are
    // recorded all the same, which Ask relies on to stop waiting.
    Ask(MakeCommand("Login", {"alice", "secret1", "General Chat", "m", ""}) +
            MakeCommand("p", {"alice"}) + MakeCommand("Whatever", {"x"}),
        1);
    QList<QByteArray> words;
    for (const ReceivedCommand &c : server.Received())
        words << c.Word;
    EXPECT_EQ(words, (QList<QByteArray>{"Login", "p", "Whatever"}));
    // One envelope: one payload number for its commands; the next envelope gets another.
    const int first = server.Received()[0].Payload;
    EXPECT_GT(first, 0);
    EXPECT_EQ(server.Received()[2].Payload, first);
    Ask(MakeCommand("p", {"alice"}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received().size() == 4; }, kTimeout));
    EXPECT_GT(server.Received()[3].Payload, first);
    const QByteArray log = ChatServer::Describe(server.Received()[0]);
    EXPECT_FALSE(log.contains("secret1"));
    EXPECT_TRUE(log.contains("alice"));
    // The lobby password of a Login is a password too.
    Ask(MakeCommand("Login", {"alice", "secret1", "Private Club", "m", "club1"}), 1);
    // ReceivedWord filters the record by word, so index 1 is the second Login although five
    // commands have been received by now.
    ASSERT_EQ(server.ReceivedWord("Login").size(), 2);
    const QByteArray lobbyLog = ChatServer::Describe(server.ReceivedWord("Login")[1]);
    EXPECT_FALSE(lobbyLog.contains("club1")) << lobbyLog.constData();
    EXPECT_FALSE(lobbyLog.contains("secret1"));
    EXPECT_TRUE(lobbyLog.contains("Private Club"));
}

// A registered account is the server's for the rest of the run: its name is taken in any case,
// and it logs on with its password.
TEST_F(ChatServerTest, RegisteredAccountIsKeptForTheRun) {
    const QList<Answer> made = Ask(
        MakeCommand("NewUser", {"dora", "pass55", "1", "Female", "20", "hi", "d@x.org", "m"}), 1);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].Fields, (QList<QByteArray>{"OK", "dora", "pass55", "1", "0", "20", "0000"}));
    // A different password is used on purpose: the Login with "other55" below then shows that the
    // refused registration did not replace "pass55".
    EXPECT_EQ(Ask(MakeCommand("NewUser", {"DORA", "other55", "", "", "", "", "e@x.org", "m"}), 1)
                  .value(0)
                  .Fields.value(0),
              "NO");
    EXPECT_EQ(Ask(MakeCommand("Login", {"dora", "other55", "Games", "m", ""}), 1)
                  .value(0)
                  .Fields.value(0),
              "NO");
    EXPECT_EQ(
        Ask(MakeCommand("Login", {"dora", "pass55", "Games", "m", ""}), 1).value(0).Fields.value(0),
        "OK");
}

TEST_F(ChatServerTest, ScriptedFramesKeepAliveAndClose) {
    const int session = server.Sessions()[0];
    // Returning true keeps the server from answering. The command is still recorded, otherwise Ask
    // would wait in vain for its count.
    server.Intercept = [](int, const ReceivedCommand &c) { return c.Word == "GetLob"; };
    Ask(MakeCommand("GetLob", {"8.55"}), 0);
    EXPECT_TRUE(answers.isEmpty()) << "the intercepted command got no standard answer";
    // The frame is 0xB1, the length in seven digits and the payload: 1 + 7 + 3 = 11 bytes. The
    // literal is split after \xB1 because a hex escape would swallow the digits that follow it.
    server.SendRaw(session, QByteArray("\xB1"
                                       "0000003"
                                       "\x9Fp\xA6",
                                       11));
    server.SendKeepAlive(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, kTimeout));
    // The hand-made frame and the server's own keep-alive must read the same to the client.
    EXPECT_EQ(answers, (QList<Answer>{{"p", {}}, {"p", {}}}));
    server.Disconnect(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.Active(); }, kTimeout));
    EXPECT_TRUE(server.Sessions().isEmpty());
}

TEST_F(ChatServerTest, BotsSendAndReceiveWithoutASocket) {
    const int bot = server.AddBot("robo");
    EXPECT_EQ(server.SessionName(bot), "robo");
    server.BotSends(bot, MakeCommand("GetLob", {"8.55"}));
    // The three lobbies that a real connection gets for this version land in the bot's inbox
    // instead.
    EXPECT_EQ(server.BotInbox(bot).size(), 3);
    EXPECT_EQ(server.Received().last().Session, bot);
    server.SendKeepAlive(bot);
    EXPECT_EQ(server.BotInbox(bot).last().Word, "p");
    server.ScheduleBot(bot, 50, MakeCommand("p", {"robo"}));
    // A scheduled command is not run by the call itself. The last one recorded is still GetLob
    // until the wait below lets the 50 ms pass.
    EXPECT_EQ(server.Received().last().Word, "GetLob");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received().last().Word == "p"; }, kTimeout));
    server.Close();
    EXPECT_TRUE(server.IsOpen(bot)) << "bots outlive the listener";
}

} // namespace
