// The main of a benchmark program that makes widgets: Qt draws offscreen unless QT_QPA_PLATFORM
// says otherwise, and the benchmarks run under the program's QApplication.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// Runs the registered benchmarks; reporter, when given, shows the results in place of the
// console's default.
inline int RunWidgetBenchmarks(int argc, char **argv,
                               benchmark::BenchmarkReporter *reporter = nullptr) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
