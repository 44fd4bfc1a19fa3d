// Test main: one QApplication per test program, and private XDG folders so that tests never
// touch the user's own settings, key file or sound server.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// Defined by tests/support/windows/TestBoxWindows.cpp in the suites that test windows; elsewhere
// a box that a server command opens closes at once, unseen.
void InstallTestBoxWindows() __attribute__((weak));
void RemoveTestBoxWindows() __attribute__((weak));

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/trelwyn-test-XXXXXX");
    if (!home.isValid())
        return 2;
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(home.path()).mkpath(sub);
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    if (!qEnvironmentVariableIsSet("TRELWYN_KEEP_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (InstallTestBoxWindows)
        InstallTestBoxWindows();
    const int result = RUN_ALL_TESTS();
    if (RemoveTestBoxWindows)
        RemoveTestBoxWindows(); // its boxes go before the application
    return result;
}
