// The colour grid and the flat glyph button.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/MBut.h"
#include "COMPONENTS/SKIN/MColGrd.h"

#include <QKeyEvent>

namespace {

// Delivers the key press directly to the widget and returns after it is handled, so the caller can
// check the result at once and the widget needs no focus. The text argument carries the typed
// character for keys that stand for letters.
void Key(QWidget *w, int key, const QString &text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(SkinColorGrid, OrderingsGiveColumnsAndRows) {
    TMColorGrid grid;
    EXPECT_EQ(grid.GridOrdering(), TGridOrdering::go4x4);
    // Every ordering multiplies to 16 cells, so only the shape changes.
    const std::pair<TGridOrdering, QSize> cases[] = {{TGridOrdering::go16x1, {16, 1}},
                                                     {TGridOrdering::go8x2, {8, 2}},
                                                     {TGridOrdering::go4x4, {4, 4}},
                                                     {TGridOrdering::go2x8, {2, 8}},
                                                     {TGridOrdering::go1x16, {1, 16}}};
    for (auto [ordering, shape] : cases) {
        grid.SetGridOrdering(ordering);
        EXPECT_EQ(grid.Columns(), shape.width());
        EXPECT_EQ(grid.Rows(), shape.height());
    }
}

TEST(SkinColorGrid, SizeSnapsToWholeCells) {
    TMColorGrid grid;
    grid.SetGridOrdering(TGridOrdering::go8x2);
    grid.resize(160, 20);
    grid.show(); // size changes reach a shown control at once
    // 160 / 8 = 20 and 20 / 2 = 10 leave no remainder, so this size is kept.
    EXPECT_EQ(grid.size(), QSize(160, 20));
    EXPECT_EQ(grid.CellWidth(), 20);
    EXPECT_EQ(grid.CellHeight(), 10);
    grid.resize(165, 25);
    // 165 / 8 = 20 and 25 / 2 = 12 in whole numbers, so the control shrinks to 8 * 20 by 2 * 12
    // and the remainder is dropped.
    EXPECT_EQ(grid.size(), QSize(160, 24));
    EXPECT_EQ(grid.CellWidth(), 20);
    EXPECT_EQ(grid.CellHeight(), 12);
    // Cells are numbered row by row: with eight columns, cell 9 is column 1 of row 1.
    EXPECT_EQ(grid.CellRect(9), QRect(20, 12, 20, 12));
    EXPECT_EQ(grid.CellAt(25, 13), 9);
    // x is clamped to column 0 and y to row 1, which gives 8. In the next check x is clamped to
    // column 7 of row 0.
    EXPECT_EQ(grid.CellAt(-50, 500), 8); // clamped into the grid
    EXPECT_EQ(grid.CellAt(1000, 0), 7);
}

TEST(SkinColorGrid, NarrowerThanItsColumnsHasNoCells) {
    TMColorGrid grid;
    grid.SetGridOrdering(TGridOrdering::go16x1);
    grid.resize(10, 10);
    // 10 / 16 is 0 in whole numbers. Without cells a position has no index, which CellAt reports
    // as -1, and mouse input must leave the choice alone.
    EXPECT_EQ(grid.CellWidth(), 0);
    EXPECT_EQ(grid.CellAt(5, 5), -1);
    SendPress(&grid, {5, 5});
    SendMove(&grid, {6, 5}, Qt::LeftButton);
    SendRelease(&grid, {6, 5});
    EXPECT_EQ(grid.ForegroundIndex(), 0);
    grid.resize(10, 10);
    Render(&grid); // paints nothing, divides by nothing
}

TEST(SkinColorGrid, KeyboardNavigation) {
    const int C = 8, N = 16;
    // Arguments are the key, the current cell, the columns and the cell count. Down from the
    // bottom row goes to the top of the next column: 9 is row 1, column 1, so the result is column
    // 2 of row 0.
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Down, 9, C, N), 2);
    // Up from the top row goes to the bottom of the previous column: 3 gives 8 + 2 = 10, and the
    // first cell wraps to the last.
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Up, 0, C, N), 15);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Up, 3, C, N), 10);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Up, 12, C, N), 4);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Down, 15, C, N), 0);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Down, 4, C, N), 12);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Right, 15, C, N), 0);
    // Space steps forward like the right arrow.
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Space, 3, C, N), 4);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Left, 0, C, N), 15);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_Home, 9, C, N), 0);
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_End, 2, C, N), 15);
    // A key that does not navigate gives -1, which is no valid cell.
    EXPECT_EQ(TMColorGrid::NavigateKey(Qt::Key_A, 2, C, N), -1);

    TMColorGrid grid;
    grid.SetGridOrdering(TGridOrdering::go8x2);
    grid.resize(160, 20);
    int clicks = 0;
    QObject::connect(&grid, &TMColorGrid::OnClick, [&] { ++clicks; });
    Key(&grid, Qt::Key_End);
    EXPECT_EQ(grid.Selection(), 15);
    // Moving the selection alone leaves the colours as they are; F takes the selected cell as the
    // foreground and B, below, as the background.
    Key(&grid, Qt::Key_F, "f");
    EXPECT_EQ(grid.ForegroundIndex(), 15);
    EXPECT_EQ(grid.GetForegroundColor(), clWhite);
    Key(&grid, Qt::Key_Left);
    Key(&grid, Qt::Key_B, "B");
    EXPECT_EQ(grid.BackgroundIndex(), 14);
    // Four keys were sent but two clicks are counted, so handling a key is not in itself a click.
    EXPECT_EQ(clicks, 2);
}

TEST(SkinColorGrid, MarkerColours) {
    // In these samples each channel is flipped to its opposite extreme: 0 becomes 255, while 128,
    // 192 and 255 become 0. That keeps the mark visible even on mid gray, where plain inversion
    // would give nearly the same colour.
    EXPECT_EQ(TMColorGrid::MarkColor(RGBColor(0, 255, 0)), RGBColor(255, 0, 255));
    EXPECT_EQ(TMColorGrid::MarkColor(RGBColor(192, 192, 192)), clBlack);
    EXPECT_EQ(TMColorGrid::MarkColor(RGBColor(0, 0, 128)), RGBColor(255, 255, 0));
    EXPECT_EQ(TMColorGrid::Colors()[10], RGBColor(0, 255, 0));
    EXPECT_EQ(TMColorGrid::Colors()[8], RGBColor(128, 128, 128));
}

TEST(SkinColorGrid, MouseChoosesForegroundAndBackground) {
    TMColorGrid grid;
    grid.SetGridOrdering(TGridOrdering::go8x2);
    grid.resize(160, 20);
    int changes = 0;
    QObject::connect(&grid, &TMColorGrid::OnChange, [&] { ++changes; });
    // Dragging with the left button moves the foreground choice along.
    SendPress(&grid, {5, 5});
    EXPECT_EQ(grid.ForegroundIndex(), 0);
    SendMove(&grid, {25, 5}, Qt::LeftButton);
    SendMove(&grid, {45, 5}, Qt::LeftButton);
    SendMove(&grid, {46, 5}, Qt::LeftButton);
    SendRelease(&grid, {46, 5});
    EXPECT_EQ(grid.ForegroundIndex(), 2);
    EXPECT_EQ(grid.Selection(), 2);
    // Cells are 20 pixels wide. The press hits cell 0, which was already chosen, and x = 46 stays
    // in cell 2, so only the steps to cells 1 and 2 count as changes.
    EXPECT_EQ(changes, 2);
    // With the background choice disabled a right click changes nothing...
    grid.SetBackgroundEnabled(false);
    SendPress(&grid, {65, 15}, Qt::RightButton);
    SendRelease(&grid, {65, 15}, Qt::RightButton);
    EXPECT_EQ(grid.BackgroundIndex(), 0);
    EXPECT_FALSE(grid.BackgroundEnabled());
    // ...unless a click enables it.
    grid.ClickEnablesColor = true;
    SendPress(&grid, {65, 15}, Qt::RightButton);
    SendRelease(&grid, {65, 15}, Qt::RightButton);
    EXPECT_TRUE(grid.BackgroundEnabled());
    // One click both enables the background and chooses it: (65, 15) is column 3 of row 1, so 8 +
    // 3 = 11.
    EXPECT_EQ(grid.BackgroundIndex(), 11);
}

TEST(SkinColorGrid, FlatCellsShareGridLinesAndShowMarks) {
    TMColorGrid grid;
    grid.SetGridOrdering(TGridOrdering::go8x2);
    grid.SetCtl3D(false);
    grid.resize(160, 20);
    grid.SetBackgroundEnabled(false);
    QFont f = grid.font();
    // Cells are only 10 pixels high, so the mark needs a small font.
    f.setPixelSize(7);
    grid.setFont(f);
    grid.SetForegroundIndex(10);
    const QImage img = Render(&grid);
    EXPECT_EQ(PixelColor(img, 19, 5), clBlack); // the shared line between cells 0 and 1
    // The samples are cell centres: x = 30 lies in cell 1, and (150, 15) below lies in cell 15.
    EXPECT_EQ(PixelColor(img, 30, 5), RGBColor(128, 0, 0));
    EXPECT_EQ(PixelColor(img, 150, 15), clWhite);
    // The lime cell (10) carries a fuchsia marker.
    bool marked = false;
    // Cell 10 is column 2 of row 1 and covers x 40 to 59 and y 10 to 19. The loops leave out its
    // outermost pixels, where grid lines may run.
    for (int y = 11; y < 19; ++y)
        for (int x = 41; x < 59; ++x)
            marked |= qRed(img.pixel(x, y)) > 128 && qBlue(img.pixel(x, y)) > 128 &&
                      qGreen(img.pixel(x, y)) < 128;
    EXPECT_TRUE(marked);
}

TEST(SkinMBut, EdgesAndFlatLook) {
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(100, 100, 100));
    parent.setPalette(pal);
    auto *b = new TMBut(&parent);
    b->setGeometry(0, 0, 20, 16);
    b->SetCaption("X");
    QImage img = Render(b);
    // The edge colours lie 80 above and 80 below the window's 100. The 60 at the corners is
    // halfway between 100 and 20.
    EXPECT_EQ(PixelColor(img, 5, 0), RGBColor(180, 180, 180)); // raised: light top
    EXPECT_EQ(PixelColor(img, 19, 5), RGBColor(20, 20, 20));   // dark right
    EXPECT_EQ(PixelColor(img, 19, 0), RGBColor(60, 60, 60));   // meeting corners: middle
    EXPECT_EQ(PixelColor(img, 0, 15), RGBColor(60, 60, 60));
    SendPress(b, {5, 5});
    img = Render(b);
    EXPECT_EQ(PixelColor(img, 5, 0), RGBColor(20, 20, 20)); // sunken
    EXPECT_EQ(PixelColor(img, 19, 5), RGBColor(180, 180, 180));
    int clicks = 0;
    // Connected after the press, so the click counted here must come from the release.
    QObject::connect(b, &TMBut::OnClick, [&] { ++clicks; });
    SendRelease(b, {5, 5});
    EXPECT_EQ(clicks, 1);

    // Flat: one raised paint right after a release, then no edge until the mouse enters.
    b->SetFlat(true);
    // Each Render is a paint, and painting uses up the raised look: the first call shows the light
    // edge, the second the plain background. An extra Render between them would change the result.
    EXPECT_EQ(PixelColor(Render(b), 5, 0), RGBColor(180, 180, 180));
    EXPECT_EQ(PixelColor(Render(b), 5, 0), RGBColor(100, 100, 100));
    SendEnter(b);
    // While the mouse is over the button the edge comes from hovering and is not a one-time paint.
    EXPECT_EQ(PixelColor(Render(b), 5, 0), RGBColor(180, 180, 180));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_EQ(PixelColor(Render(b), 5, 0), RGBColor(100, 100, 100));
}

TEST(SkinMBut, FlatButtonClickedUnderTheMouseLosesItsEdgeOnLeaving) {
    // The raised paint after a release is shown while the mouse is still over the button;
    // leaving it afterwards shows no edge.
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(100, 100, 100));
    parent.setPalette(pal);
    auto *b = new TMBut(&parent);
    b->setGeometry(0, 0, 20, 16);
    b->SetFlat(true);
    // If this paint were left out, the raised look of creation could still be pending and blur
    // what the release causes.
    Render(b); // the one raised paint after creation
    SendEnter(b);
    SendPress(b, {5, 5});
    SendRelease(b, {5, 5});
    EXPECT_EQ(PixelColor(Render(b), 5, 0), RGBColor(180, 180, 180));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    // The paint before the leave event has used up the raised look, so nothing may keep the edge
    // now.
    EXPECT_EQ(PixelColor(Render(b), 5, 0), RGBColor(100, 100, 100));
}

TEST(SkinMBut, GlyphPlaceAndGrayCopy) {
    QWidget parent;
    auto *b = new TMBut(&parent);
    b->setGeometry(0, 0, 30, 30);
    b->SetTransparent(true);
    QImage glyph(6, 6, QImage::Format_RGB32);
    glyph.fill(qRgb(0, 0, 255));
    // The bottom left pixel gives the see-through colour. It differs from the blue, so the rest of
    // the glyph stays visible.
    glyph.setPixel(0, 5, qRgb(1, 1, 1));
    b->SetGlyph(glyph);
    b->SetDImgX(3);
    QImage img = Render(b);
    // The 6 pixel glyph is centred at 15 - 3 = 12, SetDImgX moves it right by 3, and the sample
    // lies 2 pixels inside, at (17, 14).
    EXPECT_EQ(PixelColor(img, 15 - 3 + 3 + 2, 15 - 3 + 2), RGBColor(0, 0, 255));
    b->setEnabled(false);
    img = Render(b);
    // Blue has a weight of 28 in 256: 28 * 255 = 7140, and shifted right by 8 that is a gray of
    // 27.
    const int Y = (28 * 255) >> 8;
    EXPECT_EQ(PixelColor(img, 17, 14), RGBColor(Y, Y, Y));
}
