// Skinned push buttons: the nine-part stretch, see-through corners, states and captions.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKPictures.h"

namespace {

// A picture whose every pixel tells where it came from: red = column, green = row.
QImage CoordinatePicture(int w, int h) {
    // A colour channel holds 0 to 255, so a picture wider or higher than 256 pixels would give
    // ambiguous coordinates.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, 100));
    return img;
}

// A styled button at (5, 5) on a window of a distinctive colour, which tells see-through pixels
// from painted ones. Members are destroyed in reverse order: the window goes first and deletes its
// button, so the style source outlives the button that refers to it.
struct ButtonOnWindow {
    TSKLib lib;
    QWidget window;
    TSKButton *button;
    explicit ButtonOnWindow(TSKUIStyle style, TColor colour = RGBColor(150, 150, 200),
                            QSize size = {100, 30}) {
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(10, 200, 30));
        window.setPalette(pal);
        window.resize(200, 100);
        lib.ButtonColor = colour;
        lib.SetMBStyle(style);
        button = new TSKButton(&window);
        button->SetLibSource(&lib);
        button->setGeometry(QRect(QPoint(5, 5), size));
    }
};

} // namespace

// Half of 21 is 10, so the first ten columns and rows are copied directly and column or row 10
// fills the middle. The far ends differ: ten columns on the right, but eleven rows at the bottom.
TEST(SkinStretch, NinePartsOfA21By21PictureOn100By30) {
    const QImage P = CoordinatePicture(21, 21);
    const QImage F = DrawSkinBitmap(P, 100, 30);
    ASSERT_EQ(F.size(), QSize(100, 30));
    auto from = [&](int x, int y) { return QPoint(qRed(F.pixel(x, y)), qGreen(F.pixel(x, y))); };
    for (int x = 0; x < 100; ++x) {
        // Column 90 takes picture column 11 and column 99 takes 20, the last one. Columns 10 to 89
        // all repeat column 10.
        const int expect = x <= 9 ? x : x >= 90 ? x - 79 : 10;
        EXPECT_EQ(from(x, 0).x(), expect) << x;
    }
    for (int y = 0; y < 30; ++y) {
        // The lower part begins with the middle row itself: row 19 takes picture row 10 and row 29
        // takes row 20.
        const int expect = y <= 9 ? y : y >= 19 ? y - 9 : 10;
        EXPECT_EQ(from(0, y).y(), expect) << y;
    }
}

TEST(SkinStretch, EvenHeightScalesTheLowerHalfByOneRow) {
    const QImage F = DrawSkinBitmap(CoordinatePicture(20, 20), 40, 40);
    // v = 10: rows 0-9 direct, rows 10-28 repeat row 10, rows 29-39 take rows 10-19 scaled.
    EXPECT_EQ(qGreen(F.pixel(0, 9)), 9);
    EXPECT_EQ(qGreen(F.pixel(0, 28)), 10);
    // Eleven target rows share ten picture rows here, so a row has to occur twice. The test fixes
    // only the two ends, rows 29 and 39.
    EXPECT_EQ(qGreen(F.pixel(0, 29)), 10);
    EXPECT_EQ(qGreen(F.pixel(0, 39)), 19);
    EXPECT_EQ(qRed(F.pixel(39, 0)), 19);
}

TEST(SkinStretch, LowTargetKeepsTheWholeLowerPart) {
    // The lower part (picture rows v to ph - 1) is copied after the upper one, so on a target
    // lower than the picture it covers the upper part where they meet.
    const QImage P = CoordinatePicture(21, 21);
    struct Case {
        int H;
        std::vector<int> rows; // source row of each target row
    };
    // The lower part is eleven rows high and starts at H - 11. For 15 that is row 4, so picture
    // rows 4 to 9 are lost; for 20 it is row 9, so only picture row 9 is lost. For 5 it is -6,
    // which leaves just the last five picture rows.
    const Case cases[] = {
        {15, {0, 1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {5, {16, 17, 18, 19, 20}},
    };
    for (const Case &c : cases) {
        const QImage F = DrawSkinBitmap(P, 30, c.H);
        for (int y = 0; y < c.H; ++y)
            EXPECT_EQ(qGreen(F.pixel(0, y)), c.rows[std::size_t(y)]) << c.H << " row " << y;
    }
}

TEST(SkinStretch, TargetSmallerThanThePictureTakesOnlyItsEnds) {
    // No mirrored or out-of-range pixels: every target pixel comes from the left/top part or
    // from the matching place of the right/bottom part.
    const QImage P = CoordinatePicture(21, 21);
    // The sizes cover a target smaller in both directions, a single pixel, and one that is small
    // in only one direction.
    for (QSize s : {QSize(5, 4), QSize(1, 1), QSize(12, 30), QSize(30, 3)}) {
        const QImage F = DrawSkinBitmap(P, s.width(), s.height());
        ASSERT_EQ(F.size(), s);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const int sx = qRed(F.pixel(x, y)), sy = qGreen(F.pixel(x, y));
                // The right part is aligned to the right edge: at width 5, target column 0 may
                // show picture column 0 or 0 - 5 + 21 = 16. Column 10 is the stretched middle.
                EXPECT_TRUE(sx == x || sx == x - s.width() + 21 || sx == 10) << x << "," << y;
                EXPECT_GE(sx, 0);
                EXPECT_LT(sx, 21);
                EXPECT_LT(sy, 21);
            }
    }
    // An empty target gives a null image.
    EXPECT_TRUE(DrawSkinBitmap(P, 0, 10).isNull());
}

TEST(SkinButton, CornersSeeThroughExceptDeepBlue) {
    ButtonOnWindow xp(TSKUIStyle::WinXP);
    const QImage img = Render(xp.button);
    EXPECT_EQ(PixelColor(img, 0, 0), RGBColor(10, 200, 30)); // the window's colour shows
    // The middle must differ from the window, or a button that paints nothing would pass the
    // corner check.
    EXPECT_NE(PixelColor(img, 50, 15), RGBColor(10, 200, 30));
    ButtonOnWindow deep(TSKUIStyle::DeepBlue);
    const QImage opaque = Render(deep.button);
    EXPECT_NE(PixelColor(opaque, 0, 0), RGBColor(10, 200, 30));
}

TEST(SkinButton, WhiteAndBlackButtonsKeepTheirFace) {
    // Recoloured with white (or black) the key index and the face share one colour; keying by
    // the template's index keeps the face opaque.
    for (TSKUIStyle style : {TSKUIStyle::MacOS, TSKUIStyle::Protein, TSKUIStyle::BlueGlass})
        for (TColor colour : {clWhite, clBlack}) {
            ButtonOnWindow b(style, colour);
            const QImage img = Render(b.button);
            EXPECT_EQ(PixelColor(img, 0, 0), RGBColor(10, 200, 30));
            // Counts window-coloured pixels along the middle of the face. A single one would be a
            // hole where the face was taken for the see-through colour.
            int window = 0;
            for (int x = 20; x < 80; ++x)
                window += PixelColor(img, x, 15) == RGBColor(10, 200, 30);
            EXPECT_EQ(window, 0) << StyleName(style).toStdString() << " " << colour;
        }
}

TEST(SkinButton, StatesChooseTheirPicture) {
    // The button has no caption and is 21 by 21, the size the expected pictures are drawn at, so
    // whole images can be compared.
    ButtonOnWindow b(TSKUIStyle::DeepBlue, RGBColor(120, 120, 160), {21, 21});
    b.window.show();
    auto pic = [&](TSKLib::TButtonState s) {
        // QImage treats images of different pixel formats as unequal even when their colours
        // agree, hence the conversion.
        return DrawSkinBitmap(b.lib.ButtonPicture(s), 21, 21).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(Render(b.button), pic(TSKLib::bsNormal));
    SendEnter(b.button);
    EXPECT_TRUE(b.button->Hovered());
    EXPECT_EQ(Render(b.button), pic(TSKLib::bsHover));
    SendPress(b.button, {5, 5});
    EXPECT_EQ(Render(b.button), pic(TSKLib::bsPressed));
    // Moving out while held releases the pressed look at once.
    SendMove(b.button, {40, 5}, Qt::LeftButton);
    // No leave event was sent: x = 40 lies outside the 21 pixel wide button, and the move alone
    // must clear both flags.
    EXPECT_FALSE(b.button->Pressed());
    EXPECT_FALSE(b.button->Hovered());
    EXPECT_EQ(Render(b.button), pic(TSKLib::bsNormal));
    SendRelease(b.button, {40, 5});
    b.button->setEnabled(false);
    // Entering a disabled button must not bring up the hover picture.
    SendEnter(b.button);
    EXPECT_EQ(Render(b.button), pic(TSKLib::bsNormal));
}

TEST(SkinButton, CaptionsAndDisabledLook) {
    ButtonOnWindow b(TSKUIStyle::DeepBlue, RGBColor(200, 200, 200));
    // The face without a caption is the baseline for the comparisons below.
    const QImage blank = Render(b.button);
    b.button->SetCaption("   ");
    // A caption of spaces alone leaves no trace.
    EXPECT_EQ(Render(b.button), blank);
    b.button->SetCaption("OK");
    EXPECT_NE(Render(b.button), blank);
    b.button->setEnabled(false);
    const QImage off = Render(b.button);
    // The disabled caption must show both gray and white pixels.
    bool gray = false, white = false;
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x) {
            gray |= PixelColor(off, x, y) == clGray;
            // White may already belong to the face, so only pixels that were not white without a
            // caption count.
            white |= PixelColor(off, x, y) == clWhite && blank.pixel(x, y) != qRgb(255, 255, 255);
        }
    EXPECT_TRUE(gray);
    EXPECT_TRUE(white);
}

TEST(SkinButton, WithoutStyleSourceNothingIsPainted) {
    QWidget window;
    window.resize(100, 40);
    auto *b = new TSKButton(&window);
    b->setGeometry(0, 0, 80, 24);
    b->SetCaption("Hidden");
    const QImage img = Render(b);
    // The button sits at the window's origin, so this cut covers exactly the same pixels.
    const QImage parent = Render(&window).copy(0, 0, 80, 24);
    EXPECT_EQ(img, parent);
}

TEST(SkinButton, DisabledGlyphIsGray) {
    ButtonOnWindow b(TSKUIStyle::DeepBlue, RGBColor(200, 200, 200), {60, 30});
    QImage glyph(8, 8, QImage::Format_RGB32);
    glyph.fill(qRgb(255, 0, 0));
    // The see-through colour is read from the glyph's bottom left pixel, so this blue must be
    // missing from the painted button.
    glyph.setPixel(0, 7, qRgb(0, 0, 255)); // the see-through colour
    b.button->SetGlyph(glyph);
    const QImage on = Render(b.button);
    // Centring the 8 by 8 glyph on 60 by 30 puts its corner at (26, 11). The samples are offsets
    // from there.
    const QPoint g(60 / 2 - 4, 30 / 2 - 4);
    EXPECT_EQ(PixelColor(on, g.x() + 3, g.y() + 3), RGBColor(255, 0, 0));
    EXPECT_NE(PixelColor(on, g.x(), g.y() + 7), RGBColor(0, 0, 255));
    b.button->setEnabled(false);
    const QImage off = Render(b.button);
    // Red has a weight of 77 in 256: 77 * 255 = 19635, and shifted right by 8 that is a gray of
    // 76.
    const int Y = (77 * 255) >> 8;
    EXPECT_EQ(PixelColor(off, g.x() + 3, g.y() + 3), RGBColor(Y, Y, Y));
}

TEST(SkinButton, GlyphLayoutTable) {
    const int W = 100, H = 40, gw = 10, gh = 8, tw = 30, th = 12, S = 4;
    struct Case {
        TButtonLayout layout;
        QPoint glyph, caption;
    };
    // Glyph and caption are centred as one block with the gap S between them. On the left: 10 + 4
    // + 30 = 44, (100 - 44) / 2 = 28 for the glyph and 28 + 10 + 4 = 42 for the caption. On top: 8
    // + 4 + 12 = 24, which gives 8 and 20. blGlyphCenter centres each on its own, so they overlap.
    const Case cases[] = {
        {TButtonLayout::blGlyphCenter, {45, 16}, {35, 14}},
        {TButtonLayout::blGlyphLeft, {28, 16}, {42, 14}},
        {TButtonLayout::blGlyphRight, {62, 16}, {28, 14}},
        {TButtonLayout::blGlyphTop, {45, 8}, {35, 20}},
        {TButtonLayout::blGlyphBottom, {45, 24}, {35, 8}},
    };
    for (const Case &c : cases) {
        const TGlyphPlace p = GlyphLayout(c.layout, W, H, gw, gh, tw, th, S);
        EXPECT_EQ(p.Glyph, c.glyph) << int(c.layout);
        EXPECT_EQ(p.Caption, c.caption) << int(c.layout);
    }
}

TEST(SkinButton, ClickFiresOnReleaseOverTheButton) {
    ButtonOnWindow b(TSKUIStyle::Protein);
    b.window.show();
    int clicks = 0;
    QObject::connect(b.button, &QAbstractButton::clicked, [&] { ++clicks; });
    SendPress(b.button, {10, 10});
    SendRelease(b.button, {10, 10});
    // Press and release together make one click, not one each.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.button->ModalResult, 0);
}
