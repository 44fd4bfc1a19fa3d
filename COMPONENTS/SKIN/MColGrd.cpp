/*
 * Shows sixteen colours as a grid and lets mouse and keyboard pick a foreground and a background
 * among them. Presses and the F and B keys go through Choose, which may enable a colour, sets its
 * index and moves the selection; drags set the index directly. The index setters emit OnChange
 * only for a real change, while moving the selection alone emits nothing. Cell geometry is worked
 * out from the widget's size on each call, so AdjustSize keeps that size a whole number of cells.
 */
#include "COMPONENTS/SKIN/MColGrd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

const std::array<TColor, 16> &TMColorGrid::Colors() {
    static const std::array<TColor, 16> colours{
        RGBColor(0, 0, 0),      RGBColor(128, 0, 0),     RGBColor(0, 128, 0),
        RGBColor(128, 128, 0),  RGBColor(0, 0, 128),     RGBColor(128, 0, 128),
        RGBColor(0, 128, 128),  RGBColor(192, 192, 192), RGBColor(128, 128, 128),
        RGBColor(255, 0, 0),    RGBColor(0, 255, 0),     RGBColor(255, 255, 0),
        RGBColor(0, 0, 255),    RGBColor(255, 0, 255),   RGBColor(0, 255, 255),
        RGBColor(255, 255, 255)};
    return colours;
}

TMColorGrid::TMColorGrid(QWidget *owner) : QWidget(owner) {
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
    AdjustSize();
}

// The ordering's value is a power of two: go8x2 is 1, so 16 >> 1 gives 8 columns and 1 << 1 gives
// 2 rows. The product stays 16 for each of the five orderings, as the fixed palette needs.
void TMColorGrid::SetGridOrdering(TGridOrdering ordering) {
    FOrdering = ordering;
    const int v = int(ordering);
    FColumns = 16 >> v;
    FRows = 1 << v;
    AdjustSize();
    update();
}

// Rounds each side down: 103 pixels over 4 columns become 4 * 25 = 100. A side shorter than its
// number of cells rounds to 0. FAdjusting stops the resize made here from coming back in through
// resizeEvent.
void TMColorGrid::AdjustSize() {
    if (FAdjusting)
        return;
    FAdjusting = true;
    const int w = FColumns * (width() / FColumns), h = FRows * (height() / FRows);
    if (w != width() || h != height())
        resize(w, h);
    FAdjusting = false;
}

void TMColorGrid::resizeEvent(QResizeEvent *) { AdjustSize(); }

int TMColorGrid::CellAt(int x, int y) const {
    // A grid narrower than its column count (or lower than its rows) has no cells to hit.
    const int cw = CellWidth(), ch = CellHeight();
    if (cw <= 0 || ch <= 0)
        return -1;
    // Clamping lets a drag that leaves the widget go on choosing cells at the edge. On a 100 x 100
    // grid of 4 x 4, the point (60, 30) gives 1 * 4 + 2 = cell 6.
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    // Spare pixels past the last whole cell could push the index over the palette: at 103 x 103,
    // the point (102, 102) gives 4 * 4 + 4 = 20, cut to 15.
    return std::min(15, (y / ch) * FColumns + x / cw);
}

// An index outside 0 to 15 gives a null rectangle; DrawCell and DrawMarks test for an empty one
// and skip it.
QRect TMColorGrid::CellRect(int i) const {
    if (i < 0 || i > 15)
        return {};
    const int cw = CellWidth(), ch = CellHeight();
    return QRect((i % FColumns) * cw, (i / FColumns) * ch, cw, ch);
}

// Each channel is judged alone, so the mark contrasts with its cell: (192, 192, 192) gives black
// and (128, 0, 0) gives (0, 255, 255).
TColor TMColorGrid::MarkColor(TColor c) {
    auto ch = [](int v) { return v >= 128 ? 0 : 255; };
    return RGBColor(ch(ColorR(c)), ch(ColorG(c)), ch(ColorB(c)));
}

// S is the selection, C the columns and N the number of cells. Up and Down run along a column and
// carry on in the next one: with C 4 and N 16, Down from 12 gives 12 % 4 + 1 = 1, and Up from 1
// gives 1 - 1 + 16 - 4 = 12. The first and last cells are tested first because those formulas
// would not join them to each other.
int TMColorGrid::NavigateKey(int key, int S, int C, int N) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Right:
        return S + 1 >= N ? 0 : S + 1;
    case Qt::Key_Left:
        return S - 1 < 0 ? N - 1 : S - 1;
    case Qt::Key_Up:
        if (S == 0)
            return N - 1;
        return S < C ? S - 1 + N - C : S - C;
    case Qt::Key_Down:
        if (S == N - 1)
            return 0;
        return S >= N - C ? S % C + 1 : S + C;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return N - 1;
    default:
        return -1;
    }
}

void TMColorGrid::DrawCell(QPainter &p, int i, bool cursor) const {
    QRect r = CellRect(i);
    if (r.isEmpty())
        return;
    const QColor cell = ToQColor(Colors()[i]);
    p.save();
    auto drawRect = [&](const QRect &rr) { // outline in the pen, inside in the brush
        // QPainter's outline reaches one pixel beyond the rectangle's width and height, so both
        // are cut by one to stay inside the cell.
        if (rr.width() > 0 && rr.height() > 0)
            p.drawRect(rr.adjusted(0, 0, -1, -1));
    };
    if (FCtl3D) {
        p.setPen(QPen(palette().color(QPalette::Button), 0));
        p.setBrush(Qt::NoBrush);
        drawRect(r);
        r.adjust(1, 1, -1, -1);
        const QColor shadow = palette().color(QPalette::Dark);
        const QColor light = palette().color(QPalette::Light);
        // Two bevel rings, each drawn one pixel further in. The size test stops small cells from
        // shrinking to an inverted rectangle.
        for (int k = 0; k < 2 && r.width() > 1 && r.height() > 1; ++k) {
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), shadow);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), shadow);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), light);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), light);
            r.adjust(1, 1, -1, -1);
        }
        p.setPen(QPen(cell, 0));
    } else {
        p.setPen(QPen(Qt::black, 0));
    }
    p.setBrush(cell);
    if (!cursor) {
        // Growing one pixel left and up makes flat neighbours share a border line: a cell starting
        // at 25 draws from 24, over the last column of the cell before it.
        if (r.left() > 0)
            r.setLeft(r.left() - 1);
        if (r.top() > 0)
            r.setTop(r.top() - 1);
        drawRect(r);
    } else if (FCtl3D) {
        drawRect(r);
        const QRect fr = r.adjusted(1, 1, -1, -1);
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        drawRect(fr);
    } else {
        // This mode inverts what is already on the widget, whatever the pen colour, so the outline
        // depends on the cell having been painted before.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setBrush(Qt::NoBrush);
        drawRect(r);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(cell);
        drawRect(QRect(QPoint(r.left() + 2, r.top() + 2), QPoint(r.right() - 2, r.bottom() - 2)));
    }
    p.restore();
}

void TMColorGrid::DrawMarks(QPainter &p) const {
    p.save();
    p.setFont(font());
    auto mark = [&](int index) {
        const QRect r = CellRect(index);
        if (r.isEmpty())
            return;
        p.setPen(ToQColor(MarkColor(Colors()[index])));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   QString(QChar(0xA4)));
    };
    if (FFgEnabled)
        mark(FFg);
    if (FBgEnabled)
        mark(FBg);
    p.restore();
}

void TMColorGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    for (int i = 0; i < 16; ++i)
        DrawCell(p, i, false);
    // The selected cell is drawn again after all the others, because a neighbour to its right or
    // below paints over its edge. The marks come last so that no cell covers them.
    DrawCell(p, FSelection, FFocused);
    DrawMarks(p);
}

void TMColorGrid::SetForegroundIndex(int index) {
    // A disabled colour refuses a new index, so callers that want to switch it on must do that
    // first, as Choose does.
    if (index == FFg || !FFgEnabled || index < 0 || index > 15)
        return;
    FFg = index;
    update();
    emit OnChange(this);
}

void TMColorGrid::SetBackgroundIndex(int index) {
    if (index == FBg || !FBgEnabled || index < 0 || index > 15)
        return;
    FBg = index;
    update();
    emit OnChange(this);
}

void TMColorGrid::SetForegroundEnabled(bool on) {
    if (on != FFgEnabled) {
        FFgEnabled = on;
        update();
    }
}

void TMColorGrid::SetBackgroundEnabled(bool on) {
    if (on != FBgEnabled) {
        FBgEnabled = on;
        update();
    }
}

void TMColorGrid::SetSelection(int index) {
    if (index != FSelection && index >= 0 && index <= 15) {
        FSelection = index;
        update();
    }
}

void TMColorGrid::SetCtl3D(bool on) {
    FCtl3D = on;
    update();
}

void TMColorGrid::SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

void TMColorGrid::Choose(bool foreground, int index) {
    if (index < 0)
        return;
    bool &enabled = foreground ? FFgEnabled : FBgEnabled;
    if (!enabled && ClickEnablesColor) {
        enabled = true;
        (foreground ? FFg : FBg) = -1; // cleared, so the new choice counts as a change
        update();
    }
    if (foreground)
        SetForegroundIndex(index);
    else
        SetBackgroundIndex(index);
    // The selection moves even when the colour is disabled and its index was left alone.
    SetSelection(index);
}

void TMColorGrid::keyPressEvent(QKeyEvent *e) {
    // The base class ignores the event, so it is called first and the keys handled here are
    // accepted afterwards; other keys stay ignored and can travel on to the parent.
    QWidget::keyPressEvent(e);
    const int N = FColumns * FRows;
    const int next = NavigateKey(e->key(), FSelection, FColumns, N);
    if (next >= 0) {
        SetSelection(next);
        e->accept();
        return;
    }
    const QString t = e->text();
    if (t == QLatin1String("F") || t == QLatin1String("f") || t == QLatin1String("B") ||
        t == QLatin1String("b")) {
        Choose(t.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0, FSelection);
        emit OnClick(this);
        e->accept();
    }
}

void TMColorGrid::mousePressEvent(QMouseEvent *e) {
    QWidget::mousePressEvent(e);
    // Kept for mouseMoveEvent, since a move event's own button() is always Qt::NoButton.
    FTrackButton = e->button();
    FTracking = true;
    const QPoint pt = e->position().toPoint();
    Choose(e->button() == Qt::LeftButton, CellAt(pt.x(), pt.y()));
    if (TabStop())
        setFocus(Qt::MouseFocusReason);
}

void TMColorGrid::mouseMoveEvent(QMouseEvent *e) {
    QWidget::mouseMoveEvent(e);
    if (!FTracking)
        return;
    const QPoint pt = e->position().toPoint();
    const int i = CellAt(pt.x(), pt.y());
    if (i < 0)
        return;
    // Dragging skips Choose, so it never enables a disabled colour, even with ClickEnablesColor
    // on.
    if (FTrackButton == Qt::LeftButton)
        SetForegroundIndex(i);
    else
        SetBackgroundIndex(i);
    SetSelection(i);
}

void TMColorGrid::mouseReleaseEvent(QMouseEvent *e) {
    QWidget::mouseReleaseEvent(e);
    FTracking = false;
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit OnClick(this);
    else if (e->button() != Qt::LeftButton)
        emit OnClick(this);
}

void TMColorGrid::focusInEvent(QFocusEvent *e) {
    FFocused = true;
    update();
    QWidget::focusInEvent(e);
}

void TMColorGrid::focusOutEvent(QFocusEvent *e) {
    FFocused = false;
    update();
    QWidget::focusOutEvent(e);
}
