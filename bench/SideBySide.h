// Benchmarks timed beside a yardstick: the console's table as usual, each run's time per
// iteration kept by name, and a closing table of our runs against their yardsticks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Keeps the console output and remembers each run's time per iteration.
class TSideBySide : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Nanos;
    void ReportRuns(const std::vector<Run> &Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run &R : Runs)
            if (R.run_type == Run::RT_Iteration && !R.error_occurred && R.iterations > 0)
                Nanos[R.benchmark_name()] = R.real_accumulated_time * 1e9 / double(R.iterations);
    }
};

// Our run beside the yardstick it is measured against.
struct TPair {
    std::string Ours, Reference;
};

// Runs the registered benchmarks into Reporter. False when the command line holds an argument
// Google Benchmark does not know: nothing has run then.
inline bool RunSideBySide(int &Argc, char **Argv, TSideBySide &Reporter) {
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    return true;
}

// The closing table: a heading line, then one line a pair whose both runs were timed (times in
// microseconds, and ours over the yardstick). Returns the worst ratio, 0 when none was printed.
inline double PrintPairs(const TSideBySide &Reporter, const std::vector<TPair> &Pairs,
                         const char *Title, int TitleWidth, const char *OursHead, int OursWidth,
                         const char *ReferenceHead, int ReferenceWidth) {
    std::printf("\n%-*s %*s %*s %8s\n", TitleWidth, Title, OursWidth, OursHead, ReferenceWidth,
                ReferenceHead, "ratio");
    double Worst = 0;
    for (const TPair &P : Pairs) {
        const auto A = Reporter.Nanos.find(P.Ours), B = Reporter.Nanos.find(P.Reference);
        if (A == Reporter.Nanos.end() || B == Reporter.Nanos.end())
            continue;
        const double Ratio = A->second / B->second;
        Worst = std::max(Worst, Ratio);
        std::printf("%-*s %*.2f %*.2f %7.2fx\n", TitleWidth, P.Ours.c_str(), OursWidth,
                    A->second / 1000, ReferenceWidth, B->second / 1000, Ratio);
    }
    return Worst;
}
