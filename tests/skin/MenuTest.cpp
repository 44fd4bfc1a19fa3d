// Skinned menus: the look from the theme table, item measuring and drawing.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMainMenu.h"
#include "COMPONENTS/SKIN/SKMenu.h"
#include "COMPONENTS/SKIN/SKPictures.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"

#include <QPainter>
#include <QStyleOption>

namespace {

// The fill (1, 2, 3) matches none of the menu colours used here, so a pixel the item leaves
// unpainted stands out. The default height of 21 is the default item height.
QImage DrawItem(const TSKMenuLook &look, const TSKMenuItem &item, QSize size = {120, 21}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    QPainter p(&img);
    DrawMenuItem(p, look, QRect(QPoint(0, 0), size), item);
    return img;
}

} // namespace

// Runs one look through several styles in turn, since a style must overwrite what the one before
// it left behind.
TEST(SkinMenu, StyleSetsColoursAndSizes) {
    TSKMenuLook look;
    EXPECT_EQ(look.MenuItemHeight, 21);
    EXPECT_EQ(look.SeparatorHeight, 21);
    EXPECT_EQ(look.FontColor, clWhite);
    look.SetUIStyle(TSKUIStyle::WinXP);
    EXPECT_EQ(look.SelectedFontColor, clBlack);
    EXPECT_EQ(look.SelectedColor, RGBColor(198, 211, 239));
    EXPECT_EQ(look.SelectedBorderColor, RGBColor(49, 105, 198));
    EXPECT_EQ(look.BorderColor, RGBColor(0, 44, 200));
    EXPECT_EQ(look.BarColor, RGBColor(239, 235, 222));
    EXPECT_EQ(look.BarWidth, 26);
    look.SetUIStyle(TSKUIStyle::MacOS);
    EXPECT_EQ(look.MenuItemHeight, 20);
    EXPECT_EQ(look.SeparatorHeight, 12);
    // Under a named style the item height belongs to the style, so this call has no effect and the
    // 20 of MacOS stays.
    look.SetMenuItemHeight(30);
    EXPECT_EQ(look.MenuItemHeight, 20);
    look.BarColor = RGBColor(9, 9, 9);
    // Custom brings no values of its own: it keeps the colours already set and lets
    // SetMenuItemHeight work again.
    look.SetUIStyle(TSKUIStyle::Custom);
    EXPECT_EQ(look.BarColor, RGBColor(9, 9, 9));
    EXPECT_EQ(look.UIStyle, TSKUIStyle::Custom);
    look.SetMenuItemHeight(30);
    EXPECT_EQ(look.MenuItemHeight, 30);
}

TEST(SkinMenu, Measuring) {
    TSKMenuLook look;
    look.SetUIStyle(TSKUIStyle::DeepBlue);
    // The expected width below is measured with the same ItemFont, so the test does not depend on
    // which fonts are installed.
    look.UseSystemFont = false;
    TSKMenuItem sep;
    sep.Caption = "-";
    EXPECT_EQ(MeasureMenuItemHeight(look, sep), 5);
    TSKMenuItem item;
    item.Caption = "&Open";
    item.Shortcut = "Ctrl+O";
    EXPECT_EQ(MeasureMenuItemHeight(look, item), 21);
    const QFontMetrics fm(look.ItemFont());
    // The ampersand marks the shortcut letter and takes no room, so "Open" is measured and not
    // "&Open". To the two texts come 26 for the side bar and a fixed 40.
    EXPECT_EQ(MeasureMenuItemWidth(look, item),
              fm.horizontalAdvance("Open") + fm.horizontalAdvance("Ctrl+O") + 26 + 40);
}

TEST(SkinMenu, DeepBlueSeparator) {
    TSKMenuLook look;
    look.SetUIStyle(TSKUIStyle::DeepBlue);
    // Set after the style, which brings its own colours, and chosen so that the bar differs from
    // the white menu.
    look.BarColor = RGBColor(10, 20, 30);
    TSKMenuItem sep;
    sep.Caption = "-";
    // In a 120 by 5 separator the bar takes columns 0 to 25. The gray line runs along the middle
    // row from column 30 to 117, which leaves 4 white pixels after the bar and 2 at the right end.
    const QImage img = DrawItem(look, sep, {120, 5});
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(PixelColor(img, 0, y), RGBColor(10, 20, 30));
        EXPECT_EQ(PixelColor(img, 25, y), RGBColor(10, 20, 30));
    }
    EXPECT_EQ(PixelColor(img, 26, 0), clWhite);
    EXPECT_EQ(PixelColor(img, 29, 2), clWhite);
    EXPECT_EQ(PixelColor(img, 30, 2), RGBColor(132, 130, 132));
    EXPECT_EQ(PixelColor(img, 117, 2), RGBColor(132, 130, 132));
    EXPECT_EQ(PixelColor(img, 118, 2), clWhite);
    // The rows above and below the line stay white, so it is a single pixel thick.
    EXPECT_EQ(PixelColor(img, 60, 1), clWhite);
    EXPECT_EQ(PixelColor(img, 60, 3), clWhite);
}

TEST(SkinMenu, SelectedItemAndCaptionPlace) {
    TSKMenuLook look;
    look.SetUIStyle(TSKUIStyle::Protein);
    TSKMenuItem item;
    item.Caption = "Item";
    item.Selected = true;
    const QImage sel = DrawItem(look, item);
    // The selection covers the whole item, including the side bar's columns. The second sample
    // lies to the right of the caption, so no letter can cover it.
    EXPECT_EQ(PixelColor(sel, 0, 0), RGBColor(45, 48, 196));
    EXPECT_EQ(PixelColor(sel, 110, 10), RGBColor(45, 48, 196));
    // Without a side bar the caption starts 4 pixels from the item's left edge.
    look.BarWidth = 0;
    look.FontColor = clBlack;
    item.Selected = false;
    const QImage plain = DrawItem(look, item);
    // Searches column by column from the left for the first pixel that is not white. The break
    // leaves just the inner loop; the outer one then stops because first is no longer negative.
    int first = -1;
    for (int x = 0; x < 120 && first < 0; ++x)
        for (int y = 0; y < 21; ++y)
            if (PixelColor(plain, x, y) != clWhite) {
                first = x;
                break;
            }
    EXPECT_GE(first, 4);
    // A letter may begin a little to the right of its starting point, so up to 2 extra pixels are
    // accepted.
    EXPECT_LE(first, 6);
    // Disabled items are gray, never the selection.
    item.Enabled = false;
    item.Selected = true;
    const QImage off = DrawItem(look, item);
    EXPECT_EQ(PixelColor(off, 100, 10), clWhite);
}

TEST(SkinMenu, CheckMarkOrImageSquare) {
    TSKMenuLook look;
    look.SetUIStyle(TSKUIStyle::DeepBlue);
    look.BarWidth = 26;
    // A bar colour other than white is needed, because white parts of the mark must let the bar
    // show through.
    look.BarColor = RGBColor(200, 200, 0);
    TSKMenuItem item;
    item.Caption = "Checked";
    item.Checked = true;
    const QImage img = DrawItem(look, item);
    const QImage mark = SKPicture("MENU_CHECKED").convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const TColor m = FromQColor(mark.pixelColor(x, y));
            const TColor expect = m == clWhite ? RGBColor(200, 200, 0) : m; // white: see-through
            // The 16 by 16 mark is placed at (4, 3) in the item. ASSERT stops at the first wrong
            // pixel, where EXPECT could report up to 256 of them.
            ASSERT_EQ(PixelColor(img, 4 + x, 3 + y), expect) << x << "," << y;
        }
    QPixmap pm(16, 16);
    pm.fill(QColor(0, 0, 255));
    // The item stays checked but now has an image as well. The image is drawn in place of the
    // mark, and the framed square behind it shows the checked state.
    item.Image = QIcon(pm);
    const QImage withImage = DrawItem(look, item);
    // The black frame's pixels run from (2, 1) to (20, 19); the fill lies just inside it.
    EXPECT_EQ(PixelColor(withImage, 2, 1), clBlack);
    EXPECT_EQ(PixelColor(withImage, 20, 19), clBlack);
    EXPECT_EQ(PixelColor(withImage, 20, 10), clBlack);
    EXPECT_EQ(PixelColor(withImage, 10, 19), clBlack);
    EXPECT_NE(PixelColor(withImage, 21, 10), clBlack);
    EXPECT_NE(PixelColor(withImage, 10, 20), clBlack);
    // The fill is the look's selection colour, although the item itself is not selected.
    EXPECT_EQ(PixelColor(withImage, 3, 2), look.SelectedColor);
    EXPECT_EQ(PixelColor(withImage, 3, 18), look.SelectedColor);
    EXPECT_EQ(PixelColor(withImage, 10, 10), RGBColor(0, 0, 255));
}

// The first colour is the frame's and the second the outer line's; red and blue keep them apart.
// The left side has no outer line, so its frame colour lies at column 0, while on the other sides
// it lies one pixel further in.
TEST(SkinMenu, WindowFrame) {
    QImage img(50, 40, QImage::Format_RGB32);
    img.fill(qRgb(9, 9, 9));
    QPainter p(&img);
    DrawMenuWindowFrame(p, QRect(0, 0, 50, 40), RGBColor(200, 0, 0), RGBColor(0, 0, 200));
    p.end();
    EXPECT_EQ(PixelColor(img, 0, 20), RGBColor(200, 0, 0));  // left: frame colour
    EXPECT_EQ(PixelColor(img, 1, 20), clWhite);              // white inner frame
    EXPECT_EQ(PixelColor(img, 49, 20), RGBColor(0, 0, 200)); // right column: line colour
    EXPECT_EQ(PixelColor(img, 20, 39), RGBColor(0, 0, 200)); // bottom row
    EXPECT_EQ(PixelColor(img, 20, 0), RGBColor(0, 0, 200));  // top row
    EXPECT_EQ(PixelColor(img, 20, 1), RGBColor(200, 0, 0));
    EXPECT_EQ(PixelColor(img, 20, 2), clWhite);
    // The gray of the fill must survive in the middle: the function draws the edges and leaves the
    // background alone.
    EXPECT_EQ(PixelColor(img, 20, 20), RGBColor(9, 9, 9));
    // Right and bottom mirror the left and top: line colour, frame colour, white.
    EXPECT_EQ(PixelColor(img, 48, 20), RGBColor(200, 0, 0));
    EXPECT_EQ(PixelColor(img, 47, 20), clWhite);
    EXPECT_EQ(PixelColor(img, 46, 20), RGBColor(9, 9, 9));
    EXPECT_EQ(PixelColor(img, 20, 38), RGBColor(200, 0, 0));
    EXPECT_EQ(PixelColor(img, 20, 37), clWhite);
    EXPECT_EQ(PixelColor(img, 20, 36), RGBColor(9, 9, 9));
    // The top row runs back from the right edge and stops short of the left corner.
    EXPECT_EQ(PixelColor(img, 1, 0), RGBColor(0, 0, 200));
    EXPECT_EQ(PixelColor(img, 0, 0), RGBColor(9, 9, 9));
}

TEST(SkinMenu, MacOSPanelShowsTheMenuPictureNotItsBlackColour) {
    // MacOS items are pictures; the panel column the frame leaves open at the left must match
    // them, not show the style's black menu colour as a stripe.
    TSKMenuLook look;
    look.SetUIStyle(TSKUIStyle::MacOS);
    // Confirms the setup: with a menu colour other than black, the brightness check below could
    // pass without the picture.
    ASSERT_EQ(look.Color, clBlack);
    TSKMenuStyle style(&look, nullptr);
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(qRgb(9, 9, 9));
    QPainter p(&img);
    QStyleOption opt;
    opt.rect = img.rect();
    style.drawPrimitive(QStyle::PE_PanelMenu, &opt, &p, nullptr);
    p.end();
    // Column 2 lies just inside the frame, and rows 3 to 36 keep clear of its top and bottom
    // edges. A brightness above 128 rules out the black stripe.
    for (int y = 3; y < 37; ++y)
        EXPECT_GT(qGray(img.pixel(2, y)), 128) << y;
    EXPECT_EQ(PixelColor(img, 0, 20), RGBColor(127, 127, 127)); // the frame stays
}

TEST(SkinMenu, PopupDefaultsAndSubmenusShareTheStyle) {
    QWidget window;
    // The palette is changed before the popup is created, because the popup takes its bar colour
    // from the owner's window colour.
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(30, 60, 90));
    window.setPalette(pal);
    TSKPopupMenu popup(&window);
    EXPECT_TRUE(popup.OwnerDraw());
    // Switching owner drawing off is ignored, so the menu stays skinned.
    popup.SetOwnerDraw(false);
    EXPECT_TRUE(popup.OwnerDraw());
    EXPECT_EQ(popup.UIStyle(), TSKUIStyle::DeepBlue);
    EXPECT_EQ(popup.Look.BarColor, RGBColor(30, 60, 90));
    EXPECT_EQ(popup.Look.Color, clWhite);
    EXPECT_EQ(popup.Look.FontColor, clWhite); // white on white until a style is set
    QMenu *sub = popup.addMenu("Sub");
    QMenu *deeper = sub->addMenu("Deeper");
    EXPECT_NE(deeper->style(), popup.MenuStyle()); // added after: the platform draws it
    // InitItems goes down through nested submenus as well, so "Deeper" gets the style although it
    // belongs to "Sub".
    popup.InitItems();
    EXPECT_EQ(sub->style(), popup.MenuStyle());
    EXPECT_EQ(deeper->style(), popup.MenuStyle());
    EXPECT_EQ(popup.style(), popup.MenuStyle());
}

TEST(SkinMenu, MainMenuTakesTheFramesStyle) {
    TSKLib lib;
    lib.SetMTStyle(TSKUIStyle::WinXP);
    QWidget window;
    window.resize(300, 200);
    auto *frame = new TSKForm(&window);
    frame->SetLibSource(&lib);
    // Created after the frame, with the same window as parent. That is enough for the two to find
    // each other and for the menu to take over WinXP.
    auto *menu = new TSKMainMenu(&window);
    EXPECT_EQ(menu->UIStyle(), TSKUIStyle::WinXP);
    EXPECT_EQ(frame->Menu(), menu);
    EXPECT_EQ(menu->Frame(), frame);
    lib.SetMTStyle(TSKUIStyle::BlueGlass);
    Render(&window); // the frame's paint hands its style to the menu when they differ
    EXPECT_EQ(menu->UIStyle(), TSKUIStyle::BlueGlass);
    EXPECT_EQ(menu->Look.SelectedColor, RGBColor(94, 94, 236));
    // Unlike the popup's submenus, an item added to the main menu has the menu's style at once,
    // without a call to InitItems.
    QMenu *file = menu->AddItem("File");
    EXPECT_EQ(file->style(), menu->MenuStyle());
    menu->Look.FontName = "DejaVu Serif";
    // The name is set first, because this call is what passes the font on to the menu bar.
    // QFont::family() returns the requested name, so the font need not be installed.
    menu->SetUseSystemFont(false);
    EXPECT_EQ(frame->MenuBar()->font().family(), QString("DejaVu Serif"));
}

// An item that opens a submenu shows an arrow at its right end; a plain item shows none.
TEST(SkinMenu, SubmenuItemsShowAnArrow) {
    TSKMenuLook look;
    look.Color = clWhite;
    look.FontColor = clBlack;
    TSKMenuStyle style(&look, nullptr);
    QStyleOptionMenuItem opt;
    opt.rect = QRect(0, 0, 120, 20);
    opt.text = "Admins Pack";
    opt.state = QStyle::State_Enabled;
    // Draws the same item with just its type changed and counts the dark pixels in columns 100 to
    // 111. The caption must end before column 100, which the zero for a normal item confirms.
    auto arrowPixels = [&](QStyleOptionMenuItem::MenuItemType type) {
        opt.menuItemType = type;
        QImage img(120, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        style.drawControl(QStyle::CE_MenuItem, &opt, &p, nullptr);
        p.end();
        int dark = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 100; x < 112; ++x)
                dark += qGray(img.pixel(x, y)) < 64;
        return dark;
    };
    EXPECT_EQ(arrowPixels(QStyleOptionMenuItem::Normal), 0);
    // The arrow is a solid triangle with lines of 7, 5, 3 and 1 pixels, 16 in total. An exact
    // count also notices a clipped or blurred arrow.
    EXPECT_EQ(arrowPixels(QStyleOptionMenuItem::SubMenu), 7 + 5 + 3 + 1);
}
