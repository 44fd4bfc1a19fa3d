// The data module's style source SLib, which the ui layer adds: it starts with the stored
// styles and takes the skin on both roads (start-up and ApplySkinToForms).
#include "tests/support/ProgramFolderFixture.h"

#include "COMPONENTS/SKIN/SKLib.h"
#include "COMPONENTS/SKIN/SKPictures.h"
#include "COMPONENTS/SKIN/SKThemes.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/DataUi.h"
#include "core/wire/SkinFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

void WriteAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Settings : public ProgramFolderFixture {};

} // namespace

TEST_F(Settings, StyleSourceStartsWithTheDefaultSkinsStyles) {
    Start();
    ASSERT_NE(dm->SLib, nullptr);
    EXPECT_EQ(dm->SLib->MBStyle(), TSKUIStyle::Protein);
    EXPECT_EQ(dm->SLib->MTStyle(), TSKUIStyle::DeepBlue);
}

// Both roads give SLib the skin's colours on the pictures of the skin's styles, whatever SLib
// held before: a style's pictures are fresh templates, coloured after they are loaded.
TEST_F(Settings, SkinColoursStayOnTheStyleSourcesPictures) {
    struct Case {
        int buttonsStyle, mainStyle;
        TSKUIStyle before;
    } cases[] = {{5, 3, TSKUIStyle::WinXP},    {1, 2, TSKUIStyle::Protein},
                 {4, 4, TSKUIStyle::MacOS},    {3, 5, TSKUIStyle::WinXP},
                 {2, 1, TSKUIStyle::DeepBlue}, {0, 0, TSKUIStyle::MacOS}};
    const TColor buttons = RGBColor(10, 120, 30), border = RGBColor(200, 40, 90);
    for (const Case &c : cases) {
        TSkinSettings skin;
        skin.ButtonsColor = buttons;
        skin.BorderColor = border;
        skin.ButtonsStyleCode = std::uint8_t(c.buttonsStyle);
        skin.MainStyleCode = std::uint8_t(c.mainStyle);
        const TSKUIStyle mb = SkinStyleFromByte(c.buttonsStyle);
        const TSKUIStyle mt = SkinStyleFromByte(c.mainStyle);
        QImage button = SKPicture(SKThemeString(mb, 23));
        if (mb != TSKUIStyle::WinXP)
            TSKLib::ColorizeBitmap(button, buttons);
        QImage title = SKPicture(SKThemeString(mt, 44));
        if (mt != TSKUIStyle::MacOS)
            TSKLib::ColorizeBitmap(title, border);
        const bool deepBlueButtons = mt != TSKUIStyle::MacOS && mt != TSKUIStyle::WinXP;

        WriteAll(Path("Data/def.skn"), SkinFileBytes(skin, {}));
        Start();
        const QString name = QString("style codes %1/%2").arg(c.buttonsStyle).arg(c.mainStyle);
        auto check = [&](const char *road) {
            const std::string at = name.toStdString() + ", " + road;
            EXPECT_EQ(dm->SLib->MBStyle(), mb) << at;
            EXPECT_EQ(dm->SLib->MTStyle(), mt) << at;
            EXPECT_EQ(dm->SLib->ButtonColor, buttons) << at;
            EXPECT_EQ(dm->SLib->TitleColor, border) << at;
            EXPECT_EQ(dm->SLib->ButtonPicture(TSKLib::bsNormal), button) << at;
            EXPECT_EQ(dm->SLib->TitlePicture(0), title) << at;
            if (deepBlueButtons) {
                EXPECT_EQ(
                    dm->SLib->TitleButtonPicture(TSKLib::tbClose, TSKLib::bsNormal).color(192),
                    qRgb(200, 40, 90))
                    << at;
            }
        };
        check("start-up");
        // From another state, as the skin editor changes it.
        dm->SLib->SetMBStyle(c.before);
        dm->SLib->SetButtonColor(RGBColor(1, 1, 1));
        dm->SLib->SetMTStyle(c.before);
        dm->SLib->SetTitleColor(RGBColor(2, 2, 2));
        dm->ApplySkinToForms();
        check("ApplySkinToForms");
    }
}
