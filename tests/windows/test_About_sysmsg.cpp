// The about box (one at a time, its version and pictures) and the system-message windows (one
// per message, each with its own text, shown as plain text in red above the other windows).
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "platform/vcl/Application.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace dialogtest;

namespace {

// Shows real windows, reads their controls back and closes them through their own buttons. Windows
// are held in QPointer across a close, because closing destroys the object and a plain pointer
// would dangle. The about form comes from ShowAboutForm, which returns the one already open, while
// message windows are made with new and given their text before they are shown. Shown reduces a
// memo to its text plus one flag, which is how the tests tell literal characters from rendered
// markup.
class SmallWindows : public DialogFixture {};

TEST_F(SmallWindows, TheAboutBoxIsOneWindowWithItsVersion) {
    QPointer<TAboutForm> box = ShowAboutForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(ShowAboutForm(), box.data()) << "opening it again shows the same window";
    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->Frame->Caption(), "About");
    EXPECT_EQ(box->size(), QSize(267, 209));
    EXPECT_EQ(box->Label2->text(), "Version:");
    EXPECT_EQ(box->Label3->text(), "8.5");
    EXPECT_EQ(box->Image1->pixmap().size(), QSize(85, 78));
    EXPECT_EQ(box->Image2->pixmap().size(), QSize(152, 46));
    EXPECT_EQ(box->OKBut->Caption(), "OK");
    EXPECT_TRUE(LayoutFaults(box).isEmpty()) << LayoutFaults(box).join("; ").toStdString();
    Click(box->OKBut);
    EXPECT_TRUE(fakes::WindowGone(box));
    // The name must be free again here, since the next ShowAboutForm has to build a new window
    // instead of returning the closed one.
    EXPECT_EQ(vcl::FindForm(FormNames::AboutForm), nullptr);
    QPointer<TAboutForm> again = ShowAboutForm();
    EXPECT_TRUE(again);
    // This window is closed from the frame, the first one by its OK button; both ways must destroy
    // it.
    again->Frame->CloseButtonClick();
    EXPECT_TRUE(fakes::WindowGone(again));
}

// What the memo shows of a message: its text, and whether any of it is formatted (bold, a
// link, a picture) rather than plain.
struct TShown {
    QString text;
    bool formatted = false;
};
TShown Shown(const TSMsgForm &w) {
    TShown shown{w.MsgMemo->toPlainText()};
    const QTextDocument *doc = w.MsgMemo->document();
    // A fragment is a run of characters with one format, so a single bold word in a line is enough
    // to set the flag.
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() || f.isAnchor() || f.fontWeight() > QFont::Normal)
                shown.formatted = true;
        }
    return shown;
}

TEST_F(SmallWindows, AnAdministratorsMessageIsShownAsPlainText) {
    struct Case {
        const char *message;
        const char *shown;
    } cases[] = {
        {"Server restarts at 22:00", "Server restarts at 22:00"},
        {"<b>Bold</b> <a href=\"http://x/\">link</a> <img src=\"file:///etc/passwd\">",
         "<b>Bold</b> <a href=\"http://x/\">link</a> <img src=\"file:///etc/passwd\">"},
        {"Line one\r\nLine two", "Line one\nLine two"},
        {"&amp; &lt;tag&gt;", "&amp; &lt;tag&gt;"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // As the dispatcher does it: a new window, its text, then shown.
        auto *w = new TSMsgForm;
        static_cast<ISysMsgWindow *>(w)->SetMessageText(QString::fromUtf8(c.message));
        w->show();
        // toPlainText separates lines with a single "\n", which is why "\r\n" in a message is
        // expected back as "\n".
        const TShown shown = Shown(*w);
        EXPECT_EQ(shown.text, QString::fromUtf8(c.shown)) << c.message;
        EXPECT_FALSE(shown.formatted) << c.message;
        EXPECT_TRUE(w->MsgMemo->isReadOnly());
        // The guard is taken before close() so that it can see the deletion; w must not be used
        // after that.
        QPointer<TSMsgForm> gone(w);
        w->close();
        EXPECT_TRUE(fakes::WindowGone(gone));
    }
}

TEST_F(SmallWindows, EachMessageHasItsOwnWindowAboveTheOthers) {
    QPointer<TSMsgForm> first = new TSMsgForm;
    QPointer<TSMsgForm> second = new TSMsgForm;
    first->SetMessageText("first");
    second->SetMessageText("second");
    first->show();
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(first->MsgMemo->toPlainText(), "first");
    EXPECT_EQ(second->MsgMemo->toPlainText(), "second");
    for (TSMsgForm *w : {first.data(), second.data()}) {
        EXPECT_EQ(w->windowTitle(), "System message");
        EXPECT_EQ(w->Frame->Caption(), "System message");
        EXPECT_EQ(w->Label1->text(), "System message");
        EXPECT_EQ(w->CloseBut->Caption(), "CLOSE");
        EXPECT_EQ(w->size(), QSize(299, 191));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(w->MsgMemo->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(w->MsgMemo->Color(), dm->Skin.EditsColor);
        EXPECT_TRUE(LayoutFaults(w).isEmpty()) << LayoutFaults(w).join("; ").toStdString();
    }
    Click(first->CloseBut);
    EXPECT_TRUE(fakes::WindowGone(first));
    // The pointer is tested first because it would be null if closing the first window had taken
    // this one with it.
    EXPECT_TRUE(second && second->isVisible()) << "closing one leaves the other";
    second->Frame->CloseButtonClick();
    EXPECT_TRUE(fakes::WindowGone(second));
}

} // namespace
