// Shows the skin editor on a real display on its colour and style panels, in the skin of the
// first start and after "Mac OS style" was saved on "Main Style", and saves a picture of each for
// scripts/screenshot.sh skined: skined-colour-<style>.png, skined-style-<style>.png. Skipped
// unless TRELWYN_SKINED_SCREENSHOT names the folder for the pictures. Each picture is also
// checked for controls cut by the window's edge or lying over one another.
#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"
#include "tests/windows/DialogTestSupport.h"
#include "windows/skin.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SkinEditorScreenshot, ColourAndStylePanelsInTwoStyles) {
    const QString out = qEnvironmentVariable("TRELWYN_SKINED_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_SKINED_SCREENSHOT to the folder for the pictures";
    TestDataModule program;
    ASSERT_TRUE(program.Start({}, {}, TestDataModule::Resources::Without));

    QPointer<TSkinForm> form = new TSkinForm;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kTimeout));
    auto click = [&](int node) {
        QTreeWidgetItemIterator it(form->TV);
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == node)
                break;
        ASSERT_TRUE(*it);
        form->TV->setCurrentItem(*it);
        QTest::mouseClick(form->TV->viewport(), Qt::LeftButton, {},
                          form->TV->visualItemRect(*it).center());
    };
    auto save = [&](const QString &name) {
        const QStringList faults = dialogtest::LayoutFaults(form);
        EXPECT_TRUE(faults.isEmpty())
            << name.toStdString() << ": " << faults.join("; ").toStdString();
        EXPECT_TRUE(ScreenPicture(form).save(out + "/" + name + ".png")) << name.toStdString();
    };
    for (const char *style : {"DeepBlue", "MacOS"}) {
        if (QByteArray(style) == "MacOS") {
            click(0);
            QTest::mouseClick(form->MacOSCheck, Qt::LeftButton, {},
                              QPoint(6, form->MacOSCheck->height() / 2));
            QTest::mouseClick(form->StyleBut, Qt::LeftButton);
        }
        click(6); // "Buttons color"
        save(QStringLiteral("skined-colour-%1").arg(style));
        click(0); // "Main Style"
        save(QStringLiteral("skined-style-%1").arg(style));
    }
    delete form;
    DM = nullptr;
}

} // namespace
