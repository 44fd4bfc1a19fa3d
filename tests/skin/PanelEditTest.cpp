// Skinned panel, edit, memo and combo box, and the shared drawing routines.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "COMPONENTS/SKIN/SKTabControl.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTest>

namespace {

// QImage leaves the pixels of a new picture uninitialised, so the fill is what gives tests a known
// ground. Format_RGB32 has no transparency, which lets pixel() be compared directly with qRgb
// values.
QImage Solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST(SkinPublic, TilesStartAtTheTopLeftAndCoverTheRectangle) {
    // A 10 x 10 picture on 25 x 15: tiles at x = 0, 10, 20, 30 and y = 0, 10, 20.
    QImage tile(10, 10, QImage::Format_RGB32);
    // Each pixel's colour encodes its position, at most 9 * 20 = 180 per channel, so a tile drawn
    // from a wrong offset gives a different colour at the probe point.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            tile.setPixel(x, y, qRgb(x * 20, y * 20, 7));
    QImage canvas = Solid(40, 30, qRgb(1, 1, 1));
    QPainter p(&canvas);
    TilePicture(p, tile, QRect(0, 0, 25, 15));
    p.end();
    // The probe (3, 4) inside each tile also expects the tiles at x = 30 and y = 20, which begin
    // beyond the 25 x 15 rectangle. The rectangle is covered with whole tiles and is no clip. The
    // farthest probe, (33, 24), still lies on the 40 x 30 canvas.
    for (int x : {0, 10, 20, 30})
        for (int y : {0, 10, 20})
            EXPECT_EQ(canvas.pixel(x + 3, y + 4), tile.pixel(3, 4)) << x << "," << y;
    QImage none = Solid(5, 5, qRgb(1, 1, 1));
    QPainter q(&none);
    TilePicture(q, QImage(), QRect(0, 0, 5, 5)); // an empty picture draws nothing
    q.end();
    EXPECT_EQ(none, Solid(5, 5, qRgb(1, 1, 1)));
}

TEST(SkinPublic, ThreePartBitmap) {
    QImage pic(9, 4, QImage::Format_RGB32);
    // Red runs 1, 11, 21 up to 81 from left to right, so red / 10 read from the canvas names the
    // source column.
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 4; ++y)
            pic.setPixel(x, y, qRgb(x * 10 + 1, 50, 50));
    QImage canvas = Solid(30, 10, qRgb(0, 0, 0));
    QPainter p(&canvas);
    // QRect(2, 1, 20, 6) covers x = 2 to 21 and y = 1 to 6, because the right edge is left + width
    // - 1. That is why the probes at 2 and 21 are the picture's end columns and those at 1 and 22
    // must stay black.
    DrawThreePartBitmap(pic, p, QRect(2, 1, 20, 6), false);
    p.end();
    EXPECT_EQ(canvas.pixel(2, 1), pic.pixel(0, 0));
    EXPECT_EQ(canvas.pixel(21, 1), pic.pixel(8, 0));
    EXPECT_EQ(qRed(canvas.pixel(10, 5)) / 10, 4); // the middle column group, stretched down
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(22, 1), qRgb(0, 0, 0));
    // The picture is 4 rows high and starts at y = 1, so its left end fills rows 1 to 4 and row 5
    // stays black there, while the middle part at (10, 5) is stretched to the full height of 6.
    EXPECT_EQ(canvas.pixel(2, 5), qRgb(0, 0, 0)); // the ends keep their own height
    // Masked: the top-left pixel's colour is see-through.
    QImage keyed = Solid(30, 10, qRgb(0, 0, 0));
    QPainter k(&keyed);
    // The target has the picture's own size, so columns map one to one. Column 0 has the key
    // colour with red 1 and vanishes; column 1 differs from it by just 10 in red and must still be
    // drawn, so near colours do not count as see-through.
    DrawThreePartBitmap(pic, k, QRect(0, 0, 9, 4), true);
    k.end();
    EXPECT_EQ(keyed.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(keyed.pixel(1, 0), pic.pixel(1, 0));
}

// The first picture has two columns, too few for three parts, and must leave no mark. The second,
// 9 x 5, is larger than its 4 x 3 target and must be squeezed into it without spilling over.
TEST(SkinPublic, ThreePartBitmapUnderThreePixelsAndTinyTargetsDrawNothingStray) {
    QImage canvas = Solid(20, 20, qRgb(0, 0, 0));
    QPainter p(&canvas);
    DrawThreePartBitmap(Solid(2, 5, qRgb(255, 0, 0)), p, QRect(0, 0, 20, 20), true);
    DrawThreePartBitmap(Solid(9, 5, qRgb(0, 255, 0)), p, QRect(5, 5, 4, 3), false);
    p.end();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The comparison works both ways: a pixel inside the target that stayed black fails
            // just like a pixel outside it that was painted.
            const bool inside = QRect(5, 5, 4, 3).contains(x, y);
            EXPECT_EQ(canvas.pixel(x, y) != qRgb(0, 0, 0), inside) << x << "," << y;
        }
}

// Channels saturate separately instead of wrapping: 250 + 80 = 330 becomes 255 while 100 + 80
// stays 180, and 10 - 80 becomes 0 while 250 - 80 stays 170.
TEST(SkinPublic, ShadeClampsEachChannel) {
    EXPECT_EQ(ShadeColor(RGBColor(250, 10, 100), 80), RGBColor(255, 90, 180));
    EXPECT_EQ(ShadeColor(RGBColor(250, 10, 100), -80), RGBColor(170, 0, 20));
    EXPECT_EQ(ToQColor(RGBColor(1, 2, 3)), QColor(1, 2, 3));
    // Red sits in the lowest byte here, whereas QRgb keeps blue there. The two kinds of number
    // must not be compared without a conversion such as ToQColor or PixelColor.
    EXPECT_EQ(RGBColor(1, 2, 3), 0x00030201u);
}

// From the left edge inwards the columns are outer bevel (0), border (1), inner bevel (2), then
// the body; on the right they mirror as 59, 58 and 57. Light and dark edges are Color moved by 80
// each way: 100 gives 180 and 20. Row 10 keeps the probes away from the corners.
TEST(SkinPanel, FramesAndCaption) {
    QWidget parent;
    parent.resize(100, 60);
    auto *panel = new TSKPanel(&parent);
    panel->setGeometry(0, 0, 60, 40);
    panel->SetColor(RGBColor(100, 100, 100));
    panel->BevelOuter = TBevelCut::bvRaised;
    panel->BevelInner = TBevelCut::bvLowered;
    panel->BorderWidth = 1;
    const QImage img = Render(panel);
    EXPECT_EQ(PixelColor(img, 0, 10), RGBColor(180, 180, 180)); // raised: light top-left
    EXPECT_EQ(PixelColor(img, 59, 10), RGBColor(20, 20, 20));
    EXPECT_EQ(PixelColor(img, 1, 10), RGBColor(100, 100, 100)); // border in Color
    EXPECT_EQ(PixelColor(img, 2, 10), RGBColor(20, 20, 20));    // lowered: dark top-left
    EXPECT_EQ(PixelColor(img, 57, 10), RGBColor(180, 180, 180));
    EXPECT_EQ(PixelColor(img, 30, 20), RGBColor(100, 100, 100));
    // The earlier picture was taken without a caption, so any difference now comes from the text.
    panel->SetCaption("Panel");
    EXPECT_NE(Render(panel), img);
}

TEST(SkinPanel, PictureHidesCaptionAndFrames) {
    QWidget parent;
    auto *panel = new TSKPanel(&parent);
    panel->setGeometry(0, 0, 25, 15);
    panel->SetCaption("Hidden");
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(qRgb(0, 0, 200));
    // One red pixel at the tile's corner marks where each tile begins, so the loop below finds a
    // shifted tile as well as a missing one.
    tile.setPixel(0, 0, qRgb(200, 0, 0));
    panel->SetGlyph(tile);
    panel->SetDrawStyle(TSKDrawStyle::SKTile);
    const QImage img = Render(panel);
    // Checking each of the 25 x 15 pixels, edges included, also shows that neither bevel nor
    // caption was painted over the picture. ASSERT stops at the first wrong pixel instead of
    // reporting up to 375 of them.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 25; ++x) {
            const QRgb expect = (x % 10 == 0 && y % 10 == 0) ? qRgb(200, 0, 0) : qRgb(0, 0, 200);
            ASSERT_EQ(img.pixel(x, y), expect) << x << "," << y;
        }
    panel->SetDrawStyle(TSKDrawStyle::SKStretch);
    EXPECT_EQ(PixelColor(Render(panel), 24, 14), RGBColor(0, 0, 200));
}

// Alignment decides which sides may follow the picture: alTop keeps the width of 200 and takes the
// height of 20, alNone takes both sides, alClient takes neither. Each case sets Align first and
// then gives a new picture, after which the size is read.
TEST(SkinPanel, AutoSizeFollowsAlignment) {
    QWidget parent;
    auto *panel = new TSKPanel(&parent);
    panel->setGeometry(0, 0, 200, 50);
    panel->Align = TAlign::alTop;
    panel->SetAutoSize(true);
    panel->SetGlyph(Solid(30, 20, qRgb(1, 2, 3)));
    EXPECT_EQ(panel->size(), QSize(200, 20));
    panel->Align = TAlign::alNone;
    panel->SetGlyph(Solid(31, 21, qRgb(1, 2, 3)));
    EXPECT_EQ(panel->size(), QSize(31, 21));
    panel->Align = TAlign::alClient;
    panel->resize(90, 90);
    panel->SetGlyph(Solid(10, 10, qRgb(1, 2, 3)));
    EXPECT_EQ(panel->size(), QSize(90, 90));
}

TEST(SkinPanel, TransparentShowsTheParentsPicture) {
    QWidget window;
    window.resize(80, 60);
    auto *back = new TSKPanel(&window);
    back->setGeometry(0, 0, 80, 60);
    QImage stripes(80, 60, QImage::Format_RGB32);
    // Bands 4 pixels wide repeat every 8, so painting the parent's picture without the panel's
    // offset of 10 would show the wrong bands.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            stripes.setPixel(x, y, (x / 4) % 2 ? qRgb(250, 200, 0) : qRgb(0, 90, 200));
    back->SetGlyph(stripes);
    auto *front = new TSKPanel(back);
    front->setGeometry(10, 10, 40, 30);
    front->SetTransparent(true);
    // Without a bevel the panel adds nothing of its own to the probed row, and what is read there
    // must be the parent's picture. Panel pixel (x, 15) lies at (x + 10, 25) in the parent.
    front->BevelOuter = TBevelCut::bvNone;
    const QImage img = Render(front);
    for (int x = 5; x < 35; ++x)
        EXPECT_EQ(img.pixel(x, 15), stripes.pixel(x + 10, 25)) << x;
    // Transparency replaces the background alone: the bevel is still drawn on top, so the left
    // edge no longer matches the stripes.
    front->BevelOuter = TBevelCut::bvRaised;
    front->SetCaption("On top");
    const QImage framed = Render(front);
    EXPECT_NE(framed.pixel(0, 15), stripes.pixel(10, 25));
}

TEST(SkinEdit, BorderColourFromTheOwnersFrame) {
    // Declared before the window, the lib is destroyed after it, so the frame's link to it stays
    // valid for the frame's whole life.
    TSKLib lib;
    lib.SetMTStyle(TSKUIStyle::MacOS);
    QWidget window;
    auto *frame = new TSKForm(&window);
    frame->SetLibSource(&lib);
    // No call here hands a style to the edit or the memo. The edit sits in the frame's body and
    // the memo directly on the window beside the frame, and both must still find the frame's lib
    // and its MacOS colour.
    auto *edit = new TSKEdit(frame->Body());
    EXPECT_EQ(edit->BorderColor(), RGBColor(127, 127, 127));
    auto *memo = new TSKMemo(&window);
    EXPECT_EQ(memo->BorderColor(), RGBColor(127, 127, 127));

    // Two fallbacks to black follow: a window with no frame at all, and one whose frame has no
    // lib. In the second case the owner's style reads as DeepBlue.
    QWidget bare;
    EXPECT_EQ(TSKEdit(&bare).BorderColor(), clBlack);
    QWidget unlinked;
    new TSKForm(&unlinked);
    auto *e2 = new TSKEdit(&unlinked);
    EXPECT_EQ(e2->BorderColor(), clBlack);
    EXPECT_EQ(GetOwnerUIStyle(&unlinked), TSKUIStyle::DeepBlue);
    EXPECT_EQ(GetOwnerBorderColor(&bare), 0u);
}

// The frame is one pixel wide and has one colour on all sides: column 0 and the last pixel (79,
// 21) show the border, column 1 already the field. Coordinates are the control's own, so the
// memo's row 20 is unaffected by its position at y = 30.
TEST(SkinEdit, FlatTwoColourFrame) {
    QWidget window;
    auto *edit = new TSKEdit(&window);
    edit->setGeometry(0, 0, 80, 22);
    edit->SetBorderColor(RGBColor(200, 0, 0));
    edit->SetColor(RGBColor(240, 240, 200));
    const QImage img = Render(edit);
    EXPECT_EQ(PixelColor(img, 0, 10), RGBColor(200, 0, 0));
    EXPECT_EQ(PixelColor(img, 79, 21), RGBColor(200, 0, 0));
    EXPECT_EQ(PixelColor(img, 1, 10), RGBColor(240, 240, 200));
    auto *memo = new TSKMemo(&window);
    memo->setGeometry(0, 30, 80, 50);
    memo->SetBorderColor(RGBColor(0, 0, 200));
    memo->SetColor(RGBColor(250, 250, 250));
    const QImage m = Render(memo);
    EXPECT_EQ(PixelColor(m, 0, 20), RGBColor(0, 0, 200));
    EXPECT_EQ(PixelColor(m, 1, 20), RGBColor(250, 250, 250));
}

TEST(SkinCombo, StyleColoursAndArrow) {
    QWidget window;
    auto *combo = new TSKComboBox(&window);
    combo->setGeometry(0, 0, 120, 22);
    combo->addItem("Item");
    combo->SetUIStyle(TSKUIStyle::BlueGlass);
    EXPECT_EQ(combo->ButtonColor(), RGBColor(213, 214, 233));
    EXPECT_EQ(combo->ArrowColor(), clBlack);
    // Custom brings no colours of its own, so the box falls back to black. The next step must
    // choose DeepBlue again, as the later probes rely on that style's button and frame colours.
    combo->SetUIStyle(TSKUIStyle::Custom);
    EXPECT_EQ(combo->ButtonColor(), clBlack);
    EXPECT_EQ(combo->BorderColor(), clBlack);

    combo->SetUIStyle(TSKUIStyle::DeepBlue);
    combo->SetArrowColor(RGBColor(200, 0, 0));
    const QRect b = combo->ButtonRect();
    const QPolygon tri = TSKComboBox::ArrowTriangle(b);
    // X and Y are the triangle's upper left corner, 3 pixels left of the button's middle and at
    // half its height. The tip is 3 right and 3 down, so (X + 3, Y + 1) lies inside the arrow and
    // (X + 3, Y - 2) above it on the plain button.
    const int X = b.left() + b.width() / 2 - 3, Y = b.height() / 2;
    EXPECT_EQ(tri.point(0), QPoint(X, Y));
    EXPECT_EQ(tri.point(2), QPoint(X + 3, Y + 3));
    QImage img = Render(combo);
    EXPECT_EQ(PixelColor(img, X + 3, Y + 1), RGBColor(200, 0, 0));
    EXPECT_EQ(PixelColor(img, X + 3, Y - 2), RGBColor(232, 232, 232)); // the button colour
    EXPECT_EQ(PixelColor(img, 0, 5), clBlack);                         // the frame
    combo->setEnabled(false);
    img = Render(combo);
    EXPECT_EQ(PixelColor(img, X + 3, Y + 1), clGray);
    // The shadow's tip falls on (X + 4, Y + 4), one row below the grey arrow's own tip at Y + 3,
    // so the arrow cannot hide it there.
    EXPECT_EQ(PixelColor(img, X + 4, Y + 4), clWhite); // the shadow, one pixel down and right
}

// The drop-down list takes the box's own colours and font, as the platform's combo box does, not
// the default white list: set before the first opening and changed while it is open.
TEST(SkinCombo, DropDownListTakesTheBoxColoursAndFont) {
    QWidget window;
    window.resize(220, 160);
    auto *combo = new TSKComboBox(&window);
    combo->setGeometry(10, 10, 180, 22);
    combo->addItems({"General Chat", "Games", "Private Club"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeout));
    struct Case {
        TColor field, text;
        int pointSize;
    };
    // Field, text colour and point size differ in each case and one box serves them all, so values
    // left over from the previous round would fail the next.
    const Case cases[] = {{RGBColor(20, 30, 40), RGBColor(240, 240, 200), 13},
                          {RGBColor(250, 250, 250), RGBColor(10, 10, 120), 9},
                          {RGBColor(0, 0, 0), RGBColor(0, 255, 0), 11}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pointSize);
        combo->SetColor(c.field);
        QPalette pal = combo->palette();
        pal.setColor(QPalette::Text, ToQColor(c.text));
        pal.setColor(QPalette::ButtonText, ToQColor(c.text));
        combo->setPalette(pal);
        QFont font("DejaVu Sans");
        font.setPointSize(c.pointSize);
        combo->setFont(font);
        // The first round opens the list with the values already set. Later rounds change a box
        // whose list has been open before, so an existing list must pick up the new values too.
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), kTimeout));
        EXPECT_EQ(list->palette().color(QPalette::Base), ToQColor(c.field));
        EXPECT_EQ(list->palette().color(QPalette::Text), ToQColor(c.text));
        EXPECT_EQ(list->font().pointSize(), c.pointSize);
        EXPECT_EQ(list->font().family(), font.family());

        // What the list shows: an item that is not current, on the field colour, in the text
        // colour.
        const QImage shot = list->window()->grab().toImage();
        // Row 0 is the current item and may be drawn highlighted, hence row 1. visualRect answers
        // in viewport coordinates while the picture shows the whole popup window, so the rectangle
        // is shifted by the viewport's origin and cut to its visible part.
        const QRect row = list->visualRect(combo->model()->index(1, 0));
        const QPoint origin = list->viewport()->mapTo(list->window(), QPoint(0, 0));
        const QRect inShot =
            row.translated(origin).intersected(QRect(origin, list->viewport()->size()));
        ASSERT_TRUE(shot.rect().contains(inShot) && !inShot.isEmpty())
            << "the row lies in the list " << shot.width() << "x" << shot.height() << " row "
            << inShot.x() << "," << inShot.y() << " " << inShot.width() << "x" << inShot.height();
        // Two pixels from the right end, at half height, the short text "Games" does not reach, so
        // the bare field colour shows.
        EXPECT_EQ(PixelColor(shot, inShot.right() - 2, inShot.center().y()), c.field);
        // Glyphs are smoothed: their cores are near the text colour.
        const QColor want = ToQColor(c.text);
        // Counts pixels within 48 of the text colour in all three channels. In each case the field
        // differs from the text by more than that in at least one channel, for example green 0
        // against 255 in the last, so background never counts.
        int textPixels = 0;
        for (int y = inShot.top(); y <= inShot.bottom(); ++y)
            for (int x = inShot.left(); x <= inShot.right(); ++x) {
                const QColor got = shot.pixelColor(x, y);
                textPixels += std::abs(got.red() - want.red()) <= 48 &&
                              std::abs(got.green() - want.green()) <= 48 &&
                              std::abs(got.blue() - want.blue()) <= 48;
            }
        EXPECT_GT(textPixels, 10);
        EXPECT_GE(row.height(), QFontMetrics(font).height()) << "the rows fit the box's font";
        combo->hidePopup();
    }
}

// The edit inside the inner widget is a grandchild and must keep its black border. A control
// nested in a plain container therefore has to be styled by a separate call on that container.
TEST(SkinStyle, ApplyToDirectChildrenOnly) {
    QWidget parent;
    auto *edit = new TSKEdit(&parent);
    auto *memo = new TSKMemo(&parent);
    auto *combo = new TSKComboBox(&parent);
    auto *tabs = new TSKTabControl(&parent);
    QWidget *inner = new QWidget(&parent);
    auto *deep = new TSKEdit(inner);
    ApplyUIStyleToChildren(&parent, TSKUIStyle::WinXP);
    EXPECT_EQ(edit->BorderColor(), RGBColor(104, 104, 104));
    EXPECT_EQ(memo->BorderColor(), RGBColor(104, 104, 104));
    EXPECT_EQ(combo->UIStyle(), TSKUIStyle::WinXP);
    EXPECT_EQ(tabs->UIStyle(), TSKUIStyle::WinXP);
    EXPECT_EQ(deep->BorderColor(), clBlack);
}
