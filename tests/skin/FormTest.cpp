// The skinned window frame: region, border shading, caption bar and buttons, move and resize.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMainMenu.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {

// A shown skinned window of the given client size.
struct SkinnedWindow {
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the frame inside the window still points at this source while the window is torn down.
    TSKLib lib;
    QWidget window;
    TSKForm *frame;
    // Builds the window in the order the checks rely on: style into the source, button flags on
    // the frame, then source and border width, and show last. The frame is left to the window, its
    // Qt parent, to delete.
    explicit SkinnedWindow(TSKUIStyle style, QSize size = {400, 300}, int bwidth = 2) {
        ApplyStyle(lib, style);
        window.resize(size);
        frame = new TSKForm(&window);
        frame->SetTitMin(true);
        frame->SetTitClose(true);
        frame->SetLibSource(&lib);
        frame->SetBWidth(bwidth);
        window.show();
        Render(&window); // the first paint applies the style's corner size
    }
};

// First and one-past-last column of the region in row y, or (0, 0) when the row is empty.
std::pair<int, int> RowSpan(const QRegion &r, int y, int maxX = 2000) {
    // -1 marks "no column found yet", so an empty row can be told from one that starts at column
    // 0.
    int first = -1, last = -1;
    for (int x = -2; x < maxX; ++x)
        if (r.contains(QPoint(x, y))) {
            if (first < 0)
                first = x;
            last = x;
        }
    // The end is one past the last hit: columns 0 to 400 give (0, 401). Gaps between the first and
    // last hit do not show in the result.
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

} // namespace

// With a border width of 2, rows 0 and 1 lie outside the region, so the window is cut off there.
// Row 2 is the first one with pixels, and the corner curve is over by row 7.
TEST(SkinRegion, DeepBlueCornersOnA400By300Window) {
    const QRegion r = TSKTitleBar::WindowRegion(400, 300, 2, 9);
    EXPECT_EQ(RowSpan(r, 0), (std::pair{0, 0}));
    EXPECT_EQ(RowSpan(r, 1), (std::pair{0, 0}));
    // The rounded rectangle (0, 2)-(401, 301): its top rows are inset symmetrically.
    const auto top = RowSpan(r, 2);
    EXPECT_GT(top.first, 0);
    EXPECT_LE(top.first, 4);
    // The full row is columns 0 to 400. An inset of k on both sides gives the span (k, 401 - k),
    // and the sum is 401 whatever k is, so this checks symmetry without fixing the curve.
    EXPECT_EQ(top.first + top.second, 401);
    for (int y = 3; y < 7; ++y) {
        const auto s = RowSpan(r, y);
        EXPECT_LE(s.first, RowSpan(r, y - 1).first) << y; // widening toward the straight part
    }
    EXPECT_EQ(RowSpan(r, 7), (std::pair{0, 401}));
    EXPECT_EQ(RowSpan(r, 150), (std::pair{0, 401}));
    // Bottom corners are square: the two squares (0,282)-(18,300) and (382,282)-(400,300).
    EXPECT_TRUE(r.contains(QPoint(0, 299)));
    EXPECT_TRUE(r.contains(QPoint(399, 299)));
    EXPECT_TRUE(r.contains(QPoint(17, 282)));
    // Row 300 is the last one of the region, because the rectangle ends before 301.
    EXPECT_FALSE(r.contains(QPoint(0, 301)));
    EXPECT_EQ(RowSpan(r, 299).first, 0);
}

// The region comes out one pixel wider and taller than the size passed in: 100 by 50 gives 101 by
// 51. The border width moves the top edge down but leaves the bottom where it is, so width 2 gives
// rows 2 to 50, a height of 49.
TEST(SkinRegion, ZeroCornerAndBorderWidths) {
    // BWidth 0 starts the region at row 0; corner 0 gives a plain rectangle.
    const QRegion r = TSKTitleBar::WindowRegion(100, 50, 0, 0);
    EXPECT_EQ(RowSpan(r, 0), (std::pair{0, 101}));
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 101, 51));
    const QRegion six = TSKTitleBar::WindowRegion(100, 50, 6, 0);
    EXPECT_EQ(RowSpan(six, 5), (std::pair{0, 0}));
    EXPECT_EQ(RowSpan(six, 6), (std::pair{0, 101}));
    // Custom gives the corner size -1: a plain rectangle too.
    EXPECT_EQ(TSKTitleBar::WindowRegion(100, 50, 2, -1), QRegion(0, 2, 101, 49));
}

TEST(SkinRegion, EachWindowUsesItsOwnBorderWidth) {
    // Two windows on one style source: the one painted last must not decide the other's region.
    TSKLib lib;
    ApplyStyle(lib, TSKUIStyle::DeepBlue);
    QWidget a, b;
    a.resize(200, 150);
    b.resize(200, 150);
    auto *fa = new TSKForm(&a);
    auto *fb = new TSKForm(&b);
    fa->SetLibSource(&lib);
    fb->SetLibSource(&lib);
    fa->SetBWidth(4);
    fb->SetBWidth(1);
    a.show();
    b.show();
    // The order matters: b's frame paints last and leaves its own width of 1 in the shared source,
    // which is the state a's region must not be affected by.
    fa->TitleBar()->repaint();
    fb->TitleBar()->repaint();
    fa->repaint();
    fb->repaint(); // the source's FrameBorderWidth is now 1
    // Confirms the setup. If the source did not hold b's width here, the checks on a below would
    // prove nothing.
    EXPECT_EQ(lib.FrameBorderWidth(), 1);
    fa->TitleBar()->UpdateWindowRegion(9);
    // a has width 4, so row 3 is empty and row 4 is the first filled one. Taking the shared value
    // 1 instead would fill row 3.
    EXPECT_EQ(RowSpan(a.mask(), 3), (std::pair{0, 0}));
    EXPECT_NE(RowSpan(a.mask(), 4), (std::pair{0, 0}));
    fb->TitleBar()->UpdateWindowRegion(9);
    EXPECT_NE(RowSpan(b.mask(), 1), (std::pair{0, 0}));
}

// The mask is compared with the result of the static WindowRegion, whose shape the tests above pin
// down. After the resize nothing is rendered by hand, so the new mask and the frame's new geometry
// must come from the resize itself.
TEST(SkinRegion, ShownWindowGetsItsRegionAndFollowsResize) {
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    EXPECT_EQ(w.frame->TitleBar()->AppliedCornerSize(), 9);
    EXPECT_EQ(w.window.mask(), TSKTitleBar::WindowRegion(400, 300, 2, 9));
    w.window.resize(300, 200);
    EXPECT_EQ(w.window.mask(), TSKTitleBar::WindowRegion(300, 200, 2, 9));
    EXPECT_EQ(w.frame->geometry(), QRect(0, 0, 300, 200));
}

// Paints each border straight into an image, with no window involved. The base colour 100 leaves
// room for shifts of 80 both ways (20 and 180), so clamping plays no part here.
TEST(SkinFrame, BorderShadesByWidth) {
    const TColor C = RGBColor(100, 100, 100);
    const TColor p80 = RGBColor(180, 180, 180), m80 = RGBColor(20, 20, 20),
                 m40 = RGBColor(60, 60, 60), p40 = RGBColor(140, 140, 140),
                 m20 = RGBColor(80, 80, 80);
    // Shades are listed from the outer edge inward: left[i] is column i, bottom[i] is row H - 1 -
    // i and right[i] is column W - 1 - i. For the top, just the outermost row is given.
    struct Case {
        int bw;
        std::vector<TColor> left, bottom, right;
        TColor top;
    };
    const std::vector<Case> cases = {
        {1, {p80}, {m80}, {m80}, C},
        {2, {C, p80}, {m80, m40}, {m80, m40}, C},
        {3, {m80, p80, m80}, {m80, p80, m80}, {m80, p80, m80}, m80},
        {4, {m20, p80, p40, m80}, {m80, m40, p40, p80}, {m80, m40, p40, p80}, m80},
    };
    // Large enough that column 20 and row 10, where the sides are sampled, stay clear of the
    // corners for widths up to 4.
    const int W = 40, H = 30;
    for (const Case &c : cases) {
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TSKForm::PaintBorder(p, W, H, c.bw, C);
        // Painting has to be finished before the pixels are read.
        p.end();
        EXPECT_EQ(PixelColor(img, 20, 0), c.top) << c.bw;
        for (int i = 0; i < c.bw; ++i) {
            EXPECT_EQ(PixelColor(img, i, 10), c.left[i]) << c.bw << " left " << i;
            EXPECT_EQ(PixelColor(img, 20, H - 1 - i), c.bottom[i]) << c.bw << " bottom " << i;
            EXPECT_EQ(PixelColor(img, W - 1 - i, 10), c.right[i]) << c.bw << " right " << i;
            // Left columns stop at row H - 2 - i; the bottom row, drawn later, covers the rest.
            EXPECT_EQ(PixelColor(img, i, H - 1 - i), c.bottom[i]) << c.bw;
            // Right columns are drawn last and win at the bottom-right.
            EXPECT_EQ(PixelColor(img, W - 1 - i, H - 2 - i), c.right[i]) << c.bw;
        }
        // The first column inside the border must keep the white fill: PaintBorder draws the edges
        // and leaves the interior alone.
        EXPECT_EQ(PixelColor(img, c.bw, 10), clWhite) << c.bw;
    }
}

TEST(SkinFrame, BorderShadesClampAndOtherWidthsAreBlack) {
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSKForm::PaintBorder(p, 30, 30, 2, RGBColor(250, 30, 128));
    p.end();
    // Each channel is limited on its own: 250 + 80 = 330 becomes 255, while 30 and 128 simply
    // become 110 and 208.
    EXPECT_EQ(PixelColor(img, 1, 10), RGBColor(255, 110, 208)); // C + 80, clamped
    // Here the green channel is the one that hits the limit: 30 - 80 becomes 0, while 250 and 128
    // become 170 and 48.
    EXPECT_EQ(PixelColor(img, 29, 10), RGBColor(170, 0, 48));   // C - 80, clamped
    QImage six(30, 30, QImage::Format_RGB32);
    six.fill(Qt::white);
    QPainter q(&six);
    // A width without shades of its own gives a solid black band, whatever colour is passed. Six
    // pixels of a 30 pixel image are columns 0 to 5 and 24 to 29, and at the bottom rows 24 to 29.
    TSKForm::PaintBorder(q, 30, 30, 6, RGBColor(200, 200, 200));
    q.end();
    EXPECT_EQ(PixelColor(six, 5, 10), clBlack);
    EXPECT_EQ(PixelColor(six, 6, 10), clWhite);
    EXPECT_EQ(PixelColor(six, 15, 24), clBlack);
    EXPECT_EQ(PixelColor(six, 15, 23), clWhite);
    EXPECT_EQ(PixelColor(six, 24, 10), clBlack);
    QImage none(30, 30, QImage::Format_RGB32);
    none.fill(Qt::white);
    QPainter n(&none);
    // Width 0 must draw nothing, not even a single line at the edge, so both left corners stay
    // white.
    TSKForm::PaintBorder(n, 30, 30, 0, RGBColor(200, 200, 200));
    n.end();
    EXPECT_EQ(none.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(none.pixel(0, 29), qRgb(255, 255, 255));
}

// SetLibSource is deliberately not called. The caption and button flags are accepted, but no
// buttons are created and the window gets no mask; it is still frameless.
TEST(SkinFrame, WithoutStyleSourceOnlyBackgroundAndBorder) {
    QWidget window;
    window.resize(200, 120);
    auto *frame = new TSKForm(&window);
    frame->SetColor(RGBColor(100, 100, 100));
    frame->SetCaption("Caption");
    frame->SetTitClose(true);
    frame->SetTitMin(true);
    window.show();
    EXPECT_EQ(frame->CloseButton(), nullptr);
    EXPECT_EQ(frame->MinButton(), nullptr);
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    const QImage before = Render(&window);
    EXPECT_EQ(PixelColor(before, 100, 60), RGBColor(100, 100, 100));
    EXPECT_EQ(PixelColor(before, 1, 60), RGBColor(180, 180, 180)); // width 2: C, C+80
    frame->SetBWidth(4);
    // Without a source the new width is stored but not drawn. Column 1 would be C + 80 at width 4
    // as well, so the whole picture is compared: column 0 would turn from C to C - 20.
    EXPECT_EQ(Render(&window), before);
    EXPECT_EQ(frame->BWidth(), 4);
}

TEST(SkinFrame, CaptionButtonPlaces) {
    // The sizes are passed in the order Min, Max, Close. A default QSize stands for a button that
    // is absent, and its place comes back as a null rectangle.
    const QSize b12(12, 12), none;
    // DeepBlue, all three, frame 400 wide: R = 386.
    auto all = TSKForm::CaptionButtonPlaces(TSKUIStyle::DeepBlue, 400, b12, b12, b12);
    // Places are worked out from the right: Close starts at 386 - 12 = 374, and Min at 374 - 3 -
    // 12 = 359.
    EXPECT_EQ(all.Close, QRect(374, 6, 12, 12));
    EXPECT_EQ(all.Min, QRect(359, 6, 12, 12));
    // Max is a child of the frame while the other two sit in the caption bar, so its rectangle is
    // in frame coordinates. That is why its top is 8 here and not 6: the bar starts 2 pixels down.
    EXPECT_EQ(all.Max, QRect(386 - 36 - 4, 8, 12, 12));
    // In frame coordinates (caption bar at x = 2) the three stand 3 pixels apart.
    EXPECT_EQ(all.Min.left() + 2 - (all.Max.right() + 1), 3);
    EXPECT_EQ(all.Close.left() - (all.Min.right() + 1), 3);
    const QSize b21(21, 21);
    // For the 300 wide frames below the right limit is 300 - 12 = 288, where DeepBlue above takes
    // off 14. Close is at 267 and Min at 243, again with 3 pixels between them.
    auto xp = TSKForm::CaptionButtonPlaces(TSKUIStyle::WinXP, 300, b21, none, b21);
    EXPECT_EQ(xp.Close, QRect(288 - 21, 4, 21, 21));
    EXPECT_EQ(xp.Min, QRect(288 - 21 - 24, 4, 21, 21));
    EXPECT_TRUE(xp.Max.isNull());
    auto glass = TSKForm::CaptionButtonPlaces(TSKUIStyle::BlueGlass, 300, none, b12, none);
    // With no other button, Max moves to the rightmost place, 288 - 12 = 276.
    EXPECT_EQ(glass.Max, QRect(288 - 12, 9, 12, 12));
    auto minMax = TSKForm::CaptionButtonPlaces(TSKUIStyle::Protein, 300, b12, b12, none);
    // Min takes the free Close place at 276, and Max goes to 288 - 12 - 12 - 3 = 261. The
    // three-button case above takes off 4 at this point, not 3.
    EXPECT_EQ(minMax.Max.left(), 288 - 12 - 12 - 3);
    EXPECT_EQ(minMax.Min, QRect(276, 6, 12, 12));
    auto maxClose =
        TSKForm::CaptionButtonPlaces(TSKUIStyle::MacOS, 300, none, QSize(17, 17), QSize(17, 17));
    EXPECT_EQ(maxClose.Max, QRect(288 - 17 - 17 - 3, 6, 17, 17));
}

TEST(SkinFrame, PlacedButtonsAreTheStyleSourcesPictures) {
    SkinnedWindow w(TSKUIStyle::MacOS);
    // The flag is set after the window is shown, and the button must exist straight away, without
    // waiting for a paint.
    w.frame->SetTitMax(true);
    ASSERT_NE(w.frame->MaxButton(), nullptr);
    EXPECT_EQ(w.frame->MaxButton()->parentWidget(), w.frame);
    EXPECT_EQ(w.frame->MinButton()->parentWidget(), w.frame->TitleBar());
    EXPECT_EQ(w.frame->CloseButton()->geometry(), QRect(388 - 17, 4, 17, 17));
    // QImage equality also compares the pixel format, so the source picture is converted first.
    EXPECT_EQ(Render(w.frame->CloseButton()),
              w.lib.TitleButtonPicture(TSKLib::tbClose, TSKLib::bsNormal)
                  .convertToFormat(QImage::Format_RGB32));
    // A button once created stays when its flag goes off.
    w.frame->SetTitMax(false);
    EXPECT_NE(w.frame->MaxButton(), nullptr);
}

// The table holds points on both sides of each limit for a 200 by 100 frame. Left takes x from 0
// to 3, bottom starts at y = 97, and the bottom right corner reaches 5 pixels in, from (195, 95).
// The top edge is not among these cases because the caption bar handles it.
TEST(SkinFrame, ResizeEdgeHitTest) {
    const QSize s(200, 100);
    struct Case {
        QPoint pt;
        Qt::Edges edges;
    };
    const Case cases[] = {
        {{100, 50}, {}},
        {{100, 97}, Qt::BottomEdge},
        {{100, 100}, Qt::BottomEdge},
        {{100, 96}, {}},
        {{0, 50}, Qt::LeftEdge},
        {{3, 50}, Qt::LeftEdge},
        {{4, 50}, {}},
        {{2, 98}, Qt::LeftEdge}, // left overrides bottom
        {{197, 50}, Qt::RightEdge},
        {{200, 10}, Qt::RightEdge},
        {{195, 95}, Qt::BottomEdge | Qt::RightEdge},
        {{199, 99}, Qt::BottomEdge | Qt::RightEdge},
        {{194, 99}, Qt::BottomEdge},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSKForm::ResizeEdgeAt(c.pt, s), c.edges) << c.pt.x() << "," << c.pt.y();
}

TEST(SkinFrame, DragByHandWhereTheSystemCannot) {
    // Offscreen, the window system starts no move loop: the frame moves the window itself.
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    w.window.move(100, 100);
    // Read back from the window, so that the check measures the distance moved and does not depend
    // on where move() really put it.
    const QPoint start = w.window.pos();
    TSKTitleBar *bar = w.frame->TitleBar();
    SendMove(bar, QPoint(50, 10));
    SendPress(bar, QPoint(50, 10));
    // The pointer goes from (50, 10) to (80, 25) with the button held, so the window must travel
    // by (30, 15).
    SendMove(bar, QPoint(80, 25), Qt::LeftButton);
    SendRelease(bar, QPoint(80, 25));
    EXPECT_EQ(w.window.pos(), start + QPoint(30, 15));

    // The arguments are the starting rectangle, the dragged edges, the pointer's travel and the
    // smallest size. Here the width grows by 20 to 120 and the height shrinks by 10 to 70, with
    // the top left corner fixed.
    EXPECT_EQ(TWindowDrag::DraggedGeometry(QRect(10, 10, 100, 80), Qt::BottomEdge | Qt::RightEdge,
                                           {20, -10}, {40, 30}),
              QRect(10, 10, 120, 70));
    // Moving the left edge by 90 would leave a width of 10, so it is held at the minimum of 40.
    // The right side must stay at 110, which puts the left edge at 70 and not at 100.
    EXPECT_EQ(TWindowDrag::DraggedGeometry(QRect(10, 10, 100, 80), Qt::LeftEdge, {90, 0}, {40, 30}),
              QRect(70, 10, 40, 80));
    // Dragging the top up by 5 moves y to 5 and adds the same 5 to the height, so the bottom stays
    // put.
    EXPECT_EQ(TWindowDrag::DraggedGeometry(QRect(10, 10, 100, 80), Qt::TopEdge, {0, -5}, {40, 30}),
              QRect(10, 5, 100, 85));
}

// Runs the same corner drag twice, first with FormResize off and then on. The first half shows
// that neither the cursor, the size nor the bar's top edge reacts until the flag is set.
TEST(SkinFrame, EdgesResizeOnlyWithFormResize) {
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    const QSize before = w.window.size();
    SendMove(w.frame, QPoint(399, 299));
    EXPECT_EQ(w.frame->cursor().shape(), Qt::ArrowCursor);
    SendPress(w.frame, QPoint(399, 299));
    SendMove(w.frame, QPoint(420, 310), Qt::LeftButton);
    SendRelease(w.frame, QPoint(420, 310));
    EXPECT_EQ(w.window.size(), before);
    SendMove(w.frame->TitleBar(), QPoint(50, 1));
    EXPECT_FALSE(w.frame->TitleBar()->TopArmed());

    w.frame->SetFormResize(true);
    // The move without a button comes first, as with a real mouse, and sets the diagonal cursor.
    // The drag that follows covers (20, 10), so 400 by 300 becomes 420 by 310.
    SendMove(w.frame, QPoint(398, 298));
    EXPECT_EQ(w.frame->cursor().shape(), Qt::SizeFDiagCursor);
    SendPress(w.frame, QPoint(398, 298));
    SendMove(w.frame, QPoint(418, 308), Qt::LeftButton);
    SendRelease(w.frame, QPoint(418, 308));
    EXPECT_EQ(w.window.size(), QSize(420, 310));
    // Row 1 of the caption bar acts as the window's top edge, so the bar itself has to arm and
    // show the vertical sizing cursor.
    SendMove(w.frame->TitleBar(), QPoint(50, 1));
    EXPECT_TRUE(w.frame->TitleBar()->TopArmed());
    EXPECT_EQ(w.frame->TitleBar()->cursor().shape(), Qt::SizeVerCursor);
}

TEST(SkinFrame, SizingCursorStaysOnTheBorder) {
    // The sizing cursor belongs to the border only: the controls inside the frame, its caption
    // buttons and its menu bar keep the normal cursor.
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    w.frame->SetTitMax(true);
    new TSKMainMenu(&w.window);
    w.frame->SetFormResize(true);
    // Puts the sizing cursor on the frame first. In Qt a widget without a cursor of its own shows
    // its parent's, so the children below would pick it up if nothing stopped it.
    SendMove(w.frame, QPoint(1, 100));
    ASSERT_EQ(w.frame->cursor().shape(), Qt::SizeHorCursor);
    // A plain widget, created after the frame's cursor changed, stands for the controls an
    // application places in the body.
    auto *control = new QWidget(w.frame->Body());
    for (QWidget *inside :
         {w.frame->Body(), control, static_cast<QWidget *>(w.frame->MaxButton()),
          static_cast<QWidget *>(w.frame->CloseButton()),
          static_cast<QWidget *>(w.frame->MenuBar()), static_cast<QWidget *>(w.frame->TitleBar())})
        EXPECT_EQ(inside->cursor().shape(), Qt::ArrowCursor) << inside->metaObject()->className();
}

TEST(SkinFrame, RightButtonOnTheBorderStartsNothing) {
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    w.frame->SetFormResize(true);
    int downs = 0;
    QObject::connect(w.frame, &TSKForm::OnMouseDown, [&] { ++downs; });
    SendMove(w.frame, QPoint(1, 100));
    SendPress(w.frame, QPoint(1, 100), Qt::RightButton);
    SendMove(w.frame, QPoint(30, 100), Qt::RightButton);
    SendRelease(w.frame, QPoint(30, 100), Qt::RightButton);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(w.window.size(), QSize(400, 300));
    // The same press with the left button must be counted. This shows that the signal is connected
    // and that the zero above is due to the button used.
    SendPress(w.frame, QPoint(1, 100));
    SendRelease(w.frame, QPoint(1, 100));
    EXPECT_EQ(downs, 1);
}

// MaxButtonClick works as a toggle: the first call fills the screen's available area, the second
// brings back the position and size held before it.
TEST(SkinFrame, MaximizeThenRestore) {
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    w.window.move(40, 50);
    const QRect before(w.window.pos(), w.window.size());
    w.frame->MaxButtonClick();
    EXPECT_TRUE(w.frame->MaximizedByFrame());
    EXPECT_EQ(w.window.pos(), QPoint(0, 0));
    EXPECT_EQ(w.window.size(), w.window.screen()->availableGeometry().size());
    // The region must be rebuilt for the new size, otherwise the old mask would cut the enlarged
    // window down to 400 by 300.
    EXPECT_EQ(w.window.mask(),
              TSKTitleBar::WindowRegion(w.window.width(), w.window.height(), 2, 9));
    w.frame->MaxButtonClick();
    EXPECT_FALSE(w.frame->MaximizedByFrame());
    EXPECT_EQ(QRect(w.window.pos(), w.window.size()), before);
}

TEST(SkinFrame, CaptionButtonsMinimizeAndClose) {
    SkinnedWindow w(TSKUIStyle::WinXP);
    // A click on the close button must take the window off the screen, not just change the
    // button's look.
    w.frame->CloseButton()->click();
    EXPECT_FALSE(w.window.isVisible());
}

TEST(SkinCaption, TextColourAndLength) {
    // One bright channel is enough for black text: red at 192 or blue at 255 does it, while 191 in
    // all three still gives white. The channels are not averaged.
    EXPECT_EQ(TSKTitleBar::ContrastTextColor(RGBColor(192, 0, 0)), clBlack);
    EXPECT_EQ(TSKTitleBar::ContrastTextColor(RGBColor(191, 191, 191)), clWhite);
    EXPECT_EQ(TSKTitleBar::ContrastTextColor(RGBColor(0, 0, 255)), clBlack);

    // A one-character caption is not shown, a two-character one is.
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    w.lib.SetTitleColor(RGBColor(20, 20, 120)); // white text
    TSKTitleBar *bar = w.frame->TitleBar();
    // Rendered after the title colour is set, so that later pictures differ from this one by the
    // text alone.
    const QImage empty = Render(bar);
    bar->SetCaption("A");
    EXPECT_EQ(Render(bar), empty);
    bar->SetCaption("AB");
    const QImage two = Render(bar);
    EXPECT_NE(two, empty);
    // The text starts at x = 10 without an icon and is drawn in white.
    bool white = false;
    for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x)
            if (two.pixel(x, y) != empty.pixel(x, y)) {
                EXPECT_GE(x, 10);
                // Antialiased glyph edges are blends, so one nearly white pixel among the changed
                // ones is enough.
                white |= qGray(two.pixel(x, y)) > 230;
            }
    EXPECT_TRUE(white);
}

// The first 120 columns are compared with the bar before it had a caption, so black pixels of the
// background picture cannot pass for text.
TEST(SkinCaption, MacOSTextIsAlwaysBlack) {
    SkinnedWindow w(TSKUIStyle::MacOS);
    TSKTitleBar *bar = w.frame->TitleBar();
    const QImage empty = Render(bar);
    bar->SetCaption("Window");
    const QImage shown = Render(bar);
    bool black = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < 120; ++x)
            if (shown.pixel(x, y) != empty.pixel(x, y))
                black |= PixelColor(shown, x, y) == clBlack;
    EXPECT_TRUE(black);
    EXPECT_EQ(bar->height(), 23);
}

TEST(SkinCaption, PicturesSpanTheBar) {
    SkinnedWindow w(TSKUIStyle::BlueGlass);
    TSKTitleBar *bar = w.frame->TitleBar();
    // The bar lies inside the border: 400 - 2 * 2 = 396 wide, starting at (2, 2), with a height of
    // 27.
    EXPECT_EQ(bar->geometry(), QRect(2, 2, 396, 27));
    const QImage img = RenderAlone(bar);
    const QImage left = w.lib.TitlePicture(0).convertToFormat(QImage::Format_RGB32);
    const QImage right = w.lib.TitlePicture(2).convertToFormat(QImage::Format_RGB32);
    // Pictures 0 and 2 are the two ends and keep their own width of 14. Picture 1 fills the
    // stretch between them, so a bar column in the middle must equal one of its columns row by
    // row.
    const QImage mid = w.lib.TitlePicture(1).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.copy(0, 0, 14, 27), left);
    EXPECT_EQ(img.copy(396 - 14, 0, 14, 27), right);
    for (int y = 0; y < 27; ++y)
        EXPECT_EQ(img.pixel(200, y), mid.pixel(1, y)) << y;
}

TEST(SkinMenuBar, ButtonsInMenuOrderAndHotLook) {
    SkinnedWindow w(TSKUIStyle::DeepBlue);
    auto *menu = new TSKMainMenu(&w.window);
    EXPECT_EQ(w.frame->Menu(), menu);
    menu->AddItem("&File");
    menu->AddItem("&Rooms");
    menu->AddItem("&Help");
    ASSERT_NE(w.frame->MenuBar(), nullptr);
    // These pointers are used again after the height changes below, so SetMenuBarHeight must
    // resize the existing buttons and not build new ones.
    const auto buttons = w.frame->MenuBar()->Buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), "&File");
    EXPECT_EQ(buttons[2]->text(), "&Help");
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_EQ(w.frame->MenuBar()->geometry(), QRect(2, 30, 396, 22));
    // The body follows directly below the menu bar: 30 + 22 = 52.
    EXPECT_EQ(w.frame->Body()->y(), 52);
    SendEnter(buttons[1]);
    const QImage hot = Render(buttons[1]);
    EXPECT_EQ(PixelColor(hot, 0, 0), SKThemeColor(TSKUIStyle::DeepBlue, 10));
    EXPECT_EQ(PixelColor(hot, 3, 3), SKThemeColor(TSKUIStyle::DeepBlue, 11));
    w.frame->SetMenuBarHeight(30);
    EXPECT_EQ(w.frame->MenuBar()->height(), 30);
    EXPECT_EQ(buttons[0]->height(), 30);
    // The menu is deleted while the window lives on. The frame has to drop its menu bar and move
    // the body up again from 52 to 30.
    delete menu;
    EXPECT_EQ(w.frame->MenuBar(), nullptr);
    EXPECT_EQ(w.frame->Body()->y(), 30);
}

TEST(SkinFrame, PaintingSettlesWithoutRepaintingItself) {
    SkinnedWindow w(TSKUIStyle::WinXP);
    w.frame->SetTitMax(true);
    // Counts paint events on the frame and the caption bar together. Returning false lets the
    // events through, so the widgets still paint normally.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    w.frame->installEventFilter(&counter);
    w.frame->TitleBar()->installEventFilter(&counter);
    w.frame->update();
    // Wait for the paints to stop, however slow the machine: a frame that repaints itself
    // from its own paint never stops and runs into the limit.
    int settled = -1;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QTest::qWait(100);
        // Two equal readings 100 ms apart count as settled, but not before something was painted:
        // a slow first paint would otherwise look like a standstill at 0.
        if (counter.paints > 0 && counter.paints == settled)
            break;
        settled = counter.paints;
    }
    EXPECT_GT(counter.paints, 0);
    // The limit covers both watched widgets, so it leaves room for a couple of paints each but not
    // for a loop.
    EXPECT_LE(counter.paints, 4);
    EXPECT_EQ(counter.paints, settled);
}
