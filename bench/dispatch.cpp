// The dispatcher's rate for a flood of lobby chat lines and user arrivals reaching a real lobby
// window, beside the bare cost of opening the same frames' envelopes (DecodePayload), in the same
// run. The ratio shows what the dispatcher and the window add to the wire work.
#include "bench/WidgetBenchMain.h"

#include "core/client/ChatFormat.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/wire/pubEnvelope.h"
#include "windows/Main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFrames = 2000;

// Frame payloads as the server sends them: every other one a formatted lobby chat line, the
// others a user arriving in the lobby (1000 names, so the table and the list stay bounded).
QList<QByteArray> Payloads() {
    QList<QByteArray> out;
    for (int i = 0; i < kFrames; ++i) {
        QByteArray command;
        if (i % 2 == 0) {
            TChatStyle style;
            style.Bold = i % 4 == 0;
            style.TextColor = 0xFF8040;
            command = Cmd::MakeChatMsg(
                Cmd::LobbyRoom, "robin",
                FormatChatLine(AutoLinkFirstUrl("line " + QByteArray::number(i) +
                                                " see http://example.org/page now"),
                               style, "robin"));
        } else {
            const QByteArray name = "user" + QByteArray::number(i % 1000);
            command = MakeCommand(
                Cmd::OnLine, {name, "US", "M", "30", "0", "", "", "65280", "", "10.0.0.1", "", ""});
        }
        out << EncodeCommand(command).mid(ServerFrameHeaderSize);
    }
    return out;
}

struct TProgram {
    QTemporaryDir Root;
    std::unique_ptr<TDM> Dm;
    TMainForm *Main = nullptr;
    TProgram() {
        SetProgramFolder(Root.path());
        Dm = std::make_unique<TDM>();
        DM = Dm.get();
        Dm->DataModuleCreate();
        Dm->OwnName = "alice";
        Main = new TMainForm;
        Main->resize(1000, 700);
        Main->show();
        QCoreApplication::processEvents();
    }
    ~TProgram() {
        delete Main;
        DM = nullptr;
    }
};

void BM_DispatchToTheLobbyWindow(benchmark::State &state) {
    TProgram program;
    const QList<QByteArray> payloads = Payloads();
    qsizetype i = 0;
    for (auto _ : state) {
        program.Dm->MainClientRead(nullptr, program.Dm->MainClient->Socket(),
                                   payloads[i++ % payloads.size()]);
        if (i % 64 == 0)
            QCoreApplication::processEvents(); // the window paints as it would in the loop
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchToTheLobbyWindow)->Iterations(4000)->Unit(benchmark::kMicrosecond);

void BM_DecodePayloadOnly(benchmark::State &state) {
    const QList<QByteArray> payloads = Payloads();
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePayload(payloads[i++ % payloads.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePayloadOnly)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// Prints the ratio of the two beside the usual table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const QByteArray name = QByteArray::fromStdString(run.benchmark_name());
            if (name.startsWith("BM_DispatchToTheLobbyWindow"))
                FDispatch = run.GetAdjustedCPUTime();
            else if (name.startsWith("BM_DecodePayloadOnly"))
                FDecode = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (FDispatch > 0 && FDecode > 0)
            std::printf("\ndispatch vs decode      dispatch us  decode us  ratio\n"
                        "frames of ChatMsg/OnLine  %9.2f  %9.2f  %5.2fx\n",
                        FDispatch, FDecode, FDispatch / FDecode);
    }

private:
    double FDispatch = 0;
    double FDecode = 0;
};

} // namespace

int main(int argc, char **argv) {
    TRatioReporter reporter;
    return RunWidgetBenchmarks(argc, argv, &reporter);
}
