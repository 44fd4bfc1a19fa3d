// The chat view's HTML viewer: lines appended and dropped one by one, pictures only from its
// owner or its placeholder (never from a file), links reported to the owner and never followed,
// selection across lines, long words wrapped, no tooltips.
#include "platform/htmlview/HtmlLite.h"
#include "tests/support/FileWatch.h"
#include "tests/support/Timeout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

TEST(HtmlLite, LinesAppendAndDropInOrder) {
    ThtmlLite view;
    view.AppendLine("<b>one</b>");
    view.AppendLine("two<p>two and a half</p>");
    view.AppendLine("three<br>still three");
    EXPECT_EQ(view.LineCount(), 3);
    EXPECT_EQ(view.toPlainText(), "one\ntwotwo and a half\nthree\nstill three");
    view.RemoveFirstLine();
    EXPECT_TRUE(view.toPlainText().startsWith("two")) << view.toPlainText().toStdString();
    view.RemoveFirstLine();
    EXPECT_EQ(view.toPlainText(), QString("three\nstill three"));
    view.RemoveFirstLine();
    EXPECT_EQ(view.LineCount(), 0);
    EXPECT_TRUE(view.toPlainText().isEmpty());
    view.RemoveFirstLine(); // nothing left: nothing happens
    EXPECT_EQ(view.LineCount(), 0);
}

// A long chat: lines come and go for ever; they stand one below the other without gaps, and a
// view scrolled back keeps showing the same line while older ones leave.
TEST(HtmlLite, ALongChatKeepsItsPlaces) {
    ThtmlLite view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int i = 1; i <= 2100; ++i) {
        view.AppendLine(QStringLiteral("<a href=\"http://h/%1\">line %1</a> with some words "
                                       "that wrap in a narrow view")
                            .arg(i));
        if (view.LineCount() > 1000)
            view.RemoveFirstLine();
    }
    EXPECT_EQ(view.LineCount(), 1000);
    EXPECT_TRUE(view.LineText(0).startsWith("line 1101 "));
    EXPECT_TRUE(view.LineText(999).startsWith("line 2100 "));
    for (int i = 1; i < view.LineCount(); ++i)
        ASSERT_EQ(view.LineRect(i).top(), view.LineRect(i - 1).bottom() + 1) << i;

    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(view.LineRect(500).top() + bar->value());
    const QString shown = view.LineText(500);
    ASSERT_EQ(view.LineRect(500).top(), 0);
    view.RemoveFirstLine();
    view.AppendLine("one more");
    EXPECT_EQ(view.LineText(499), shown);
    EXPECT_EQ(view.LineRect(499).top(), 0) << "the line in sight stays where it was";
}

// Every picture is answered by the view: the owner's picture, or the placeholder; nothing is
// read from a file, whatever the source names (a real picture, a FIFO, a device, a relative
// name), also when the view is drawn.
TEST(HtmlLite, PicturesComeOnlyFromTheOwner) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString png = dir.filePath("local.png");
    ASSERT_TRUE(red.save(png));
    TFifoWatch fifo(dir.filePath("pipe.gif"));
    ASSERT_TRUE(fifo.Valid());
    TFolderWatch watch(dir.path());
    ASSERT_TRUE(watch.Valid());

    ThtmlLite view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QStringList asked;
    view.OnImageRequest = [&](const QString &source) {
        asked << source;
        return QImage();
    };
    const QString fileUrl = QUrl::fromLocalFile(png).toString();
    const QStringList sources = {
        fileUrl,     png,        dir.filePath("pipe.gif"), "file://" + dir.filePath("pipe.gif"),
        "/dev/zero", "local.png"};
    QString line;
    for (const QString &s : sources)
        line += "<img src=\"" + s + "\">";
    view.AppendLine(line);
    view.AppendLine("<img src = \"" + png + "\"><img src\n=\"" + png + "\" width=300>");
    view.viewport()->repaint();
    EXPECT_EQ(asked, (sources + QStringList{png, png})) << "each picture is asked once";
    EXPECT_LT(view.LineRect(0).height(), 30) << "placeholders";
    EXPECT_GE(view.LineRect(1).height(), 300) << "a placeholder in the line's size";

    // The owner's answer, then and later.
    view.OnImageRequest = [&](const QString &) { return red; };
    view.AppendLine("<img src=\"http://example.invalid/smile.gif\">");
    EXPECT_GE(view.LineRect(2).height(), 30);
    view.InsertImage(png, red);
    EXPECT_GE(view.LineRect(0).height(), 30) << "the placeholder gave way to the picture";
    EXPECT_GE(view.LineRect(1).height(), 225) << "300 wide: 225 high";
    EXPECT_LT(view.LineRect(1).height(), 300);
    view.viewport()->repaint();

    EXPECT_EQ(watch.Opened(), QStringList()) << "no file of the folder was opened";
    EXPECT_EQ(fifo.Openings(), 0);
    EXPECT_TRUE(fifo.Stop()) << "the FIFO watch was still waiting";
    // The watch sees an opening: it would have seen the view's.
    QFile probe(png);
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    EXPECT_TRUE(watch.Opened().contains("local.png"));
}

TEST(HtmlLite, LinkClicksGoToTheOwner) {
    ThtmlLite view;
    QStringList clicked;
    view.OnHotSpotClick = [&](const QString &url) { clicked << url; };
    view.AppendLine("<a href=\"file:///etc/passwd\">AAAAAAAAAAAAAAAAAAAAAAAA</a> text");
    view.resize(400, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPoint onLink = view.PointOf(0, 3);
    EXPECT_EQ(view.LinkAt(onLink), "file:///etc/passwd");
    EXPECT_EQ(view.LinkAt(view.PointOf(0, 27)), "");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first(), "file:///etc/passwd");
    EXPECT_EQ(view.LineCount(), 1);
    // A drag that starts on the link selects; it opens nothing.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, onLink);
    QTest::mouseMove(view.viewport(), view.PointOf(0, 20));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.PointOf(0, 20));
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(view.SelectedText(), QString(17, u'A'));
}

// Selection runs across lines; the text copied is what the lines show.
TEST(HtmlLite, SelectionAcrossLinesIsCopied) {
    ThtmlLite view;
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.AppendLine("<b>first</b> line");
    view.AppendLine("second <img src=a.gif> line<br>and its row");
    view.AppendLine("third&nbsp;line");
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.PointOf(0, 6));
    QTest::mouseMove(view.viewport(), view.PointOf(2, 5));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.PointOf(2, 5));
    ASSERT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelectedText(), "line\nsecond  line\nand its row\nthird");
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.SelectedText());

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.PointOf(1, 2));
    EXPECT_EQ(view.SelectedText(), "second");
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedText(), view.toPlainText());
    // A selected line that leaves takes the selection with it.
    view.RemoveFirstLine();
    EXPECT_FALSE(view.HasSelection());
    EXPECT_TRUE(view.SelectedText().isEmpty());
}

// Words without a break wrap anywhere: no row is wider than the view; ordinary lines keep their
// words whole.
TEST(HtmlLite, LongWordsWrapAnywhere) {
    ThtmlLite view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.AppendLine(QString(5000, u'w'));
    view.AppendLine("short words only");
    const int rows = view.LineRect(0).height() / view.LineRect(1).height();
    EXPECT_GT(rows, 20);
    const QPoint lastChar = view.PointOf(0, 4999);
    EXPECT_LE(lastChar.x(), view.LineRect(0).right());
    EXPECT_EQ(view.PointOf(1, 0).y(), view.PointOf(1, 15).y()) << "one row";
}

// The view shows no tooltip, whatever a line's link carries.
TEST(HtmlLite, NoTooltipsFromLines) {
    ThtmlLite view;
    view.resize(300, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.AppendLine("<a href=\"http://x/\" title=\"<b>tip</b><img src=/dev/zero>\">hover me</a>");
    const QPoint at = view.PointOf(0, 2);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().isEmpty());
}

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
    EXPECT_LE(view.LineRect(199).bottom(), view.viewport()->height());
    EXPECT_GT(view.LineRect(199).bottom(), view.viewport()->height() - 10);
}

} // namespace
