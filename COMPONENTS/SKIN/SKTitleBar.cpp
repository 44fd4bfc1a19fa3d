/*
 * Paints the caption bar of a skinned window, cuts that window's mask to shape and lets the user
 * move or resize it by mouse. The bar watches its owner window for resizes and rebuilds the mask
 * then; painting picks up a changed corner size from the skin library. Hovering near the top edge
 * arms a resize, and the next left press starts either that or a move. The window system is asked
 * first, and only if it declines does the drag helper follow the mouse events itself.
 */
#include "COMPONENTS/SKIN/SKTitleBar.h"

#include "COMPONENTS/SKIN/SKForm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

// The start geometry and mouse position are kept so that each later move is computed from the
// total offset, not added to the previous step. A null window leaves the drag inactive.
void TWindowDrag::Begin(QWidget *window, Qt::Edges edges, QPoint globalPos) {
    FWindow = window;
    FEdges = edges;
    FStart = globalPos;
    FStartGeometry = window ? window->geometry() : QRect();
    FActive = window != nullptr;
}

void TWindowDrag::Move(QPoint globalPos) {
    // The guarded pointer turns null if the window is destroyed in mid-drag.
    if (!FActive || !FWindow)
        return;
    const QRect g = DraggedGeometry(FStartGeometry, FEdges, globalPos - FStart,
                                    FWindow->minimumSizeHint().expandedTo(QSize(40, 30)));
    if (FEdges == Qt::Edges())
        FWindow->move(g.topLeft());
    else
        FWindow->setGeometry(g);
}

QRect TWindowDrag::DraggedGeometry(const QRect &start, Qt::Edges edges, QPoint d, QSize minimum) {
    if (edges == Qt::Edges())
        return start.translated(d);
    QRect g = start;
    // The dragged edge stops where the minimum size is reached, so the opposite edge stays put.
    // With left 100, width 200 (right 299) and minimum width 40, a drag by 500 gives min(600, 260)
    // = 260, leaving exactly 40 columns. The 1 is needed because QRect's right is left + width -
    // 1.
    if (edges & Qt::LeftEdge)
        g.setLeft(std::min(start.left() + d.x(), start.right() + 1 - minimum.width()));
    if (edges & Qt::RightEdge)
        g.setRight(std::max(start.right() + d.x(), start.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge)
        g.setTop(std::min(start.top() + d.y(), start.bottom() + 1 - minimum.height()));
    if (edges & Qt::BottomEdge)
        g.setBottom(std::max(start.bottom() + d.y(), start.top() + minimum.height() - 1));
    return g;
}

void StartWindowDrag(QWidget *window, Qt::Edges edges, QPoint globalPos, TWindowDrag &fallback) {
    if (!window)
        return;
    QWindow *handle = window->windowHandle();
    bool started = false;
    if (handle)
        started =
            edges == Qt::Edges() ? handle->startSystemMove() : handle->startSystemResize(edges);
    // Reached without a native handle too; after a successful system start the fallback stays
    // inactive.
    if (!started)
        fallback.Begin(window, edges, globalPos);
}

TSKTitleBar::TSKTitleBar(QWidget *owner) : QWidget(owner) {
    // The owner window: the owner itself when it is a window, else up to three owners up.
    QWidget *w = owner;
    for (int i = 0; w && !w->isWindow() && i < 3; ++i)
        w = w->parentWidget();
    if (w && w->isWindow()) {
        FWindow = w;
        w->installEventFilter(this);
        resize(w->width(), 22);
    } else {
        resize(owner ? owner->width() : 100, 22);
    }
    // Without tracking, moves arrive only while a button is held, and the top edge could not be
    // armed by hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TSKTitleBar::SetLibSource(TSKLib *lib) {
    FLibSource = lib;
    update();
}

void TSKTitleBar::SetCaption(const QString &caption) {
    FCaption = caption;
    update();
}

void TSKTitleBar::SetTopResize(bool on) {
    FTopResize = on;
    // Disarms at once; otherwise a press before the next mouse move would still start a resize.
    if (!on)
        FTopArmed = false;
}

int TSKTitleBar::OwnBorderWidth() const {
    if (auto *frame = qobject_cast<const TSKForm *>(parentWidget()))
        return frame->BWidth();
    return FLibSource ? FLibSource->FrameBorderWidth() : 0;
}

// Builds the region row by row, measuring at each row's centre how far it lies inside a corner's
// ellipse. cw and ch are full diameters: with 8 by 8 the radii are 4, the first row has dy 3.5 and
// inset 2, the second inset 1, the next two 0. An empty rectangle gives an empty region.
QRegion TSKTitleBar::RoundRectRegion(int l, int t, int r, int b, int cw, int ch) {
    QRegion region;
    if (r <= l || b <= t)
        return region;
    const double a = cw / 2.0, e = ch / 2.0;
    for (int y = t; y < b; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (e > 0 && yc < t + e)
            dy = (t + e) - yc;
        else if (e > 0 && yc > b - e)
            dy = yc - (b - e);
        int inset = 0;
        if (dy > 0 && a > 0) {
            const double q = std::max(0.0, 1.0 - (dy / e) * (dy / e));
            inset = int(std::lround(a - a * std::sqrt(q)));
        }
        if (r - inset > l + inset)
            region += QRect(l + inset, y, r - l - 2 * inset, 1);
    }
    return region;
}

QRegion TSKTitleBar::WindowRegion(int W, int H, int top, int w) {
    QRegion region = RoundRectRegion(0, top, W + 1, H + 1, w, w);
    if (w > 0) {
        // These squares fill the rounded bottom corners back in, so only the top ones stay round.
        region += QRect(0, H - 2 * w, 2 * w, 2 * w);
        region += QRect(W - 2 * w, H - 2 * w, 2 * w, 2 * w);
    }
    return region;
}

TColor TSKTitleBar::ContrastTextColor(TColor c) {
    // The largest channel decides, not perceived brightness: pure blue at 255 gets black text, a
    // grey of 191 white.
    const int m = std::max({ColorR(c), ColorG(c), ColorB(c)});
    return m >= 192 ? clBlack : clWhite;
}

void TSKTitleBar::UpdateWindowRegion(int cornerSize) {
    if (!FLibSource || !FWindow)
        return;
    // The window's own border width, not whichever frame painted last.
    FWindow->setMask(
        WindowRegion(FWindow->width(), FWindow->height(), OwnBorderWidth(), cornerSize));
}

bool TSKTitleBar::eventFilter(QObject *watched, QEvent *e) {
    if (watched == FWindow && e->type() == QEvent::Resize)
        UpdateWindowRegion(FCornerSize);
    // The resize is only observed; the base class's result lets it go on to the window.
    return QWidget::eventFilter(watched, e);
}

int TSKTitleBar::TextLeft() const { return FWindow && !FWindow->windowIcon().isNull() ? 28 : 10; }

void TSKTitleBar::paintEvent(QPaintEvent *) {
    if (!FLibSource)
        return;
    // While the border width is 0 the new corner size is not recorded, so a later paint tries
    // again.
    if (FLibSource->TitleCornerSize() != FCornerSize && OwnBorderWidth() > 0) {
        FCornerSize = FLibSource->TitleCornerSize();
        UpdateWindowRegion(FCornerSize);
    }
    QPainter p(this);
    const QImage &left = FLibSource->TitlePicture(0);
    const QImage &mid = FLibSource->TitlePicture(1);
    const QImage &right = FLibSource->TitlePicture(2);
    const int W = width(), H = height();
    if (!mid.isNull() && W - right.width() > left.width())
        p.drawImage(QRect(left.width(), 0, W - right.width() - left.width(), H), mid);
    if (!left.isNull())
        p.drawImage(QPoint(0, 0), left);
    if (!right.isNull())
        p.drawImage(QPoint(W - right.width(), 0), right);

    const TSKUIStyle style = FLibSource->MTStyle();
    if (FWindow && !FWindow->windowIcon().isNull()) {
        // Centred on the right picture's height, not the bar's: a height of 22 gives 3, or 1 in
        // DeepBlue.
        int y = (right.height() - 16) / 2;
        if (style == TSKUIStyle::DeepBlue)
            y -= 2;
        p.drawPixmap(8, y, FWindow->windowIcon().pixmap(16, 16));
    }
    if (FCaption.size() >= 2) {
        const TColor colour =
            style == TSKUIStyle::MacOS ? clBlack : ContrastTextColor(FLibSource->TitleColor);
        const QFontMetrics fm(font());
        int y = (H - fm.height()) / 2;
        if (style == TSKUIStyle::DeepBlue)
            y -= 1;
        p.setPen(ToQColor(colour));
        p.setFont(font());
        p.drawText(TextLeft(), y + fm.ascent(), FCaption);
    }
}

void TSKTitleBar::mouseMoveEvent(QMouseEvent *e) {
    // During a hand-made drag the arming and cursor are left as they were at the press.
    if (FDrag.Active() && (e->buttons() & Qt::LeftButton)) {
        FDrag.Move(e->globalPosition().toPoint());
        return;
    }
    FTopArmed = false;
    const QPoint pt = e->position().toPoint();
    if (FTopResize && pt.x() >= 0 && pt.x() <= width() && pt.y() >= 0 && pt.y() <= 3)
        FTopArmed = true;
    setCursor(FTopArmed ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void TSKTitleBar::mousePressEvent(QMouseEvent *e) {
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !FWindow)
        return;
    StartWindowDrag(FWindow, FTopArmed ? Qt::TopEdge : Qt::Edges(), e->globalPosition().toPoint(),
                    FDrag);
}

void TSKTitleBar::mouseReleaseEvent(QMouseEvent *e) {
    FDrag.End();
    QWidget::mouseReleaseEvent(e);
}
