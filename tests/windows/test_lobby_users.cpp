// The lobby window's user list as the user works it, logged on through the real dispatcher to
// the loopback test chat server, with a second user on a connection of our own: the popup's
// items by target, ignoring and the ignore panel, the away mark, the buddy panel with its popup,
// "Send File", the global kick, and the paid member's icons and colour, which change only when
// the server announces them.
#include "tests/support/ChatServerFixture.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/RawSession.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"
#include "tests/windows/UserIconPicture.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/UserModels.h"
#include "core/net/ComClient.h"
#include "core/ui/First.h"
#include "core/wire/TableFile.h"
#include "platform/vcl/Application.h"
#include "testserver/ChatServer.h"
#include "windows/ChatView.h"
#include "windows/ListPanels.h"
#include "windows/Main.h"
#include "windows/Msg.h"
#include "windows/PaidPanel.h"
#include "windows/UserList.h"

#include <QColorDialog>
#include <QFile>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace fakes;
using testserver::ReceivedCommand;

namespace {

// qWaitFor keeps the event loop turning, so socket traffic and timers are handled while a
// condition is pending. On timeout it returns false, so the result has to be checked or the test
// runs on with its condition unmet.
bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

// Stands in for the hidden main form: closing it is the program's end.
class ProgramStandIn : public QWidget {};

// A test begins with LogOn, aims the popup with ClickUser and then triggers the menu actions
// directly. Outcomes are read from three places: the commands the server received (Got), the user
// table (UserField) and the saved files (Saved).
class LobbyUsersTest : public ChatServerFixture {
protected:
    // The base set-up comes first because the hooks below are put on dm. They must be in place
    // before LogOn, which waits for a main form to turn up.
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->CreateMainWindow = [this] {
            auto *w = new TMainForm;
            made.append(w);
            return w;
        };
        // Records the requested name instead of opening a dialog, so a test can check both who was
        // asked for and how often.
        dm->OpenSendFileWindow = [this](const QByteArray &user) { sendFileFor << user; };
        vcl::SetMainForm(&program);
    }
    void TearDown() override {
        // Deleting a window deletes its popups, which are top-level widgets too.
        QList<QPointer<QWidget>> windows(made.begin(), made.end());
        // Private message windows are not in made, so they are gathered from the top-level
        // widgets, and before anything is deleted, while the list is still whole.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TMsgForm *>(top))
                windows.append(top);
        // Deleting one window may take another in the list with it. The QPointer is then null, and
        // deleting null does nothing, so no window is deleted twice.
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        // program is a member of the fixture and dies after TearDown, so the main form is unset
        // here to leave no pointer to it behind.
        vcl::SetMainForm(nullptr);
        DataModuleFixture::TearDown();
    }

    // Logged on as the user through the real dispatcher, with alice on a second connection
    // listed in the lobby (unless the user is alice).
    TMainForm *LogOn(const QByteArray &name, const QByteArray &password) {
        // Each step waits for the one before: an active connection with lobby rows, then the
        // login, then the user's name in the list. EXPECT is used because gtest's ASSERT macros
        // need a function returning void; callers therefore assert the returned window themselves.
        dm->ConnectMainClient();
        EXPECT_TRUE(
            Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount(); }));
        dm->SendCommand(logon::LoginCommand(name, password, "General Chat", "MID-1", ""));
        EXPECT_TRUE(Wait([&] { return Window() && Window()->VTS->Names().contains(name); }));
        // alice joins after the user is listed, so her name reaches the list through a later
        // arrival. When the user is alice, the second session is left out, as it would log the
        // same name on twice.
        if (name != "alice") {
            EXPECT_TRUE(alice.LogOn(server.Port(), "alice", "secret1"));
            EXPECT_TRUE(Wait([&] { return Window() && Window()->VTS->Names().contains("alice"); }));
        }
        return Window();
    }
    // Gives null until the form exists, which is why the waits in LogOn test Window() before using
    // it.
    TMainForm *Window() const { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); }
    // A left click on the user's row of the lobby list.
    void ClickUser(TMainForm *w, const QByteArray &name) {
        // The row is looked up by name at each click, since rows can shift as users come and go. A
        // failed ASSERT in here leaves this helper but not the calling test.
        const int row = dm->LobbyUsers->FindNode(name);
        ASSERT_GE(row, 0);
        QTest::mouseClick(w->VTS->viewport(), Qt::LeftButton, {},
                          w->VTS->visualRect(dm->LobbyUsers->index(row)).center());
        ASSERT_TRUE(w->OnPopup->isVisible());
        // Closing the menu keeps its target, so a test can trigger an action afterwards, and the
        // open menu cannot catch the next click.
        w->OnPopup->close();
    }
    // Reads the table and not the visible list. "(none)" means the user has no row, which keeps
    // that case apart from a row whose field is empty.
    QByteArray UserField(const QByteArray &name, const char *field) const {
        const MemTable &users = *dm->AUserTable;
        const int row = FindTableRow(users, "Name", name);
        return row < 0 ? QByteArray("(none)") : users.Text(row, users.FieldIndex(field));
    }
    // like lends its field layout so that the file can be read back; its rows are not looked at.
    // The result is the first column of each saved row, in file order, which shows what is on disk
    // even when the table in memory differs.
    QList<QByteArray> Saved(const char *file, const MemTable &like) const {
        MemTable saved{like.Fields()};
        LoadTableFile(saved, ProgramPath(QString::fromLatin1(file)));
        QList<QByteArray> out;
        for (int r = 0; r < saved.RecordCount(); ++r)
            out << saved.Text(r, 0);
        return out;
    }

    TRawSession alice;
    ProgramStandIn program;
    // QPointers, so a window that has already been destroyed reads as null in TearDown.
    QList<QPointer<TMainForm>> made;
    QList<QByteArray> sendFileFor;
};

// ---- The popup ----

TEST_F(LobbyUsersTest, PopupItemsFollowTheTarget) {
    TMainForm *w = LogOn("bob", "secret2"); // a paid member
    ASSERT_TRUE(w);
    // away, buddy and paid are the expected visibility of the matching popup items. before runs
    // ahead of the click and its changes stay, so the cases build on each other and their order
    // matters.
    struct Case {
        const char *name;
        QByteArray target;
        std::function<void()> before;
        bool away, buddy, paid;
    };
    const Case cases[] = {
        {"the own paid user", "bob", nullptr, true, true, true},
        {"another user", "alice", nullptr, false, true, false},
        {"a buddy, stored in other case", "alice",
         [&] {
             // The click is on "alice" while the stored buddy is "ALICE". The buddy item must
             // still vanish, so the comparison has to ignore case.
             dm->BuddyTable->AppendRecord({QByteArray("ALICE"), QByteArray()});
         },
         false, false, false},
        {"the own user, no longer paid", "bob",
         [&] {
             // Locate makes bob's row the current one, and the SetAsString that follows writes to
             // the current row.
             ASSERT_TRUE(dm->AUserTable->Locate("Name", "bob"));
             dm->AUserTable->SetAsString("Typ", "0");
         },
         true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        // The menu is closed again when this returns. The checks below still work because
        // QAction::isVisible tells whether the action is enabled for showing, not whether its menu
        // is on screen.
        ClickUser(w, c.target);
        EXPECT_EQ(w->Name1->text(), QString::fromLatin1(c.target));
        EXPECT_EQ(w->TargetName(), c.target);
        EXPECT_EQ(w->AFKItem->isVisible(), c.away);
        EXPECT_EQ(w->BuddyItem->isVisible(), c.buddy);
        EXPECT_EQ(w->psd1->isVisible(), c.paid);
        EXPECT_EQ(w->sfg1->isVisible(), c.paid);
        for (QAction *always : {w->SendMessage1, w->UserInfo1, w->SendFile1, w->Ignore1})
            EXPECT_TRUE(always->isVisible());
        EXPECT_FALSE(w->dcv1->isVisible()) << "the global kick is the administrators'";
    }
    // A node whose user has left the table opens no popup.
    dm->LobbyUsers->AddUser("bob", "1", ""); // listed already: nothing changes
    // Only the table row is removed here; the mouse-up is then called directly with the name. The
    // target must stay "bob", left by the last case, so a refused click does not aim the popup
    // anew.
    ASSERT_TRUE(dm->AUserTable->Locate("Name", "alice"));
    dm->AUserTable->Delete();
    w->VTSMouseUp("alice");
    EXPECT_FALSE(w->OnPopup->isVisible());
    EXPECT_EQ(w->TargetName(), "bob");
}

// "Send File" opens the send-file dialog through the data module's hook, from the popup and
// from the buddy popup alike (a buddy has no address), and only while none is open.
TEST_F(LobbyUsersTest, SendFileOpensTheDialogWhenNoneIsOpen) {
    TMainForm *w = LogOn("bob", "secret2");
    ASSERT_TRUE(w);
    ClickUser(w, "alice");
    w->SendFile1->trigger();
    EXPECT_EQ(sendFileFor, QList<QByteArray>{"alice"});
    // carol is not logged on, so the name passed to the hook can come only from the buddy list.
    dm->BuddyTable->AppendRecord({QByteArray("carol"), QByteArray()});
    w->BuddyList1->trigger();
    w->BPanel->BGridMouseUp(5);
    w->BPanel->BudPopup->close();
    w->BPanel->BudSendFile->trigger();
    EXPECT_EQ(sendFileFor, (QList<QByteArray>{"alice", "carol"}));
    // A bare widget with the dialog's object name is enough to count as an open one, even though
    // it is not shown. Both menu routes must then leave the recorded list at two entries.
    QWidget open;
    open.setObjectName(FormNames::FileForm);
    w->SendFile1->trigger();
    w->BPanel->BudSendFile->trigger();
    EXPECT_EQ(sendFileFor.size(), 2) << "a send-file dialog is open already";
}

// ---- Ignore ----

TEST_F(LobbyUsersTest, IgnoreAndTheIgnorePanel) {
    // Answers are used up in order. Once none is left, a Yes/No question here counts as agreed to,
    // which the steps marked "Yes" rely on.
    vcl::ScriptedDialogs dialogs;
    TMainForm *w = LogOn("bob", "secret2");
    ASSERT_TRUE(w);
    ClickUser(w, "bob");
    w->Ignore1->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the own user is never ignored";
    ClickUser(w, "alice");
    dialogs.answers << vcl::DialogResult::No;
    w->Ignore1->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::InformationYesNo);
    EXPECT_EQ(dialogs.shown[0].text, "Add user alice to ignore list?");
    EXPECT_TRUE(dm->IgnoreTable->IsEmpty());
    w->Ignore1->trigger(); // Yes
    EXPECT_FALSE(w->VTS->Names().contains("alice"));
    // The user's row itself is gone from the table, not merely hidden in the list.
    EXPECT_EQ(UserField("alice", "Name"), "(none)");
    EXPECT_EQ(Saved("Data\\ignore.dat", *dm->IgnoreTable), QList<QByteArray>{"alice"});
    // Her lines are dropped now.
    alice.Send(MakeCommand("ChatMsg", {"LOBBY", "alice", "<b>hello</b>"}));
    // Gives the line time to arrive. Without it the count of zero could hold just because nothing
    // had come yet.
    Settle();
    EXPECT_EQ(w->Chat->ChatLines().Count(), 0);

    // The panel from the Services menu, centred in the chat panel.
    w->Ignorelist1->trigger();
    ASSERT_TRUE(w->IgnorePanel->isVisible());
    // Each half is truncated on its own: widths of 400 and 201 give 200 - 100 = 100, whereas
    // halving the difference, 199 / 2, would give 99. The expected value must use the same
    // arithmetic as the window.
    EXPECT_EQ(w->IgnorePanel->pos(),
              QPoint(w->Panel1->width() / 2 - w->IgnorePanel->width() / 2,
                     w->Panel1->height() / 2 - w->IgnorePanel->height() / 2));
    EXPECT_EQ(w->IgnorePanel->Grid->model()->rowCount(), 1);
    // Goes straight into the table, so it is not on disk yet. The click on the first row then aims
    // Delete at alice and not at this new row.
    dm->IgnoreTable->AppendRecord({QByteArray("zed")});
    QTest::mouseClick(
        w->IgnorePanel->Grid->viewport(), Qt::LeftButton, {},
        w->IgnorePanel->Grid->visualRect(w->IgnorePanel->Grid->model()->index(0, 0)).center());
    dialogs.shown.clear();
    dialogs.answers << vcl::DialogResult::No;
    QTest::mouseClick(w->IgnorePanel->DelBut, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Remove user alice from ignore list?");
    EXPECT_EQ(dm->IgnoreTable->RecordCount(), 2);
    QTest::mouseClick(w->IgnorePanel->DelBut, Qt::LeftButton); // Yes
    // The file is written from the whole table after a removal, which is how "zed" reaches the
    // disk although nothing saved it before.
    EXPECT_EQ(Saved("Data\\ignore.dat", *dm->IgnoreTable), QList<QByteArray>{"zed"});
    // Delete acts on the table's current record, so the cursor is put on the one that remains.
    dm->IgnoreTable->First();
    QTest::mouseClick(w->IgnorePanel->DelBut, Qt::LeftButton);
    EXPECT_TRUE(dm->IgnoreTable->IsEmpty());
    EXPECT_FALSE(QFile::exists(ProgramPath("Data\\ignore.dat"))) << "the last one leaves no file";
    dialogs.shown.clear();
    QTest::mouseClick(w->IgnorePanel->DelBut, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "an empty list asks nothing";
    QTest::mouseClick(w->IgnorePanel->CloseBut, Qt::LeftButton);
    EXPECT_FALSE(w->IgnorePanel->isVisible());
}

// ---- Away ----

TEST_F(LobbyUsersTest, AwayShowsOnlyOnTheServersEcho) {
    TMainForm *w = LogOn("bob", "secret2");
    ASSERT_TRUE(w);
    // Asks the list model for the mark, while UserField asks the table, so both are seen to change
    // together. The row is found afresh on each call.
    auto away = [&] {
        return dm->LobbyUsers->index(dm->LobbyUsers->FindNode("bob")).data(UserRoles::Away);
    };
    EXPECT_TRUE(UserField("bob", "Status").isEmpty()) << "the own row has no status at logon";
    // Returning true holds the command back: the server still records it, but no answer goes out.
    server.Intercept = [](int, const ReceivedCommand &c) { return c.Word == "SAFK"; };
    ClickUser(w, "bob");
    w->AFKItem->trigger();
    Settle();
    ASSERT_EQ(Got("SAFK").size(), 1);
    EXPECT_EQ(Got("SAFK")[0].Fields, QList<QByteArray>{"bob"});
    EXPECT_TRUE(UserField("bob", "Status").isEmpty()) << "no echo yet";
    server.Intercept = nullptr;
    // The status is still empty after the unanswered try, so the same item sends SAFK again, and
    // this time the echo sets "AFK".
    w->AFKItem->trigger();
    ASSERT_TRUE(Wait([&] { return UserField("bob", "Status") == "AFK"; }));
    EXPECT_TRUE(away().toBool());
    EXPECT_TRUE(alice.WaitFor("SAFK")) << "the lobby hears of it";
    // With the status at "AFK" the same item sends RAFK instead, and its echo leaves "ONLINE" and
    // not the empty text of logon.
    w->AFKItem->trigger();
    ASSERT_TRUE(Wait([&] { return UserField("bob", "Status") == "ONLINE"; }));
    EXPECT_FALSE(away().toBool());
    EXPECT_EQ(Got("RAFK").size(), 1);
}

// ---- Buddies ----

TEST_F(LobbyUsersTest, BuddyPanelAsksTheServerAndItsPopupActs) {
    vcl::ScriptedDialogs dialogs;
    TMainForm *w = LogOn("bob", "secret2");
    ASSERT_TRUE(w);
    ClickUser(w, "alice");
    w->BuddyItem->trigger();
    // ghost is put in memory alone, which is why the file still lists just alice. Its "Online" is
    // deliberately untrue, so the later "Offline" must come from the server's answer.
    dm->BuddyTable->AppendRecord({QByteArray("ghost"), QByteArray("Online")});
    EXPECT_EQ(Saved("Data\\buddy.dat", *dm->BuddyTable), QList<QByteArray>{"alice"});
    ClickUser(w, "alice");
    EXPECT_FALSE(w->BuddyItem->isVisible());

    w->BuddyList1->trigger();
    ASSERT_TRUE(w->BPanel->isVisible());
    EXPECT_EQ(w->BPanel->pos(), QPoint(w->Panel1->width() / 2 - w->BPanel->width() / 2,
                                       w->Panel1->height() / 2 - w->BPanel->height() / 2));
    // One GS goes out per buddy, in table order.
    ASSERT_TRUE(Wait([&] { return Got("GS").size() == 2; }));
    EXPECT_EQ(Got("GS")[0].Fields, QList<QByteArray>{"alice"});
    EXPECT_EQ(Got("GS")[1].Fields, QList<QByteArray>{"ghost"});
    EXPECT_EQ(Got("GS")[0].Payload, Got("GS")[1].Payload) << "one payload";
    QAbstractItemModel *grid = w->BPanel->Grid->model();
    ASSERT_TRUE(Wait([&] {
        return grid->index(0, 1).data().toString() == "Online" &&
               grid->index(1, 1).data().toString() == "Offline";
    }));
    w->BuddyList1->trigger();
    Settle();
    EXPECT_EQ(Got("GS").size(), 2) << "an open panel asks nothing";

    // A click on a buddy aims the buddy popup at it.
    QTest::mouseClick(w->BPanel->Grid->viewport(), Qt::LeftButton, {},
                      w->BPanel->Grid->visualRect(grid->index(1, 0)).center());
    ASSERT_TRUE(w->BPanel->BudPopup->isVisible());
    EXPECT_EQ(w->BPanel->MenuItem2->text(), "ghost");
    w->BPanel->BudPopup->close();
    // Besides the popup, this click sets the row that "Delete" acts on further down.
    QTest::mouseClick(w->BPanel->Grid->viewport(), Qt::LeftButton, {},
                      w->BPanel->Grid->visualRect(grid->index(0, 0)).center());
    EXPECT_EQ(w->BPanel->MenuItem2->text(), "alice");
    w->BPanel->BudPopup->close();
    w->BPanel->BudInfo->trigger();
    Settle();
    ASSERT_EQ(Got("GetInfo").size(), 1);
    EXPECT_EQ(Got("GetInfo")[0].Fields.value(0), "alice");
    w->BPanel->BudMessage->trigger();
    // Locate also leaves the table on alice's row. The lookup of the private window's FormName
    // near the end of the test reads that row, so the cursor must not be moved in between.
    EXPECT_TRUE(dm->MsgFormTable->Locate("Name", "alice"));

    // "Delete" removes the buddy the grid points at; "Close" hides the panel.
    QTest::mouseClick(w->BPanel->DelBut, Qt::LeftButton);
    // Earlier steps do not clear the record of dialogs, so the newest one is checked. No answer is
    // scripted, which counts as agreeing.
    EXPECT_EQ(dialogs.shown.last().text, "Remove user alice from buddy list?");
    EXPECT_EQ(Saved("Data\\buddy.dat", *dm->BuddyTable), QList<QByteArray>{"ghost"});
    QTest::mouseClick(w->BPanel->CloseBut, Qt::LeftButton);
    EXPECT_FALSE(w->BPanel->isVisible());

    // A private window's "Buddy" button opens the lobby's buddy panel.
    auto *pm = qobject_cast<TMsgForm *>(
        vcl::FindForm(vcl::FromAnsi(dm->MsgFormTable->AsString("FormName"))));
    ASSERT_TRUE(pm);
    // The panel was closed just above, so its being visible afterwards is the button's doing.
    QTest::mouseClick(pm->MSBBut, Qt::LeftButton);
    EXPECT_TRUE(w->BPanel->isVisible());
}

// ---- Global kick ----

TEST_F(LobbyUsersTest, GlobalKickAsksAndTheServerKicks) {
    vcl::ScriptedDialogs dialogs;
    TMainForm *w = LogOn("admin", "secret4");
    ASSERT_TRUE(w);
    ClickUser(w, "admin");
    EXPECT_TRUE(w->dcv1->isVisible());
    w->dcv1->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "nobody kicks itself";
    ClickUser(w, "alice");
    dialogs.answers << vcl::DialogResult::No;
    w->dcv1->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    // This question offers Ok and No, not Yes and No, so the agreeing answer scripted below is Ok.
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::InformationOkNo);
    EXPECT_EQ(dialogs.shown[0].text, "Kik User alice ?");
    // Lets a wrongly sent command reach the server before its absence is checked.
    Settle();
    EXPECT_TRUE(Got("KikUser").isEmpty());
    dialogs.answers << vcl::DialogResult::Ok;
    w->dcv1->trigger();
    ASSERT_TRUE(alice.WaitFor("WKick"));
    EXPECT_EQ(Got("KikUser")[0].Fields, (QList<QByteArray>{"alice", "1"}));
    // The kick is the server's work, so the name leaves the list some time after the command and
    // has to be waited for.
    ASSERT_TRUE(Wait([&] { return !w->VTS->Names().contains("alice"); }));
}

// ---- The paid member's icons and colour ----

TEST_F(LobbyUsersTest, PaidIconsOfferTheCacheAndChangeOnlyOnTheServersWord) {
    TMainForm *w = LogOn("bob", "secret2");
    ASSERT_TRUE(w);
    // Of the three cached icons only star.bmp may be offered. The two whose names begin with
    // "admin", in either case, must be left out.
    for (const char *icon : {"admin1.bmp", "Admin_x.bmp", "star.bmp"})
        dm->IconsTable->AppendRecord({QByteArray(icon), UserIconBmp()});
    ClickUser(w, "bob");
    ASSERT_TRUE(w->psd1->isVisible());
    // The panel is opened twice without being closed. A count still at one shows that the grid is
    // filled anew and not added to.
    for (int open = 0; open < 2; ++open) {
        w->psd1->trigger();
        ASSERT_TRUE(w->PIPanel->isVisible());
        ASSERT_EQ(w->PIPanel->IconsGrid->count(), 1);
        EXPECT_EQ(w->PIPanel->IconsGrid->item(0)->text(), "star.bmp");
        EXPECT_FALSE(w->PIPanel->IconsGrid->item(0)->icon().isNull());
    }
    QTest::mouseClick(w->PIPanel->ICloseBut, Qt::LeftButton);
    EXPECT_FALSE(w->PIPanel->isVisible());
    EXPECT_EQ(UserField("bob", "nicon"), "bob.bmp");

    // The server holds back the first choice: nothing changes here meanwhile.
    bool held = false;
    // exchange returns the old value: the first ChangeIcon sees false and is held, the second sees
    // true and goes through. Other words stop at the first test and leave held alone.
    server.Intercept = [&](int, const ReceivedCommand &c) {
        return c.Word == "ChangeIcon" && !std::exchange(held, true);
    };
    // One click on an icon both chooses it and closes the panel, so each choice has to open the
    // panel again.
    auto chooseStar = [&] {
        w->psd1->trigger();
        QListWidget *grid = w->PIPanel->IconsGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(0)).center());
        EXPECT_FALSE(w->PIPanel->isVisible());
    };
    chooseStar();
    Settle();
    ASSERT_EQ(Got("ChangeIcon").size(), 1);
    EXPECT_EQ(Got("ChangeIcon")[0].Fields, (QList<QByteArray>{"bob", "star.bmp"}));
    EXPECT_EQ(UserField("bob", "nicon"), "bob.bmp");
    chooseStar();
    ASSERT_TRUE(Wait([&] { return UserField("bob", "nicon") == "star.bmp"; }));
    EXPECT_TRUE(alice.WaitFor("UpIcon")) << "everybody hears of it";
}

// The colour dialog is the real one, answered as the user would: a dark colour is refused, the
// colour the name has already and a cancelled dialog send nothing, a light one goes to the
// server and shows when it answers.
TEST_F(LobbyUsersTest, PaidColourRefusesDarkColoursAndWaitsForTheServer) {
    vcl::ScriptedDialogs dialogs;
    TMainForm *w = LogOn("bob", "secret2");
    ASSERT_TRUE(w);
    // The colour is stored as a decimal number with red in the lowest byte, so 255 is pure red,
    // QColor(255, 0, 0).
    ASSERT_EQ(UserField("bob", "ncolor"), "255");
    struct Case {
        const char *name;
        QColor colour; // invalid: the dialog is cancelled
        QStringList boxes;
    };
    const Case cases[] = {
        {"dark", QColor(60, 50, 40), {"You can't use dark colors!"}},
        {"just too dark", QColor(112, 0, 0), {"You can't use dark colors!"}},
        {"the colour the name has", QColor(255, 0, 0), {}},
        {"cancelled", QColor(), {}},
    };
    QColor seenAtOpen;
    // Triggering the colour item blocks in the modal dialog's own event loop, so the answer has to
    // be arranged beforehand. The timer polls until a colour dialog is the active modal widget. It
    // belongs to the window, which cleans it up if no dialog ever appears.
    auto answerDialog = [&](const QColor &colour) {
        auto *timer = new QTimer(w);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, colour, &seenAtOpen] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the dialog is answered, so that it cannot fire a second time and
            // answer a later dialog.
            timer->stop();
            timer->deleteLater();
            // Read before the colour is changed below, so it holds what the dialog opened with.
            seenAtOpen = dialog->currentColor();
            if (!colour.isValid()) {
                dialog->reject();
                return;
            }
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
        timer->start(5);
    };
    ClickUser(w, "bob");
    ASSERT_TRUE(w->sfg1->isVisible());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        // Reset to an invalid colour, so a dialog that fails to open cannot pass on the value left
        // by the previous case.
        seenAtOpen = QColor();
        answerDialog(c.colour);
        w->sfg1->trigger();
        EXPECT_EQ(seenAtOpen, QColor(255, 0, 0)) << "the dialog opens with the name's colour";
        QStringList texts;
        for (const auto &box : dialogs.shown)
            texts << box.text;
        EXPECT_EQ(texts, c.boxes);
        for (const auto &box : dialogs.shown)
            EXPECT_EQ(box.kind, vcl::DialogKind::Plain);
    }
    Settle();
    // Checked once for all four cases: neither a refused, an unchanged nor a cancelled colour may
    // have reached the server.
    EXPECT_TRUE(Got("ChColor").isEmpty());

    answerDialog(QColor(0, 0, 255));
    w->sfg1->trigger();
    EXPECT_EQ(UserField("bob", "ncolor"), "255") << "nothing changes before the server's word";
    // Blue sits in the third byte: 255 * 65536 = 16711680.
    ASSERT_TRUE(Wait([&] { return UserField("bob", "ncolor") == "16711680"; }));
    ASSERT_EQ(Got("ChColor").size(), 1);
    EXPECT_EQ(Got("ChColor")[0].Fields, (QList<QByteArray>{"bob", "16711680"}));
    EXPECT_EQ(
        dm->LobbyUsers->index(dm->LobbyUsers->FindNode("bob")).data(UserRoles::NameColour).toUInt(),
        uint(RGBColor(0, 0, 255)));
}

} // namespace
