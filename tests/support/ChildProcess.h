// Runs one test of the current test program again in a child process with a changed environment:
// for tests that need the sound system set up before Qt Multimedia first connects to it, which
// happens once per process.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// Set in the child's environment: the test body then does the real work.
inline constexpr const char *kChildMarker = "TRELWYN_TEST_CHILD";

inline bool InTestChild() { return qEnvironmentVariableIsSet(kChildMarker); }

// The name of the running test as --gtest_filter takes it.
inline QString CurrentTestFilter() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString("%1.%2").arg(info->test_suite_name(), info->name());
}

// Runs the current test in a child with the environment; its exit code (-1 when it did not end
// within the limit, -2 when the test did not run there), its output in *output.
inline int RunCurrentTestInChild(QProcessEnvironment env, QString *output, int limitMs = 60000) {
    env.insert(kChildMarker, "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + CurrentTestFilter()});
    const bool ended = child.waitForFinished(limitMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    *output = QString::fromLocal8Bit(child.readAll());
    if (!ended || child.exitStatus() != QProcess::NormalExit)
        return -1;
    if (!output->contains("[       OK ]") && !output->contains("[  SKIPPED ]"))
        return -2;
    return child.exitCode();
}
