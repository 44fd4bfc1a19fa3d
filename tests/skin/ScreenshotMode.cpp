// Shows skinned windows on a real display for scripts/skin-screenshot.sh. Skipped unless
// TRELWYN_SKIN_SCREENSHOT gives the seconds to stay up.
#include <gtest/gtest.h>

#include "SampleWindow.h"
#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKForm.h"

#include <QFile>
#include <QTest>
#include <memory>

TEST(SkinScreenshot, ShowSkinnedWindows) {
    const int seconds = qEnvironmentVariableIntValue("TRELWYN_SKIN_SCREENSHOT");
    if (seconds <= 0)
        GTEST_SKIP() << "set TRELWYN_SKIN_SCREENSHOT to the seconds to show the windows";
    const TSKUIStyle styles[] = {TSKUIStyle::DeepBlue, TSKUIStyle::WinXP, TSKUIStyle::BlueGlass,
                                 TSKUIStyle::MacOS};
    std::vector<std::unique_ptr<TSKLib>> libs;
    std::vector<std::unique_ptr<QWidget>> windows;
    int i = 0;
    for (TSKUIStyle style : styles) {
        libs.push_back(std::make_unique<TSKLib>());
        ApplyStyle(*libs.back(), style);
        TSampleWindow w = MakeSampleWindow(libs.back().get(), "Trelwyn - " + StyleName(style));
        windows.emplace_back(w.Window);
        w.Window->move(20 + (i % 2) * 500, 20 + (i / 2) * 370);
        w.Window->show();
        SetSampleStates(w);
        ++i;
    }
    for (auto &w : windows)
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 5000));
    for (auto &w : windows)
        EXPECT_FALSE(w->mask().isEmpty());
    // Once the windows have painted, tell the script it may take its picture.
    QTest::qWait(300);
    const QString ready = qEnvironmentVariable("TRELWYN_SKIN_READY");
    if (!ready.isEmpty()) {
        QFile marker(ready);
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    QTest::qWait(seconds * 1000);
}
