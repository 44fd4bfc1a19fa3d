// The chat view under load, in a lobby chat view as the window carries it:
// - the cost of one incoming line into a view that already shows 1000 formatted lines (bold,
//   colours, a link), the oldest line leaving; beside it, in the same run, the reference of a
//   QTextBrowser that takes each line with insertHtml and drops its oldest block, as the view
//   did before it kept lines, and the bare cost of reading a line (the floor);
// - each hostile line of the table below, from its arrival to the view drawn, and the worst;
// - the memory of a view after 20,000 lines against that after 1000 (RSS counters).
#include "bench/LobbyView.h"
#include "bench/WidgetBenchMain.h"

#include "windows/ChatView.h"
#include "core/client/ChatFormat.h"
#include "core/wire/ChatHtml.h"
#include "core/wire/ChatLine.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Codec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

QByteArray Line(int i) {
    TChatStyle style;
    style.Bold = i % 2 == 0;
    style.NameColor = 0x00FFFF;
    style.TextColor = 0xFF8040 + uint32_t(i % 7);
    return FormatChatLine(AutoLinkFirstUrl("line " + QByteArray::number(i) +
                                           " with a link http://example.org/page" +
                                           QByteArray::number(i) + " and some more words"),
                          style, "bot" + QByteArray::number(i % 5));
}

double RssMegabytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// One turn of the event loop after a line, as the window has between two frames: the view
// scrolls to its end and draws what is in sight.
void Settle(QWidget *w) {
    QCoreApplication::processEvents();
    w->repaint();
}

void BM_IncomingLineIntoAFullView(benchmark::State &state) {
    TLobbyView view;
    for (int i = 0; i < 1000; ++i)
        view.chat->AppendChatLine("bot", Line(i));
    Settle(view.chat->ChMemo->viewport());
    int i = 1000;
    for (auto _ : state)
        view.chat->AppendChatLine("bot", Line(i++));
    state.counters["lines"] = view.chat->ChMemo->LineCount();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncomingLineIntoAFullView)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The same with the view drawn after every line (a flood that the event loop keeps up with).
void BM_IncomingLineIntoAFullViewDrawn(benchmark::State &state) {
    TLobbyView view;
    for (int i = 0; i < 1000; ++i)
        view.chat->AppendChatLine("bot", Line(i));
    Settle(view.chat->ChMemo->viewport());
    int i = 1000;
    for (auto _ : state) {
        view.chat->AppendChatLine("bot", Line(i++));
        Settle(view.chat->ChMemo->viewport());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncomingLineIntoAFullViewDrawn)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The floor: reading the line alone (sanitizer and line reader), nothing laid out.
void BM_ReadingALine(benchmark::State &state) {
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadChatLine(SanitizeChatHtml(Line(i++) + "<br> ")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadingALine)->Unit(benchmark::kMicrosecond);

// The reference: one document in a QTextBrowser, each line inserted with insertHtml as its own
// block and the oldest block removed.
void BM_ReferenceOneDocument(benchmark::State &state) {
    QTextBrowser view;
    view.resize(800, 500);
    view.show();
    QCoreApplication::processEvents();
    auto add = [&](int i) {
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::End);
        if (!view.document()->isEmpty())
            cursor.insertBlock();
        cursor.insertHtml(vcl::FromAnsi(SanitizeChatHtml(Line(i)) + "<br> "));
    };
    for (int i = 0; i < 1000; ++i)
        add(i);
    int i = 1000;
    for (auto _ : state) {
        add(i++);
        QTextCursor first(view.document());
        first.movePosition(QTextCursor::Start);
        first.setPosition(view.document()->findBlockByNumber(1).position(),
                          QTextCursor::KeepAnchor);
        first.removeSelectedText();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceOneDocument)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// ---- Hostile lines ----

QByteArray Repeat(const QByteArray &part, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

struct THostile {
    const char *Name;
    QByteArray Html;
};

QList<THostile> HostileLines() {
    QByteArray tables, bolds, lts, pictures, breaks, fonts;
    for (int i = 0; i < 20; ++i)
        tables = "<table><tr><td>" + tables + "x</td></tr></table>";
    for (int i = 0; i < 20000; ++i)
        bolds += "<b>";
    for (int i = 0; i < 5000; ++i)
        lts += "<";
    for (int i = 0; i < 300; ++i)
        pictures += "<img src=\"http://example.invalid/p" + QByteArray::number(i) + ".gif\">";
    for (int i = 0; i < 20000; ++i)
        breaks += "<br>";
    for (int i = 0; i < 2000; ++i)
        fonts += "<font face=\"Face" + QByteArray::number(i) + "\" size=\"" +
                 QByteArray::number(i % 9) + "\">f";
    return {
        {"20 nested tables", tables},
        {"table cellpadding 100000000", "<table cellpadding=100000000><tr><td>x</td></tr></table>"},
        {"word of 200,000 characters", QByteArray(200000, 'w')},
        {"word of 2 MB", QByteArray(2 << 20, 'w')},
        {"20,000 nested b", bolds + "x"},
        {"colour of 200,000 characters",
         "<font color=\"#" + QByteArray(200000, 'f') + "\">x</font>"},
        {"5,000 <", lts},
        {"unclosed tags", "<font color=red><b><i><u><a href=\"http://x/\">open <img src=x.gif"},
        {"300 pictures", pictures},
        {"picture src = path", "<img src = \"/dev/zero\"> .gif"},
        {"20,000 breaks", breaks},
        {"2,000 fonts", fonts},
        {"link title", "<a href=\"http://x/\" title=\"<img src=/dev/zero>\">x</a>"},
        {"51,200 words", QByteArray(51200 / 5, 'x').replace("xxxxx", "word ") + "word"},
        {"every bound at once",
         Repeat("<img src=\"http://h/a.gif\" width=512 height=512><br><font size=7><b><i><u>"
                "<a href=\"http://h/\">" +
                    QByteArray(500, 'z') + " ",
                100)},
    };
}

void BM_HostileLine(benchmark::State &state) {
    const THostile hostile = HostileLines().at(int(state.range(0)));
    state.SetLabel(hostile.Name);
    TLobbyView view;
    for (int i = 0; i < 1000; ++i)
        view.chat->AppendChatLine("bot", Line(i));
    Settle(view.chat->ChMemo->viewport());
    for (auto _ : state) {
        view.chat->AppendChatLine("bot", hostile.Html);
        Settle(view.chat->ChMemo->viewport());
    }
}
BENCHMARK(BM_HostileLine)
    ->DenseRange(0, int(HostileLines().size()) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Every hostile line once, into a full view: the worst time of one line, arrival to drawn.
void BM_WorstHostileLine(benchmark::State &state) {
    for (auto _ : state) {
        TLobbyView view;
        for (int i = 0; i < 1000; ++i)
            view.chat->AppendChatLine("bot", Line(i));
        Settle(view.chat->ChMemo->viewport());
        double worst = 0;
        QString worstName;
        for (const THostile &h : HostileLines()) {
            QElapsedTimer clock;
            clock.start();
            view.chat->AppendChatLine("bot", h.Html);
            Settle(view.chat->ChMemo->viewport());
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (ms > worst) {
                worst = ms;
                worstName = h.Name;
            }
        }
        state.counters["worst_ms"] = worst;
        state.SetLabel(("worst: " + worstName).toStdString());
    }
}
BENCHMARK(BM_WorstHostileLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryAfter20000Lines(benchmark::State &state) {
    for (auto _ : state) {
        TLobbyView view;
        for (int i = 0; i < 1000; ++i)
            view.chat->AppendChatLine("bot", Line(i));
        QCoreApplication::processEvents();
        const double after1000 = RssMegabytes();
        for (int i = 1000; i < 20000; ++i)
            view.chat->AppendChatLine("bot", Line(i));
        QCoreApplication::processEvents();
        const double after20000 = RssMegabytes();
        state.counters["rss_1000_mb"] = after1000;
        state.counters["rss_20000_mb"] = after20000;
        state.counters["growth_mb"] = after20000 - after1000;
    }
}
BENCHMARK(BM_MemoryAfter20000Lines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunWidgetBenchmarks(argc, argv); }
