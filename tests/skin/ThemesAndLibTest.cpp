// The theme table, the recolouring of gray templates and the style source's setters.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKLib.h"
#include "COMPONENTS/SKIN/SKPictures.h"
#include "COMPONENTS/SKIN/SKThemes.h"

// Checks the skin data from the bottom up: first the table that maps a style and a position to a
// colour, number, flag or picture name, then the pictures those names load, then the style source
// that recolours and serves them. Pictures are 8-bit and indexed, so recolouring rewrites only the
// colour table, and the later tests read entry 192, which ends up exactly equal to the requested
// colour. Each test builds its own sources and images, so the tests can run in any order. Within a
// test the order of style and colour calls matters, because some styles refuse a new colour while
// they are active.
TEST(SkinThemes, TableHoldsEightyTwoPositionsForEveryStyle) {
    ASSERT_EQ(SkinThemeTable.size(), 82u);
    for (TSKUIStyle s : AllStyles)
        for (int pos = 1; pos <= 82; ++pos) {
            const TSKThemeValue v = SKThemeValue(s, pos);
            if (v.Kind == TSKThemeKind::Picture) {
                // A picture position has to carry a name, while the number and colour readers fall
                // back to -1 and 0 for it instead of failing.
                EXPECT_FALSE(SKThemeString(s, pos).isEmpty()) << pos;
                EXPECT_EQ(SKThemeInt(s, pos), -1) << pos;
                EXPECT_EQ(SKThemeColor(s, pos), 0u) << pos;
            } else {
                EXPECT_TRUE(SKThemeString(s, pos).isEmpty()) << pos;
            }
        }
}

TEST(SkinThemes, LookupsByKind) {
    // Each row gives the answer of all three readers for one position. A reader asked for the
    // wrong kind returns its fallback: -1, 0 or an empty string. The fallbacks can coincide with
    // real values: the black at WinXP position 12 is also 0, so only the kind tells a stored black
    // from no colour.
    struct Case {
        TSKUIStyle style;
        int pos;
        int asInt;
        TColor asColor;
        const char *asString;
    };
    // Negative numbers can be real table values: BlueGlass position 67 holds -3, so a test for
    // "less than zero" would not detect a missing number; only -1 is the fallback. The Custom rows
    // at the end expect fallbacks from every reader, including position 23, where the other styles
    // name their normal button picture.
    const Case cases[] = {
        {TSKUIStyle::WinXP, 12, -1, RGBColor(0, 0, 0), ""},
        {TSKUIStyle::MacOS, 20, 12, 0, ""},
        {TSKUIStyle::DeepBlue, 6, 9, 0, ""},
        {TSKUIStyle::WinXP, 6, 13, 0, ""},
        {TSKUIStyle::BlueGlass, 73, -1, RGBColor(213, 214, 233), ""},
        {TSKUIStyle::MacOS, 7, -1, RGBColor(127, 127, 127), ""},
        {TSKUIStyle::Protein, 67, 0, 0, ""},
        {TSKUIStyle::BlueGlass, 67, -3, 0, ""},
        {TSKUIStyle::MacOS, 72, 34, 0, ""},
        {TSKUIStyle::DeepBlue, 22, -1, 0, "MENU_CHECKED"},
        {TSKUIStyle::Protein, 23, -1, 0, "PROTEIN_BUTTON_NORMAL"},
        {TSKUIStyle::WinXP, 62, -1, 0, "WINXP_TITLEBTN_RST_NORMAL"},
        {TSKUIStyle::MacOS, 64, -1, 0, "MACOS_TITLEBTN_MAX_MOUSEDOWN"},
        {TSKUIStyle::WinXP, 33, -1, 0, "WINXP_CHECKBOX_MOUSEDOWN_UNCHECK"},
        {TSKUIStyle::DeepBlue, 41, -1, 0, "DEEPBLUE_RADIOBUTTON_UNCHECK"},
        {TSKUIStyle::BlueGlass, 77, -1, 0, "BLUEGLASS_TRACKBAR_SLIDER_V"},
        {TSKUIStyle::Custom, 6, -1, 0, ""},
        {TSKUIStyle::Custom, 7, -1, 0, ""},
        {TSKUIStyle::Custom, 23, -1, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SKThemeInt(c.style, c.pos), c.asInt) << c.pos;
        EXPECT_EQ(SKThemeColor(c.style, c.pos), c.asColor) << c.pos;
        EXPECT_EQ(SKThemeString(c.style, c.pos), QByteArray(c.asString)) << c.pos;
    }
    EXPECT_TRUE(SKThemeFlag(TSKUIStyle::Protein, 65));
    // 0x80 | 1 is 129; masking with 127 leaves style 1, whose position 20 gives 12, the same
    // number the MacOS row above expects.
    EXPECT_FALSE(SKThemeFlag(TSKUIStyle::WinXP, 65));
    // Only the low 7 bits of the style count.
    EXPECT_EQ(SKThemeInt(TSKUIStyle(0x80 | 1), 20), 12);
}

// Every picture that a read position names exists, at the size and in the 8-bit form the
// controls expect.
TEST(SkinPictures, ExistAtTheirSizes) {
    struct Case {
        const char *name;
        int w, h;
        // False only means that the gray ramp is not checked for this picture.
        bool gray;
    };
    const Case cases[] = {
        {"DEEPBLUE_BUTTON_NORMAL", 21, 21, true},
        {"MACOS_BUTTON_MOUSEON", 31, 21, true},
        {"WINXP_BUTTON_MOUSEDOWN", 18, 21, false},
        {"PROTEIN_BUTTON_NORMAL", 31, 21, true},
        {"BLUEGLASS_BUTTON_NORMAL", 31, 21, true},
        {"DEEPBLUE_TITLE_LEFT", 16, 28, true},
        {"DEEPBLUE_TITLE_CLIENT", 1, 28, true},
        {"MACOS_TITLE_LEFT", 48, 23, false},
        {"MACOS_TITLE_CLIENT", 49, 23, false},
        {"MACOS_TITLE_RIGHT", 48, 23, false},
        {"WINXP_TITLE_CLIENT", 35, 29, true},
        {"PROTEIN_TITLE_LEFT", 2, 23, true},
        {"PROTEIN_TITLE_CLIENT", 596, 23, true},
        {"BLUEGLASS_TITLE_RIGHT", 14, 27, true},
        {"BLUEGLASS_TITLE_CLIENT", 3, 27, true},
        {"DEEPBLUE_TITLEBTN_CLOSE_NORMAL", 12, 12, true},
        {"MACOS_TITLEBTN_MIN_MOUSEON", 17, 17, false},
        {"WINXP_TITLEBTN_MAX_MOUSEDOWN", 21, 21, false},
        {"MENU_CHECKED", 16, 16, false},
        {"DEEPBLUE_TAB_ACTIVE", 6, 17, false},
        {"DEEPBLUE_TAB_LINE", 5, 5, false},
        {"MACOS_TAB_INACTIVE", 18, 27, false},
        {"MACOS_TAB_LINE", 17, 7, false},
        {"WINXP_TAB_ACTIVE", 9, 18, false},
        {"WINXP_TAB_LINE", 8, 1, false},
        {"PROTEIN_TAB_LINE", 10, 5, false},
        {"BLUEGLASS_TAB_INACTIVE", 9, 17, false},
        {"MACOS_MENU_BAR", 1, 22, false},
        {"MACOS_MENU_SELECT", 1, 21, false},
        {"MACOS_COMBOBOX_BUTTON", 18, 17, false},
    };
    for (const Case &c : cases) {
        const QImage img = SKPicture(c.name);
        // An assertion rather than an expectation, since the size, format and colour checks below
        // mean nothing on a null image.
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(img.size(), QSize(c.w, c.h)) << c.name;
        EXPECT_EQ(img.format(), QImage::Format_Indexed8) << c.name;
        // The name is wrapped in a QByteArray so that the text is compared; comparing two const
        // char pointers would compare addresses.
        EXPECT_EQ(img.colorCount(), QByteArray(c.name) == "MENU_CHECKED" ? 16 : 256) << c.name;
        if (c.gray) { // index i is i,i,i: a template the style source recolours
            EXPECT_EQ(img.color(100), qRgb(100, 100, 100)) << c.name;
        }
    }
    // The see-through key pixels: top-left of the rounded buttons and tabs, bottom-left of the
    // WinXP caption buttons; no face pixel shares the key index.
    for (const char *name :
         {"MACOS_BUTTON_NORMAL", "WINXP_BUTTON_NORMAL", "PROTEIN_BUTTON_NORMAL",
          "BLUEGLASS_BUTTON_NORMAL", "DEEPBLUE_TAB_ACTIVE", "MACOS_TAB_ACTIVE"}) {
        const QImage img = SKPicture(name);
        EXPECT_EQ(img.pixelIndex(0, 0), 0) << name;
        // Integer division picks the middle pixel: (15, 10) for a 31 by 21 button, (3, 8) for the
        // 6 by 17 DeepBlue tab. If the face used index 0 too, making the key see-through would
        // punch holes in it.
        const int cx = img.width() / 2, cy = img.height() / 2;
        EXPECT_NE(img.pixelIndex(cx, cy), 0) << name;
    }
    const QImage xp = SKPicture("WINXP_TITLEBTN_CLOSE_NORMAL");
    // Row 0 is the top of a QImage, so height - 1 addresses the bottom row.
    EXPECT_EQ(xp.pixelIndex(0, xp.height() - 1), 0);
    EXPECT_NE(xp.pixelIndex(10, 10), 0);
}

// Every picture that a position read by the controls names exists in every style, at the
// size the style's table gives.
TEST(SkinPictures, EveryReadPositionNamesAPictureOfItsStyleSize) {
    struct Sizes {
        TSKUIStyle style;
        QSize button, left, middle, right, tab, line;
        int captionButton; // 0: the style uses the DeepBlue caption buttons
    };
    const Sizes table[] = {
        {TSKUIStyle::DeepBlue, {21, 21}, {16, 28}, {1, 28}, {16, 28}, {6, 17}, {5, 5}, 12},
        {TSKUIStyle::MacOS, {31, 21}, {48, 23}, {49, 23}, {48, 23}, {18, 27}, {17, 7}, 17},
        {TSKUIStyle::WinXP, {18, 21}, {35, 29}, {35, 29}, {35, 29}, {9, 18}, {8, 1}, 21},
        {TSKUIStyle::Protein, {31, 21}, {2, 23}, {596, 23}, {2, 23}, {9, 17}, {10, 5}, 0},
        {TSKUIStyle::BlueGlass, {31, 21}, {14, 27}, {3, 27}, {14, 27}, {9, 17}, {10, 5}, 0},
    };
    // Follows the same chain as a control: style and position to name, name to picture. A null
    // image has size 0 by 0, so a name that loads nothing shows up as a size mismatch.
    auto size = [](TSKUIStyle s, int pos) { return SKPicture(SKThemeString(s, pos)).size(); };
    for (const Sizes &t : table) {
        const std::string name = StyleName(t.style).toStdString();
        for (int pos : {23, 24, 25})
            EXPECT_EQ(size(t.style, pos), t.button) << name << " " << pos;
        EXPECT_EQ(size(t.style, 44), t.left) << name;
        EXPECT_EQ(size(t.style, 45), t.middle) << name;
        EXPECT_EQ(size(t.style, 46), t.right) << name;
        EXPECT_EQ(size(t.style, 69), t.tab) << name;
        // Positions 69 and 70 must agree in size, so one tab size per style serves both.
        EXPECT_EQ(size(t.style, 70), t.tab) << name;
        EXPECT_EQ(size(t.style, 71), t.line) << name;
        // Protein and BlueGlass carry 0 here and skip the loop, as no size of their own is
        // expected at positions 47 to 55.
        if (t.captionButton > 0) {
            for (int pos = 47; pos <= 55; ++pos)
                EXPECT_EQ(size(t.style, pos), QSize(t.captionButton, t.captionButton))
                    << name << " " << pos;
        }
        EXPECT_EQ(size(t.style, 22), QSize(16, 16)) << name;
    }
}

TEST(SkinLib, ColorizeBuildsTheTableAndKeepsIndices) {
    QImage tpl = SKPicture("DEEPBLUE_BUTTON_NORMAL");
    // QImage shares its data until one copy is changed, so this copy keeps the gray original while
    // tpl is recoloured.
    const QImage before = tpl;
    TSKLib::ColorizeBitmap(tpl, RGBColor(100, 150, 200));
    ASSERT_EQ(tpl.format(), QImage::Format_Indexed8);
    EXPECT_EQ(tpl.color(192), qRgb(100, 150, 200));
    // Each channel becomes the wanted colour plus the index minus 192, clamped to 0..255. For
    // (100, 150, 200), index 191 gives one less per channel, index 92 subtracts 100 and gives (0,
    // 50, 100), and index 255 adds 63, where blue would reach 263 and stops at 255.
    EXPECT_EQ(tpl.color(191), qRgb(99, 149, 199));
    EXPECT_EQ(tpl.color(92), qRgb(0, 50, 100));
    EXPECT_EQ(tpl.color(255), qRgb(163, 213, 255));
    // The shape of the picture and its key pixels live in the indices, so recolouring must leave
    // each of them alone.
    for (int y = 0; y < tpl.height(); ++y)
        for (int x = 0; x < tpl.width(); ++x)
            ASSERT_EQ(tpl.pixelIndex(x, y), before.pixelIndex(x, y));

    QImage white = before;
    TSKLib::ColorizeBitmap(white, clWhite);
    // White is already at the upper limit, so everything from 192 up saturates and the template's
    // highlights merge into one colour.
    for (int i = 192; i < 256; ++i)
        EXPECT_EQ(white.color(i), qRgb(255, 255, 255)) << i;
    EXPECT_EQ(white.color(191), qRgb(254, 254, 254));
    QImage black = before;
    TSKLib::ColorizeBitmap(black, clBlack);
    // Black is the opposite case: indices up to 192 clamp to 0, and only higher ones show, such as
    // 200 - 192 = 8.
    for (int i = 0; i <= 192; ++i)
        EXPECT_EQ(black.color(i), qRgb(0, 0, 0)) << i;
    EXPECT_EQ(black.color(200), qRgb(8, 8, 8));
    // The result depends only on the indices and the last colour.
    QImage twice = before;
    // Going through white first is the hard case: entries 192 to 255 all become 255. A second pass
    // that started from the current colours could not tell them apart again; one that starts from
    // the indices can.
    TSKLib::ColorizeBitmap(twice, clWhite);
    TSKLib::ColorizeBitmap(twice, RGBColor(100, 150, 200));
    EXPECT_EQ(twice, tpl);
}

TEST(SkinLib, NewSourceIsEmpty) {
    TSKLib lib;
    EXPECT_EQ(lib.MBStyle(), TSKUIStyle::DeepBlue);
    EXPECT_EQ(lib.MTStyle(), TSKUIStyle::DeepBlue);
    EXPECT_EQ(lib.ButtonColor, 0u);
    EXPECT_EQ(lib.TitleColor, 0u);
    // The default style is DeepBlue, yet no picture is loaded by construction alone, so a reader
    // of a fresh source has to cope with null images.
    EXPECT_TRUE(lib.ButtonPicture(TSKLib::bsNormal).isNull());
    EXPECT_TRUE(lib.TitlePicture(1).isNull());
    EXPECT_TRUE(lib.TitleButtonPicture(TSKLib::tbClose, TSKLib::bsPressed).isNull());
}

TEST(SkinLib, ButtonColourGivenWhileWinXPIsNotStored) {
    TSKLib lib;
    lib.SetButtonColor(RGBColor(10, 20, 30));
    lib.SetMBStyle(TSKUIStyle::WinXP);
    // Refused because WinXP is the active button style; the earlier colour stays stored and comes
    // back when Protein is chosen below.
    lib.SetButtonColor(RGBColor(200, 0, 0));
    EXPECT_EQ(lib.ButtonColor, RGBColor(10, 20, 30));
    // WinXP buttons are full-colour, never recoloured.
    EXPECT_EQ(lib.ButtonPicture(TSKLib::bsNormal), SKPicture("WINXP_BUTTON_NORMAL"));
    lib.SetMBStyle(TSKUIStyle::Protein);
    EXPECT_EQ(lib.ButtonPicture(TSKLib::bsNormal).color(192), qRgb(10, 20, 30));
    EXPECT_EQ(lib.ButtonPicture(TSKLib::bsHover).size(), QSize(31, 21));
}

TEST(SkinLib, TitleColourGivenWhileMacOSIsIgnored) {
    TSKLib lib;
    lib.SetTitleColor(RGBColor(50, 60, 70));
    lib.SetMTStyle(TSKUIStyle::MacOS);
    // The title side follows the same rule with MacOS as the full-colour style: (1, 2, 3) is
    // dropped, and (50, 60, 70) reappears once DeepBlue is set.
    lib.SetTitleColor(RGBColor(1, 2, 3));
    EXPECT_EQ(lib.TitleColor, RGBColor(50, 60, 70));
    EXPECT_EQ(lib.TitlePicture(0), SKPicture("MACOS_TITLE_LEFT"));
    EXPECT_EQ(lib.TitleButtonRow(TSKLib::tbClose), TSKUIStyle::MacOS);
    EXPECT_EQ(lib.TitleCornerSize(), 0);
    lib.SetMTStyle(TSKUIStyle::DeepBlue);
    EXPECT_EQ(lib.TitlePicture(0).color(192), qRgb(50, 60, 70));
    EXPECT_EQ(lib.TitleCornerSize(), 9);
}

TEST(SkinLib, ProteinAndBlueGlassUseTheDeepBlueCaptionButtons) {
    for (TSKUIStyle s : {TSKUIStyle::Protein, TSKUIStyle::BlueGlass}) {
        TSKLib lib;
        // The field is filled before the style is set, and SetMTStyle applies it to the pictures
        // it loads.
        lib.TitleColor = RGBColor(0, 128, 0);
        lib.SetMTStyle(s);
        for (auto b : {TSKLib::tbMax, TSKLib::tbMin, TSKLib::tbClose}) {
            // The row reports which style's caption buttons are in use, so it differs here from
            // the title style that was set.
            EXPECT_EQ(lib.TitleButtonRow(b), TSKUIStyle::DeepBlue);
            const QImage &pic = lib.TitleButtonPicture(b, TSKLib::bsHover);
            EXPECT_EQ(pic.size(), QSize(12, 12));
            EXPECT_EQ(pic.color(192), qRgb(0, 128, 0));
            EXPECT_FALSE(lib.TitleButtonTransparent(b));
        }
    }
    TSKLib xp;
    xp.SetMTStyle(TSKUIStyle::WinXP);
    EXPECT_TRUE(xp.TitleButtonTransparent(TSKLib::tbMin));
    EXPECT_EQ(xp.TitleButtonPicture(TSKLib::tbMin, TSKLib::bsNormal).size(), QSize(21, 21));
}

TEST(SkinLib, CustomKeepsThePicturesAndRecolours) {
    TSKLib lib;
    // A neutral gray comes first, so that the blue and red checked later can only come from the
    // second round of setters.
    lib.ButtonColor = RGBColor(100, 100, 100);
    lib.TitleColor = RGBColor(100, 100, 100);
    lib.SetMBStyle(TSKUIStyle::MacOS);
    lib.SetMTStyle(TSKUIStyle::BlueGlass);
    const QSize button = lib.ButtonPicture(TSKLib::bsNormal).size();
    const QSize caption = lib.TitlePicture(0).size();
    lib.ButtonColor = RGBColor(0, 0, 200);
    lib.TitleColor = RGBColor(200, 0, 0);
    // Custom has no picture names in the table, so a real style must have been set before it. The
    // MacOS buttons and BlueGlass title stay loaded and only take the new colours.
    lib.SetMBStyle(TSKUIStyle::Custom);
    lib.SetMTStyle(TSKUIStyle::Custom);
    EXPECT_EQ(lib.ButtonPicture(TSKLib::bsNormal).size(), button);
    EXPECT_EQ(lib.ButtonPicture(TSKLib::bsNormal).color(192), qRgb(0, 0, 200));
    EXPECT_EQ(lib.TitlePicture(0).size(), caption);
    EXPECT_EQ(lib.TitlePicture(0).color(192), qRgb(200, 0, 0));
    // Custom answers -1, which is distinct from the 0 of MacOS and the 9 of DeepBlue; callers must
    // not use it as a length.
    EXPECT_EQ(lib.TitleCornerSize(), -1);
    EXPECT_EQ(lib.TitleButtonRow(TSKLib::tbMax), TSKUIStyle::DeepBlue);
    EXPECT_EQ(lib.TitleButtonPicture(TSKLib::tbMax, TSKLib::bsNormal).size(), QSize(12, 12));
}

TEST(SkinLib, StoredSettingsOfTheTwoSources) {
    // The data module's source and the room window's talk-button source, loaded in order.
    TSKLib slib;
    slib.SetMBStyle(TSKUIStyle::Protein);
    slib.SetMTStyle(TSKUIStyle::DeepBlue);
    slib.SetTitleColor(clSilver);
    // Here the colour follows the style, so the colour setter itself has to recolour pictures that
    // are already loaded. Silver is 192 in each channel, a shift of zero, which leaves a gray
    // template looking as it did.
    slib.SetButtonColor(clSilver);
    EXPECT_EQ(slib.ButtonPicture(TSKLib::bsPressed).color(192), qRgb(192, 192, 192));
    TSKLib stb;
    stb.SetMBStyle(TSKUIStyle::Protein);
    stb.SetMTStyle(TSKUIStyle::DeepBlue);
    stb.SetTitleColor(clGray);
    stb.SetButtonColor(clRed);
    EXPECT_EQ(stb.ButtonPicture(TSKLib::bsNormal).color(192), qRgb(255, 0, 0));
    // Title and button colours stay separate within one source: gray gives 128 here while the
    // buttons are red, and neither takes the silver of the first source.
    EXPECT_EQ(stb.TitlePicture(2).color(192), qRgb(128, 128, 128));
}
