// The real lobby window offscreen against the loopback test chat server: the lobby chat's send
// road and its refusals, the receive road, hostile lines, keys and links, menus by user type,
// lobbies, rooms, the password box, the ticker, the help links and the disconnect road.
#include "tests/support/ChatServerFixture.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/MColGrd.h"
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/ChatFormat.h"
#include "core/client/UserModels.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/ui/First.h"
#include "core/wire/HelpLinks.h"
#include "core/wire/ServerIni.h"
#include "core/wire/pubEnvelope.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Application.h"
#include "testserver/ChatServer.h"
#include "windows/ChatView.h"
#include "windows/InfoTicker.h"
#include "windows/UserList.h"
#include "windows/Main.h"
#include "windows/Msg.h"
#include "windows/NewRoom.h"
#include "windows/sfont.h"

#include <QBuffer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace fakes;
using testserver::ReceivedCommand;

namespace {

// Runs the Qt event loop while it polls the condition, so sockets and timers keep working during
// the wait. It returns false when the time runs out, so each caller wraps it in an assertion.
bool Wait(const std::function<bool()> &done, int ms = kTimeout) {
    return QTest::qWaitFor(done, ms);
}

// Stands in for the hidden main form: closing it is the program's end.
class ProgramStandIn : public QWidget {
public:
    // Tells the two kinds of closing apart: the tests expect 1 after the user ends the program and
    // 0 after a close that is part of a reconnect.
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override {
        ++closes;
        QWidget::closeEvent(event);
    }
};

// A room window as the registry finds it: named in ChatFormTable.
class RoomStandIn : public QWidget {
public:
    // The object name has to equal the FormName in the ChatFormTable row, "chat77", or the lobby
    // change could not find this window. Deleting on close is what clears the QPointer that the
    // test watches.
    RoomStandIn() {
        setObjectName("chat77");
        setAttribute(Qt::WA_DeleteOnClose);
    }
};

class MainWindowTest : public ChatServerFixture {
protected:
    // The base set-up comes first because the lines after it already use dm. No connection is made
    // here; a test that needs one calls Connect itself.
    void SetUp() override {
        DataModuleFixture::SetUp();
        // The logon road makes its window through this factory, so LogOn depends on it being in
        // place. Open does not use it.
        dm->CreateMainWindow = [this] {
            auto *w = new TMainForm;
            made.append(w);
            return w;
        };
        vcl::SetMainForm(&program);
    }
    void TearDown() override {
        vcl::SetMainForm(nullptr);
        DataModuleFixture::TearDown();
    }

    // Waits in two stages: first for both ends of the connection, then for the server's list of
    // three lobbies. A failed ASSERT in a helper returns from the helper only, so the calling test
    // would run on without a connection.
    void Connect() {
        dm->ConnectMainClient();
        ASSERT_TRUE(Wait([&] { return dm->MainClient->Active() && !server.Sessions().isEmpty(); }));
        ASSERT_TRUE(Wait([&] { return dm->LobbyTable->RecordCount() == 3; }));
    }
    // A window made directly, as the dispatcher would, for the own user.
    TMainForm *Open(const QByteArray &ownName = "alice", const QByteArray &type = "0") {
        // Name and type are set before the window is built, so whatever it reads during
        // construction already belongs to this user.
        dm->OwnName = ownName;
        dm->UserType = type;
        auto *w = new TMainForm;
        made.append(w);
        w->show();
        // The later visibility checks and simulated mouse clicks need a window that is really on
        // screen, even with an offscreen platform.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // The lobbies are put in by hand, so the box is filled without a server. Tests rely on the
        // order: index 1 is "Games" and index 2 is "Private Club", the one that asks for a
        // password.
        for (const char *lobby : {"General Chat", "Games", "Private Club"})
            w->AddLobbyBoxItem(lobby);
        // Makes "General Chat" the current lobby, which the join and room-user tests expect as a
        // field of their commands.
        w->SelectLobbyBoxItem(0);
        return w;
    }
    // Logged on through the real dispatcher, which makes the window.
    TMainForm *LogOn(const QByteArray &name, const QByteArray &password) {
        // Only sends the command. The window appears later, when the server's answer has gone
        // through the dispatcher, so the wait below covers both the window and its three lobbies.
        // On a timeout the result may be null, which is why callers assert on it.
        dm->SendCommand(logon::LoginCommand(name, password, "General Chat", "MID-1", ""));
        EXPECT_TRUE(Wait([&] { return Window() && Window()->GroupBox->count() == 3; }));
        return Window();
    }
    // Looks the window up by name on every call, so after a reconnect it gives the current window,
    // or null when there is none.
    TMainForm *Window() const { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); }
    // Sets the text without any key events, so a text with line breaks does not set off the Enter
    // handling.
    void Type(TMainForm *w, const QString &text) { w->Chat->SendMemo->setPlainText(text); }
    QString Composer(TMainForm *w) const { return w->Chat->SendMemo->toPlainText(); }
    // A room lives in two places, a row in the table and an item in the visible list, and both
    // have to be filled for a join to work. The lock goes into the row as text and to the item as
    // a number.
    void AddRoom(TMainForm *w, const QByteArray &name, const QByteArray &lock) {
        w->RoomsTable()->AppendRecord({name, QByteArray("0"), QByteArray(), lock});
        w->AddRoomItem(name, SafeStrToInt(lock));
    }
    // Insists on exactly one match, as a second room with the same caption would make the choice
    // ambiguous. It only moves the selection; no itemClicked signal is sent, so a test of the
    // click must emit it.
    void SelectRoom(TMainForm *w, const QString &caption) {
        const auto items = w->RoomsView->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        w->RoomsView->setCurrentItem(items[0]);
    }
    // Fills the table only. The visible list is fed by dm->LobbyUsers, and a name without a row
    // here is not listed, so tests add the row first and call AddUser afterwards.
    void AddLobbyUser(const QByteArray &name, const QByteArray &type, int box = 0) {
        dm->AUserTable->Append();
        dm->AUserTable->SetAsString("Name", name);
        dm->AUserTable->SetAsString("Typ", type);
        dm->AUserTable->SetAsInteger("boxcolor", box);
    }

    // googletest builds a new fixture object for each test, so the close count starts at zero
    // every time.
    ProgramStandIn program;
    // Guarded pointers, because windows delete themselves on closing: an entry then turns null
    // instead of dangling.
    QList<QPointer<TMainForm>> made;
};

// ---- Send road ----

TEST_F(MainWindowTest, SendsTheFormattedLineAndShowsItOnlyWhenTheServerEchoes) {
    Connect();
    TMainForm *w = Open();
    // Turns bold on, which is what the style in the expected line below stands for.
    w->Chat->BButClick();
    // The two special characters show how text is encoded on the way out: U+0178 is 376 in decimal
    // and leaves as "&#376;", U+00A6 is 166 and leaves as "&#166;". The address is wrapped in an
    // anchor.
    Type(w, QString::fromUtf8("see http://example.org/a now \u0178 and \u00A6 too"));
    w->Chat->SendButClick();
    ASSERT_TRUE(Wait([&] { return Got("ChatMsg").size() == 1; }));
    const ReceivedCommand c = Got("ChatMsg")[0];
    // Had one of the typed characters been taken for a field separator, the text would have been
    // split and the count would exceed three.
    ASSERT_EQ(c.Fields.size(), 3) << "the command markers typed stay inside the text";
    EXPECT_EQ(c.Fields[0], "LOBBY");
    EXPECT_EQ(c.Fields[1], "alice");
    TChatStyle style;
    style.Bold = true;
    // The outgoing filter ends the text with a CR.
    EXPECT_EQ(c.Fields[2], FormatChatLine("see <a href=\"http://example.org/a\" target=\"blank\">"
                                          "http://example.org/a</a> now &#376; and &#166; too\r",
                                          style, "alice"));
    EXPECT_TRUE(Composer(w).isEmpty());
    EXPECT_EQ(w->Chat->ChatLines().Count(), 0) << "the own line waits for the server's echo";
    // Plays the server's echo by handing the window the very bytes that were sent.
    w->AppendChatLine("alice", c.Fields[2]);
    ASSERT_EQ(w->Chat->ChatLines().Count(), 1);
    // The store keeps the HTML as received and adds a line end of its own, while the view below
    // shows the numeric references as characters again.
    EXPECT_EQ(w->Chat->ChatLines().Lines()[0], c.Fields[2] + "<br> ");
    EXPECT_TRUE(
        w->Chat->ChMemo->toPlainText().contains(QString::fromUtf8("now \u0178 and \u00A6")));
}

// All cases share one connection and one window, so the check for an empty ChatMsg list also
// covers the cases that ran earlier.
TEST_F(MainWindowTest, EveryRefusalSendsNothing) {
    struct Case {
        const char *name;
        QString text;
        // Sets up the reason for the refusal. It may be empty, so the loop tests it before the
        // call.
        std::function<void(TMainForm *)> before;
        QString composerAfter; // what the composer holds afterwards
        bool badWordBox = false;
    };
    // One and three line breaks are the inner points of a limit whose other side, four, is tested
    // after the loop. "Darn" against the listed "darn" shows that the word check ignores case. An
    // open room window is the one refusal that drops a typed text; the others leave it in the
    // composer.
    const QList<Case> cases = {
        {"no-write flag", "hello", [&](TMainForm *) { dm->RedDotFlags[0] = true; }, "hello"},
        {"empty", "", nullptr, ""},
        {"one line break", "\n", nullptr, "\n"},
        {"three line breaks", "\n\n\n", nullptr, "\n\n\n"},
        {"bad word", "you Darn thing", [&](TMainForm *) { dm->AddBadWord("darn"); },
         "you Darn thing", true},
        {"a room window open", "hello",
         [&](TMainForm *) {
             // The row alone counts as an open room; no real window is needed for the refusal.
             dm->ChatFormTable->AppendRecord({QByteArray("chat1"), QByteArray("Lounge")});
         },
         ""},
    };
    Connect();
    TMainForm *w = Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case only, so its list of shown boxes starts empty each time.
        vcl::ScriptedDialogs dialogs;
        // Undoes what an earlier case set up. Without these resets the first flag would refuse
        // every later case and hide the reason under test.
        dm->RedDotFlags[0] = false;
        dm->BadWords.clear();
        dm->ChatFormTable->EmptyTable();
        Type(w, c.text);
        if (c.before)
            c.before(w);
        w->Chat->SendButClick();
        // Nothing is expected to arrive, so there is no condition to wait for; this gives a line
        // sent by mistake time to reach the server.
        Settle();
        EXPECT_TRUE(Got("ChatMsg").isEmpty());
        EXPECT_EQ(Composer(w), c.composerAfter);
        EXPECT_EQ(dialogs.shown.size(), c.badWordBox ? 1 : 0);
        // EXPECT does not stop the test, so the list is checked again before its first entry is
        // read.
        if (c.badWordBox && !dialogs.shown.isEmpty()) {
            EXPECT_EQ(dialogs.shown[0].text, "We don't like bad words in our chat! Be careful!");
        }
    }
    // Four line breaks are sent.
    dm->ChatFormTable->EmptyTable();
    // One break more than the longest refused text. The count of one below also proves again that
    // none of the refused lines was sent late.
    Type(w, "\n\n\n\n");
    w->Chat->SendButClick();
    ASSERT_TRUE(Wait([&] { return Got("ChatMsg").size() == 1; }));
}

// The order matters: the send is tried first and the connection made afterwards. A line that had
// been queued instead of refused would reach the server during the settling time.
TEST_F(MainWindowTest, ASendWhileDisconnectedKeepsTheText) {
    TMainForm *w = Open();
    Type(w, "hello");
    w->Chat->SendButClick();
    EXPECT_EQ(Composer(w), "hello");
    Connect();
    Settle();
    EXPECT_TRUE(Got("ChatMsg").isEmpty());
}

// ---- Keys ----

TEST_F(MainWindowTest, EnterSendsAfterTheTimerAltSAtOnceEscCloses) {
    Connect();
    TMainForm *w = Open();
    w->Chat->SendMemo->setFocus();
    QTest::keyClicks(w->Chat->SendMemo, "hi");
    QTest::keyClick(w->Chat->SendMemo, Qt::Key_Return);
    // Enter does two things here: the key still reaches the composer as a line break, and the send
    // waits for the timer, so the text is complete when it is read.
    EXPECT_TRUE(w->Chat->SendTimer->isActive());
    EXPECT_EQ(Composer(w), "hi\n") << "the line break Enter types is part of the text";
    // Stopped before the handler is called by hand, or the running timer could send a second time
    // later and upset the counts below.
    w->Chat->SendTimer->stop();
    w->Chat->SendTimerTimer(); // the timer, fired directly
    ASSERT_TRUE(Wait([&] { return Got("ChatMsg").size() == 1; }));
    // The line break is the text's last: the outgoing filter keeps only its CR.
    EXPECT_TRUE(Got("ChatMsg")[0].Fields[2].contains("hi\r</font>"));

    // Enter elsewhere in the window starts the same delayed send; the other control gets no
    // line break.
    Type(w, "from the box");
    QTest::keyClick(w->GroupBox, Qt::Key_Return);
    EXPECT_TRUE(w->Chat->SendTimer->isActive());
    EXPECT_EQ(Composer(w), "from the box");
    // Throws this delayed send away, so the second ChatMsg further down can only come from Alt+S.
    w->Chat->SendTimer->stop();

    // Ctrl+Enter: a line break at the end, no send.
    w->Chat->SendMemo->moveCursor(QTextCursor::Start);
    // The cursor stands at the start of the text, so the result tells appending from inserting: a
    // break put in at the cursor would give "\nfrom the box".
    QTest::keyClick(w->Chat->SendMemo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Composer(w), "from the box\n");
    EXPECT_FALSE(w->Chat->SendTimer->isActive());

    // The timer is neither started nor fired by the test here, and the line still arrives.
    QTest::keyClick(w->Chat->SendMemo, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(Wait([&] { return Got("ChatMsg").size() == 2; }));

    // Taken before the key press, because the window is deleted by closing and the plain pointer
    // is worthless from then on.
    QPointer<TMainForm> gone(w);
    QTest::keyClick(w->Chat->SendMemo, Qt::Key_Escape);
    EXPECT_TRUE(WindowGone(gone));
    EXPECT_EQ(program.closes, 1) << "closing the lobby window ends the program";
}

// ---- Receive road ----

TEST_F(MainWindowTest, TheNewest1000LinesStay) {
    // No connection is needed, as the lines are given straight to the window. The HTML store and
    // the visible view are separate and have to be trimmed together.
    TMainForm *w = Open();
    for (int i = 1; i <= 1001; ++i)
        w->AppendChatLine("bot", "<b>line " + QByteArray::number(i) + "</b>");
    EXPECT_EQ(w->Chat->ChatLines().Count(), 1000);
    EXPECT_EQ(w->Chat->ChMemo->LineCount(), 1000);
    EXPECT_EQ(w->Chat->ChatLines().Lines().front(), "<b>line 2</b><br> ");
    const QString shown = w->Chat->ChMemo->toPlainText();
    EXPECT_TRUE(shown.startsWith("line 2")) << shown.left(40).toStdString();
    EXPECT_TRUE(shown.trimmed().endsWith("line 1001"));
    // An emptied line still counts as a line.
    w->AppendChatLine("bot", "<script>alert(1)</script>");
    // The script leaves nothing of the line but the end that every stored line gets.
    EXPECT_EQ(w->Chat->ChatLines().Lines().back(), "<br> ");
    // Has to empty the store and the view alike, or their line counts would drift apart.
    w->ClearChat();
    EXPECT_EQ(w->Chat->ChatLines().Count(), 0);
    EXPECT_EQ(w->Chat->ChMemo->LineCount(), 0);
}

TEST_F(MainWindowTest, HostileLinesShowAsHarmlessTextAndOpenNoFile) {
    // A real picture file that a hostile line names: the view must never read it.
    const QString picture = root.filePath("secret.png");
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(picture));
    }
    const QByteArray fileUrl = "file://" + QFile::encodeName(picture);
    TMainForm *w = Open();
    QStringList asked;
    // Takes over the window's picture source and records each address the view asks for. The null
    // image means there is no picture to draw.
    w->Chat->ImageSource = [&](const QString &source) {
        asked << source;
        return QImage(); // the window's picture source has nothing for it
    };
    struct Case {
        const char *name;
        QByteArray html;
        // Null where no particular text has to vanish; the picture and the unclosed tag are judged
        // after the loop instead.
        const char *mustNotShow;
    };
    // The unclosed tag has to stay last: the line "plain" is appended right after the loop, and
    // only then does it show whether bold and red leak into the next line.
    const QList<Case> cases = {
        {"script", "hi<script>alert('x')</script>there", "alert"},
        {"event attribute", "<font onmouseover=\"steal()\" color=\"#ff0000\">x</font>", "steal"},
        // Blanks around "=" take the picture past the sanitizer's source check.
        {"local picture", "<img src = \"" + fileUrl + "\">pic", nullptr},
        {"unclosed tag", "<font color=\"#ff0000\"><b>unclosed", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w->AppendChatLine("bot", c.html);
        // The view holds nothing of the active content.
        if (c.mustNotShow) {
            EXPECT_FALSE(w->Chat->ChMemo->toPlainText().contains(c.mustNotShow));
        }
    }
    // The picture was asked of the window, never loaded from the file: the view shows its
    // placeholder.
    EXPECT_EQ(asked, QStringList{QString::fromLatin1(fileUrl)});
    // The unclosed tag ends with its line: the next line is neither bold nor red.
    w->AppendChatLine("bot", "plain");
    const TChatLine &last = w->Chat->ChMemo->Line(w->Chat->ChMemo->LineCount() - 1);
    // Keeps the two checks below from reading the first piece of an empty line.
    ASSERT_FALSE(last.Pieces.isEmpty());
    EXPECT_FALSE(last.Pieces[0].Look.Bold);
    EXPECT_FALSE(last.Pieces[0].Look.HasColor);
}

// ---- Links ----

TEST_F(MainWindowTest, OnlyWebFtpAndMailLinksOpen) {
    TMainForm *w = Open();
    struct Case {
        const char *url;
        bool opens;
    };
    // The scheme decides. QUrl turns it into lower case, so "HTTPS" opens like "https";
    // "relative.html" has no scheme at all and is refused along with the unlisted ones.
    const Case cases[] = {{"http://example.org/a", true}, {"HTTPS://example.org/b", true},
                          {"ftp://example.org/f", true},  {"mailto:bob@example.org", true},
                          {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
                          {"relative.html", false},       {"smb://host/share", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        urls.opened.clear();
        // Emitted directly, as a click on a link in the view would do. The opener is a fake that
        // only records the address, so no browser starts.
        emit w->Chat->ChMemo->anchorClicked(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(urls.opened.size(), c.opens ? 1 : 0);
    }
}

// ---- Formatting ----

TEST_F(MainWindowTest, FormattingControls) {
    TMainForm *w = Open();
    // The start values belong together: size 3 is shown as 10 points in the composer.
    EXPECT_EQ(w->Chat->SizeBox->currentText(), "3");
    EXPECT_EQ(w->Chat->SendMemo->font().pointSize(), 10);
    w->Chat->BButClick();
    w->Chat->IButClick();
    EXPECT_TRUE(w->Chat->SendMemo->font().bold());
    EXPECT_TRUE(w->Chat->SendMemo->font().italic());
    // The closing tags come in the reverse order of the opening ones, so the markup nests
    // properly.
    const QByteArray line = w->Chat->FormatChatLine("x");
    EXPECT_TRUE(line.startsWith("<b><i>"));
    EXPECT_TRUE(line.endsWith("</i></b>"));
    // The index counts from zero, so index 3 picks size 4, which the composer shows as 14 points.
    // The change handler is called by hand, as a user's choice would do.
    w->Chat->SizeBox->setCurrentIndex(3);
    w->Chat->SizeBoxChange();
    EXPECT_EQ(w->Chat->HtmlSize(), 4);
    EXPECT_EQ(w->Chat->SendMemo->font().pointSize(), 14);

    // The black cell leaves the text colour green; the grid jumps to the green cell.
    TMColorGrid *grid = w->Chat->ColorGrid;
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(0).center());
    EXPECT_EQ(dm->ChatTextColor, TColor(0x00FF00));
    EXPECT_EQ(grid->ForegroundIndex(), 10);
    // TColor holds its bytes as blue, green, red, so the red of cell 9 is 0x0000FF there, while
    // QColor writes the same colour as (255, 0, 0).
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(9).center());
    EXPECT_EQ(dm->ChatTextColor, TColor(0x0000FF));
    EXPECT_EQ(w->Chat->SendMemo->palette().color(QPalette::Text), QColor(255, 0, 0));

    // The name colour: a chosen black is stored as green; a cancel changes nothing.
    w->Chat->PickColor = [](const QColor &) { return std::optional<QColor>(QColor(0, 0, 0)); };
    w->Chat->MyColorButClick();
    EXPECT_EQ(dm->ChatNameColor, TColor(0x00FF00));
    // The same byte order again: QColor(0, 0, 255) is blue and is stored as 0xFF0000.
    w->Chat->PickColor = [](const QColor &) { return std::optional<QColor>(QColor(0, 0, 255)); };
    w->Chat->MyColorButClick();
    EXPECT_EQ(dm->ChatNameColor, TColor(0xFF0000));
    // An empty optional is the cancelled colour dialog, so the blue chosen before has to survive.
    w->Chat->PickColor = [](const QColor &) { return std::optional<QColor>(); };
    w->Chat->MyColorButClick();
    EXPECT_EQ(dm->ChatNameColor, TColor(0xFF0000));
}

// ---- Menus, caption and the disconnect road ----

TEST_F(MainWindowTest, MenusByUserType) {
    struct Case {
        QByteArray name, password;
        bool adminsPack, globalKick;
    };
    // The new account is a copy of the fourth one and keeps its password, which is why "lowadm"
    // logs on with "secret4" just as "admin" does. Only name and type change. It has to be added
    // before the logon that uses it.
    server.Data.Accounts.append(server.Data.Accounts[3]);
    server.Data.Accounts.last().Name = "lowadm";
    server.Data.Accounts.last().Type = "4";
    // Type 4 lies between the ordinary users and the full administrator: it gets the kick entry
    // but not the two others.
    const Case cases[] = {{"alice", "secret1", false, false},
                          {"bob", "secret2", false, false},
                          {"moddy", "secret3", false, false},
                          {"admin", "secret4", true, true},
                          {"lowadm", "secret4", false, true}};
    Connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.constData());
        TMainForm *w = LogOn(c.name, c.password);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->jm1->isVisible(), c.adminsPack);
        EXPECT_EQ(w->oul->isVisible(), c.adminsPack);
        EXPECT_EQ(w->dcv1->isVisible(), c.globalKick);
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->GroupBox->currentText(), "General Chat");
        EXPECT_TRUE(w->HasUser(c.name));
        // The next logon gets a window of its own.
        w->SetClosingForReconnect(true);
        QPointer<TMainForm> gone(w);
        w->close();
        ASSERT_TRUE(WindowGone(gone));
        // Closing the window may take the connection with it, and the next logon needs one.
        if (!dm->MainClient->Active())
            Connect();
        // Clears this round's users, so the next HasUser check cannot find a name left over from
        // here.
        dm->AUserTable->EmptyTable();
    }
    EXPECT_EQ(program.closes, 0);
}

TEST_F(MainWindowTest, TheDisconnectRoadLeavesTheProgramRunning) {
    Connect();
    QPointer<TMainForm> w = LogOn("alice", "secret1");
    ASSERT_TRUE(w);
    // The server cuts the connection, so the client learns of it as it would in real use.
    server.Disconnect(server.Sessions().value(0));
    ASSERT_TRUE(Wait([&] { return dm->WaitTimer->isActive(); }));
    // Called by hand to skip the waiting time. The handler closes the lobby window and brings up
    // the logon window, without touching the program's main form.
    dm->WaitTimerTimer();
    EXPECT_TRUE(WindowGone(w));
    EXPECT_EQ(program.closes, 0);
    ASSERT_TRUE(Logon()) << "a fresh logon window";
    EXPECT_FALSE(vcl::FindForm(FormNames::MainForm));
}

TEST_F(MainWindowTest, CloseButtonEndsTheProgramAndDropsTheConnection) {
    Connect();
    QPointer<TMainForm> w = LogOn("alice", "secret1");
    ASSERT_TRUE(w);
    // The counterpart of the disconnect road: the user's own exit closes the main form once and
    // also takes the connection down.
    w->ExitBut->click();
    EXPECT_TRUE(WindowGone(w));
    EXPECT_EQ(program.closes, 1);
    EXPECT_FALSE(dm->MainClient->Active());
}

// ---- Lobbies, rooms and the password box ----

TEST_F(MainWindowTest, ChoosingALobbyAsksForItsRoomsInOnePayload) {
    Connect();
    TMainForm *w = Open();
    // A room, a user and an open room window stand for what the old lobby leaves behind. All three
    // have to be gone after the change.
    AddRoom(w, "Old", "0");
    AddLobbyUser("bob", "1");
    auto *room = new RoomStandIn;
    QPointer<QWidget> roomWindow(room);
    dm->ChatFormTable->AppendRecord({QByteArray("chat77"), QByteArray("Old")});
    w->SelectLobbyBoxItem(1);
    // Called directly, as closing the drop-down list would do. The old lists are checked right
    // afterwards, without waiting for any answer from the server.
    w->GroupBoxCloseUp();
    EXPECT_EQ(w->RoomItemCount(), 0);
    EXPECT_TRUE(w->RoomsTable()->IsEmpty());
    EXPECT_TRUE(dm->AUserTable->IsEmpty());
    EXPECT_TRUE(WindowGone(roomWindow)) << "the open room window closes";
    // Waiting for EntLob is enough to read GetRooms too, as both travel in the same payload.
    ASSERT_TRUE(Wait([&] { return Got("EntLob").size() == 1; }));
    const ReceivedCommand rooms = Got("GetRooms")[0], entry = Got("EntLob")[0];
    // Fields up to the last one written: the password and third fields are empty.
    EXPECT_EQ(rooms.Fields, (QList<QByteArray>{"Games"}));
    EXPECT_EQ(entry.Fields, (QList<QByteArray>{"Games"}));
    // Equal payload numbers prove that the two commands were sent together and not one after the
    // other.
    EXPECT_EQ(rooms.Payload, entry.Payload);

    // A lobby with a password: the box first, nothing sent until OK.
    w->SelectLobbyBoxItem(2);
    w->GroupBoxCloseUp();
    EXPECT_TRUE(w->PassPanel->isVisible());
    // One password box serves lobbies and rooms; this flag tells which of the two OK will act on.
    EXPECT_TRUE(w->PasswordForLobby());
    Settle();
    EXPECT_EQ(Got("EntLob").size(), 1);
    w->PassEdit->setText("club1");
    // Return in the password field does the work of the OK button.
    QTest::keyClick(w->PassEdit, Qt::Key_Return);
    EXPECT_FALSE(w->PassPanel->isVisible());
    ASSERT_TRUE(Wait([&] { return Got("EntLob").size() == 2; }));
    // With a password the commands carry a second field; without one they ended after the lobby
    // name.
    EXPECT_EQ(Got("GetRooms")[1].Fields, (QList<QByteArray>{"Private Club", "club1"}));
    EXPECT_EQ(Got("EntLob")[1].Fields, (QList<QByteArray>{"Private Club", "club1"}));
    // Return pressed elsewhere in the window starts the delayed send, so a timer set off by the
    // key above must not fire later.
    w->Chat->SendTimer->stop();
}

TEST_F(MainWindowTest, JoiningRooms) {
    struct Case {
        const char *name;
        QByteArray type, lock;
        bool passwordBox;
    };
    // The lock alone does not decide: types 2 and 3 walk into a locked room without the box, type
    // 0 has to give the password.
    const Case cases[] = {{"open room", "0", "0", false},
                          {"locked room, ordinary user", "0", "1", true},
                          {"locked room, moderator", "2", "1", false},
                          {"locked room, administrator", "3", "1", false}};
    Connect();
    TMainForm *w = Open();
    AddRoom(w, "Lounge", "0");
    AddRoom(w, "Locked Room", "1");
    int joins = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Changed while the window is open, so the join has to read the type at the moment of the
        // click.
        dm->UserType = c.type;
        // Starts each case with the box hidden, so its visibility after the join belongs to this
        // case.
        w->PassPanel->hide();
        SelectRoom(w, c.lock == "1" ? "Locked Room" : "Lounge");
        w->JoinButClick();
        EXPECT_EQ(w->PassPanel->isVisible(), c.passwordBox);
        if (c.passwordBox) {
            EXPECT_FALSE(w->PasswordForLobby());
            w->PassEdit->setText("door1");
            w->NOKButClick();
        }
        // The server's list grows over all cases, so "joins" serves both as the number already
        // seen and as the index of the newest command.
        ASSERT_TRUE(Wait([&] { return Got("JoinRoom").size() == joins + 1; }));
        QList<QByteArray> want{"alice", "General Chat", c.lock == "1" ? "Locked Room" : "Lounge"};
        if (c.passwordBox)
            want << "door1";
        EXPECT_EQ(Got("JoinRoom")[joins].Fields, want);
        ++joins;
    }
    // With a room window open: the box, and nothing sent.
    vcl::ScriptedDialogs dialogs;
    dm->ChatFormTable->AppendRecord({QByteArray("chat1"), QByteArray("Lounge")});
    // The last room is still selected and its case needed no password, so the open room window is
    // the only thing that stops this join.
    w->JoinButClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Please exit room first!");
    Settle();
    EXPECT_EQ(Got("JoinRoom").size(), joins);
}

// The password box joins the room whose Join opened it, found again at OK: the table's cursor
// moves while the box is up (lock echoes, new and deleted rooms).
TEST_F(MainWindowTest, ThePasswordBoxJoinsTheRoomItWasOpenedFor) {
    struct Case {
        const char *name;
        // Changes the table between opening the box and pressing OK, which is when server messages
        // could do the same.
        std::function<void(MemTable &)> whileOpen;
        QByteArray joined; // empty: nothing is sent
    };
    const Case cases[] = {
        {"the cursor moves to another room", [](MemTable &t) { t.MoveTo(0); }, "Vault"},
        {"a room is added",
         [](MemTable &t) {
             t.AppendRecord({QByteArray("New"), 0, QByteArray(), QByteArray("0")});
         },
         "Vault"},
        {"the room goes",
         [](MemTable &t) {
             // Locate puts the cursor on the row that Delete then removes. The ASSERT leaves the
             // lambda only, not the test.
             ASSERT_TRUE(t.Locate("Name", "Vault"));
             t.Delete();
             // Leaves the cursor on "Lounge", an existing room. A join that trusted the cursor
             // would enter it instead of sending nothing.
             t.MoveTo(0);
         },
         ""},
    };
    Connect();
    TMainForm *w = Open();
    int joins = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The visible list and the table are emptied separately, since a room is kept in both.
        w->ClearRooms();
        w->RoomsTable()->EmptyTable();
        AddRoom(w, "Lounge", "0");
        AddRoom(w, "Vault", "1");
        AddRoom(w, "Cellar", "1");
        SelectRoom(w, "Vault");
        // "Vault" is locked and the user is of type 0, so this opens the box instead of joining at
        // once.
        w->JoinButClick();
        ASSERT_TRUE(w->PassPanel->isVisible());
        c.whileOpen(*w->RoomsTable());
        w->PassEdit->setText("door1");
        w->NOKButClick();
        EXPECT_FALSE(w->PassPanel->isVisible());
        // A plain settling time fits all the cases, as one of them expects that nothing arrives.
        Settle();
        if (!c.joined.isEmpty()) {
            // The expected count rises only in cases that join, so the check after this block
            // holds for both kinds: one command more, or none.
            ASSERT_EQ(Got("JoinRoom").size(), ++joins);
            EXPECT_EQ(Got("JoinRoom").last().Fields,
                      (QList<QByteArray>{"alice", "General Chat", c.joined, "door1"}));
        }
        EXPECT_EQ(Got("JoinRoom").size(), joins);
    }
}

// A double click in the online-users grid asks under the information icon before the kick.
TEST_F(MainWindowTest, KickingAnOnlineUserAsksFirst) {
    Connect();
    TMainForm *w = Open("admin", "3");
    vcl::ScriptedDialogs dialogs;
    // The appended row is the current one, and the double click acts on the current row.
    dm->OULTable->Append();
    dm->OULTable->SetAsString("Name", "bob");
    // Answers are used up in order: the first double click is refused and the second confirmed, so
    // two boxes lead to a single command.
    dialogs.answers << vcl::DialogResult::No << vcl::DialogResult::Yes;
    w->DBGrid1DblClick();
    w->DBGrid1DblClick();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::InformationYesNo);
    EXPECT_EQ(dialogs.shown[0].text, "Are you sure to kick user bob?");
    Settle();
    ASSERT_EQ(Got("KikUser").size(), 1);
    EXPECT_EQ(Got("KikUser")[0].Fields, (QList<QByteArray>{"bob", "1"}));
}

TEST_F(MainWindowTest, RoomClickAsksForItsUsers) {
    Connect();
    TMainForm *w = Open();
    AddRoom(w, "Lounge", "0");
    // A leftover text that the click on a room has to clear.
    dm->TickerText = "stale...  ";
    SelectRoom(w, "Lounge");
    QListWidgetItem *item = w->RoomsView->currentItem();
    // Selecting an item in code is not a click, so the signal is sent by hand.
    emit w->RoomsView->itemClicked(item);
    ASSERT_TRUE(Wait([&] { return Got("GCL").size() == 1; }));
    EXPECT_EQ(Got("GCL")[0].Fields, (QList<QByteArray>{"General Chat", "Lounge"}));
    EXPECT_TRUE(dm->TickerText.isEmpty());
}

TEST_F(MainWindowTest, RoomListEntryPoints) {
    TMainForm *w = Open();
    w->AddRoomItem("Lounge", 0);
    w->AddRoomItem("lounge", 1); // captions differ in case: two items
    // The comparison is exact: "LOUNGE" counts as not listed although "Lounge" and "lounge" both
    // are.
    EXPECT_FALSE(w->RoomNotListed("Lounge"));
    EXPECT_TRUE(w->RoomNotListed("LOUNGE"));
    EXPECT_EQ(w->RoomItemCount(), 2);
    // Only the item whose caption matches exactly is renamed, the second one; the first keeps
    // "Lounge".
    w->RenameRoomItem("lounge", "Cellar");
    EXPECT_EQ(w->RoomItemCaption(1), "Cellar");
    w->SetRoomItemImage(1, 99); // no such picture: none shown, nothing breaks
    EXPECT_TRUE(w->RoomsView->item(1)->icon().isNull());
    // With the first item gone "Cellar" moves up to row 0, so the room added next is row 1.
    w->RemoveRoom("Lounge");
    EXPECT_EQ(w->RoomItemCount(), 1);
    // A room name is a plain caption.
    w->AddRoomItem("<b>bold</b>", 0);
    EXPECT_EQ(w->RoomsView->item(1)->text(), "<b>bold</b>");
}

TEST_F(MainWindowTest, CreatingARoomOpensTheDialogThroughItsMaker) {
    TMainForm *w = Open();
    vcl::ScriptedDialogs dialogs;
    w->NewButClick(); // no dialog in the program yet: nothing happens
    EXPECT_FALSE(vcl::FindForm(FormNames::NewRForm));
    int made = 0;
    // Builds a bare widget in place of the dialog. It needs the form's name, because that is how
    // an open dialog is found, and it deletes itself on closing so that the name becomes free.
    dm->WindowMakers[FormNames::NewRForm] = [&] {
        ++made;
        auto *d = new QWidget;
        d->setObjectName(FormNames::NewRForm);
        d->setAttribute(Qt::WA_DeleteOnClose);
        return d;
    };
    w->NewButClick();
    // The second entry point must bring up the dialog that is already open instead of asking the
    // maker again.
    w->CreateRoom1Click();
    EXPECT_EQ(made, 1) << "one instance";
    QPointer<QWidget> dialog = vcl::FindForm(FormNames::NewRForm);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_TRUE(WindowGone(dialog));
    // While the user has a room of their own, the button shows a message and the maker is not
    // called.
    dm->OwnRoom = true;
    w->NewButClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "You can't create room now!");
    EXPECT_EQ(made, 1);
}

// The real create-room and font dialogs meet the lobby window: the dialog names the chosen
// lobby, and Apply reaches the lobby composer.
TEST_F(MainWindowTest, TheCreateRoomAndFontDialogsReachTheLobbyWindow) {
    TMainForm *w = Open();
    w->SelectLobbyBoxItem(1);
    dm->WindowMakers[FormNames::NewRForm] = [] { return new TNewRForm; };
    w->NewButClick();
    // The dialog is reached through its interface, which reports the lobby that was chosen when it
    // opened.
    auto *dialog = FindWindow<INewRoomDialog>(FormNames::NewRForm);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Lobby(), "Games");
    dialog->Close();

    QPointer<TSFontForm> font = ShowSFontForm();
    const int serif = font->FontBox->findText("DejaVu Serif");
    // The test needs this font in the box; without it, it stops here instead of selecting index
    // -1.
    ASSERT_GE(serif, 0);
    font->FontBox->setCurrentIndex(serif);
    font->OkBut->click();
    EXPECT_EQ(w->Chat->SendMemo->font().family(), "DejaVu Serif");
}

// ---- Users ----

// A click on a user of the lobby list aims the popup at that user: "Send Message" opens the
// user's private window (once, registered, to the left of the lobby window and level with its
// top), "User Info" asks for the user's information.
TEST_F(MainWindowTest, ThePopupSendsAMessageOrAsksForTheUsersInformation) {
    Connect();
    TMainForm *w = Open();
    // Far enough to the right for the private window to fit beside it.
    w->move(900, 200);
    // The row has to exist before AddUser, which does not list a name it cannot find in the table.
    AddLobbyUser("bob", "0");
    dm->LobbyUsers->AddUser("bob", "0", "");
    ASSERT_EQ(w->VTS->Names(), QList<QByteArray>{"bob"});
    // A left click on the user's row: the popup aims at it.
    w->VTS->resize(200, 100);
    const QPoint row = w->VTS->visualRect(dm->LobbyUsers->index(0)).center();
    QTest::mouseClick(w->VTS->viewport(), Qt::RightButton, {}, row);
    EXPECT_FALSE(w->OnPopup->isVisible()) << "only the left button opens the popup";
    QTest::mouseClick(w->VTS->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(w->OnPopup->isVisible());
    EXPECT_EQ(w->Name1->text(), "bob");
    w->OnPopup->close();
    w->SendMessage1->trigger();
    // The popup stays aimed at the user after it has closed, so both triggers mean "bob". The
    // second one has to find the existing window instead of opening another.
    w->SendMessage1->trigger();
    QList<TMsgForm *> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<TMsgForm *>(top))
            windows << m;
    ASSERT_EQ(windows.size(), 1) << "one window per partner";
    EXPECT_EQ(windows[0]->PartnerName(), "bob");
    // The right edge of the new window touches the left edge of the lobby window: x is 900 minus
    // its own width, y is the lobby window's 200.
    EXPECT_EQ(windows[0]->pos(), QPoint(900 - windows[0]->width(), 200));
    EXPECT_TRUE(dm->MsgFormTable->Locate("Name", "bob"));
    QPointer<TMsgForm> form = windows[0];
    form->close();
    EXPECT_TRUE(WindowGone(form));
    // A lobby window at the screen's left edge: the new window stays on the screen.
    w->move(0, 50);
    w->VTSMouseUp("bob");
    w->OnPopup->close();
    w->SendMessage1->trigger();
    // The registry gives the name of the window's form, and the form is then looked up under that
    // name.
    form = qobject_cast<TMsgForm *>(vcl::FindForm(vcl::FromAnsi(
        dm->MsgFormTable->Locate("Name", "bob") ? dm->MsgFormTable->AsString("FormName") : "")));
    ASSERT_TRUE(form);
    // Placed to the left as before, x would be 0 minus the width and thus negative, so it is held
    // at 0. The height still follows the lobby window.
    EXPECT_EQ(form->pos(), QPoint(0, 50));
    form->close();
    EXPECT_TRUE(WindowGone(form));

    // Still aimed at "bob", although his private window has been closed in the meantime.
    w->UserInfo1->trigger();
    Settle();
    ASSERT_EQ(Got("GetInfo").size(), 1);
    EXPECT_EQ(Got("GetInfo")[0].Fields.value(0), "bob");
}

TEST_F(MainWindowTest, LobbyUsersInTheirOrder) {
    TMainForm *w = Open();
    AddLobbyUser("P", "0");
    AddLobbyUser("Q", "2");
    AddLobbyUser("R", "1", 255);
    AddLobbyUser("S", "4");
    TLobbyUsersModel &users = *dm->LobbyUsers;
    users.AddUser("P", "0", "");
    users.AddUser("Q", "2", "");
    users.AddUser("R", "1", "255");
    users.AddUser("S", "4", "");
    users.AddUser("P", "0", "");      // already listed
    users.AddUser("nobody", "0", ""); // no AUserTable row
    // "R", added third, comes first, and "S" of type 4 stands behind "P" of type 0, so neither the
    // order of arrival nor the bare type number decides. The repeated "P" and the name without a
    // row add nothing.
    EXPECT_EQ(w->VTS->Names(), (QList<QByteArray>{"R", "Q", "P", "S"}));
    users.RenameUser("Q", "Quinn");
    users.RemoveUser("P");
    // A renamed user keeps the place in the list.
    EXPECT_EQ(w->VTS->Names(), (QList<QByteArray>{"R", "Quinn", "S"}));
    w->VTS->grab(); // drawing nodes of users with and without rows
    w->ClearUsers();
    EXPECT_TRUE(w->VTS->Names().isEmpty());
}

// ---- Ticker ----

TEST_F(MainWindowTest, AnnouncementsRunOnceEachInOrder) {
    TMainForm *w = Open();
    for (const char *info : {"A", "B", "C"})
        dm->InfoTable->AppendRecord({QByteArray(info)});
    // As the dispatcher starts it on the first announcement.
    dm->TickerPosition = 1;
    // The position counts announcements from one: "A" is the first, and the position ends at 3
    // once "C" has been shown.
    w->StartInfoTicker("A");
    QStringList runs{w->InfoPanel->Lines()};
    // The tick limit ends the loop even if the ticker never stops; the check on InfoTickerRunning
    // below would then fail.
    for (int ticks = 0; ticks < 100000 && w->InfoTickerRunning(); ++ticks) {
        w->InfoPanel->ScrollTimerTimer();
        // Only a change of text counts as a new run, so the many ticks of one announcement add a
        // single entry.
        if (w->InfoTickerRunning() && w->InfoPanel->Lines() != runs.last())
            runs << w->InfoPanel->Lines();
    }
    EXPECT_EQ(runs, (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(w->InfoTickerRunning());
    EXPECT_EQ(dm->TickerPosition, 3);
    // Plain text: markup in an announcement is shown as it stands.
    w->StartInfoTicker("<b>x</b>");
    EXPECT_EQ(w->InfoPanel->Lines(), "<b>x</b>");
    // Stops the ticker in the middle of a run, whereas the loop above let it end by itself.
    w->StopInfoTicker();
    EXPECT_FALSE(w->InfoTickerRunning());
}

// ---- Help links ----

TEST_F(MainWindowTest, HelpLinksStandAboveAboutInFileOrder) {
    QByteArray bmp;
    {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buffer, "BMP"));
    }
    // Two records, the first without a picture and the second with one, so both icon cases are
    // covered.
    const QByteArray file = HelpLinksFileBytes(
        {{"Rules", "http://example.org/rules", {}}, {"Support", "http://example.org/help", bmp}});
    // Written before Open, because the window builds its help menu from this file.
    ASSERT_TRUE(WriteFileBytes(ProgramPath("Data\\hlpurl.hmr"), file));
    TMainForm *w = Open();
    const QList<QAction *> items = w->HelpMenu->actions();
    // Two links and the "About" entry, which stays last. The links are named by their place in the
    // file, counted from zero.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->objectName(), "hlplnk0");
    EXPECT_EQ(items[0]->text(), "Rules");
    EXPECT_TRUE(items[0]->icon().isNull());
    EXPECT_EQ(items[1]->objectName(), "hlplnk1");
    EXPECT_FALSE(items[1]->icon().isNull());
    EXPECT_EQ(items[2]->text(), "About");
    items[1]->trigger();
    EXPECT_EQ(urls.opened, QStringList{"http://example.org/help"});

    // A damaged file: the whole records before the damage are used; the window still opens.
    ASSERT_TRUE(WriteFileBytes(ProgramPath("Data\\hlpurl.hmr"), file.left(file.size() - 3)));
    // Three bytes off the end damage only the second record, so one link and "About" remain.
    TMainForm *second = Open();
    EXPECT_EQ(second->HelpMenu->actions().size(), 2);
}

TEST(MainWindowRules, RoomsPanelHeightAndUsersPanelWidth) {
    EXPECT_EQ(mainwin::RoomsPanelHeight(1280, 700), 400);
    EXPECT_EQ(mainwin::RoomsPanelHeight(800, 700), 300);
    EXPECT_EQ(mainwin::RoomsPanelHeight(1024, 701), 400);
    // A wanted width of 100 is raised to the minimum of 185, and 600 out of 800 is cut to half,
    // 400. The cap outranks the minimum: for 200 out of 300 the result is 150, although that is
    // below 185.
    EXPECT_EQ(mainwin::UsersPanelWidth(100, 800), 185);
    EXPECT_EQ(mainwin::UsersPanelWidth(600, 800), 400);
    EXPECT_EQ(mainwin::UsersPanelWidth(200, 300), 150);
    EXPECT_TRUE(mainwin::TakesLobbySkinPath("/skins/blue.msk"));
    EXPECT_FALSE(mainwin::TakesLobbySkinPath("/other/DEF.MSK"));
    EXPECT_FALSE(mainwin::TakesLobbySkinPath(""));
}

} // namespace
