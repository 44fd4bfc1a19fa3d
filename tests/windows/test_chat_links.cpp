// The insert-link panel and the chat view's menu in the real lobby, room and private windows:
// the panel opened in the middle of its host, the kinds' prefixes through the radio buttons, OK's
// markup in the composer and the shared history file, Paste; the menu opened by a right-click
// over a link or a selection, its "Copy", "Copy ShortCut" and "Select" through the real menu, and
// the private window's differences.
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Chat.h"
#include "platform/memdata/MemTable.h"
#include "windows/ChatLinkPanel.h"
#include "windows/ChatPictures.h"
#include "windows/ChatView.h"
#include "windows/ChatViewMenu.h"
#include "windows/Main.h"
#include "windows/Msg.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test runs against a program started as alice, with windows made through Show. The fixture
// owns those windows: a test only borrows the pointers, and TearDown deletes the windows while the
// program is still running.
class ChatLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.Start("alice"));
        // The clipboard belongs to the whole application, so text left by an earlier test could
        // otherwise satisfy a check here.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // The windows must go before Stop, since they were built on the running program. A window
        // already destroyed has turned its QPointer null, and deleting null does nothing.
        for (QPointer<QWidget> &w : windows)
            delete w;
        program.Stop();
    }
    // Clicks, focus and geometry need a window that is really on screen, hence the wait. The check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    template <class T> T *Show() {
        auto *w = new T;
        windows << w;
        w->resize(900, 650);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
        return w;
    }
    // The text "(none)" keeps a file that could not be opened apart from one that is there but
    // empty.
    QByteArray History() const {
        QFile f(program.FilePath("Data/urledit.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    static void Click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Replaces the whole address, prefix included, without sending keys, so neither focus nor
    // cursor position matters.
    static void Type(TChatLinkPanel *p, const QString &text) { p->URLEdit->setEditText(text); }
    static QString Text(TChatLinkPanel *p) { return p->URLEdit->currentText(); }

    TestDataModule program;
    QList<QPointer<QWidget>> windows;
};

TEST_F(ChatLinksTest, ThePanelOpensInTheMiddleOfItsHostWithAFreshAddress) {
    auto *lobby = Show<TMainForm>();
    auto *msg = Show<TMsgForm>();
    struct Case {
        const char *name;
        TChatView *chat;
        QWidget *host;
        const char *title;
        const char *titleName;
    };
    // The private row takes its host from the panel's own parent, so its position is measured
    // against whatever widget holds the panel. The lobby row names LChatPanel outright.
    const QList<Case> cases = {
        {"lobby", lobby->Chat, lobby->LChatPanel, "Enter  Address", "InsLabel"},
        {"private", msg->Chat, msg->Chat->LinkPanel->URLPanel->parentWidget(), "Enter Address",
         "URLabel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChatLinkPanel *p = c.chat->LinkPanel;
        EXPECT_FALSE(p->URLPanel->isVisible());
        EXPECT_EQ(c.chat->URLBut->toolTip(), "Insert URL");
        EXPECT_EQ(p->URLPanel->parentWidget(), c.host);
        EXPECT_EQ(p->TitleLabel->text(), c.title);
        EXPECT_EQ(p->TitleLabel->objectName(), c.titleName);
        Click(c.chat->URLBut);
        ASSERT_TRUE(p->URLPanel->isVisible());
        // Each half is rounded down on its own. A host 900 wide with a panel 301 wide gives 450 -
        // 150 = 300, while (900 - 301) / 2 would give 299, so the order of the divisions matters
        // here.
        EXPECT_EQ(p->URLPanel->x(), c.host->width() / 2 - p->URLPanel->width() / 2);
        EXPECT_EQ(p->URLPanel->y(), c.host->height() / 2 - p->URLPanel->height() / 2);
        EXPECT_EQ(Text(p), "http://");
        EXPECT_TRUE(p->WebCheck->isChecked());
        // The kind stays between openings; the address starts again.
        Click(p->FtpCheck);
        EXPECT_EQ(Text(p), "ftp://");
        Click(p->CancelBut);
        EXPECT_FALSE(p->URLPanel->isVisible());
        Click(c.chat->URLBut);
        EXPECT_TRUE(p->FtpCheck->isChecked());
        EXPECT_EQ(Text(p), "http://");
        EXPECT_EQ(p->URLEdit->lineEdit()->cursorPosition(), 7);
        Click(p->CancelBut);
    }
}

TEST_F(ChatLinksTest, TheKindButtonsChangeTheAddressesBeginning) {
    auto *lobby = Show<TMainForm>();
    TChatLinkPanel *p = lobby->Chat->LinkPanel;
    Click(lobby->Chat->URLBut);
    // The button is a pointer to member, so the table can name it without a panel; p->*s.button
    // then finds it in the lobby's panel.
    struct Step {
        const char *typed; // nothing: the text the last step left
        QRadioButton *TChatLinkPanel::*button;
        const char *after;
    };
    const QList<Step> steps = {
        {"mailto:bob@x.org", &TChatLinkPanel::FtpCheck, "ftp://bob@x.org"},
        {"FTP://files.org", &TChatLinkPanel::WebCheck, "http://files.org"},
        {nullptr, &TChatLinkPanel::WebCheck, "http://files.org"}, // chosen again: nothing
        {nullptr, &TChatLinkPanel::EmailCheck, "mailto:files.org"},
        {"x.org", &TChatLinkPanel::FtpCheck, "ftp://x.org"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.after);
        if (s.typed)
            Type(p, s.typed);
        Click(p->*s.button);
        EXPECT_TRUE((p->*s.button)->isChecked());
        EXPECT_EQ(Text(p), s.after);
        EXPECT_EQ(p->URLEdit->lineEdit()->cursorPosition(), Text(p).size());
    }
}

TEST_F(ChatLinksTest, OkWritesTheMarkupIntoTheComposerAndKeepsTheHistory) {
    auto *lobby = Show<TMainForm>();
    TChatView *chat = lobby->Chat;
    TChatLinkPanel *p = chat->LinkPanel;
    struct Case {
        QRadioButton *TChatLinkPanel::*kind;
        const char *typed;
        const char *appended;
        const char *history; // the file afterwards
    };
    const QList<Case> cases = {
        {&TChatLinkPanel::WebCheck, "pics.org/cat.jpg", "<img src=\"http://pics.org/cat.jpg\">",
         "http://pics.org/cat.jpg\r\n"},
        {&TChatLinkPanel::WebCheck, "ftp://files.org",
         "<a href=\"ftp://files.org\" target=\"blank\">ftp://files.org</a>",
         "ftp://files.org\r\nhttp://pics.org/cat.jpg\r\n"},
        {&TChatLinkPanel::EmailCheck, "bob@x.org",
         "<a href=\"bob@x.org\" target=\"blank\">bob@x.org</a>",
         "bob@x.org\r\nftp://files.org\r\nhttp://pics.org/cat.jpg\r\n"},
        // The same address again stays once, at its place.
        {&TChatLinkPanel::WebCheck, "http://pics.org/cat.jpg",
         "<img src=\"http://pics.org/cat.jpg\">",
         "bob@x.org\r\nftp://files.org\r\nhttp://pics.org/cat.jpg\r\n"},
        // One that differs in case is another.
        {&TChatLinkPanel::WebCheck, "FTP://files.org",
         "<a href=\"FTP://files.org\" target=\"blank\">FTP://files.org</a>",
         "FTP://files.org\r\nbob@x.org\r\nftp://files.org\r\nhttp://pics.org/cat.jpg\r\n"},
    };
    // Starting with some text shows that the markup is added behind it rather than replacing it.
    chat->SendMemo->setPlainText("look: ");
    QString composer = "look: ";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Click(chat->URLBut);
        // The kind is chosen before the text is set, because changing it rewrites the address's
        // beginning.
        Click(p->*c.kind);
        Type(p, c.typed);
        Click(p->OKBut);
        composer += c.appended;
        EXPECT_EQ(chat->SendMemo->toPlainText(), composer);
        EXPECT_FALSE(p->URLPanel->isVisible());
        EXPECT_TRUE(chat->SendMemo->hasFocus());
        // Focus and cursor return to the end of the composer, so the user can go on writing after
        // the markup.
        EXPECT_EQ(chat->SendMemo->textCursor().position(), composer.size());
        EXPECT_EQ(History(), c.history);
    }
    // The other windows read the same history when their panel opens.
    auto *msg = Show<TMsgForm>();
    // Five OKs with one repeat leave four entries. This window was created after them and has the
    // list without its button being pressed.
    EXPECT_EQ(msg->Chat->LinkPanel->URLEdit->count(), 4);
    EXPECT_EQ(msg->Chat->LinkPanel->URLEdit->itemText(0), "FTP://files.org");
}

TEST_F(ChatLinksTest, WhatIsTypedIntoTheOpenPanelOfThePrivateWindowStaysThere) {
    auto *msg = Show<TMsgForm>();
    TChatView *chat = msg->Chat;
    // Closed: a key typed elsewhere lands in the composer, as before.
    QTest::keyClicks(chat->ChMemo, "ab");
    EXPECT_EQ(chat->SendMemo->toPlainText(), "ab");
    Click(chat->URLBut);
    ASSERT_TRUE(chat->LinkPanel->URLEdit->hasFocus());
    // The keys go to whichever widget holds the focus, as a real keyboard's would, so a window
    // that pulled the focus back to the composer would fail here.
    QTest::keyClicks(QApplication::focusWidget(), "x.org/a.gif");
    EXPECT_EQ(Text(chat->LinkPanel), "http://x.org/a.gif");
    EXPECT_EQ(chat->SendMemo->toPlainText(), "ab");
    Click(chat->LinkPanel->OKBut);
    EXPECT_EQ(chat->SendMemo->toPlainText(), "ab<img src=\"http://x.org/a.gif\">");
}

TEST_F(ChatLinksTest, PasteTakesTextFromTheClipboardOnly) {
    auto *lobby = Show<TMainForm>();
    TChatLinkPanel *p = lobby->Chat->LinkPanel;
    Click(lobby->Chat->URLBut);
    QApplication::clipboard()->setText("http://pasted.org/a.gif");
    Click(p->PasteBut);
    EXPECT_EQ(Text(p), "http://pasted.org/a.gif");
    QImage picture(4, 4, QImage::Format_RGB32);
    // Setting an image also removes the earlier text from the clipboard, so this Paste finds no
    // text and must leave the address alone.
    QApplication::clipboard()->setImage(picture);
    Click(p->PasteBut);
    EXPECT_EQ(Text(p), "http://pasted.org/a.gif");
}

TEST_F(ChatLinksTest, AHistoryThatCannotBeWrittenLeavesTheComposerRight) {
    auto *lobby = Show<TMainForm>();
    // A folder where the file would be: the write fails, OK goes on.
    ASSERT_TRUE(QDir(program.Path()).mkpath("Data/urledit.dat"));
    // The panel is used as normal from here: adding the prefix, writing the markup and closing
    // must not depend on the history being saved.
    Click(lobby->Chat->URLBut);
    Type(lobby->Chat->LinkPanel, "example.org");
    Click(lobby->Chat->LinkPanel->OKBut);
    EXPECT_EQ(lobby->Chat->SendMemo->toPlainText(),
              "<a href=\"http://example.org\" target=\"blank\">http://example.org</a>");
    EXPECT_FALSE(lobby->Chat->LinkPanel->URLPanel->isVisible());
}

// ---- The view's menu ----

class ChatMenuTest : public ChatLinksTest {
protected:
    // Right-click at a point of the view; the menu's place when it opened.
    static bool RightClick(ThtmlLite *view, QPoint at) {
        // Mouse events of a scrolling view arrive at its viewport. The click must return while the
        // menu is still open; one run with exec() would block here until it closed.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
        // This accepts any popup; Choose then checks that the expected menu is the visible one.
        return QApplication::activePopupWidget() != nullptr;
    }
    // Clicks the item's own rectangle instead of triggering the action, so the menu's mouse
    // handling is tested too. A failed ASSERT leaves only this helper, and the calling test runs
    // on.
    static void Choose(QMenu *menu, QAction *item) {
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // A menu still open would swallow the next click on the view.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, kTimeout));
    }
    static void Drag(ThtmlLite *view, QPoint from, QPoint to) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        // The move is built by hand so that it reports the left button as held, which marks it as
        // a drag; for a move, the button that caused the event is NoButton.
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    }
};

TEST_F(ChatMenuTest, CopyShortCutCopiesTheLinkUnderThePointer) {
    auto *lobby = Show<TMainForm>();
    TChatView *chat = lobby->Chat;
    chat->AppendChatLine("bob", "see <a href=\"http://example.org/page\">the page</a> now");
    ThtmlLite *view = chat->ChMemo;
    // Positions count shown characters, not tags: "see " fills 0 to 3 and "the page" 4 to 11, so 6
    // lies inside the link.
    const QPoint onLink = view->PointOf(0, 6);
    ASSERT_EQ(view->LinkAt(onLink), "http://example.org/page");
    ASSERT_TRUE(RightClick(view, onLink));
    QMenu *menu = chat->Menu->ChPopupMenu;
    // The lobby's menu opens 16 pixels below the pointer; the private window's uses 26.
    EXPECT_EQ(menu->pos().y(), view->viewport()->mapToGlobal(onLink).y() + 16);
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, (QStringList{"Select", "-", "Copy", "Copy ShortCut"}));
    Choose(menu, chat->Menu->CopyShortCut1);
    // The link's address is copied, not its visible words "the page".
    EXPECT_EQ(QApplication::clipboard()->text(), "http://example.org/page");
    // "Select" before any selection puts the word "Select" into the composer.
    ASSERT_TRUE(RightClick(view, view->PointOf(0, 1)));
    Choose(menu, chat->Menu->Select1);
    EXPECT_EQ(chat->SendMemo->toPlainText(), " Select ");
}

TEST_F(ChatMenuTest, SelectAndCopyTakeTheSelection) {
    auto *lobby = Show<TMainForm>();
    TChatView *chat = lobby->Chat;
    ThtmlLite *view = chat->ChMemo;
    chat->AppendChatLine("bob", "the first line of this chat, long enough to be cut short");
    chat->AppendChatLine("bob", "second");
    // From the first line's tenth character to the start of the second: a break at the end.
    Drag(view, view->PointOf(0, 10), view->PointOf(1, 0));
    ASSERT_TRUE(view->HasSelection());
    const QString selected = view->SelectedText();
    ASSERT_TRUE(selected.endsWith('\n'));
    // This point lies past the selection's end, so the right-click must neither clear nor move the
    // selection.
    ASSERT_TRUE(RightClick(view, view->PointOf(1, 3)));
    EXPECT_EQ(chat->Menu->Select1->text(), ShortenPath(selected));
    // The leading dots prove that the text was really cut; with a short selection the comparison
    // above would hold without any shortening.
    EXPECT_TRUE(chat->Menu->Select1->text().startsWith("..."));
    Choose(chat->Menu->ChPopupMenu, chat->Menu->Copy1);
    // Copy drops the final line break, while "Copy ShortCut" below keeps it.
    EXPECT_EQ(QApplication::clipboard()->text(), selected.chopped(1));
    ASSERT_TRUE(RightClick(view, view->PointOf(1, 3)));
    Choose(chat->Menu->ChPopupMenu, chat->Menu->Select1);
    // The composer receives the shortened caption between two spaces, not the full selection.
    EXPECT_EQ(chat->SendMemo->toPlainText(), " " + ShortenPath(selected) + " ");
    // The remembered text is the selection too.
    ASSERT_TRUE(RightClick(view, view->PointOf(1, 3)));
    Choose(chat->Menu->ChPopupMenu, chat->Menu->CopyShortCut1);
    EXPECT_EQ(QApplication::clipboard()->text(), selected);
}

TEST_F(ChatMenuTest, ThePrivateWindowsMenuOpensOnlyOverALinkOrASelection) {
    auto *msg = Show<TMsgForm>();
    TChatView *chat = msg->Chat;
    ThtmlLite *view = chat->ChMemo;
    chat->AppendShownLine("plain words and <a href=\"http://x.org/\">a link</a><br> ");
    // With neither link nor selection at "plain", no menu may appear, whereas the lobby opens one
    // over ordinary words.
    EXPECT_FALSE(RightClick(view, view->PointOf(0, 2)));
    // "plain words and " takes 16 characters, so 18 falls inside "a link".
    const QPoint onLink = view->PointOf(0, 18);
    ASSERT_FALSE(view->LinkAt(onLink).isEmpty());
    ASSERT_TRUE(RightClick(view, onLink));
    EXPECT_EQ(chat->Menu->ChPopupMenu->pos().y(), view->viewport()->mapToGlobal(onLink).y() + 26);
    Choose(chat->Menu->ChPopupMenu, chat->Menu->CopyShortCut1);
    EXPECT_EQ(QApplication::clipboard()->text(), "http://x.org/");
}

TEST_F(ChatMenuTest, ASelectionWithAnAmpersandIsInsertedAsShown) {
    auto *lobby = Show<TMainForm>();
    TChatView *chat = lobby->Chat;
    ThtmlLite *view = chat->ChMemo;
    chat->AppendChatLine("bob", "salt &amp; pepper");
    view->SelectAll();
    ASSERT_TRUE(RightClick(view, view->PointOf(0, 1)));
    Choose(chat->Menu->ChPopupMenu, chat->Menu->Select1);
    // Qt reads a single ampersand in a menu text as a shortcut mark, so the inserted text must
    // show exactly one, whatever the caption needs.
    EXPECT_EQ(chat->SendMemo->toPlainText(), " salt & pepper ");
}

TEST(RoomPictures, TheRoomTakesEveryFileSourceAsALocalFile) {
    TestDataModule program;
    ASSERT_TRUE(program.Start());
    {
        auto room = std::make_unique<TChatForm>();
        auto lobby = std::make_unique<TMainForm>();
        // The same line goes to both windows: the room records the file source unchanged, while
        // the lobby puts the none.gif address in its place.
        const QByteArray line = "<img src=\"file://host/pics/a.gif\">";
        room->Chat->AppendChatLine("bob", line);
        lobby->Chat->AppendChatLine("bob", line);
        EXPECT_EQ(room->Chat->Pictures->ChMemoSrcTable->Text(0, 1), "file://host/pics/a.gif");
        EXPECT_EQ(lobby->Chat->Pictures->ChMemoSrcTable->Text(0, 1),
                  "http://127.0.0.1/images/none.gif");
    }
    // The block above has already destroyed both windows, so they never see these globals as null,
    // and later tests do not find them still set.
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
