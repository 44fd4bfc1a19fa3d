// Smileys and chat pictures in a lobby chat view that already shows 1000 lines:
// - a line with five smileys and one picture, all cached (read before), from its arrival to the
//   view scrolled to it (drawing the view is the same for every line: bench_chatview); beside it, in the same run, a plain line of the same words (the reference), so
//   the pictures' share shows (target: under 3 ms a line);
// - the queue step that shows a picture from the image cache on disk (read, decoded and put into
//   the lines that show it) in the full view;
// - the worst pictures the bounds let through, 4096 by 4096 in JPEG and in PNG (read on a worker
//   thread, not the window's).
#include "bench/LobbyView.h"
#include "bench/WidgetBenchMain.h"

#include "core/client/ChatFormat.h"
#include "core/client/pub.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/memdata/MemTable.h"
#include "windows/ChatPictures.h"
#include "windows/ChatView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kPictures = QStringLiteral(TRELWYN_BINARY_DIR "/testserver/pictures");
const QByteArray kPicture = "<img src=\"http://127.0.0.1/pictures/lake.jpg\">";

// A program folder whose image cache holds the smileys and the picture.
struct TCachedFolder {
    QTemporaryDir root;
    TCachedFolder() {
        SetProgramFolder(root.path());
        QDir(root.path()).mkpath("WebPages/Images");
        for (const QString &name : QDir(kPictures).entryList(QDir::Files))
            QFile::copy(kPictures + "/" + name, root.path() + "/WebPages/Images/" + name);
    }
};

QByteArray Words(int i, const QByteArray &extra) {
    TChatStyle style;
    style.NameColor = 0x00FFFF;
    style.TextColor = 0xFF8040;
    return FormatChatLine("line " + QByteArray::number(i) + " hello :) there :D how :( are " +
                              "you ;) friend :cool: look " + extra,
                          style, "bot");
}

QByteArray Plain(int i) {
    TChatStyle style;
    style.NameColor = 0x00FFFF;
    style.TextColor = 0xFF8040;
    return FormatChatLine("line " + QByteArray::number(i) + " hello ok there big how sad are " +
                              "you wink friend shades look here",
                          style, "bot");
}

// The lobby view with the picture queue run by hand.
struct TPictureView : TLobbyView {
    // Runs the picture queue until it is empty (its timers fired at once).
    void Drain() {
        TChatPictureQueue *q = chat->Pictures;
        while (!q->ChMemoSrcTable->IsEmpty() || q->Reading()) {
            if (!q->Reading())
                q->ChMemoGetTimerTimer();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }
    void Fill() {
        for (int i = 0; i < 1000; ++i)
            chat->AppendChatLine("bot", Plain(i));
        // The pictures once, so that they are read.
        chat->AppendChatLine("bot", Words(0, kPicture));
        Drain();
        Settle();
    }
    // One turn of the event loop, as between two lines: the view scrolls to its end.
    void Settle() { QCoreApplication::processEvents(); }
};

void BM_SmileyLineIntoAFullView(benchmark::State &state) {
    TCachedFolder folder;
    TPictureView view;
    view.Fill();
    int i = 1;
    for (auto _ : state) {
        view.chat->AppendChatLine("bot", Words(i++, kPicture));
        view.Settle();
    }
    // Every picture was at hand: nothing waits.
    state.counters["queued"] = view.chat->Pictures->ChMemoSrcTable->RecordCount();
}
BENCHMARK(BM_SmileyLineIntoAFullView)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PlainLineIntoAFullView(benchmark::State &state) {
    TCachedFolder folder;
    TPictureView view;
    view.Fill();
    int i = 1;
    for (auto _ : state) {
        view.chat->AppendChatLine("bot", Plain(i++));
        view.Settle();
    }
}
BENCHMARK(BM_PlainLineIntoAFullView)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PictureFromTheDiskCacheIntoAFullView(benchmark::State &state) {
    TCachedFolder folder;
    ThtmlLite view;
    view.resize(800, 500);
    view.show();
    for (int i = 0; i < 1000; ++i)
        view.AppendLine(QString::fromLatin1(Plain(i)));
    std::unique_ptr<TChatPictureQueue> queue;
    view.OnImageRequest = [&](const QString &source) { return queue->ChMemoImageRequest(source); };
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A queue that has read nothing: the picture comes from the file.
        queue = std::make_unique<TChatPictureQueue>(&view, ChatImages::TLocalFiles::FileThreeSlashes,
                                                    nullptr);
        view.AppendLine(QStringLiteral("<img src=\"http://127.0.0.1/p%1/lake.jpg\">").arg(i++));
        view.RemoveFirstLine();
        state.ResumeTiming();
        // The step, the read on the worker and the picture put into the view.
        queue->ChMemoGetTimerTimer();
        while (queue->Reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}
BENCHMARK(BM_PictureFromTheDiskCacheIntoAFullView)->Iterations(300)->Unit(benchmark::kMicrosecond);

QByteArray Encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void BM_LargestPictureRead(benchmark::State &state, const char *format) {
    // Noise with a gradient: a picture that does not compress to nothing.
    QImage big(4096, 4096, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(big.scanLine(y));
        for (int x = 0; x < big.width(); ++x)
            line[x] = qRgb(x / 16, y / 16, ((x * 7 + y * 13) ^ (x >> 3)) & 0xFF);
    }
    const QByteArray bytes = Encoded(big, format);
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ChatImages::DecodeChatPicture(bytes));
}
BENCHMARK_CAPTURE(BM_LargestPictureRead, jpeg, "JPG")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargestPictureRead, png, "PNG")->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunWidgetBenchmarks(argc, argv); }
