// Test main: one application object per test program, and private XDG folders so that tests
// never touch the user's own settings, key file or sound server. Programs with windows get a
// QApplication and the ui layer (the window registry over the top-level widgets, the data
// module's tray icon, style source and sounds); the client's tests, which link no Qt Widgets
// (TRELWYN_TEST_WITHOUT_WIDGETS), a QGuiApplication and the registry of fake windows.
#ifdef TRELWYN_TEST_WITHOUT_WIDGETS
#include "tests/support/FakeWindow.h"

#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include "core/ui/DataUi.h"

#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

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
    TestApplication app(argc, argv);
#ifdef TRELWYN_TEST_WITHOUT_WIDGETS
    static FakeWindowRegistry windows;
    InstallWindowRegistry(&windows);
#else
    InstallUiLayer();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
