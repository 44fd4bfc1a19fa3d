// The cost of one incoming chat line in a lobby chat view that already shows 1000 formatted
// lines (bold, colours, a link): the view's own road (one line appended, the oldest removed)
// beside reloading the whole document with all 1000 lines, as a naive view would, in the same
// run. Then the memory of a view after 20,000 lines against that after 1000 (RSS counters).
#include "windows/ChatView.h"
#include "core/client/ChatFormat.h"
#include "platform/htmlview/HtmlLite.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTextBrowser>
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

struct TLobbyView {
    QWidget host;
    TChatView *chat;
    TLobbyView() {
        TChatViewRole role;
        role.LineSuffix = "<br> ";
        chat = new TChatView(&host, role);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(chat->ChMemoPanel);
        host.resize(800, 500);
        host.show();
    }
};

void BM_IncomingLineIntoAFullView(benchmark::State &state) {
    TLobbyView view;
    for (int i = 0; i < 1000; ++i)
        view.chat->AppendChatLine("bot", Line(i));
    int i = 1000;
    for (auto _ : state)
        view.chat->AppendChatLine("bot", Line(i++));
    state.counters["lines"] = view.chat->ChMemo->LineCount();
    state.counters["renewals"] = view.chat->ChMemo->Renewals();
    state.SetItemsProcessed(state.iterations());
}
// Enough lines that the view also starts fresh documents (every 1000 removed lines) on the way.
BENCHMARK(BM_IncomingLineIntoAFullView)->Iterations(2500)->Unit(benchmark::kMillisecond);

// The reference: every line reloads the whole document of the newest 1000 lines.
void BM_WholeReloadOf1000Lines(benchmark::State &state) {
    QTextBrowser view;
    view.resize(800, 500);
    view.show();
    TChatLines lines;
    for (int i = 0; i < 1000; ++i)
        lines.Append(Line(i) + "<br> ");
    int i = 1000;
    for (auto _ : state) {
        lines.Append(Line(i++) + "<br> ");
        view.setHtml(QString::fromLatin1(lines.Document()));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeReloadOf1000Lines)->Unit(benchmark::kMillisecond);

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

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
