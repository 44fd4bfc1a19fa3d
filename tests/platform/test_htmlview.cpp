// The chat view's HTML viewer: lines appended and dropped one by one, pictures only from its
// owner (never from a file), links reported to the owner and never followed.
#include "platform/htmlview/HtmlLite.h"
#include "tests/support/Timeout.h"

#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

TEST(HtmlLite, LinesAppendAndDropInOrder) {
    ThtmlLite view;
    view.AppendLine("<b>one</b>");
    view.AppendLine("two<p>two and a half</p>");
    view.AppendLine("three<br>still three");
    EXPECT_EQ(view.LineCount(), 3);
    view.RemoveFirstLine();
    EXPECT_TRUE(view.toPlainText().startsWith("two")) << view.toPlainText().toStdString();
    view.RemoveFirstLine();
    EXPECT_EQ(view.toPlainText(), QString("three\nstill three"));
    view.RemoveFirstLine();
    EXPECT_EQ(view.LineCount(), 0);
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

// A long chat moves its lines into a fresh document now and then; the lines, their order, their
// blocks and the owner's hooks stay as they were.
TEST(HtmlLite, ALongChatStartsFreshDocuments) {
    ThtmlLite view;
    QStringList clicked;
    view.OnHotSpotClick = [&](const QString &url) { clicked << url; };
    for (int i = 1; i <= 2100; ++i) {
        view.AppendLine(QStringLiteral("<a href=\"http://h/%1\">line %1</a><p>part</p>").arg(i));
        if (view.LineCount() > 1000)
            view.RemoveFirstLine();
    }
    EXPECT_EQ(view.Renewals(), 1);
    EXPECT_EQ(view.LineCount(), 1000);
    const QString text = view.toPlainText();
    EXPECT_TRUE(text.startsWith("line 1101\npart")) << text.left(30).toStdString();
    EXPECT_TRUE(text.endsWith("line 2100\npart"));
    view.RemoveFirstLine();
    EXPECT_TRUE(view.toPlainText().startsWith("line 1102\npart"));
    emit view.anchorClicked(QUrl("http://h/2100"));
    EXPECT_EQ(clicked, QStringList{"http://h/2100"});
}

TEST(HtmlLite, PicturesComeOnlyFromTheOwner) {
    QTemporaryDir dir;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath("local.png");
    ASSERT_TRUE(red.save(path));

    ThtmlLite view;
    QStringList asked;
    view.OnImageRequest = [&](const QString &source) {
        asked << source;
        return QImage();
    };
    const QString fileUrl = QUrl::fromLocalFile(path).toString();
    view.AppendLine("<img src=\"" + fileUrl + "\"><img src=\"local.png\">");
    view.resize(200, 100);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.contains(fileUrl));
    // The document holds no picture data for either source: nothing was read from the file.
    for (const QString &src : {fileUrl, QString("local.png")}) {
        const QVariant res = view.document()->resource(QTextDocument::ImageResource, QUrl(src));
        EXPECT_FALSE(res.isValid() && !res.value<QImage>().isNull()) << src.toStdString();
    }

    view.OnImageRequest = [&](const QString &) { return red; };
    view.AppendLine("<img src=\"http://example.invalid/smile.gif\">");
    QCoreApplication::processEvents();
    const QVariant given = view.document()->resource(QTextDocument::ImageResource,
                                                     QUrl("http://example.invalid/smile.gif"));
    EXPECT_FALSE(given.value<QImage>().isNull());
}

TEST(HtmlLite, LinkClicksGoToTheOwner) {
    ThtmlLite view;
    QStringList clicked;
    view.OnHotSpotClick = [&](const QString &url) { clicked << url; };
    view.AppendLine("<a href=\"file:///etc/passwd\">AAAAAAAAAAAAAAAAAAAAAAAA</a>");
    view.resize(400, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTextCursor c(view.document());
    c.setPosition(3);
    const QPoint at = view.cursorRect(c).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first(), "file:///etc/passwd");
    EXPECT_TRUE(view.source().isEmpty()); // not followed
    EXPECT_EQ(view.LineCount(), 1);
}

} // namespace

namespace {

// Lines that arrive together are scrolled to once, when the event loop runs: the view ends at
// its last line.
TEST(HtmlLite, ScrollsToTheEndOnceTheLoopRuns) {
    ThtmlLite view;
    view.resize(300, 100);
    view.show();
    for (int i = 0; i < 200; ++i) {
        view.AppendLine("line " + QString::number(i));
        view.ScrollToEnd();
    }
    QScrollBar *bar = view.verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, kTimeout));
}

} // namespace
