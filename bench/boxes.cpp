// The memory a flood of box-opening commands costs when nobody closes a box: TechMsg frames
// through the real dispatcher into the real (non-modal) message boxes, 30 to 30,000 of them. The
// reference in the same run is the first screenful (kBoxesOnScreen frames): past the queue's
// bounds the figure stays flat, because the texts beyond them are only counted.
#include "bench/WidgetBenchMain.h"

#include "core/client/Boxes.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/net/ComClient.h"
#include "core/ui/BoxWindows.h"
#include "core/wire/Commands.h"
#include "core/wire/pubEnvelope.h"
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>

namespace {

// The resident set of the process, in KiB.
double ResidentKiB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_BoxFloodNobodyCloses(benchmark::State &state) {
    const int frames = int(state.range(0));
    QList<QByteArray> payloads;
    for (int i = 0; i < frames; ++i)
        payloads << EncodeCommand(MakeCommand("TechMsg", {"notice " + QByteArray::number(i) +
                                                          ": the server restarts at midnight"}))
                        .mid(ServerFrameHeaderSize);
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        SetProgramFolder(root.path());
        auto dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        TBoxWindows windows;
        QCoreApplication::processEvents();
        const double before = ResidentKiB();
        const qint64 countedBefore = boxes::Queue().Counted();
        state.ResumeTiming();
        for (int i = 0; i < frames; ++i) {
            dm->MainClientRead(nullptr, dm->MainClient->Socket(), payloads[i]);
            if (i % 64 == 0)
                QCoreApplication::processEvents(); // the boxes paint as they would in the loop
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        growth = ResidentKiB() - before;
        state.counters["boxes_up"] = vcl::OpenBoxCount();
        state.counters["waiting"] = boxes::Queue().Waiting();
        state.counters["counted"] = double(boxes::Queue().Counted() - countedBefore);
        DM = nullptr;
        state.ResumeTiming();
    }
    state.counters["rss_growth_KiB"] = growth;
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_BoxFloodNobodyCloses)
    ->Arg(boxes::kBoxesOnScreen)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunWidgetBenchmarks(argc, argv); }
