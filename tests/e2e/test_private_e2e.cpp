// Private messages and administrators' messages end to end: the real client (data module,
// connection, dispatcher) logged on as alice to the loopback test server, a second user's
// session on a connection of our own, and recording windows.
#include "tests/support/DispatchMsgFakes.h"
#include "tests/support/RawSession.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/wire/Commands.h"
#include "core/client/PMLine.h"
#include "testserver/ChatServer.h"
#include "windows/ChatView.h"
#include "windows/Msg.h"

#include <QLabel>

#include <utility>

using namespace fakes;

namespace {

// Each test runs a real client, logged on as alice, against a ChatServer held by the fixture. A
// message goes from a raw session, a bot or the server to the client, which opens a window through
// the data module's factories, and answers go back through SendCommand or the window's composer.
// SetUp installs recording factories and the pause hook before logging on, so the tests can read
// msgs, sysMsgs and waits afterwards. A test that needs duringWait has to set it before the
// message that opens the window is sent.
class PrivateE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override { ASSERT_TRUE(ListenForProgram(server, root.path())); }
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->CreateMsgWindow = [this] {
            auto *w = new msgfakes::MsgWindow;
            msgs << w;
            return w;
        };
        dm->CreateSysMsgWindow = [this] {
            auto *w = new msgfakes::SysMsgWindow;
            sysMsgs << w;
            return w;
        };
        // The pause before a new window's first line: its length is recorded and the test's
        // script runs in its place (lines that arrive meanwhile wait for the first one).
        dm->MessageWait = [this](int ms) {
            waits << ms;
            // The exchange empties duringWait before the script runs. The script pumps events
            // itself, so a pause entered again from inside it finds nothing to run.
            if (auto script = std::exchange(duringWait, {}))
                script();
        };
        dm->ShowLogonWindow();
        ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
        dm->SendCommand(MakeCommand("Login", {"alice", "secret1", "General Chat", "m", ""}));
        ASSERT_TRUE(Wait([&] { return !server.ReceivedWord("GetBInfo").isEmpty(); }));
        ASSERT_EQ(dm->OwnName, "alice");
    }
    void TearDown() override {
        // Searching by interface instead of walking msgs and sysMsgs also reaches windows made by
        // a test's own factory. The guarded pointers turn null if deleting one window takes
        // another with it, and deleting null is harmless.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<IMsgWindow *>(w) || dynamic_cast<ISysMsgWindow *>(w))
                windows << w;
        qDeleteAll(windows);
        DataModuleFixture::TearDown();
    }
    // Waiting runs the event loop, which lets client, server and raw sessions make progress. It
    // returns false on timeout, so callers assert the result.
    static bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }
    // The keep-alive goes to the client after what the server sent it before; its answer comes
    // back once the client has handled all of that.
    void RoundTripToClient() {
        // The count is taken before sending because ReceivedWord accumulates: with two answers
        // already recorded, only a third ends the wait.
        const int before = int(server.ReceivedWord("p").size());
        server.SendKeepAlive(server.SessionNamed("alice"));
        ASSERT_TRUE(Wait([&] { return server.ReceivedWord("p").size() > before; }));
    }
    // The session filter matters because bob sends RRPrivMsg too. Fields are joined for short
    // comparisons: bob and msg5 become "bob|msg5".
    QList<QByteArray> FromAlice(const QByteArray &word) const {
        QList<QByteArray> out;
        for (const auto &c : server.ReceivedWord(word))
            if (server.SessionName(c.Session) == "alice")
                out << c.Fields.join('|');
        return out;
    }

    testserver::ChatServer server;
    vcl::ScriptedDialogs dialogs;
    // An entry turns null when its window is deleted but stays in the list, so the size counts
    // windows opened and the pointer must be checked separately.
    QList<QPointer<msgfakes::MsgWindow>> msgs;
    QList<QPointer<msgfakes::SysMsgWindow>> sysMsgs;
    QList<int> waits;
    std::function<void()> duringWait;
};

TEST_F(PrivateE2E, MessageFromAnotherUserOpensAWindowAndTheAnswerIsAcknowledged) {
    TRawSession bob;
    ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
    // A second line reaches the client during the pause before the first one is shown.
    duringWait = [&] {
        bob.Send(MakeCommand("PrivMsg", {"alice", "bob", "still there?", "msg6"}));
        // Two, since the message that caused the pause is already recorded. The round trip then
        // makes sure the client has handled the second line while the first is still held back.
        ASSERT_TRUE(Wait([&] { return server.ReceivedWord("PrivMsg").size() == 2; }));
        RoundTripToClient();
    };
    bob.Send(MakeCommand("PrivMsg", {"alice", "bob", "<b>hi alice</b>", "msg5"}));

    ASSERT_TRUE(Wait([&] { return msgs.size() == 1 && msgs[0] && msgs[0]->lines.size() == 2; }));
    // One pause for two lines: the line arriving during it neither starts another pause nor
    // overtakes the first.
    EXPECT_EQ(waits, QList<int>{1000});
    msgfakes::MsgWindow *w = msgs[0];
    EXPECT_TRUE(w->minimized);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->partner, "bob");
    EXPECT_EQ(w->statuses, QStringList{"Message received"});
    EXPECT_EQ(w->lines, (QList<QByteArray>{"bob:<b>hi alice</b>", "bob:still there?"}));
    EXPECT_EQ(w->flashStarts, 1);
    ASSERT_TRUE(bob.WaitFor("RRPrivMsg", 2));
    EXPECT_EQ(bob.Got("RRPrivMsg"), (QList<TRawCommand>{{"RRPrivMsg", {"alice", "msg5"}},
                                                        {"RRPrivMsg", {"alice", "msg6"}}}));
    // The last field sent comes back as the acknowledgement's tag: bob's "msg5" leaves alice as
    // "bob|msg5" and reaches bob as "alice", "msg5".
    EXPECT_EQ(FromAlice("RRPrivMsg"), (QList<QByteArray>{"bob|msg5", "bob|msg6"}));

    // The answer, sent as the window sends it: the server's and then the partner's
    // acknowledgement set the status.
    const QByteArray window = w->objectName().toLatin1();
    dm->SendCommand(Cmd::MakePrivMsg("bob", "alice", "<i>hello bob</i>", window));
    ASSERT_TRUE(bob.WaitFor("PrivMsg"));
    // Four fields were sent but three arrive: the server drops the recipient and keeps sender,
    // text and tag.
    EXPECT_EQ(bob.Got("PrivMsg").value(0).Fields,
              (QList<QByteArray>{"alice", "<i>hello bob</i>", window}));
    ASSERT_TRUE(Wait([&] { return w->statuses.size() == 2; }));
    EXPECT_EQ(w->statuses.last(), "Message transfered");
    // Both acknowledgements set the same text, so the colour tells them apart: ButtonsFontColor
    // after the server's, TitleColor after the partner's.
    EXPECT_EQ(w->statusColors.last(), dm->Skin.ButtonsFontColor);
    bob.Send(MakeCommand("RRPrivMsg", {"alice", window}));
    ASSERT_TRUE(Wait([&] { return w->statuses.size() == 3; }));
    EXPECT_EQ(w->statuses.last(), "Message transfered");
    EXPECT_EQ(w->statusColors.last(), dm->Skin.TitleColor);
    EXPECT_EQ(msgs.size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PrivateE2E, ConversationInTheRealWindow) {
    QList<QPointer<TMsgForm>> forms;
    // Replaces the recording factory from SetUp, so msgs stays empty here and forms takes its
    // place.
    dm->CreateMsgWindow = [&] {
        auto *w = new TMsgForm;
        forms << w;
        return w;
    };
    TRawSession bob;
    ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
    bob.Send(MakeCommand("PrivMsg", {"alice", "bob", "<b>hi alice</b>", "msg5"}));
    ASSERT_TRUE(Wait(
        [&] { return forms.size() == 1 && forms[0] && forms[0]->Chat->ChatLines().Count() == 1; }));
    TMsgForm *w = forms[0];
    EXPECT_TRUE(w->Minimized());
    EXPECT_TRUE(w->Flashing());
    EXPECT_EQ(w->Chat->ChatLines().Lines()[0], FormatPMLine("bob", "<b>hi alice</b>", "alice", 3));
    ASSERT_TRUE(bob.WaitFor("RRPrivMsg"));

    // Alice answers from the window's composer.
    w->showNormal();
    ASSERT_TRUE(Wait([&] { return !w->Minimized() && !w->Flashing(); }));
    w->Chat->SendMemo->setPlainText("hello bob");
    w->SendButClick();
    EXPECT_EQ(w->Chat->ChatLines().Count(), 2) << "the own line is shown at once";
    ASSERT_TRUE(bob.WaitFor("PrivMsg"));
    const QList<QByteArray> got = bob.Got("PrivMsg").value(0).Fields;
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], "alice");
    // The composer's text is formatted with a carriage return appended, so "hello bob" goes in as
    // "hello bob\r".
    EXPECT_EQ(got[1], w->FormatOutgoingPM("hello bob\r"));
    EXPECT_EQ(got[2], w->objectName().toLatin1());
    ASSERT_TRUE(Wait([&] { return w->StatusBar->text() == "Message transfered"; }));
    bob.Send(MakeCommand("RRPrivMsg", {"alice", got[2]}));
    // The text is already right after the server's acknowledgement, so only the colour shows that
    // bob's has been handled.
    ASSERT_TRUE(Wait([&] {
        return w->StatusBar->palette().color(QPalette::WindowText) == ToQColor(dm->Skin.TitleColor);
    }));
    EXPECT_EQ(forms.size(), 1);
    EXPECT_EQ(dm->MsgFormTable->RecordCount(), 1);
    w->close();
    // The table holds a row for the open conversation, and closing the window must remove it.
    EXPECT_TRUE(dm->MsgFormTable->IsEmpty());
}

TEST_F(PrivateE2E, IgnoredSendersMessageOpensNothing) {
    // Capitalised on purpose: the sender logs on as "bob", so the match has to ignore case.
    dm->IgnoreTable->AppendRecord({QByteArray("Bob")});
    TRawSession bob;
    ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
    bob.Send(MakeCommand("PrivMsg", {"alice", "bob", "spam", "msg5"}));
    ASSERT_TRUE(Wait([&] { return !server.ReceivedWord("PrivMsg").isEmpty(); }));
    // The server having the message does not prove the client has seen it. Without this round trip
    // the checks for nothing happening could pass too early.
    RoundTripToClient();
    EXPECT_TRUE(msgs.isEmpty());
    EXPECT_TRUE(FromAlice("RRPrivMsg").isEmpty());
    EXPECT_TRUE(dm->MsgFormTable->IsEmpty());
}

TEST_F(PrivateE2E, BotAnswersInAWindowOfItsOwn) {
    server.AddBot("robot");
    // Sent without a window, so the one that appears was opened by the bot's reply.
    dm->SendCommand(Cmd::MakePrivMsg("robot", "alice", "anyone there?", "msg1"));
    ASSERT_TRUE(Wait([&] { return msgs.size() == 1 && msgs[0] && !msgs[0]->lines.isEmpty(); }));
    EXPECT_EQ(msgs[0]->partner, "robot");
    EXPECT_EQ(msgs[0]->lines,
              QList<QByteArray>{"robot:" + testserver::ChatServer::BotReply("robot")});
}

TEST_F(PrivateE2E, AdministratorsMessagesOpenTheirWindows) {
    TRawSession admin;
    ASSERT_TRUE(admin.LogOn(server.Port(), "admin", "secret4"));
    admin.Send(MakeCommand("AdmMsg", {"admin", "Restart at <b>ten</b>"}));
    // Waiting for the first window before pushing the second notice fixes the order in sysMsgs.
    ASSERT_TRUE(Wait([&] { return sysMsgs.size() == 1; }));
    server.PushAdminMessage("Second notice");
    ASSERT_TRUE(Wait([&] { return sysMsgs.size() == 2; }));
    ASSERT_TRUE(sysMsgs[0] && sysMsgs[1]);
    EXPECT_EQ(sysMsgs[0]->texts, QStringList{"Restart at <b>ten</b>"});
    EXPECT_EQ(sysMsgs[1]->texts, QStringList{"Second notice"});
    EXPECT_TRUE(sysMsgs[0]->isVisible() && sysMsgs[1]->isVisible());
}

} // namespace
