// The real room window offscreen against the loopback test chat server and its voice relay, with
// fake sound devices: joining through the dispatcher, the user list's order and drawing, chat
// lines, push-to-talk with the floor, the codec table, the lock and leaving the room.
#include "tests/support/RoomServerFixture.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/ui/First.h"
#include "core/wire/ServerIni.h"
#include "core/wire/TableFile.h"
#include "media/speexDM.h"
#include "platform/audio/FakeAudio.h"
#include "platform/vcl/Application.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceRelay.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"
#include "windows/ListPanels.h"
#include "windows/PaidPanel.h"
#include "windows/Main.h"
#include "windows/Msg.h"
#include "windows/UserList.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <thread>

using namespace fakes;
using testserver::ReceivedCommand;

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

class RoomWindowTest : public RoomServerFixture {
protected:
    void SetUp() override {
        RoomServerFixture::SetUp();
        dm->CreateRoomWindow = [this] {
            // What the old room left behind at the moment the new window is made.
            made.append({engine->CodecStarted(), engine->DSClient->Active(),
                         dm->ChatFormTable->RecordCount()});
            auto *w = new TChatForm;
            windows.append(w);
            return w;
        };
    }

    void LogOn() {
        dm->ConnectMainClient();
        ASSERT_TRUE(
            Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
        dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
        ASSERT_TRUE(Wait([&] { return !main.isNull() && main->roomItems.size() == 3; }));
    }
    TChatForm *Join(const QByteArray &room) {
        const int before = int(windows.size());
        dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", room));
        EXPECT_TRUE(
            Wait([&] { return windows.size() > before && Window() && Window()->isVisible(); }));
        return Window();
    }
    // Joined with the voice link up.
    TChatForm *JoinWithVoice(const QByteArray &room) {
        TChatForm *w = Join(room);
        EXPECT_TRUE(
            Wait([&] { return engine->DSClient->Active() && relay.Members(room).size() == 1; }));
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    TChatForm *Window() const { return windows.isEmpty() ? nullptr : windows.last().data(); }
    QList<ReceivedCommand> Got(const QByteArray &word) const { return server.ReceivedWord(word); }
    bool Capturing() const {
        const auto c = audio.LastCapture();
        return engine->Talking() && c && c->started.load();
    }
    void CtrlDown(TChatForm *w) { QTest::keyPress(w->Chat->SendMemo, Qt::Key_Control); }
    void CtrlUp(TChatForm *w) { QTest::keyRelease(w->Chat->SendMemo, Qt::Key_Control); }

    struct Made {
        bool codecStarted;
        bool voiceLinkUp;
        int registryRows;
    };
    audio::FakeAudioBackend audio;
    QList<QPointer<TChatForm>> windows;
    QList<Made> made;
};

// ---- Joining, the list and the chat ----

TEST_F(RoomWindowTest, JoinListsTheRoomsUsersAndShowsItsLines) {
    vcl::ScriptedDialogs dialogs;
    const QList<int> bots = server.AddSeededBots();
    LogOn();
    for (int bot : bots)
        server.BotSends(bot, Cmd::MakeJoinRoom(server.SessionName(bot), "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return server.RoomSessions("General Chat", "Lounge").size() == 2; }));

    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->RoomName(), "Lounge");
    EXPECT_EQ(w->LobbyName(), "General Chat");
    EXPECT_TRUE(w->MayUseMedia());
    EXPECT_EQ(w->windowTitle(), "Lounge");
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_TRUE(Wait([&] { return w->VTS->Names().size() == 3; }));
    EXPECT_EQ(w->VTS->Names(), (QList<QByteArray>{"robin", "tessa", "alice"}));
    EXPECT_EQ(dm->RoomUsers->UserTable()->RecordCount(), 3);
    EXPECT_EQ(w->WebAddress(), "http://127.0.0.1/lounge.html");
    EXPECT_TRUE(w->VoiceBut->isVisible());
    EXPECT_TRUE(w->VOutPanel->isVisible());
    EXPECT_EQ(w->RecBut->Caption(), "TALK");

    server.BotSends(bots[0], Cmd::MakeChatMsg("Lounge", "robin", "hello room"));
    ASSERT_TRUE(Wait([&] { return w->Chat->ChatLines().Count() == 1; }));
    EXPECT_TRUE(w->Chat->ChatLines().Lines()[0].contains("hello room"));
    EXPECT_TRUE(w->Chat->ChatLines().Lines()[0].endsWith(" <br>"));

    // The own line goes out as the room's ChatMsg.
    w->Chat->SendMemo->setPlainText("mine");
    w->Chat->SendButClick();
    auto own = [&] {
        QList<ReceivedCommand> out;
        for (const ReceivedCommand &c : Got("ChatMsg"))
            if (server.SessionName(c.Session) == "alice")
                out << c;
        return out;
    };
    ASSERT_TRUE(Wait([&] { return own().size() == 1; }));
    EXPECT_EQ(own()[0].Fields.value(0), "Lounge");
    EXPECT_EQ(own()[0].Fields.value(1), "alice");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The real lobby window's Join opens the room; a second Join is refused while it is open; once
// the room window is closed the lobby joins again.
// A sound system slow to list its devices holds neither the join nor the GUI: the room shows
// while the list is still asked for on another thread, and the engine starts once it comes.
TEST_F(RoomWindowTest, ASlowDeviceListHoldsNeitherTheJoinNorTheWindow) {
    vcl::ScriptedDialogs dialogs;
    LogOn();
    audio.HoldDeviceList(kTimeout);
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Wait([&] { return audio.DeviceListWaiters() == 1; }));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Frame->Caption(), "Lounge");
    EXPECT_TRUE(engine->Starting());
    EXPECT_FALSE(engine->CodecStarted());
    // The chat goes on meanwhile.
    dm->SendCommand(Cmd::MakeChatMsg("Lounge", "alice", "hello"));
    EXPECT_TRUE(Wait([&] { return !Got("ChatMsg").isEmpty(); }));
    audio.ReleaseDeviceList();
    ASSERT_TRUE(Wait([&] { return engine->CodecStarted(); }));
    EXPECT_FALSE(engine->Starting());
    for (std::thread::id asked : audio.DeviceListThreads())
        EXPECT_NE(asked, std::this_thread::get_id());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(RoomWindowTest, LobbyJoinsAndLeavesThroughTheRoomWindow) {
    vcl::ScriptedDialogs dialogs;
    QWidget program; // the hidden main form: closing the lobby would close it
    vcl::SetMainForm(&program);
    QPointer<TMainForm> lobby;
    dm->CreateMainWindow = [&] {
        lobby = new TMainForm;
        return lobby.data();
    };
    dm->ConnectMainClient();
    ASSERT_TRUE(
        Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
    dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
    ASSERT_TRUE(Wait([&] { return lobby && lobby->RoomItemCount() == 3; }));
    auto join = [&](const QByteArray &room) {
        for (int i = 0; i < lobby->RoomsView->count(); ++i)
            if (lobby->RoomItemCaption(i) == room)
                lobby->RoomsView->setCurrentRow(i);
        lobby->JoinButClick();
    };
    join("Lounge");
    ASSERT_TRUE(
        Wait([&] { return Window() && Window()->VTS->Names() == QList<QByteArray>{"alice"}; }));
    QPointer<TChatForm> room = Window();
    EXPECT_EQ(room->RoomName(), "Lounge");
    join("Music");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Please exit room first!");

    room->close();
    ASSERT_TRUE(WindowGone(room));
    EXPECT_TRUE(dm->ChatFormTable->IsEmpty());
    ASSERT_TRUE(Wait([&] { return Got("ExitRoom").size() == 1; }));
    join("Music");
    ASSERT_TRUE(Wait([&] { return Window() && Window()->RoomName() == "Music"; }));
    delete lobby;
    vcl::SetMainForm(nullptr);
}

// ---- Push-to-talk ----

TEST_F(RoomWindowTest, CtrlAsksTheFloorSendsWhileGrantedAndGivesItBack) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Wait([&] { return engine->CodecStarted(); }));
    CtrlDown(w);
    ASSERT_TRUE(Wait([&] { return Got("WTM").size() == 1; }));
    EXPECT_EQ(Got("WTM")[0].Fields, (QList<QByteArray>{"Lounge", "alice"}));
    ASSERT_TRUE(Wait([&] { return Capturing(); }));
    EXPECT_EQ(w->RecBut->Caption(), "ON AIR!");
    EXPECT_TRUE(w->ll1->Running());
    // The server names the talker: marked, on top, in the status line.
    ASSERT_TRUE(Wait([&] { return w->StatusBar->text() == "alice"; }));
    EXPECT_TRUE(dm->RoomUsers->Node(0).Talking);
    // Voice goes out on the link.
    ASSERT_TRUE(Wait([&] { return relay.BytesReceived() > 200; }));
    // The level meter reads the microphone (its timer fired here).
    ASSERT_TRUE(Wait([&] {
        w->ll1->Sample();
        return w->ll1->Peak() > 7000;
    }));

    CtrlUp(w);
    EXPECT_FALSE(engine->Talking());
    EXPECT_FALSE(w->ll1->Running());
    EXPECT_FALSE(w->RecBut->isEnabled());
    EXPECT_EQ(w->RecBut->Caption(), "TALK");
    ASSERT_TRUE(Wait([&] { return Got("EndTalk").size() == 1; }));
    // The floor is free again: the server says nobody talks and TALK comes back.
    ASSERT_TRUE(Wait([&] { return w->RecBut->isEnabled(); }));
    EXPECT_TRUE(w->StatusBar->text().isEmpty());
    EXPECT_FALSE(dm->RoomUsers->Node(0).Talking);
}

// Ctrl's auto-repeat asks again only once MCTimer has run out.
TEST_F(RoomWindowTest, HeldCtrlAsksAgainOnlyAfterTheAskTimer) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    auto settle = [&](const QByteArray &marker) {
        dm->SendCommand(MakeCommand("p", {marker}));
        ASSERT_TRUE(Wait([&] {
            const QList<ReceivedCommand> got = Got("p");
            return !got.isEmpty() && got.last().Fields.value(0) == marker;
        }));
    };
    CtrlDown(w);
    ASSERT_TRUE(Wait([&] { return Capturing(); }));
    EXPECT_TRUE(w->MCTimer->isActive());
    QTest::keyPress(w->Chat->SendMemo, Qt::Key_Control, Qt::ControlModifier, -1);
    settle("repeat");
    EXPECT_EQ(Got("WTM").size(), 1) << "the repeat came while the timer ran";
    w->MCTimerTimer();
    EXPECT_FALSE(w->MCTimer->isActive());
    QTest::keyPress(w->Chat->SendMemo, Qt::Key_Control, Qt::ControlModifier, -1);
    ASSERT_TRUE(Wait([&] { return Got("WTM").size() == 2; }));
    EXPECT_TRUE(engine->Talking()) << "still on air";
    CtrlUp(w);
    EXPECT_FALSE(engine->Talking());
}

TEST_F(RoomWindowTest, GrantAfterTheUserLetGoStartsNoCaptureAndGivesTheFloorBack) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    // Press and release before the answer can arrive.
    CtrlDown(w);
    CtrlUp(w);
    // The late grant is answered with a second EndTalk: by then it has been handled.
    ASSERT_TRUE(Wait([&] { return Got("EndTalk").size() == 2; }));
    EXPECT_FALSE(engine->Talking());
    const auto c = audio.LastCapture();
    EXPECT_TRUE(!c || !c->started.load());
    EXPECT_NE(w->RecBut->Caption(), "ON AIR!");
}

TEST_F(RoomWindowTest, LosingTheFocusWhileCtrlIsHeldLetsGo) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    CtrlDown(w);
    ASSERT_TRUE(Wait([&] { return Capturing(); }));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_TRUE(Wait([&] { return Got("EndTalk").size() == 1; }));
    EXPECT_FALSE(engine->Talking());
    EXPECT_FALSE(w->AskingFloor());
}

TEST_F(RoomWindowTest, EndKeyAnywhereTogglesTheFloorAndNoMediaAsksNothing) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    QTest::keyClick(w->windowHandle(), Qt::Key_End);
    EXPECT_TRUE(w->TalkToggle());
    ASSERT_TRUE(Wait([&] { return Capturing(); }));
    QTest::keyClick(w->windowHandle(), Qt::Key_End);
    EXPECT_FALSE(w->TalkToggle());
    EXPECT_FALSE(engine->Talking());
    ASSERT_TRUE(Wait([&] { return Got("EndTalk").size() == 1 && w->RecBut->isEnabled(); }));
    EXPECT_EQ(Got("WTM").size(), 1);

    // With the no-media flag the toggle flips but nothing is asked.
    dm->RedDotFlags[3] = true;
    w->RecButMouseDown();
    EXPECT_TRUE(w->TalkToggle());
    CtrlDown(w);
    CtrlUp(w);
    ASSERT_TRUE(Wait([&] { return Got("EndTalk").size() == 2; }));
    EXPECT_EQ(Got("WTM").size(), 1);
}

// TALK answers a press of any mouse button, and none while it is disabled.
TEST_F(RoomWindowTest, TalkAnswersEveryMouseButton) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    int asks = 0;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        ASSERT_TRUE(Wait([&] { return w->RecBut->isEnabled(); }));
        QTest::mouseClick(w->RecBut, button);
        EXPECT_TRUE(w->TalkToggle());
        ++asks;
        ASSERT_TRUE(Wait([&] { return Got("WTM").size() == asks; }));
        ASSERT_TRUE(Wait([&] { return w->RecBut->Caption() == "ON AIR!"; })); // granted
        QTest::mouseClick(w->RecBut, button);
        EXPECT_FALSE(w->TalkToggle());
        EXPECT_FALSE(w->RecBut->isEnabled());
        ASSERT_TRUE(Wait([&] { return Got("EndTalk").size() == asks; }));
        w->SetTalker(QByteArray()); // the floor is free again
    }
    w->RecBut->setEnabled(false);
    QTest::mouseClick(w->RecBut, Qt::RightButton);
    EXPECT_FALSE(w->TalkToggle());
}

TEST_F(RoomWindowTest, VoiceButtonTakesTheLinkDownAndUp) {
    LogOn();
    TChatForm *w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->ReceiveVoice());
    w->VoiceButClick();
    EXPECT_FALSE(w->ReceiveVoice());
    EXPECT_FALSE(engine->DSClient->Active());
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge").isEmpty(); }));
    w->VoiceButClick();
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge").size() == 1; }));
}

// ---- Leaving ----

TEST_F(RoomWindowTest, LeavingStopsTheEngineAndSendsExitRoomBeforeTheNextRoomOpens) {
    LogOn();
    QPointer<TChatForm> lounge = JoinWithVoice("Lounge");
    ASSERT_TRUE(lounge);
    ASSERT_TRUE(engine->CodecStarted());
    TChatForm *music = Join("Music");
    ASSERT_TRUE(music);
    ASSERT_EQ(made.size(), 2);
    EXPECT_FALSE(made[1].codecStarted) << "the engine stopped before the new window";
    EXPECT_FALSE(made[1].voiceLinkUp);
    EXPECT_EQ(made[1].registryRows, 0);
    EXPECT_TRUE(music->MayUseMedia());
    ASSERT_TRUE(WindowGone(lounge));
    ASSERT_TRUE(Wait([&] { return Got("ExitRoom").size() == 1; }));
    EXPECT_EQ(Got("ExitRoom")[0].Fields, (QList<QByteArray>{"alice", "General Chat", "Lounge"}));
    ASSERT_TRUE(Wait([&] { return relay.Members("Music").size() == 1; }));

    // The Close button: the room is left and its row goes.
    QPointer<TChatForm> gone = music;
    music->ExitBut->click();
    EXPECT_FALSE(engine->CodecStarted());
    EXPECT_TRUE(dm->ChatFormTable->IsEmpty());
    ASSERT_TRUE(Wait([&] { return Got("ExitRoom").size() == 2; }));
    EXPECT_EQ(Got("ExitRoom")[1].Fields.value(2), "Music");
    ASSERT_TRUE(WindowGone(gone));
}

// The server hears of the leaving before the voice link goes: when the link closes, ExitRoom is
// already on its way.
TEST_F(RoomWindowTest, LeavingSendsExitRoomBeforeTheVoiceLinkCloses) {
    LogOn();
    QPointer<TChatForm> w = JoinWithVoice("Lounge");
    ASSERT_TRUE(w);
    bool exitRoomFirst = false, linkClosed = false;
    auto previous = engine->DSClient->OnDisconnect;
    engine->DSClient->OnDisconnect = [&, previous](TCustomWinSocket *socket) {
        linkClosed = true;
        // Whatever the client had sent on the chat connection reaches the server now.
        exitRoomFirst = Wait([&] { return Got("ExitRoom").size() == 1; });
        if (previous)
            previous(socket);
    };
    w->close();
    EXPECT_TRUE(linkClosed);
    EXPECT_TRUE(exitRoomFirst);
    ASSERT_TRUE(WindowGone(w));
}

// The lobby window's "Disconnect" takes the room's voice link down with the chat connection,
// and "Connect" brings both back.
TEST_F(RoomWindowTest, LobbyConnectAndDisconnectTakeTheVoiceLinkAlong) {
    QWidget program; // the hidden main form: closing the lobby would close it
    vcl::SetMainForm(&program);
    QPointer<TMainForm> lobby;
    dm->CreateMainWindow = [&] {
        lobby = new TMainForm;
        return lobby.data();
    };
    dm->ConnectMainClient();
    ASSERT_TRUE(
        Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
    dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
    ASSERT_TRUE(Wait([&] { return lobby && lobby->RoomItemCount() == 3; }));
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(
        Wait([&] { return engine->DSClient->Active() && relay.Members("Lounge").size() == 1; }));

    lobby->Disconnect1Click();
    EXPECT_FALSE(dm->MainClient->Active());
    EXPECT_FALSE(engine->DSClient->Active());
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge").isEmpty(); }));
    dm->WaitTimer->stop(); // the disconnect road is not taken here
    lobby->Connect1Click();
    ASSERT_TRUE(Wait([&] {
        return dm->MainClient->Active() && engine->DSClient->Active() &&
               relay.Members("Lounge").size() == 1;
    }));
    delete lobby;
    vcl::SetMainForm(nullptr);
}

// The frame maximizes the room window at its first show, so its maximize button's first press
// brings back the design size.
TEST_F(RoomWindowTest, MaximizedByTheFrameItsButtonRestoresTheDesignSize) {
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    const QRect area = w->screen()->availableGeometry();
    EXPECT_TRUE(w->Frame->MaximizedByFrame());
    EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), area.size()));
    ASSERT_TRUE(w->Frame->MaxButton());
    w->Frame->MaxButton()->click();
    EXPECT_FALSE(w->Frame->MaximizedByFrame());
    EXPECT_EQ(w->geometry(), QRect(0, 0, 790 + 4, 541 + 4 + 22));
    w->Frame->MaxButton()->click();
    EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), area.size()));
}

TEST_F(RoomWindowTest, LockSendsOnlyAPasswordAndUnlockSendsAtOnce) {
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    w->Lock1Click();
    EXPECT_TRUE(w->PassPanel->isVisible());
    w->NOKButClick();
    EXPECT_TRUE(w->PassPanel->isVisible()) << "an empty password keeps the box";
    w->PassEdit->setText("pw");
    w->NOKButClick();
    EXPECT_FALSE(w->PassPanel->isVisible());
    w->Unlock1Click();
    ASSERT_TRUE(Wait([&] { return Got("RLock").size() == 1 && Got("RUnlock").size() == 1; }));
    EXPECT_EQ(Got("RLock")[0].Fields, (QList<QByteArray>{"General Chat", "Lounge", "pw"}));
    EXPECT_EQ(Got("RUnlock")[0].Fields, (QList<QByteArray>{"General Chat", "Lounge"}));
}

// The user-list popup's actions on their target.
TEST_F(RoomWindowTest, UserActionsCheckTheTargetAndSendTheirCommands) {
    vcl::ScriptedDialogs dialogs;
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Wait([&] { return w->VTS->Names() == QList<QByteArray>{"alice"}; }));
    // A left click on a user's row aims the popup; a row whose user has no table row opens none.
    dm->RoomUsers->AddUser("ghost", "", "0", "");
    auto click = [&](int row) {
        QTest::mouseClick(w->VTS->viewport(), Qt::LeftButton, {},
                          w->VTS->visualRect(dm->RoomUsers->index(row)).center());
    };
    click(1);
    EXPECT_FALSE(w->ChatPopup->isVisible());
    click(0);
    ASSERT_TRUE(w->ChatPopup->isVisible());
    EXPECT_EQ(w->O1->text(), "alice");
    w->ChatPopup->hide();
    dm->RoomUsers->RemoveUser("ghost");
    // A staff target: the kick and the restrictions refuse.
    w->VTSMouseUp("robin", "2");
    ASSERT_TRUE(w->ChatPopup->isVisible());
    EXPECT_EQ(w->O1->text(), "robin");
    EXPECT_FALSE(w->AFK1->isVisible());
    w->ChatPopup->hide();
    w->Kick1Click();
    w->RestrictClick("1000");
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].text, "You can't do this with administrator or moderator!");
    // A plain target: the restriction goes out at once, the kick after its question.
    w->VTSMouseUp("tessa", "0");
    w->ChatPopup->hide();
    w->RestrictClick("0010");
    w->Kick1Click();
    EXPECT_EQ(dialogs.shown.last().text, "Kik User tessa ?");
    EXPECT_EQ(dialogs.shown.last().kind, vcl::DialogKind::InformationOkNo);
    // The global kick asks the same way; No sends nothing.
    dialogs.answers << vcl::DialogResult::No;
    w->CKickUser1Click();
    EXPECT_EQ(dialogs.shown.last().text, "Kik User tessa ?");
    EXPECT_EQ(dialogs.shown.last().kind, vcl::DialogKind::InformationOkNo);
    // Ignore asks with Yes and No under the information icon.
    dialogs.answers << vcl::DialogResult::No;
    w->Ignore1Click();
    EXPECT_EQ(dialogs.shown.last().text, "Add user tessa to ignore list?");
    EXPECT_EQ(dialogs.shown.last().kind, vcl::DialogKind::InformationYesNo);
    EXPECT_TRUE(dm->IgnoreTable->IsEmpty());
    // The own user: away and the raised hand.
    w->VTSMouseUp("alice", "0");
    EXPECT_TRUE(w->AFK1->isVisible());
    w->ChatPopup->hide();
    w->RaiseHand1Click();
    // Three buddies: one GS each.
    for (const char *buddy : {"b1", "b2", "b3"}) {
        dm->BuddyTable->Append();
        dm->BuddyTable->SetAsString("Name", buddy);
    }
    w->Openbuddylist1Click();
    EXPECT_TRUE(w->BPanel->isVisible());
    ASSERT_TRUE(Wait([&] { return Got("GS").size() == 3; }));
    EXPECT_EQ(Got("SetRDot").size(), 1);
    EXPECT_EQ(Got("SetRDot")[0].Fields, (QList<QByteArray>{"tessa", "0010"}));
    ASSERT_EQ(Got("KikUser").size(), 1) << "the global kick answered No";
    EXPECT_EQ(Got("KikUser")[0].Fields, (QList<QByteArray>{"tessa", "0"}));
    ASSERT_EQ(Got("SHAND").size(), 1);
    EXPECT_EQ(Got("SHAND")[0].Fields, QList<QByteArray>{"alice"});
}

// The buddy and ignore lists are the user's own changes: a file that cannot be written is named
// in an error box after the change (each file here is a folder, which no write can replace).
TEST_F(RoomWindowTest, ListFilesThatCannotBeWrittenAreToldToTheUser) {
    vcl::ScriptedDialogs dialogs;
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Wait([&] { return w->VTS->Names() == QList<QByteArray>{"alice"}; }));
    for (const char *name : {"Data\\buddy.dat", "Data\\ignore.dat"})
        ASSERT_TRUE(QDir().mkpath(ResolveUnder(root.path(), name)));
    const QString buddyFailure = "The file \"Data\\buddy.dat\" could not be written.";
    const QString ignoreFailure = "The file \"Data\\ignore.dat\" could not be written.";
    struct Case {
        const char *action;
        std::function<void()> run;
        QStringList boxes; // after the action, in order
    };
    const Case cases[] = {
        {"add buddy", [&] { w->Buddy1Click(); }, {buddyFailure}},
        {"delete buddy",
         [&] { w->BDelButClick(); },
         {"Remove user tessa from buddy list?", buddyFailure}},
        {"ignore", [&] { w->Ignore1Click(); }, {"Add user tessa to ignore list?", ignoreFailure}},
    };
    w->VTSMouseUp("tessa", "0");
    w->ChatPopup->hide();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        dialogs.shown.clear();
        c.run();
        QStringList texts;
        for (const auto &box : dialogs.shown)
            texts << box.text;
        EXPECT_EQ(texts.join(" | ").toStdString(), c.boxes.join(" | ").toStdString());
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().kind, vcl::DialogKind::Error);
    }
    EXPECT_TRUE(dm->BuddyTable->IsEmpty());
    EXPECT_TRUE(dm->IgnoreTable->Locate("Name", "tessa")) << "the change holds for this run";
}

// "Delete" removes the buddy its question named, found again after the box: while the box is up
// the table's cursor moves (RGS answers) or the row goes.
TEST_F(RoomWindowTest, BuddyDeleteRemovesTheBuddyItsQuestionNamed) {
    auto names = [](const MemTable &t) {
        QList<QByteArray> out;
        for (int r = 0; r < t.RecordCount(); ++r)
            out << t.Text(r, t.FieldIndex("Name"));
        return out;
    };
    struct Case {
        const char *name;
        std::function<void(MemTable &)> whileAsked;
        QList<QByteArray> left;
    };
    const Case cases[] = {
        {"the cursor moves to another buddy", [](MemTable &t) { t.MoveTo(2); }, {"b0", "b2", "b3"}},
        {"the named buddy goes meanwhile",
         [](MemTable &t) {
             t.MoveTo(1);
             t.Delete();
         },
         {"b0", "b2", "b3"}},
    };
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    w->Openbuddylist1Click();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable &buddies = *dm->BuddyTable;
        buddies.EmptyTable();
        for (const char *buddy : {"b0", "b1", "b2", "b3"})
            buddies.AppendRecord({QByteArray(buddy), QByteArray()});
        buddies.MoveTo(1);
        vcl::ScriptedDialogs dialogs;
        dialogs.whileShown = [&](const vcl::ScriptedDialogs::Shown &) { c.whileAsked(buddies); };
        w->BDelBut->click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::InformationYesNo);
        EXPECT_EQ(dialogs.shown[0].text, "Remove user b1 from buddy list?");
        EXPECT_EQ(names(buddies), c.left);
    }
    // The file holds what the table holds.
    MemTable saved{dm->BuddyTable->Fields()};
    LoadTableFile(saved, ProgramPath("Data\\buddy.dat"));
    EXPECT_EQ(names(saved), (QList<QByteArray>{"b0", "b2", "b3"}));
}

// "Send Message" opens the target's private window at the screen's origin.
TEST_F(RoomWindowTest, SendMessageOpensThePrivateWindowAtTheOrigin) {
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Wait([&] { return w->VTS->Names() == QList<QByteArray>{"alice"}; }));
    w->VTSMouseUp("tessa", "0");
    w->ChatPopup->hide();
    w->Message2->trigger();
    QPointer<TMsgForm> form;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<TMsgForm *>(top))
            form = m;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->PartnerName(), "tessa");
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_TRUE(dm->MsgFormTable->Locate("Name", "tessa"));
    form->close();
    EXPECT_TRUE(WindowGone(form));
}

// "Send File" opens the send-file dialog for a target with a known address only (a buddy has
// none); the paid member's items show on the own paid user and open the icon panel.
TEST_F(RoomWindowTest, SendFileNeedsAnAddressAndPaidItemsOpenTheIconPanel) {
    QList<QByteArray> sendFileFor;
    dm->OpenSendFileWindow = [&](const QByteArray &user) { sendFileFor << user; };
    LogOn();
    TChatForm *w = Join("Lounge");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Wait([&] { return w->VTS->Names() == QList<QByteArray>{"alice"}; }));
    MemTable &users = *dm->AUserTable;
    if (!users.Locate("Name", "tessa"))
        users.AppendRecord({QByteArray("tessa")});
    users.SetAsString("IP", "");
    w->VTSMouseUp("tessa", "0");
    w->ChatPopup->hide();
    w->SendFile1->trigger();
    EXPECT_TRUE(sendFileFor.isEmpty()) << "no address";
    ASSERT_TRUE(users.Locate("Name", "tessa"));
    users.SetAsString("IP", "127.0.0.9");
    w->VTSMouseUp("tessa", "0");
    w->ChatPopup->hide();
    EXPECT_FALSE(w->ifg->isVisible());
    w->SendFile1->trigger();
    EXPECT_EQ(sendFileFor, QList<QByteArray>{"tessa"});

    dm->BuddyTable->AppendRecord({QByteArray("carol"), QByteArray()});
    w->Openbuddylist1Click();
    w->BPanel->BGridMouseUp(5);
    EXPECT_EQ(w->BPanel->MenuItem2->text(), "carol");
    w->BPanel->BudPopup->close();
    w->BPanel->BudSendFile->trigger();
    EXPECT_EQ(sendFileFor.size(), 1) << "a buddy has no address";

    ASSERT_TRUE(users.Locate("Name", "alice"));
    users.SetAsString("Typ", "1");
    w->VTSMouseUp("alice", "0");
    w->ChatPopup->hide();
    ASSERT_TRUE(w->ifg->isVisible());
    EXPECT_TRUE(w->ccfg->isVisible());
    w->ifg->trigger();
    EXPECT_TRUE(w->PIPanel->isVisible());
}

// The page opens in the user's browser, and only a web address is taken.
TEST_F(RoomWindowTest, WebAddressTakesOnlyWebPages) {
    TChatForm w;
    w.NavigateWebBrowser("https://example.org/room");
    for (const char *hostile :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/x", "mailto:a@b", "http:\\\\", ""})
        w.NavigateWebBrowser(hostile);
    EXPECT_EQ(w.WebAddress(), "https://example.org/room");
    w.URLNavEdit->setText("http://127.0.0.1/other.html");
    QTest::keyClick(w.URLNavEdit, Qt::Key_Return);
    EXPECT_EQ(w.WebAddress(), "http://127.0.0.1/other.html");
    emit w.WebBrowser->linkActivated("page");
    EXPECT_EQ(urls.opened, QStringList{"http://127.0.0.1/other.html"});
}

// ---- Rules ----

TEST(VoiceCodecTable, IndexGivesRateAndQuality) {
    const struct {
        const char *text;
        int rate;
        int quality;
    } cases[] = {{"", 16000, 4},   {"0", 8000, 0},          {"1", 16000, 0}, {"2", 32000, 0},
                 {"13", 16000, 4}, {"32", 32000, 10},       {"33", 8000, 0}, {"abc", 8000, 0},
                 {"-1", 8000, 0},  {"1234567890", 8000, 0}, {"30", 8000, 10}};
    for (const auto &c : cases) {
        const chatwin::TVoiceCodec codec = chatwin::VoiceCodecTable(c.text);
        EXPECT_EQ(codec.Rate, c.rate) << c.text;
        EXPECT_EQ(codec.Quality, c.quality) << c.text;
    }
}

TEST(UserRowLayout, ByHandOwnerAndRank) {
    const struct {
        bool row, hand, owner;
        const char *rank;
        int handX, ownerX, pictureX, nameX;
    } cases[] = {
        {true, true, true, "0", 1, 39, 63, 85},     // owner with a raised hand
        {true, false, false, "1", -1, -1, 22, 46},  // plain user
        {true, false, true, "2", -1, 22, 46, 68},   // owner
        {true, false, false, "7", -1, -1, 22, -1},  // unknown rank: no name
        {false, false, false, "0", -1, -1, -1, 46}, // no row: name only
    };
    for (const auto &c : cases) {
        const auto at = UserRowLayout(c.row, c.hand, c.owner, true, true, DrawsUserName(c.rank));
        EXPECT_EQ(at.HandX, c.handX) << c.rank;
        EXPECT_EQ(at.OwnerX, c.ownerX) << c.rank;
        EXPECT_EQ(at.PictureX, c.pictureX) << c.rank;
        EXPECT_EQ(at.NameX, c.nameX) << c.rank;
    }
}

} // namespace
