// Shows skinned windows on a real display and saves a picture of the whole screen for
// scripts/screenshot.sh skin (the rounded window regions show against the black root window).
// Skipped unless TRELWYN_SKIN_SCREENSHOT names the file for the picture.
#include <gtest/gtest.h>

#include "SampleWindow.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/SkinFixtures.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKForm.h"

#include <QTest>
#include <memory>

TEST(SkinScreenshot, ShowSkinnedWindows) {
    const QString out = qEnvironmentVariable("TRELWYN_SKIN_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_SKIN_SCREENSHOT to the file for the picture";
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), kTimeout));
    for (auto &w : windows)
        EXPECT_FALSE(w->mask().isEmpty());
    for (auto &w : windows)
        PaintNow(w.get());
    EXPECT_TRUE(WholeScreenPicture().save(out));
}
