// The lobby and room windows closed while one of their dialogs is up (the lobby as a lost
// connection closes it, the room as its close button does), then the dialog answered as the
// user would: the step that opened it reads nothing of the window that went and sends nothing.
// Run under the sanitizers, a step that reads the window afterwards is an invalid access.
#include "tests/support/ModalLoop.h"
#include "tests/support/RoomServerFixture.h"
#include "tests/support/ServerSentinel.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "platform/audio/FakeAudio.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"
#include "windows/Main.h"
#include "windows/UserList.h"

#include <QColorDialog>
#include <QPointer>
#include <QTest>

using namespace fakes;

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

class DialogLifetime : public RoomServerFixture {
protected:
    void SetUp() override {
        RoomServerFixture::SetUp();
        dm->CreateMainWindow = [this] {
            lobby = new TMainForm;
            return lobby.data();
        };
        dm->CreateRoomWindow = [this] {
            room = new TChatForm;
            return room.data();
        };
        vcl::SetMainForm(&program);
    }
    void TearDown() override {
        delete room.data();
        delete lobby.data();
        vcl::SetMainForm(nullptr);
        RoomServerFixture::TearDown();
    }

    // Logged on as alice, with tessa (an ordinary user) known to the user table; in the room
    // when asked.
    void LogOn(bool inRoom) {
        dm->ConnectMainClient();
        ASSERT_TRUE(
            Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() > 0; }));
        dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
        ASSERT_TRUE(Wait([&] { return lobby && lobby->VTS->Names().contains("alice"); }));
        dm->AUserTable->AppendRecord({QByteArray("tessa")});
        if (!inRoom)
            return;
        dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
        ASSERT_TRUE(Wait([&] { return room && room->VTS->Names().contains("alice"); }));
    }
    // What went to the server from here on: nothing once the connection is down.
    QList<QByteArray> SentWords(const QList<QByteArray> &words) {
        if (dm->MainClient->Active())
            EXPECT_TRUE(SettleWithServer(*dm, server, markers));
        QList<QByteArray> out;
        for (const QByteArray &word : words)
            for (const auto &c : server.ReceivedWord(word))
                out << word + " " + c.Fields.value(0);
        return out;
    }
    // The window a case closes: the lobby as the reconnect timer closes it, or the room.
    QWidget *Owner(bool inRoom) {
        if (inRoom)
            return room.data();
        lobby->SetClosingForReconnect(true);
        return lobby.data();
    }

    audio::FakeAudioBackend audio;
    QWidget program; // the hidden main form
    QPointer<TMainForm> lobby;
    QPointer<TChatForm> room;
    vcl::ScriptedDialogs dialogs;
    int markers = 0;
};

// One step of a window that runs a modal dialog: where it runs, and what opens the dialog.
struct DialogStep {
    const char *name;
    bool inRoom;
    void (*open)(TMainForm *lobby, TChatForm *room);
};

// The steps whose dialog is Qt's colour dialog: the paid member's name colour (on the own row
// of the popup) and the composer's own name colour, in each window.
const DialogStep kColourSteps[] = {
    {"LobbyPaidMemberColor", false,
     [](TMainForm *l, TChatForm *) {
         l->VTSMouseUp("alice");
         l->OnPopup->close();
         l->sfg1Click();
     }},
    {"RoomPaidMemberColor", true,
     [](TMainForm *, TChatForm *r) {
         r->VTSMouseUp("alice", "0");
         r->ChatPopup->close();
         r->ccfgClick();
     }},
    {"LobbySelectMyColor", false, [](TMainForm *l, TChatForm *) { l->Chat->MyColorButClick(); }},
    {"RoomSelectMyColor", true, [](TMainForm *, TChatForm *r) { r->Chat->MyColorButClick(); }},
};

// The steps that ask through the program's boxes before they send: each window's kick and
// ignore questions about tessa.
const DialogStep kQuestionSteps[] = {
    {"LobbyKick", false,
     [](TMainForm *l, TChatForm *) {
         l->VTSMouseUp("tessa");
         l->OnPopup->close();
         l->dcv1Click();
     }},
    {"LobbyIgnore", false,
     [](TMainForm *l, TChatForm *) {
         l->VTSMouseUp("tessa");
         l->OnPopup->close();
         l->Ignore1Click();
     }},
    {"RoomKick", true,
     [](TMainForm *, TChatForm *r) {
         r->VTSMouseUp("tessa", "0");
         r->ChatPopup->close();
         r->Kick1Click();
     }},
    {"RoomIgnore", true,
     [](TMainForm *, TChatForm *r) {
         r->VTSMouseUp("tessa", "0");
         r->ChatPopup->close();
         r->Ignore1Click();
     }},
};

void PrintTo(const DialogStep &step, std::ostream *out) { *out << step.name; }

class ColourDialogLifetime : public DialogLifetime,
                             public ::testing::WithParamInterface<DialogStep> {};
class QuestionLifetime : public DialogLifetime, public ::testing::WithParamInterface<DialogStep> {};

// The dialog is accepted with a light colour once the window has gone.
TEST_P(ColourDialogLifetime, TheWindowGoesWhileTheDialogIsUp) {
    const DialogStep &step = GetParam();
    ASSERT_NO_FATAL_FAILURE(LogOn(step.inRoom));
    const TColor nameColour = dm->ChatNameColor;
    const QPointer<QWidget> owner = Owner(step.inRoom);
    bool wentWhileUp = false;
    QObject scope;
    modal::AnswerOnceTheWindowIsGone<QColorDialog>(
        &scope, owner, wentWhileUp, [](QColorDialog *dialog) {
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
        });
    step.open(lobby, room);
    EXPECT_TRUE(wentWhileUp);
    EXPECT_TRUE(owner.isNull());
    EXPECT_EQ(SentWords({"ChColor"}), QList<QByteArray>{});
    EXPECT_EQ(dm->ChatNameColor, nameColour);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The window goes while the question is up, and Yes comes back.
TEST_P(QuestionLifetime, TheWindowGoesWhileTheQuestionIsUp) {
    const DialogStep &step = GetParam();
    ASSERT_NO_FATAL_FAILURE(LogOn(step.inRoom));
    const QPointer<QWidget> owner = Owner(step.inRoom);
    bool wentWhileUp = false;
    dialogs.whileShown = [&](const vcl::ScriptedDialogs::Shown &) {
        wentWhileUp = modal::CloseUntilGone(owner);
    };
    step.open(lobby, room);
    dialogs.whileShown = nullptr;
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(wentWhileUp);
    EXPECT_EQ(SentWords({"KikUser"}), QList<QByteArray>{});
    EXPECT_EQ(dm->IgnoreTable->RecordCount(), 0);
}

std::string StepName(const ::testing::TestParamInfo<DialogStep> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Steps, ColourDialogLifetime, ::testing::ValuesIn(kColourSteps), StepName);
INSTANTIATE_TEST_SUITE_P(Steps, QuestionLifetime, ::testing::ValuesIn(kQuestionSteps), StepName);

} // namespace
