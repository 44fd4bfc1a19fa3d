// The real private-message window offscreen against the loopback test chat server: the send road
// with its refusals and the own line shown at once, the acknowledgements, the receive road with
// the minimized flashing window, flashing until restored or activated, the names of the lines,
// keys, closing, the font dialog and one window per partner.
#include "tests/support/ChatServerFixture.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/RawSession.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/ChatFormat.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/ui/First.h"
#include "core/client/PMLine.h"
#include "core/wire/ServerIni.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"
#include "windows/ChatView.h"
#include "windows/Msg.h"
#include "windows/sfont.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace fakes;
using testserver::ReceivedCommand;

namespace {

// Tests private-message windows by driving their handlers and reading back the shown lines, the
// status text, the icon and the Flash value in MsgFormTable. Tests that need traffic call LogOn
// and follow a message to or from the server; the others only set OwnName and use a window without
// a connection. Open gets the window for a partner, while incoming messages make theirs through
// the CreateMsgWindow hook, and both kinds end up in made. Wait keeps the event loop running until
// a condition holds or kTimeout passes, which results that arrive over the socket need.
bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

class MsgWindowTest : public ChatServerFixture {
protected:
    void SetUp() override {
        DataModuleFixture::SetUp();
        // A window made for an incoming message comes through this hook, so made is how a test
        // gets hold of it. Open records its own window, and the send test's expected size of 1
        // relies on that window not being recorded here as well.
        dm->CreateMsgWindow = [this] {
            auto *w = new TMsgForm;
            made << w;
            return w;
        };
        // The pause before a new window's first line: recorded, not waited out.
        dm->MessageWait = [this](int ms) { pauses << ms; };
        dm->WindowMakers[FormNames::SFontForm] = [] { return new TSFontForm; };
    }
    void TearDown() override {
        // QPointers are collected because deleting one window may take another with it; that entry
        // then reads null, and deleting null does nothing. The windows go before the base
        // fixture's TearDown runs.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TMsgForm *>(w) || qobject_cast<TSFontForm *>(w))
                windows << w;
        qDeleteAll(windows);
        DataModuleFixture::TearDown();
    }
    // Logged on as alice through the real dispatcher.
    void LogOn() {
        dm->ConnectMainClient();
        // The login goes out only when both ends see the connection: the client active and a
        // session listed by the server.
        ASSERT_TRUE(Wait([&] { return dm->MainClient->Active() && !server.Sessions().isEmpty(); }));
        dm->SendCommand(logon::LoginCommand("alice", "secret1", "General Chat", "MID-1", ""));
        // The session name shows that the server accepted the login, and main that the client has
        // finished its side by opening the main window.
        ASSERT_TRUE(Wait([&] { return server.SessionNamed("alice") != 0 && main; }));
        ASSERT_EQ(dm->OwnName, "alice");
    }
    TMsgForm *Open(const QByteArray &partner) {
        TMsgForm *w = OpenPrivateWindow(partner);
        made << w;
        // A null window fails the expectation without being passed to the exposure wait, and null
        // is then returned to the test.
        EXPECT_TRUE(w && QTest::qWaitForWindowExposed(w));
        return w;
    }
    // Reads the Flash value of the row registered under a window's object name. A missing row
    // gives "none", which keeps a closed window distinct from a registered one that is not
    // flashing ("0"). Locate also moves the table's current record.
    QByteArray Flash(const QString &formName) {
        return dm->MsgFormTable->Locate("FormName", formName.toLatin1())
                   ? dm->MsgFormTable->AsString("Flash")
                   : QByteArray("none");
    }
    static QImage Icon(QWidget *w) { return w->windowIcon().pixmap(16, 16).toImage(); }
    static QColor StatusColour(TMsgForm *w) {
        return w->StatusBar->palette().color(QPalette::WindowText);
    }

    // Entries turn null when their window is freed but are not removed, so the size counts the
    // windows recorded so far, not those still open.
    QList<QPointer<TMsgForm>> made;
    QList<int> pauses;
};

// ---- Send road ----

TEST_F(MsgWindowTest, SendShowsTheOwnLineAtOnceAndTheAcknowledgementsFollow) {
    LogOn();
    server.AddBot("robot");
    TMsgForm *w = Open("robot");
    ASSERT_TRUE(w);
    // Bold is switched on through the button's handler, which is why the expected style below sets
    // Bold and the shown line has a <b> element.
    w->Chat->BButClick();
    w->Chat->SendMemo->setPlainText("hi robot\nsecond line http://example.org/");
    w->SendButClick();

    // Before any acknowledgement: the own line, the status, an empty composer.
    TChatStyle style;
    style.Bold = true;
    // The composer's line break is expected as "\r\n" inside the text, with a single "\r" after
    // the last line.
    const QByteArray html = FormatChatLine("hi robot\r\nsecond line http://example.org/\r", style,
                                           "alice", /*withName=*/false);
    EXPECT_EQ(w->FormatOutgoingPM("hi robot\r\nsecond line http://example.org/\r"), html);
    ASSERT_EQ(w->Chat->ChatLines().Count(), 1);
    // The same name is passed as sender and as own name, which selects the own-line colour
    // #f0f000. The 3 is the HTML font size of a window whose SizeBox has not been touched.
    EXPECT_EQ(w->Chat->ChatLines().Lines()[0], FormatPMLine("alice", html, "alice", 3));
    EXPECT_TRUE(w->Chat->ChatLines().Lines()[0].startsWith(
        "<font size=\"3\" color=\"#f0f000\">alice</font>: <b><font face="));
    EXPECT_EQ(w->StatusBar->text(), "Sending message...");
    EXPECT_TRUE(w->Chat->SendMemo->toPlainText().isEmpty());
    EXPECT_FALSE(html.contains("<a ")) << "no auto-link in a private line";
    EXPECT_FALSE(html.contains("alice")) << "no name element in the sent line";

    const int alice = server.SessionNamed("alice");
    // Keeps only the commands that came in on alice's session, so a PrivMsg recorded for another
    // session cannot disturb the count.
    auto fromAlice = [&] {
        QList<ReceivedCommand> out;
        for (const ReceivedCommand &c : Got("PrivMsg"))
            if (c.Session == alice)
                out << c;
        return out;
    };
    ASSERT_TRUE(Wait([&] { return fromAlice().size() == 1; }));
    // The fields are the partner, the sender, the formatted line and the object name of the
    // sending window. Acknowledgements carry that last name back, which is how they find the
    // window again.
    EXPECT_EQ(fromAlice()[0].Fields,
              (QList<QByteArray>{"robot", "alice", html, w->objectName().toLatin1()}));

    // The server's RPrivMsg, then the partner's RRPrivMsg (title colour), then its reply line.
    ASSERT_TRUE(Wait([&] { return w->Chat->ChatLines().Count() == 2; }));
    EXPECT_EQ(w->StatusBar->text(), "Message received");
    EXPECT_EQ(w->Chat->ChatLines().Lines()[1],
              FormatPMLine("robot", testserver::ChatServer::BotReply("robot"), "alice", 3));
    EXPECT_EQ(made.size(), 1) << "the reply went to the open window";
}

TEST_F(MsgWindowTest, AcknowledgementsSetTheStatusInTheirColours) {
    LogOn();
    TMsgForm *w = Open("bob");
    const int alice = server.SessionNamed("alice");
    const QByteArray name = w->objectName().toLatin1();
    // Both acknowledgements produce the same status text, so the colour is the only thing that
    // tells them apart.
    struct Case {
        QByteArray command;
        TColor colour;
    };
    for (const Case &c :
         {Case{MakeCommand("RPrivMsg", {"bob", "alice", name}), dm->Skin.ButtonsFontColor},
          Case{MakeCommand("RRPrivMsg", {"bob", name}), dm->Skin.TitleColor}}) {
        // Puts back another text and colour before each command. Without this the second wait
        // would succeed at once on the text left by the first case.
        w->SetStatusText("Sending message...", dm->Skin.LabelColor);
        server.Send(alice, c.command);
        ASSERT_TRUE(Wait([&] { return w->StatusBar->text() == "Message transfered"; }))
            << c.command.constData();
        EXPECT_EQ(StatusColour(w), ToQColor(c.colour)) << c.command.constData();
    }
}

TEST_F(MsgWindowTest, RefusedSendsLeaveTheTextAndSendNothing) {
    struct Case {
        const char *name;
        QString text;
        bool connected;
        std::function<void()> before;
        bool badWordBox = false;
    };
    vcl::ScriptedDialogs dialogs;
    // The order matters: the disconnected case has to come first, because the first connected case
    // logs on and the connection then stays up for the rest. "Darn" against the listed "darn" also
    // shows that the bad-word check ignores case.
    const QList<Case> cases = {
        {"disconnected", "hello", false, nullptr},
        {"one line break", "\n", true, nullptr},
        {"three line breaks", "\n\n\n", true, nullptr},
        {"bad word", "you Darn thing", true, [&] { dm->AddBadWord("darn"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.connected && !dm->MainClient->Active())
            LogOn();
        // Each pass closes its window at the end, so this opens a fresh one for bob with no lines
        // and an empty status.
        TMsgForm *w = Open("bob");
        if (c.before)
            c.before();
        // The scripted dialogs add up over all the cases, so the number of boxes is taken as a
        // difference from this count.
        const qsizetype boxes = dialogs.shown.size();
        w->Chat->SendMemo->setPlainText(c.text);
        w->SendButClick();
        EXPECT_EQ(w->Chat->SendMemo->toPlainText(), c.text);
        EXPECT_EQ(w->Chat->ChatLines().Count(), 0);
        EXPECT_TRUE(w->StatusBar->text().isEmpty());
        EXPECT_EQ(dialogs.shown.size() - boxes, c.badWordBox ? 1 : 0);
        // That nothing was sent cannot be waited for as an event, so a connected case settles
        // before the server's list is checked.
        if (dm->MainClient->Active())
            Settle();
        EXPECT_TRUE(Got("PrivMsg").isEmpty());
        w->close();
    }
}

// ---- Lines ----

TEST_F(MsgWindowTest, LinesCarryTheNameInItsColourAndTheWindowsSize) {
    dm->OwnName = "alice";
    TMsgForm *w = Open("bob");
    struct Case {
        QByteArray name;
        int sizeIndex; // SizeBox item
        QByteArray expected;
    };
    // The font size is the SizeBox index plus one, so index 2 gives size 3 and index 0 gives size
    // 1. "Alice" gets the partner colour because the own name is compared with regard to case,
    // unlike the lookup of partner windows. The last name shows that markup characters in a name
    // are escaped.
    const QList<Case> cases = {
        {"alice", 2, "<font size=\"3\" color=\"#f0f000\">alice</font>: hi<br> "},
        {"Alice", 2, "<font size=\"3\" color=\"#f00000\">Alice</font>: hi<br> "},
        {"bob", 3, "<font size=\"4\" color=\"#f00000\">bob</font>: hi<br> "},
        {"<i>eve\"&", 0,
         "<font size=\"1\" color=\"#f00000\">&lt;i&gt;eve&quot;&amp;</font>: hi<br> "},
    };
    for (const Case &c : cases) {
        w->Chat->SizeBox->setCurrentIndex(c.sizeIndex);
        w->Chat->SizeBoxChange();
        w->AppendPMLine(c.name, "hi");
        EXPECT_EQ(w->Chat->ChatLines().Lines().last(), c.expected) << c.name.constData();
    }
    // The view shows the escaped name as it was typed, so the entities exist only in the stored
    // HTML.
    EXPECT_TRUE(w->Chat->ChMemo->toPlainText().contains("<i>eve\"&: hi"));
    // The composer's point sizes of this window.
    const std::array<int, 4> points{8, 10, 12, 14};
    for (int i = 0; i < 4; ++i) {
        w->Chat->SizeBox->setCurrentIndex(i);
        w->Chat->SizeBoxChange();
        EXPECT_EQ(w->Chat->SendMemo->font().pointSize(), points[i]);
    }
    EXPECT_EQ(dialogtest::LayoutFaults(w), QStringList());
    // Incoming markup is sanitised before it is shown.
    w->AppendPMLine("bob", "<script>x</script><b>ok</b>");
    EXPECT_FALSE(w->Chat->ChatLines().Lines().last().contains("<script"));
}

// ---- Receive road and flashing ----

TEST_F(MsgWindowTest, MessageFromANewPartnerOpensAMinimizedFlashingWindow) {
    LogOn();
    TRawSession bob;
    ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
    bob.Send(MakeCommand("PrivMsg", {"alice", "bob", "<b>hi alice</b>", "msg5"}));
    // The window appears in made before the message is fully handled, so the wait runs until it
    // flashes. The null check guards the entry while it is polled.
    ASSERT_TRUE(Wait([&] { return made.size() == 1 && made[0] && made[0]->Flashing(); }));
    TMsgForm *w = made[0];
    EXPECT_EQ(pauses, QList<int>{1000});
    EXPECT_TRUE(w->isVisible());
    // The window's own minimized state and Qt's are checked separately, since the two could drift
    // apart.
    EXPECT_TRUE(w->Minimized());
    EXPECT_TRUE(w->isMinimized());
    EXPECT_FALSE(w->FirstShow());
    EXPECT_EQ(w->PartnerName(), "bob");
    EXPECT_EQ(w->windowTitle(), "bob");
    EXPECT_EQ(w->Frame->Caption(), "bob");
    EXPECT_EQ(w->StatusBar->text(), "Message received");
    EXPECT_EQ(StatusColour(w), ToQColor(dm->Skin.LabelColor));
    EXPECT_EQ(w->Chat->ChatLines().Lines(),
              QList<QByteArray>{FormatPMLine("bob", "<b>hi alice</b>", "alice", 3)});
    EXPECT_EQ(w->Chat->SendMemo->font().pointSize(), 12);
    EXPECT_EQ(Flash(w->objectName()), "1");
    ASSERT_TRUE(bob.WaitFor("RRPrivMsg"));
    // The acknowledgement names alice as the receiver and returns "msg5", the window name bob sent
    // as the last field of his message.
    EXPECT_EQ(bob.Got("RRPrivMsg")[0].Fields, (QList<QByteArray>{"alice", "msg5"}));

    // The flash timer, fired by hand: the icon swaps between the two pictures.
    const QImage normal = Icon(w);
    // Images in different pixel formats do not compare equal, so the stored pictures are converted
    // to the icon's format first.
    EXPECT_EQ(normal, w->NImage.convertToFormat(normal.format()));
    w->FlashTimerTimer();
    EXPECT_TRUE(w->FlashPhase());
    EXPECT_EQ(Icon(w), w->FImage.convertToFormat(normal.format()));
    w->FlashTimerTimer();
    EXPECT_FALSE(w->FlashPhase());
    EXPECT_EQ(Icon(w), normal);

    // Restoring it stops the flashing and marks it looked at.
    w->FlashTimerTimer();
    w->showNormal();
    ASSERT_TRUE(Wait([&] { return !w->Minimized(); }));
    EXPECT_FALSE(w->Flashing());
    EXPECT_EQ(Icon(w), normal);
    EXPECT_EQ(Flash(w->objectName()), "0");
}

TEST_F(MsgWindowTest, ActivationStopsTheFlashing) {
    dm->OwnName = "alice";
    TMsgForm *w = Open("bob");
    TMsgForm *other = Open("carol");
    // Another window has to be active first; otherwise activating bob's window would be no change
    // and would not stop anything.
    other->activateWindow();
    ASSERT_TRUE(Wait([&] { return other->isActiveWindow(); }));
    // No message arrives here, so the state one leaves behind is set by hand: Locate selects the
    // window's row, and the value is then written to that current row.
    dm->MsgFormTable->Locate("FormName", w->objectName().toLatin1());
    dm->MsgFormTable->SetAsString("Flash", "1");
    w->StartFlash();
    ASSERT_TRUE(w->Flashing());
    w->activateWindow();
    ASSERT_TRUE(Wait([&] { return w->isActiveWindow(); }));
    ASSERT_TRUE(Wait([&] { return !w->Flashing(); }));
    EXPECT_EQ(Flash(w->objectName()), "0");
    EXPECT_TRUE(w->Chat->SendMemo->hasFocus());
}

TEST_F(MsgWindowTest, MessageForTheActiveRestoredWindowDoesNotFlashIt) {
    LogOn();
    TMsgForm *w = Open("bob");
    w->activateWindow();
    ASSERT_TRUE(Wait([&] { return w->isActiveWindow(); }));
    // The server's form of PrivMsg has no recipient: the sender, the text and the sender's window
    // name. A client's form starts with the recipient.
    server.Send(server.SessionNamed("alice"), MakeCommand("PrivMsg", {"bob", "again", "msg9"}));
    ASSERT_TRUE(Wait([&] { return w->Chat->ChatLines().Count() == 1; }));
    EXPECT_FALSE(w->Flashing());
    EXPECT_EQ(Flash(w->objectName()), "0");
    EXPECT_EQ(made.size(), 1);
}

// ---- Keys ----

TEST_F(MsgWindowTest, KeysTypedInTheViewLandAtTheComposersEnd) {
    dm->OwnName = "alice";
    TMsgForm *w = Open("bob");
    w->Chat->SendMemo->setPlainText("ab");
    // With the cursor at the start, typing at the cursor would give "cdab"; the expected "abcd"
    // needs the cursor moved to the end first.
    QTextCursor start = w->Chat->SendMemo->textCursor();
    start.movePosition(QTextCursor::Start);
    w->Chat->SendMemo->setTextCursor(start);
    w->Chat->ChMemo->setFocus();
    // Both keys are sent to the view itself, even after the first has moved the focus to the
    // composer, so each one has to be passed on.
    QTest::keyClicks(w->Chat->ChMemo, "cd");
    EXPECT_EQ(w->Chat->SendMemo->toPlainText(), "abcd");
    EXPECT_TRUE(w->Chat->SendMemo->hasFocus());
}

// ---- Windows, rows and closing ----

TEST_F(MsgWindowTest, EachPartnerHasOneWindowAndClosingUnregistersIt) {
    dm->OwnName = "alice";
    TMsgForm *bob = Open("bob");
    TMsgForm *carol = Open("carol");
    ASSERT_NE(bob, carol);
    EXPECT_NE(bob->objectName(), carol->objectName());
    EXPECT_TRUE(bob->objectName().startsWith("msg"));
    EXPECT_EQ(bob->Frame->Caption(), "bob");
    EXPECT_EQ(bob->windowTitle(), "bob");
    ASSERT_EQ(dm->MsgFormTable->RecordCount(), 2);
    EXPECT_EQ(Flash(bob->objectName()), "0");
    EXPECT_EQ(OpenPrivateWindow("BOB"), bob) << "names are compared without regard to case";
    EXPECT_EQ(dm->MsgFormTable->RecordCount(), 2);

    struct Case {
        const char *how;
        std::function<void(TMsgForm *)> close;
    };
    const QList<Case> cases = {
        {"Close button", [](TMsgForm *w) { QTest::mouseClick(w->ExitBut, Qt::LeftButton); }},
        {"Esc", [](TMsgForm *w) { QTest::keyClick(w->Chat->SendMemo, Qt::Key_Escape); }},
        {"frame's close button", [](TMsgForm *w) { w->Frame->CloseButtonClick(); }},
    };
    // The windows of bob and carol stay open throughout, so the table holds 2 rows before each
    // "dave" and must be back at 2 after the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // A QPointer, because closing frees the window later and the wait below watches for it to
        // turn null. The name is copied for the same reason.
        QPointer<TMsgForm> w = Open("dave");
        const QString name = w->objectName();
        const int before = dm->MsgFormTable->RecordCount();
        c.close(w);
        // Synchronous: the row is gone and the name finds nothing before the window is freed.
        EXPECT_EQ(dm->MsgFormTable->RecordCount(), before - 1);
        EXPECT_EQ(Flash(name), "none");
        EXPECT_EQ(vcl::FindForm(name), nullptr);
        ASSERT_TRUE(Wait([&] { return !w; }));
    }
    EXPECT_EQ(dm->MsgFormTable->RecordCount(), 2);
    // A new window for a closed partner has a new name.
    const QString old = carol->objectName();
    carol->close();
    TMsgForm *again = Open("carol");
    EXPECT_NE(again->objectName(), old);
}

TEST_F(MsgWindowTest, TheFontDialogReachesTheComposer) {
    dm->OwnName = "alice";
    TMsgForm *bob = Open("bob");
    TMsgForm *carol = Open("carol");
    auto *dialog = qobject_cast<TSFontForm *>(dm->ShowSingleWindow(FormNames::SFontForm));
    ASSERT_TRUE(dialog);
    // findText gives -1 when the font is not in the list, so the test needs DejaVu Sans installed.
    const int index = dialog->FontBox->findText("DejaVu Sans");
    ASSERT_GE(index, 0);
    dialog->FontBox->setCurrentIndex(index);
    dialog->OkButClick();
    // One confirmation has to reach every open message window, hence two of them.
    for (TMsgForm *w : {bob, carol})
        EXPECT_EQ(w->Chat->SendMemo->font().family(), "DejaVu Sans");
}

} // namespace
