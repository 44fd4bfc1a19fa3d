// Hostile chat lines from the loopback test server into the real program's lobby window: each
// line is shown (read, laid out and drawn) at once, no local file is opened (a watched folder
// with a real picture and a FIFO that would block whoever opened it), no tooltip comes from a
// line, and the keep-alive sent behind each line is answered. The times of the lines are
// printed; bench/chatview.cpp measures them.
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "app/Program.h"
#include "core/client/Data.h"
#include "core/ui/First.h"
#include "core/wire/Commands.h"
#include "core/wire/ServerIni.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/FileWatch.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"
#include "windows/ChatView.h"
#include "windows/Main.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

QByteArray Repeat(const QByteArray &part, int times) {
    QByteArray out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

struct THostileLine {
    const char *Name;
    QByteArray Html;
    // What the shown line begins with (its first characters).
    QString Shows;
};

TEST(HostileLinesE2E, EachIsShownAtOnceOpensNoFileAndTheKeepAliveIsAnswered) {
    QTemporaryDir watched;
    ASSERT_TRUE(watched.isValid());
    const QString png = watched.filePath("secret.png");
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(png));
    }
    const QByteArray pngPath = QFile::encodeName(png);
    const QByteArray fifoPath = QFile::encodeName(watched.filePath("pipe.gif"));
    TFifoWatch fifo(watched.filePath("pipe.gif"));
    ASSERT_TRUE(fifo.Valid());
    TFolderWatch watch(watched.path());
    ASSERT_TRUE(watch.Valid());

    QByteArray tables;
    for (int i = 0; i < 20; ++i)
        tables = "<table><tr><td>" + tables + "t</td></tr></table>";
    const QList<THostileLine> lines = {
        {"20 nested tables", tables, "tttt"},
        {"huge cell padding", "<table cellpadding=100000000><tr><td>x</td></tr></table>", "x"},
        {"word of 200,000 characters", QByteArray(200000, 'w'), "wwww"},
        {"word of 2 MB", QByteArray(2 << 20, 'm'), "mmmm"},
        {"20,000 nested b", Repeat("<b>", 20000) + "bold", "bold"},
        {"colour of 200,000 characters",
         "<font color=\"#" + QByteArray(200000, 'a') + "\">x</font>", ""},
        {"5,000 <", QByteArray(5000, '<'), "<<<<"},
        {"unclosed tags", "<font color=red size=7><b><i><u><a href=\"http://x/\">open", "open"},
        {"300 pictures", Repeat("<img src=\"" + pngPath + "\">", 300) + " .gif", ""},
        {"blanks around =", "<img src = \"" + pngPath + "\">blank", "blank"},
        {"src then a line break", "<img src\r\n=\"" + pngPath + "\">break", "break"},
        {".gif elsewhere", "<img src=\"" + pngPath + "\">see .gif", "see .gif"},
        {"file address", "<img src=\"file://" + pngPath + "\"> .gif", " .gif"},
        {"FIFO", "<img src=\"" + fifoPath + "\">fifo", "fifo"},
        {"FIFO address", "<img src=\"file://" + fifoPath + "\">fifo", "fifo"},
        {"device", "<img src = \"/dev/zero\"><img src = \"/dev/urandom\">dev", "dev"},
        {"link title", "<a href=\"http://x/\" title=\"<img src = '" + pngPath + "'>\">hover</a>",
         "hover"},
        {"20,000 breaks", Repeat("<br>", 20000) + "x", ""},
    };

    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(LogOnThroughWindow("General Chat", "bob", "secret2"));
    auto main = [] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); };
    ASSERT_TRUE(Wait([&] { return main() && main()->isVisible(); }))
        << program.dialogs.shown.size();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main()));
    ThtmlLite *view = main()->Chat->ChMemo;
    ASSERT_TRUE(Wait([&] { return !program.server.ReceivedWord("GetRooms").isEmpty(); }));
    const int session = program.server.Sessions().value(0);

    double worst = 0;
    for (const THostileLine &line : lines) {
        SCOPED_TRACE(line.Name);
        const int before = view->LineCount();
        const qsizetype answered = program.server.ReceivedWord("p").size();
        QElapsedTimer clock;
        clock.start();
        program.server.Send(session, Cmd::MakeChatMsg(Cmd::LobbyRoom, "robin", line.Html));
        program.server.SendKeepAlive(session);
        ASSERT_TRUE(Wait([&] { return view->LineCount() == before + 1; }));
        view->viewport()->repaint();
        const double shownMs = double(clock.nsecsElapsed()) / 1e6;
        worst = std::max(worst, shownMs);
        std::printf("[ hostile  ] %-30s shown %8.1f ms\n", line.Name, shownMs);
        EXPECT_TRUE(view->LineText(before).startsWith(line.Shows))
            << view->LineText(before).left(40).toStdString();
        ASSERT_TRUE(Wait([&] { return program.server.ReceivedWord("p").size() == answered + 1; }))
            << "the keep-alive behind the line";
        // Generous: the line is read, laid out and drawn in milliseconds (bench/chatview.cpp);
        // a client that froze on it (the measured freezes lasted 10 s to minutes) fails here.
        EXPECT_LT(shownMs, 3000);
    }
    std::printf("[ hostile  ] worst %.1f ms\n", worst);
    // ChatLines holds what the view read of each line, not the megabytes that came.
    for (const QByteArray &kept : main()->Chat->ChatLines().Lines())
        EXPECT_LE(kept.size(), ChatLine::kMaxHtml + 5);

    // Hovering the link with a title shows no tooltip.
    const int link = view->LineCount() - 2;
    ASSERT_TRUE(view->LineText(link).startsWith("hover"));
    view->verticalScrollBar()->setValue(view->LineRect(link).top() +
                                        view->verticalScrollBar()->value());
    const QPoint at = view->PointOf(link, 2);
    ASSERT_EQ(view->LinkAt(at), "http://x/");
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    EXPECT_FALSE(QToolTip::isVisible());
    view->viewport()->repaint();

    EXPECT_EQ(watch.Opened(), QStringList()) << "no file of the watched folder was opened";
    EXPECT_EQ(fifo.Openings(), 0);
    EXPECT_TRUE(fifo.Stop()) << "the FIFO watch was waiting to the end";
    QFile probe(png);
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    EXPECT_TRUE(watch.Opened().contains("secret.png")) << "the watch sees openings";
    EXPECT_TRUE(program.dialogs.shown.isEmpty());
}

} // namespace
