// The room voice floor: who may talk, as a table of steps, and the chat server's answers to
// WTM and EndTalk (RWTM to the asker, MicStat to the room's members), with bots as the users
// and one chat connection of our own for a holder that goes.
#include "core/net/ComClient.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceFloor.h"

#include <QTest>
#include <gtest/gtest.h>

using testserver::ChatServer;
using testserver::ReceivedCommand;
using testserver::VoiceFloor;

namespace {

// One step: "ask ROOM USER", "release ROOM USER" or "leave USER" (its connection goes), with
// what it answers ("granted", "held", "refused"; "1" or "0"; the rooms freed), then who holds
// the room "Music" afterwards.
struct Step {
    QByteArray op, room, user, answer, musicHolder;
};

struct FloorCase {
    const char *name;
    QList<Step> steps;
};

QByteArray RunStep(VoiceFloor &floor, const Step &s) {
    if (s.op == "ask") {
        switch (floor.Ask(s.room, s.user)) {
        case VoiceFloor::AskResult::Granted:
            return "granted";
        case VoiceFloor::AskResult::AlreadyHeld:
            return "held";
        case VoiceFloor::AskResult::Refused:
            return "refused";
        }
    }
    if (s.op == "release")
        return floor.Release(s.room, s.user) ? "1" : "0";
    return floor.ReleaseAll(s.user).join(",");
}

class FloorCases : public ::testing::TestWithParam<FloorCase> {};

TEST_P(FloorCases, Steps) {
    VoiceFloor floor;
    int n = 0;
    for (const Step &s : GetParam().steps) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(RunStep(floor, s), s.answer);
        EXPECT_EQ(floor.Holder("Music"), s.musicHolder);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Floor, FloorCases,
    ::testing::Values(FloorCase{"GrantedWhenFree", {{"ask", "Music", "alice", "granted", "alice"}}},
                      FloorCase{"RefusedWhileHeld",
                                {{"ask", "Music", "alice", "granted", "alice"},
                                 {"ask", "Music", "bob", "refused", "alice"}}},
                      FloorCase{"HolderAsksAgain",
                                {{"ask", "Music", "alice", "granted", "alice"},
                                 {"ask", "MUSIC", "Alice", "held", "alice"}}},
                      FloorCase{"RoomsApart",
                                {{"ask", "Music", "alice", "granted", "alice"},
                                 {"ask", "Lounge", "bob", "granted", "alice"},
                                 {"release", "Lounge", "alice", "0", "alice"}}},
                      FloorCase{"ReleasedByTheHolderOnly",
                                {{"ask", "Music", "alice", "granted", "alice"},
                                 {"release", "Music", "bob", "0", "alice"},
                                 {"release", "Music", "", "0", "alice"},
                                 {"release", "music", "ALICE", "1", ""},
                                 {"release", "Music", "alice", "0", ""},
                                 {"ask", "Music", "bob", "granted", "bob"}}},
                      FloorCase{"FreedWhenTheHolderGoes",
                                {{"ask", "Music", "alice", "granted", "alice"},
                                 {"ask", "Lounge", "alice", "granted", "alice"},
                                 {"ask", "Chess", "bob", "granted", "alice"},
                                 {"leave", "", "carol", "", "alice"},
                                 {"leave", "", "ALICE", "Music,Lounge", ""},
                                 {"ask", "Chess", "carol", "refused", ""},
                                 {"ask", "Lounge", "carol", "granted", ""}}},
                      FloorCase{"EmptyRoomOrUser",
                                {{"ask", "", "alice", "refused", ""},
                                 {"ask", "Music", "", "refused", ""},
                                 {"leave", "", "", "", ""}}}),
    [](const auto &info) { return std::string(info.param.name); });

struct Said {
    QByteArray Word;
    QList<QByteArray> Fields;
    bool operator==(const Said &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Said &s) {
    os << s.Word.constData();
    for (const QByteArray &f : s.Fields)
        os << "|" << f.constData();
    return os;
}

class FloorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.RoomMembers = [this](const QByteArray &room) {
            return room.compare("Music", Qt::CaseInsensitive) == 0 ? musicMembers
                                                                   : QList<QByteArray>();
        };
        for (const char *name : {"alice", "bob", "carol", "dave"})
            bots[name] = server.AddBot(name);
    }
    // What the server sent the bot since the last look.
    QList<Said> News(const QByteArray &name) {
        QList<Said> out;
        const QList<ReceivedCommand> inbox = server.BotInbox(bots[name]);
        for (qsizetype i = seen[name]; i < inbox.size(); ++i)
            out.append({inbox[i].Word, inbox[i].Fields});
        seen[name] = inbox.size();
        return out;
    }
    void Says(const QByteArray &name, const QByteArray &word, const QByteArray &user) {
        server.BotSends(bots[name], MakeCommand(word, {"Music", user}));
    }

    ChatServer server;
    QList<QByteArray> musicMembers{"alice", "bob", "CAROL"};
    QMap<QByteArray, int> bots;
    QMap<QByteArray, qsizetype> seen;
};

TEST_F(FloorCommandsTest, AskersAreAnsweredAndTheRoomIsToldWhoTalks) {
    const QList<Said> none;
    Says("alice", "WTM", "alice");
    EXPECT_EQ(News("alice"),
              (QList<Said>{{"RWTM", {"Music", "1"}}, {"MicStat", {"Music", "alice"}}}));
    EXPECT_EQ(News("bob"), (QList<Said>{{"MicStat", {"Music", "alice"}}}));
    EXPECT_EQ(News("carol"), (QList<Said>{{"MicStat", {"Music", "alice"}}}));
    EXPECT_EQ(News("dave"), none) << "not a member of the room";

    // The holder asking again (a held Ctrl) keeps it without telling the room again.
    Says("alice", "WTM", "alice");
    EXPECT_EQ(News("alice"), (QList<Said>{{"RWTM", {"Music", "1"}}}));
    Says("bob", "WTM", "bob");
    EXPECT_EQ(News("bob"), (QList<Said>{{"RWTM", {"Music", "0"}}}));
    EXPECT_EQ(News("alice"), none);

    // Only the holder gives it back, whatever name the command carries.
    Says("bob", "EndTalk", "bob");
    Says("bob", "EndTalk", "alice");
    EXPECT_EQ(server.Floor.Holder("Music"), "alice");
    EXPECT_EQ(News("alice"), none);
    Says("alice", "EndTalk", "alice");
    for (const char *name : {"alice", "bob", "carol"})
        EXPECT_EQ(News(name), (QList<Said>{{"MicStat", {"Music"}}})) << name;
    EXPECT_EQ(News("dave"), none);

    // A member that is not on the list asks and is told itself.
    Says("dave", "WTM", "dave");
    EXPECT_EQ(News("dave"),
              (QList<Said>{{"RWTM", {"Music", "1"}}, {"MicStat", {"Music", "dave"}}}));
}

TEST_F(FloorCommandsTest, HolderThatGoesFreesTheFloor) {
    Says("bob", "WTM", "bob");
    News("alice");
    News("carol");
    server.Disconnect(bots["bob"]);
    EXPECT_EQ(server.Floor.Holder("Music"), "");
    EXPECT_EQ(News("alice"), (QList<Said>{{"MicStat", {"Music"}}}));
    EXPECT_EQ(News("carol"), (QList<Said>{{"MicStat", {"Music"}}}));
}

// Through a real chat connection: a WTM before logon is not answered; the holder's connection
// closing frees the floor for the room.
TEST_F(FloorCommandsTest, ConnectionOfTheHolderCloses) {
    TServerSettings settings;
    settings.ChatPort = 0;
    ASSERT_TRUE(server.Listen(settings));
    TComClient client;
    QList<QByteArray> words;
    client.OnRead = [&](QObject *, TCustomWinSocket *, const QByteArray &payload) {
        QByteArray text = payload.size() > 3 ? DecodePayload(payload) : payload;
        QByteArray word;
        TCommandFields f;
        while (ParseNextCommand(text, word, f))
            if (word != "OnLine") // the lobby's users, listed at logon, are not the floor's
                words << word + "|" + f[0] + "|" + f[1];
    };
    client.SetAddress("127.0.0.1");
    client.SetPort(server.Port());
    client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, kTimeout));
    // GetLob's answer is the sentinel for the WTM before it.
    client.Socket()->SendText(
        EncodeCommand(MakeCommand("WTM", {"Music", "mallory"}) + MakeCommand("GetLob", {"8.55"})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return words.size() == 3; }, kTimeout));
    EXPECT_TRUE(words[0].startsWith("RLob|")) << words[0].constData();
    EXPECT_EQ(server.Floor.Holder("Music"), "");

    musicMembers.append("moddy");
    client.Socket()->SendText(
        EncodeCommand(MakeCommand("Login", {"moddy", "secret3", "General Chat", "m", ""}) +
                      MakeCommand("WTM", {"Music", "moddy"})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return words.size() == 6; }, kTimeout));
    EXPECT_EQ(words.mid(4), (QList<QByteArray>{"RWTM|Music|1", "MicStat|Music|moddy"}));
    News("alice");
    client.SetActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Floor.Holder("Music").isEmpty(); }, kTimeout));
    EXPECT_EQ(News("alice"), (QList<Said>{{"MicStat", {"Music"}}}));
}

} // namespace

namespace {

// Without a membership hook the floor follows the chat server's own rooms: only the room's
// members hear who talks, and a talker who leaves the room gives the floor back.
TEST(FloorRoomMembership, MembersOfTheChatRoomAreToldAndLeavingFreesTheFloor) {
    ChatServer server;
    QMap<QByteArray, int> bots;
    for (const char *name : {"alice", "bob", "carol"})
        bots[name] = server.AddBot(name);
    for (const char *name : {"alice", "bob"})
        server.BotSends(bots[name], MakeCommand("JoinRoom", {name, "General Chat", "Lounge"}));
    auto micStats = [&](const char *name) {
        QList<QList<QByteArray>> out;
        for (const ReceivedCommand &c : server.BotInbox(bots[name]))
            if (c.Word == "MicStat")
                out << c.Fields;
        return out;
    };
    using F = QList<QList<QByteArray>>;
    server.BotSends(bots["alice"], MakeCommand("WTM", {"Lounge", "alice"}));
    ASSERT_EQ(server.Floor.Holder("Lounge"), "alice");
    EXPECT_EQ(micStats("bob"), (F{{"Lounge", "alice"}}));
    EXPECT_TRUE(micStats("carol").isEmpty()) << "not in the room";

    server.BotSends(bots["alice"], MakeCommand("ExitRoom", {"alice", "General Chat", "Lounge"}));
    EXPECT_EQ(server.Floor.Holder("Lounge"), "");
    EXPECT_EQ(micStats("bob"), (F{{"Lounge", "alice"}, {"Lounge"}}));
    EXPECT_TRUE(micStats("carol").isEmpty());
}

} // namespace
