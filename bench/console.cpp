// The administrator console's lists: one payload of black-list rows, and one of announcements,
// reaching a real console window through the dispatcher (every tenth row names an earlier one in
// other letters and is dropped), beside the bare cost of opening the same payload's envelope.
// Prints Google Benchmark's table, then each list against its decode.
#include "bench/SideBySide.h"

#include "COMPONENTS/SKIN/SKPageControl.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/net/ComClient.h"
#include "core/ui/DataUi.h"
#include "core/wire/pubEnvelope.h"
#include "windows/asdf.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QByteArray RowName(int i) {
    // Every tenth row repeats the row five before it, in capitals.
    return i % 10 == 9 ? "USER" + QByteArray::number(i - 5) : "user" + QByteArray::number(i);
}

QByteArray BlackListPayload(int rows) {
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += MakeCommand("RGetBlack", {RowName(i),
                                          "10." + QByteArray::number(i % 250) + "." +
                                              QByteArray::number(i / 250 % 250) + ".1",
                                          "20301231", "General Chat", "Lounge", "0"});
    return EncodeCommand(text).mid(ServerFrameHeaderSize);
}

QByteArray AnnouncementsPayload(int rows) {
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += MakeCommand("RGetInfoList", {"Tea at five in room " + RowName(i)});
    return EncodeCommand(text).mid(ServerFrameHeaderSize);
}

struct TProgram {
    QTemporaryDir Root;
    std::unique_ptr<TDM> Dm;
    TASD *Console = nullptr;
    TProgram() {
        SetProgramFolder(Root.path());
        Dm = std::make_unique<TDM>();
        DM = Dm.get();
        Dm->DataModuleCreate();
        Dm->OwnName = "admin";
        Console = new TASD;
        Console->show();
        QCoreApplication::processEvents();
    }
    ~TProgram() {
        delete Console;
        DM = nullptr;
    }
};

// The payload dispatched to the console, the grid showing the page of the list; the list is
// emptied between runs, untimed.
void ConsoleListBench(benchmark::State &state, bool blackList) {
    TProgram program;
    const int rows = int(state.range(0));
    const QByteArray payload = blackList ? BlackListPayload(rows) : AnnouncementsPayload(rows);
    program.Console->PageControl->SetActivePage(blackList ? program.Console->BlackPage
                                                          : program.Console->InfoPage);
    MemTable *table = blackList ? program.Console->BTable() : program.Console->InfoTable();
    for (auto _ : state) {
        state.PauseTiming();
        table->EmptyTable();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        program.Dm->MainClientRead(nullptr, program.Dm->MainClient->Socket(), payload);
        QCoreApplication::processEvents();
    }
    if (table->RecordCount() != rows - rows / 10)
        state.SkipWithError(
            ("the list holds " + std::to_string(table->RecordCount()) + " rows").c_str());
    state.SetItemsProcessed(state.iterations() * rows);
}

void DecodeBench(benchmark::State &state, bool blackList) {
    const int rows = int(state.range(0));
    const QByteArray payload = blackList ? BlackListPayload(rows) : AnnouncementsPayload(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePayload(payload));
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallUiLayer(); // the dispatcher finds the console by its name
    std::vector<TPair> pairs;
    for (const bool blackList : {true, false}) {
        const std::string list = blackList ? "BlackList" : "Announcements";
        benchmark::RegisterBenchmark(("Console" + list).c_str(), ConsoleListBench, blackList)
            ->Arg(2000)
            ->Arg(10000)
            ->Arg(100000)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decode" + list).c_str(), DecodeBench, blackList)
            ->Arg(2000)
            ->Arg(10000)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond);
        for (const char *rows : {"/2000", "/10000", "/100000"})
            pairs.push_back({"Console" + list + rows + "/iterations:2", "Decode" + list + rows});
    }
    TSideBySide reporter;
    if (!RunSideBySide(argc, argv, reporter))
        return 1;
    PrintPairs(reporter, pairs, "console list vs decode", 42, "list us", 14, "decode us", 12);
    return 0;
}
