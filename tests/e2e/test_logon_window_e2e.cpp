// The real logon and registration windows against the loopback test chat server: typed and
// saved accounts, every check and refusal with its box and focus, the lobby password, the Enter
// key, registration and the version refusal. Every box is scripted.
#include "tests/support/ChatServerFixture.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "app/Program.h"
#include "core/net/ComClient.h"
#include "core/ui/First.h"
#include "core/ui/New.h"
#include "core/ui/Res.h"
#include "core/wire/ServerIni.h"
#include "core/wire/TableFile.h"
#include "platform/vcl/Application.h"
#include "testserver/ChatServer.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace fakes;
using testserver::ReceivedCommand;

namespace {

// Returns false when the time runs out, so a caller that needs the condition wraps it in
// ASSERT_TRUE. qWaitFor keeps processing events between polls, which is what lets socket answers,
// timers and deferred deletions happen during the wait.
bool Wait(const std::function<bool()> &done, int ms = kTimeout) {
    return QTest::qWaitFor(done, ms);
}

// Puts real TFirstForm windows behind the data module's CreateLogonWindow hook and keeps a list of
// them. A test drives the controls as a user would, then compares what the server received with
// Got() and what the boxes said with dialogs.shown.
class LogonWindowE2E : public ChatServerFixture {
protected:
    // The base set-up runs first because the hooks below are set on dm. They must be in place
    // before Open(), which makes the window through CreateLogonWindow.
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->CreateLogonWindow = [this] {
            auto *w = new TFirstForm;
            windows.append(w);
            return w;
        };
        // A fixed machine text lets the tests compare whole commands: it is the fourth field of
        // Login and the last field of NewUser.
        dm->MachineText = [] { return QByteArray("MID-7"); };
    }
    // Some tests end with the registration window still open, such as the registration checks.
    // Registration() finds its window by form name, so one left behind could be picked up by a
    // later test. The windows are gathered in QPointers first: if deleting one takes another with
    // it, that entry turns null and deleting it does nothing.
    void TearDown() override {
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TNewForm *>(w))
                left.append(w);
        qDeleteAll(left);
        DataModuleFixture::TearDown();
    }

    // The newest logon window, or null when none was made or the newest has been deleted. A test
    // that goes on after a successful logon therefore keeps its own pointer instead of calling
    // this again.
    TFirstForm *Window() const { return windows.isEmpty() ? nullptr : windows.last().data(); }
    TNewForm *Registration() const { return vcl::FindFormAs<TNewForm>(FormNames::NewForm); }

    // Shows the logon window as the program does; waits for the connection and the lobbies.
    void Open() {
        dm->ShowLogonWindow();
        ASSERT_TRUE(Window());
        // Waits for the controls as well as the three lobbies, because they stay disabled until
        // the client is connected and a disabled button ignores the click a test would send next.
        ASSERT_TRUE(Wait([&] {
            return Window()->LobbyBox->count() == 3 && Window()->LoginBut->isEnabled() &&
                   Window()->NameBox->isEnabled();
        }));
    }
    // A lobby text that is not in the list, such as the empty one of the NoLobby case, makes
    // findText return -1, which leaves the box with nothing chosen.
    void Fill(const QString &lobby, const QString &name, const QString &password) {
        TFirstForm *w = Window();
        w->LobbyBox->setCurrentIndex(w->LobbyBox->findText(lobby));
        w->NameBox->setEditText(name);
        w->PassEdit->setText(password);
    }
    void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Asks the control's own window for its focus widget, so the answer does not depend on that
    // window being the active one on the desktop. A focused child counts too, since a composite
    // control may hand the focus to an inner edit.
    static bool FocusIn(QWidget *control) {
        QWidget *f = control->window()->focusWidget();
        return f && (f == control || control->isAncestorOf(f));
    }
    // Appends a row and fills that same current row, so accounts are numbered in the order of the
    // calls: bob saved first is row 1, alice saved next is row 2. Call it before Open() for the
    // window to list the account.
    void SaveAccount(const QByteArray &name, const QByteArray &password) {
        dm->AccountTable->Append();
        dm->AccountTable->SetAsString("Name", name);
        SetAccountPassword(*dm->AccountTable, password);
    }
    // A closed window is deleted by way of the event loop and not at once, so its pointer is
    // polled until it turns null. A false result means the window outlived the timeout.
    template <class W> bool Gone(const QPointer<W> &w) {
        return Wait([&] { return w.isNull(); });
    }

    // One entry for each logon window made, in order. Deleted windows leave a null entry behind,
    // so the size counts creations: it stays 1 when a window is reused and becomes 2 when a
    // reconnect makes a fresh one.
    QList<QPointer<TFirstForm>> windows;
};

TEST_F(LogonWindowE2E, FirstShowConnectsAndLeavesTheChoiceToTheUser) {
    vcl::ScriptedDialogs dialogs;
    Open();
    TFirstForm *w = Window();
    EXPECT_EQ(w->Frame->Caption(), "Chat Logon");
    EXPECT_EQ(w->StatusLabel->text(), "Connect");
    EXPECT_EQ(w->size(), QSize(278, 226));
    EXPECT_EQ(w->LobbyBox->currentIndex(), -1) << "no lobby is chosen for the user";
    EXPECT_EQ(w->NameBox->count(), 0) << "no saved accounts";
    EXPECT_TRUE(w->NameBox->currentText().isEmpty());
    EXPECT_TRUE(w->SaveBox->isChecked());
    EXPECT_TRUE(w->NewBut->isEnabled());
    EXPECT_FALSE(w->PassPanel->isVisible());
    EXPECT_FALSE(w->TitleLabel->isVisible());
    // Passwords are masked; a nickname of 16 characters cannot be typed.
    EXPECT_EQ(w->PassEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->SKEdit1->echoMode(), QLineEdit::Password);
    // Types 16 letters; the last one, p, is dropped and 15 remain, the same upper limit that the
    // registration's nickname message gives.
    QTest::keyClicks(w->NameBox->lineEdit(), "abcdefghijklmnop");
    EXPECT_EQ(w->NameBox->currentText(), "abcdefghijklmno");
    EXPECT_EQ(Got("GetLob").size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LogonWindowE2E, LogsOnFromATypedAccountAndSavesIt) {
    vcl::ScriptedDialogs dialogs;
    Open();
    // Held separately because Window() returns null once the logon has deleted the window, and
    // Gone() needs a pointer that notices the deletion.
    QPointer<QWidget> logon = Window();
    Fill("General Chat", "alice", "secret1");
    Click(Window()->LoginBut);
    ASSERT_TRUE(Wait([&] { return !main.isNull() && dm->OwnName == "alice"; }));
    ASSERT_EQ(Got("Login").size(), 1);
    EXPECT_EQ(Got("Login")[0].Fields,
              (QList<QByteArray>{"alice", "secret1", "General Chat", "MID-7"}));
    EXPECT_TRUE(Gone(logon)) << "the dispatcher closes the logon window";
    EXPECT_TRUE(vcl::FindForm(FormNames::FirstForm) == nullptr);
    // Locate also moves the table to alice's row, which is the row AccountPassword then reads.
    // Together with the file check below this shows that the stored form differs from the typed
    // password and can still be turned back into it.
    ASSERT_TRUE(dm->AccountTable->Locate("Name", "alice"));
    EXPECT_EQ(AccountPassword(*dm->AccountTable), "secret1");
    QFile saved(ProgramPath("Data\\user.dat"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("secret1")) << "no password in clear on disk";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The counterpart of the previous test: the logon succeeds just the same, but the account table
// must stay empty.
TEST_F(LogonWindowE2E, UncheckedSaveBoxKeepsTheAccountUnsaved) {
    vcl::ScriptedDialogs dialogs;
    Open();
    Window()->SaveBox->setChecked(false);
    Fill("Games", "bob", "secret2");
    Click(Window()->LoginBut);
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "bob"; }));
    EXPECT_TRUE(dm->AccountTable->IsEmpty());
}

TEST_F(LogonWindowE2E, LogsOnFromASavedAccountWithEnterInThePassword) {
    vcl::ScriptedDialogs dialogs;
    SaveAccount("bob", "secret2");
    SaveAccount("alice", "secret1");
    // Saved accounts are counted from 1 here, so 2 means alice, the second row, although her index
    // in the combo box is 1.
    dm->LastAccountIndex = 2;
    Open();
    TFirstForm *w = Window();
    EXPECT_EQ(w->NameBox->count(), 2);
    EXPECT_EQ(w->NameBox->currentText(), "alice");
    EXPECT_EQ(w->PassEdit->text(), "secret1");

    // Choosing a saved account fills its password; a name that is not saved changes nothing.
    w->NameBox->setCurrentIndex(0);
    // Setting the index from code does not emit activated, the signal a user's pick sends, so it
    // is emitted by hand. Without it the password would not be looked up.
    emit w->NameBox->activated(0);
    EXPECT_EQ(w->PassEdit->text(), "secret2");
    w->NameBox->setEditText("nobody");
    emit w->NameBox->activated(0);
    EXPECT_EQ(w->PassEdit->text(), "secret2");
    w->NameBox->setEditText("Bob"); // case counts
    emit w->NameBox->activated(0);
    EXPECT_EQ(w->PassEdit->text(), "secret2");
    // Puts the saved spelling back, because the Login is compared with the exact name below.
    w->NameBox->setEditText("bob");

    w->LobbyBox->setCurrentIndex(w->LobbyBox->findText("Games"));
    QTest::keyClick(w->PassEdit, Qt::Key_Return);
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "bob"; }));
    // Lets anything still under way arrive before the count is taken; without it a second Login
    // set off by the same key press could come too late to be noticed.
    Settle();
    ASSERT_EQ(Got("Login").size(), 1) << "one press of Enter, one Login";
    EXPECT_EQ(Got("Login")[0].Fields, (QList<QByteArray>{"bob", "secret2", "Games", "MID-7"}));
    QFile opt(ProgramPath("data\\opt.dat"));
    ASSERT_TRUE(opt.open(QIODevice::ReadOnly));
    // Bob is row 1 counted from 1. The test started with 2, so the value also shows that the file
    // follows the account used for this logon and not the one offered at first.
    EXPECT_EQ(SplitLines(opt.readAll()).value(0), "1") << "the saved account's row";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// With two accounts saved, index 7 is brought down to 2, which is alice, instead of leaving the
// name empty.
TEST_F(LogonWindowE2E, AnIndexBeyondTheSavedAccountsSelectsTheLast) {
    vcl::ScriptedDialogs dialogs;
    SaveAccount("bob", "secret2");
    SaveAccount("alice", "secret1");
    dm->LastAccountIndex = 7;
    Open();
    EXPECT_EQ(Window()->NameBox->currentText(), "alice");
    EXPECT_EQ(Window()->PassEdit->text(), "secret1");
}

// One set of inputs and the refusal it must cause. The name becomes the end of the test's name, so
// it has to be unique and made of letters, digits or underscores; focus is an object name looked
// up with findChild.
struct CheckCase {
    const char *name;
    const char *lobby, *nickname, *password;
    const char *message;
    const char *focus; // the control that takes the focus
};

class LogonWindowChecks : public LogonWindowE2E, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LogonWindowChecks, RefusedBeforeSendingWithItsMessageAndFocus) {
    vcl::ScriptedDialogs dialogs;
    Open();
    const CheckCase &c = GetParam();
    Fill(c.lobby, c.nickname, c.password);
    // Parks the focus on a control that no case expects, so that finding it on the named control
    // afterwards proves the refusal moved it.
    Window()->SaveBox->setFocus();
    Click(Window()->LoginBut);
    // Checked without a wait: these checks run inside the click itself, before anything goes to
    // the server.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, c.message);
    EXPECT_TRUE(FocusIn(Window()->findChild<QWidget *>(c.focus))) << c.focus;
    Settle();
    EXPECT_TRUE(Got("Login").isEmpty());
}

// Each case spoils one input and keeps the other two valid, so the message tells which check
// refused. The name has 2 letters and the password 4 characters, one short of the 5 that are
// needed. A missing lobby sends the focus to the name box and not to the lobby box.
INSTANTIATE_TEST_SUITE_P(Checks, LogonWindowChecks,
                         ::testing::Values(CheckCase{"NoLobby", "", "alice", "secret1",
                                                     "Please choose Lobby!", "NameBox"},
                                           CheckCase{"ShortName", "Games", "al", "secret1",
                                                     "Enter valid nickname!", "NameBox"},
                                           CheckCase{"ShortPassword", "Games", "alice", "1234",
                                                     "Enter valid password!", "PassEdit"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The password has 7 characters and so passes the window's own length check; the refusal has to
// come from the server, which is why the box is waited for. It is of the Information kind, while
// the window's own checks show Error boxes.
TEST_F(LogonWindowE2E, ServerRefusalShowsItsBoxAndTheWindowStays) {
    vcl::ScriptedDialogs dialogs;
    Open();
    Fill("General Chat", "alice", "wrong55");
    Click(Window()->LoginBut);
    ASSERT_TRUE(Wait([&] { return dialogs.shown.size() == 1; }));
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Information);
    EXPECT_EQ(dialogs.shown[0].text, "Name or Password incorrect!");
    EXPECT_TRUE(Window() && Window()->isVisible());
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(dm->AccountTable->IsEmpty()) << "a refused account is not saved";
}

// Choosing a lobby that has a password makes the logon button open a panel instead of sending
// Login. The test closes the panel, then answers it with nothing, then with the right password,
// and counts the Login commands after each step.
TEST_F(LogonWindowE2E, LobbyPasswordPanel) {
    vcl::ScriptedDialogs dialogs;
    Open();
    TFirstForm *w = Window();
    Fill("Private Club", "alice", "secret1");
    Click(w->LoginBut);
    ASSERT_TRUE(w->PassPanel->isVisible());
    EXPECT_EQ(w->PassPanel->pos(), QPoint(2, 2));
    EXPECT_EQ(w->Label2->text(), "Enter Pasword");
    EXPECT_TRUE(w->SKEdit1->text().isEmpty());
    EXPECT_TRUE(FocusIn(w->SKEdit1));
    Settle();
    EXPECT_TRUE(Got("Login").isEmpty()) << "the logon waits for the lobby password";

    // "Close" hides the panel; "OK" with an empty lobby password sends an empty fifth field.
    Click(w->CloseBut);
    EXPECT_FALSE(w->PassPanel->isVisible());
    Click(w->LoginBut);
    ASSERT_TRUE(w->PassPanel->isVisible());
    Click(w->NOKBut);
    EXPECT_FALSE(w->PassPanel->isVisible());
    // The server answers a missing lobby password with the same text as a wrong account, so the
    // message alone does not tell the two apart.
    ASSERT_TRUE(Wait([&] { return dialogs.shown.size() == 1; }));
    EXPECT_EQ(dialogs.shown[0].text, "Name or Password incorrect!");
    ASSERT_EQ(Got("Login").size(), 1);
    // The empty lobby password does not appear as an entry of its own in the received fields. The
    // count is 4 here, against 5 in the second Login, which carries club1.
    EXPECT_EQ(Got("Login")[0].Fields.size(), 4);

    // Enter in the lobby-password edit answers the panel, once.
    Click(w->LoginBut);
    QTest::keyClicks(w->SKEdit1, "club1");
    QTest::keyClick(w->SKEdit1, Qt::Key_Return);
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "alice"; }));
    Settle();
    ASSERT_EQ(Got("Login").size(), 2);
    EXPECT_EQ(Got("Login")[1].Fields,
              (QList<QByteArray>{"alice", "secret1", "Private Club", "MID-7", "club1"}));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// Enter outside the password edit is a shortcut that stays silent until both name and password are
// filled in: no Login and no box. Enter in the password edit behaves differently and is covered by
// the next test.
TEST_F(LogonWindowE2E, EnterElsewhereLogsOnOnlyWithNameAndPassword) {
    vcl::ScriptedDialogs dialogs;
    Open();
    TFirstForm *w = Window();
    Fill("Games", "alice", "");
    QTest::keyClick(w->SaveBox, Qt::Key_Return);
    QTest::keyClick(w->NameBox->lineEdit(), Qt::Key_Return);
    Settle();
    EXPECT_TRUE(Got("Login").isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(w->SaveBox->isChecked()) << "Enter does not toggle the box";

    w->PassEdit->setText("secret1");
    // Key_Enter is the keypad's key and Key_Return the main one; the presses above use Return, so
    // both are covered.
    QTest::keyClick(w->SaveBox, Qt::Key_Enter);
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "alice"; }));
    Settle();
    EXPECT_EQ(Got("Login").size(), 1);
}

// Lobby, name and password are all empty, yet the message is the one about the lobby, which shows
// that this check runs first.
TEST_F(LogonWindowE2E, EnterInThePasswordAlwaysRunsTheChecks) {
    vcl::ScriptedDialogs dialogs;
    Open();
    QTest::keyClick(Window()->PassEdit, Qt::Key_Return);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Please choose Lobby!");
}

TEST_F(LogonWindowE2E, DisconnectBeforeLogonReconnectsTheSameWindow) {
    vcl::ScriptedDialogs dialogs;
    Open();
    server.Disconnect(server.Sessions().value(0));
    ASSERT_TRUE(Wait([&] { return !dm->MainClient->Active(); }));
    ASSERT_TRUE(dm->WaitTimer->isActive());
    // The timer's handler is called directly so that the test need not sit out the interval. The
    // timer is stopped first, or it could fire later and reconnect a second time.
    dm->WaitTimer->stop();
    dm->WaitTimerTimer();
    // The count of GetLob runs over both connections, so 2 means one request on each. The table is
    // emptied on a disconnect, so three records mean the new list has arrived in full.
    ASSERT_TRUE(
        Wait([&] { return Got("GetLob").size() == 2 && dm->LobbyTable->RecordCount() == 3; }));
    EXPECT_EQ(windows.size(), 1);
    EXPECT_EQ(Window()->StatusLabel->text(), "Connect");
    // Three and not six: the first connection's lobbies must be cleared before the new ones are
    // added.
    EXPECT_EQ(Window()->LobbyBox->count(), 3);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The server down when the window first shows: the window says it tries again and keeps its
// controls off; once the server listens, the retry timer's attempt connects and the user logs on
// from the same window.
class ServerDownAtStart : public LogonWindowE2E {
protected:
    // Replaces the base version so that the settings file names a port while the server is not yet
    // listening on it.
    void BeforeCreate() override {
        settings.VoicePort = UnusedLoopbackPort();
        settings.VideoPort = UnusedLoopbackPort();
        settings.ChatPort = UnusedLoopbackPort();
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
    }
    // Shared by BeforeCreate and the test body: the server must later listen on the very ports
    // that were written to the client's settings file.
    TServerSettings settings;
};

TEST_F(ServerDownAtStart, TheWindowTriesAgainAndLogsOnOnceTheServerIsUp) {
    vcl::ScriptedDialogs dialogs;
    dm->ShowLogonWindow();
    ASSERT_TRUE(Window());
    // An active retry timer means the first attempt has failed and the next is scheduled, so the
    // status text and the box are already there to be checked.
    ASSERT_TRUE(Wait([&] { return dm->RetryTimer->isActive(); }));
    TFirstForm *w = Window();
    EXPECT_EQ(w->StatusLabel->text(), "Server not reachable, trying again...");
    EXPECT_FALSE(w->NameBox->isEnabled());
    EXPECT_FALSE(w->LoginBut->isEnabled());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              "Heads Up! The server is down for repairs try back in 15 Min.");

    ASSERT_TRUE(server.Listen(settings));
    // Runs the retry at once instead of waiting for the timer. The server has to be listening by
    // now, or this attempt would fail like the first.
    dm->RetryTimerTimer();
    ASSERT_TRUE(Wait([&] {
        return w->LobbyBox->count() == 3 && w->LoginBut->isEnabled() && w->NameBox->isEnabled() &&
               w->PassEdit->isEnabled();
    }));
    EXPECT_EQ(w->StatusLabel->text(), "Connect");
    Fill("General Chat", "alice", "secret1");
    Click(w->LoginBut);
    ASSERT_TRUE(Wait([&] { return !main.isNull() && dm->OwnName == "alice"; }));
    EXPECT_EQ(windows.size(), 1);
    // Still the one box from the first failure: neither the retry nor the logon added another.
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(LogonWindowE2E, RegisterThenLogOnAsTheNewUser) {
    vcl::ScriptedDialogs dialogs;
    dm->CountryTable->EmptyTable(); // a small table of the test's own
    // The ids differ from the rows on purpose of the check below: choosing index 1 selects Peru,
    // and NewUser must carry its id 12, not the index or the country's name.
    dm->CountryTable->AppendRecord({QByteArray("7"), QByteArray("Norway")});
    dm->CountryTable->AppendRecord({QByteArray("12"), QByteArray("Peru")});
    Open();
    QPointer<QWidget> logon = Window();
    Click(Window()->NewBut);
    QPointer<TNewForm> reg = Registration();
    ASSERT_TRUE(reg);
    EXPECT_TRUE(reg->isVisible());
    EXPECT_FALSE(logon->isVisible());
    EXPECT_EQ(reg->Frame->Caption(), "Register");
    EXPECT_EQ(reg->CountryBox->count(), 2);
    EXPECT_EQ(reg->CountryBox->currentIndex(), -1);
    EXPECT_EQ(reg->SexBox->currentIndex(), -1);
    for (TSKEdit *e : {reg->PassEdit, reg->Pass2Edit})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);

    QTest::keyClicks(reg->NameEdit, "dora");
    QTest::keyClicks(reg->PassEdit, "pass55");
    QTest::keyClicks(reg->Pass2Edit, "pass55");
    reg->CountryBox->setCurrentIndex(1);
    reg->SexBox->setCurrentIndex(1);
    QTest::keyClicks(reg->AgeBox, "2x2!");
    EXPECT_EQ(reg->AgeBox->text(), "22") << "letters typed into the age do not appear";
    // Keys that type no letter keep their meaning: Delete removes, Ctrl+V pastes.
    QGuiApplication::clipboard()->setText("3");
    // Starting from 22, Home puts the cursor in front, Delete removes the first 2, and the paste
    // inserts 3 before the one that is left, which gives 32.
    QTest::keyClick(reg->AgeBox, Qt::Key_Home);
    QTest::keyClick(reg->AgeBox, Qt::Key_Delete);
    QTest::keyClick(reg->AgeBox, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(reg->AgeBox->text(), "32");
    reg->AboutMemo->setPlainText("hi\nthere");
    QTest::keyClicks(reg->EmailEdit, "dora@example.org");
    Click(reg->OKBut);
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "dora"; }));
    ASSERT_EQ(Got("NewUser").size(), 1);
    // The memo's single line feed goes out as a carriage return and line feed. The gender is sent
    // as its text, the country as its id.
    EXPECT_EQ(Got("NewUser")[0].Fields,
              (QList<QByteArray>{"dora", "pass55", "12", "Female", "32", "hi\r\nthere",
                                 "dora@example.org", "MID-7"}));
    // Registering also logs the user on, so both windows go away without a Login command; the
    // count of 1 further down belongs to the later logon.
    EXPECT_TRUE(Gone(logon));
    EXPECT_TRUE(Gone(reg));
    ASSERT_FALSE(main.isNull());
    ASSERT_TRUE(dm->AccountTable->Locate("Name", "dora"));
    EXPECT_EQ(AccountPassword(*dm->AccountTable), "pass55");

    // The connection drops; the fresh logon window offers the new account.
    server.Disconnect(server.Sessions().value(0));
    ASSERT_TRUE(Wait([&] { return !dm->MainClient->Active(); }));
    dm->WaitTimer->stop();
    dm->WaitTimerTimer();
    // The main window had replaced the first logon window, so the reconnect makes a second one,
    // unlike a disconnect before logon, which reuses the open window. It is made inside the
    // handler, so no wait is needed.
    ASSERT_EQ(windows.size(), 2);
    ASSERT_TRUE(Wait([&] { return Window()->LobbyBox->count() == 3; }));
    TFirstForm *fresh = Window();
    ASSERT_EQ(fresh->NameBox->count(), 1);
    fresh->NameBox->setCurrentIndex(0);
    emit fresh->NameBox->activated(0);
    EXPECT_EQ(fresh->PassEdit->text(), "pass55");
    fresh->LobbyBox->setCurrentIndex(fresh->LobbyBox->findText("Games"));
    Click(fresh->LoginBut);
    ASSERT_TRUE(Wait([&] { return Got("Login").size() == 1; }));
    // The old session is gone, so the first entry is the new connection. The server gives it the
    // name dora only when it accepts the logon, which shows that the saved password is the right
    // one.
    ASSERT_TRUE(Wait([&] { return server.SessionName(server.Sessions().value(0)) == "dora"; }));
    EXPECT_EQ(Got("Login")[0].Fields, (QList<QByteArray>{"dora", "pass55", "Games", "MID-7"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Works like CheckCase, for the registration window. Country, gender and age are not part of a
// case, since leaving them empty is not what these refusals are about.
struct RegistrationCase {
    const char *name;
    const char *nickname, *password, *password2, *email;
    const char *message;
    const char *focus;
};

class RegistrationChecks : public LogonWindowE2E,
                           public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationChecks, RefusedBeforeSendingWithItsMessageAndFocus) {
    vcl::ScriptedDialogs dialogs;
    Open();
    Click(Window()->NewBut);
    TNewForm *reg = Registration();
    ASSERT_TRUE(reg);
    const RegistrationCase &c = GetParam();
    reg->NameEdit->setText(c.nickname);
    reg->PassEdit->setText(c.password);
    reg->Pass2Edit->setText(c.password2);
    reg->EmailEdit->setText(c.email);
    // The age box is not the expected control of any case, so the focus has to be moved by the
    // refusal.
    reg->AgeBox->setFocus();
    Click(reg->OKBut);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, c.message);
    EXPECT_TRUE(FocusIn(reg->findChild<QWidget *>(c.focus))) << c.focus;
    Settle();
    EXPECT_TRUE(Got("NewUser").isEmpty());
}

// Again one fault for each case. In Mistyped the second password, pas55, still has 5 characters,
// so only the comparison can refuse it; in BlankInName the name do ra has 5 characters and passes
// the length check, so only the blank is at fault.
INSTANTIATE_TEST_SUITE_P(
    Checks, RegistrationChecks,
    ::testing::Values(RegistrationCase{"ShortName", "ab", "pass55", "pass55", "a@b.c",
                                       "Nickname must be from 3 to 15 char long!", "NameEdit"},
                      RegistrationCase{"ShortPassword", "dora", "pass", "pass", "a@b.c",
                                       "Password must be from 5 char long!", "PassEdit"},
                      RegistrationCase{"Mistyped", "dora", "pass55", "pas55", "a@b.c",
                                       "The two passwords are not the same!", "Pass2Edit"},
                      RegistrationCase{"BadEmail", "dora", "pass55", "pass55", "dora",
                                       "Please enter valid email address!", "EmailEdit"},
                      RegistrationCase{"BlankInName", "do ra", "pass55", "pass55", "a@b.c",
                                       "Please enter valid name without spaces!", "NameEdit"}),
    [](const auto &info) { return std::string(info.param.name); });

// The server already has an account bob, and Bob is refused as taken, so a different case does not
// make a new name. The window's own checks all pass, so NewUser is really sent.
TEST_F(LogonWindowE2E, TakenNameIsRefusedAndExitGoesBackToTheLogon) {
    vcl::ScriptedDialogs dialogs;
    Open();
    QPointer<QWidget> logon = Window();
    Click(Window()->NewBut);
    QPointer<TNewForm> reg = Registration();
    ASSERT_TRUE(reg);
    reg->NameEdit->setText("Bob");
    reg->PassEdit->setText("pass55");
    reg->Pass2Edit->setText("pass55");
    reg->EmailEdit->setText("b@x.org");
    Click(reg->OKBut);
    ASSERT_TRUE(Wait([&] { return dialogs.shown.size() == 1; }));
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "NickName allready exists!");
    ASSERT_EQ(Got("NewUser").size(), 1);
    EXPECT_EQ(Got("NewUser")[0].Fields.value(2), "") << "no country chosen";
    EXPECT_EQ(Got("NewUser")[0].Fields.value(3), "") << "no gender chosen";
    EXPECT_TRUE(reg->isVisible());

    Click(reg->ExitBut);
    EXPECT_TRUE(Gone(reg));
    // The logon window was only hidden while the registration was open, so the pointer must still
    // be set; the same window comes back and no new one is made.
    ASSERT_TRUE(logon);
    EXPECT_TRUE(logon->isVisible()) << "closing the registration shows the logon again";
    EXPECT_TRUE(main.isNull());
}

// Notes whether the hidden main form was closed (which ends the program).
class CloseSpy : public QObject {
public:
    // Returning false lets the close go on as usual; the spy only watches.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Close)
            closed = true;
        return false;
    }
    bool closed = false;
};

// The url is what the server hands out as its download address, and opened says whether the client
// may pass it on to the browser.
struct VersionCase {
    const char *name;
    const char *url;
    bool opened;
};

// Does without the data module fixture because StartProgram does the setting up here, and the end
// of the program is part of what is tested.
class VersionRefusal : public ::testing::TestWithParam<VersionCase> {};

// The program's own start-up: the version refusal opens nothing but a web address, shows its
// box and ends the program by closing the logon window.
TEST_P(VersionRefusal, OpensOnlyAWebAddressAndEndsTheProgram) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testserver::ChatServer server;
    // Differs from the 8.55 that the client sends with GetLob, so the server refuses it. Both
    // values are set before the program starts and connects.
    server.Data.ClientVersion = "9.99";
    server.Data.DownloadUrl = GetParam().url;
    ASSERT_TRUE(ListenForProgram(server, root.path()));
    // The scripted boxes and the address recorder must be in place before StartProgram, so that no
    // real box or browser opens.
    vcl::ScriptedDialogs dialogs;
    UrlRecorder urls;

    ASSERT_TRUE(StartProgram({"trelwyn", "--root", root.path()}));
    CloseSpy spy;
    // Installed before the first Wait, so that the close caused by the server's answer cannot be
    // missed.
    ResForm->installEventFilter(&spy);
    QPointer<QWidget> logon = vcl::FindForm(FormNames::FirstForm);
    ASSERT_TRUE(logon && logon->isVisible()) << "start-up shows the logon window";
    ASSERT_TRUE(Wait([&] { return spy.closed; }));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text,
              "Your client version can't work! Please download a new version!");
    // Compares the whole list: an accepted address is opened exactly once and as it was sent, a
    // refused one leaves the list empty.
    EXPECT_EQ(urls.opened, GetParam().opened ? QStringList{GetParam().url} : QStringList{});
    EXPECT_TRUE(Wait([&] { return logon.isNull(); }));
    // Done before StopProgram, while the main form is still there to remove the filter from.
    ResForm->removeEventFilter(&spy);
    StopProgram();
}

// The two web schemes are opened; a file, another program's scheme and a web address without a
// host are not. The last case shows that the scheme alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Addresses, VersionRefusal,
    ::testing::Values(VersionCase{"Http", "http://127.0.0.1/download/trelwyn.html", true},
                      VersionCase{"Https", "https://127.0.0.1/new", true},
                      VersionCase{"File", "file:///etc/passwd", false},
                      VersionCase{"Program", "ms-settings:privacy", false},
                      VersionCase{"NoHost", "http://", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
