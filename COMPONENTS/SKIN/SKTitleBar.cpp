#include "COMPONENTS/SKIN/SKTitleBar.h"

#include "COMPONENTS/SKIN/SKForm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

void TWindowDrag::Begin(QWidget *window, Qt::Edges edges, QPoint globalPos) {
    Window_ = window;
    Edges_ = edges;
    Start_ = globalPos;
    StartGeometry_ = window ? window->geometry() : QRect();
    Active_ = window != nullptr;
}

void TWindowDrag::Move(QPoint globalPos) {
    if (!Active_ || !Window_)
        return;
    const QRect g = DraggedGeometry(StartGeometry_, Edges_, globalPos - Start_,
                                    Window_->minimumSizeHint().expandedTo(QSize(40, 30)));
    if (Edges_ == Qt::Edges())
        Window_->move(g.topLeft());
    else
        Window_->setGeometry(g);
}

QRect TWindowDrag::DraggedGeometry(const QRect &start, Qt::Edges edges, QPoint d, QSize minimum) {
    if (edges == Qt::Edges())
        return start.translated(d);
    QRect g = start;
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
    if (!started)
        fallback.Begin(window, edges, globalPos);
}

TSKTitleBar::TSKTitleBar(QWidget *owner) : QWidget(owner) {
    // The owner window: the owner itself when it is a window, else up to three owners up.
    QWidget *w = owner;
    for (int i = 0; w && !w->isWindow() && i < 3; ++i)
        w = w->parentWidget();
    if (w && w->isWindow()) {
        Window_ = w;
        w->installEventFilter(this);
        resize(w->width(), 22);
    } else {
        resize(owner ? owner->width() : 100, 22);
    }
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TSKTitleBar::SetLibSource(TSKLib *lib) {
    LibSource_ = lib;
    update();
}

void TSKTitleBar::SetCaption(const QString &caption) {
    Caption_ = caption;
    update();
}

void TSKTitleBar::SetTopResize(bool on) {
    TopResize_ = on;
    if (!on)
        TopArmed_ = false;
}

int TSKTitleBar::OwnBorderWidth() const {
    if (auto *frame = qobject_cast<const TSKForm *>(parentWidget()))
        return frame->BWidth();
    return LibSource_ ? LibSource_->FrameBorderWidth() : 0;
}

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
        region += QRect(0, H - 2 * w, 2 * w, 2 * w);
        region += QRect(W - 2 * w, H - 2 * w, 2 * w, 2 * w);
    }
    return region;
}

TColor TSKTitleBar::ContrastTextColor(TColor c) {
    const int m = std::max({ColorR(c), ColorG(c), ColorB(c)});
    return m >= 192 ? clBlack : clWhite;
}

void TSKTitleBar::UpdateWindowRegion(int cornerSize) {
    if (!LibSource_ || !Window_)
        return;
    // The window's own border width, not whichever frame painted last.
    Window_->setMask(
        WindowRegion(Window_->width(), Window_->height(), OwnBorderWidth(), cornerSize));
}

bool TSKTitleBar::eventFilter(QObject *watched, QEvent *e) {
    if (watched == Window_ && e->type() == QEvent::Resize)
        UpdateWindowRegion(CornerSize_);
    return QWidget::eventFilter(watched, e);
}

int TSKTitleBar::TextLeft() const { return Window_ && !Window_->windowIcon().isNull() ? 28 : 10; }

void TSKTitleBar::paintEvent(QPaintEvent *) {
    if (!LibSource_)
        return;
    if (LibSource_->TitleCornerSize() != CornerSize_ && OwnBorderWidth() > 0) {
        CornerSize_ = LibSource_->TitleCornerSize();
        UpdateWindowRegion(CornerSize_);
    }
    QPainter p(this);
    const QImage &left = LibSource_->TitlePicture(0);
    const QImage &mid = LibSource_->TitlePicture(1);
    const QImage &right = LibSource_->TitlePicture(2);
    const int W = width(), H = height();
    if (!mid.isNull() && W - right.width() > left.width())
        p.drawImage(QRect(left.width(), 0, W - right.width() - left.width(), H), mid);
    if (!left.isNull())
        p.drawImage(QPoint(0, 0), left);
    if (!right.isNull())
        p.drawImage(QPoint(W - right.width(), 0), right);

    const TSKUIStyle style = LibSource_->MTStyle();
    if (Window_ && !Window_->windowIcon().isNull()) {
        int y = (right.height() - 16) / 2;
        if (style == TSKUIStyle::DeepBlue)
            y -= 2;
        p.drawPixmap(8, y, Window_->windowIcon().pixmap(16, 16));
    }
    if (Caption_.size() >= 2) {
        const TColor colour =
            style == TSKUIStyle::MacOS ? clBlack : ContrastTextColor(LibSource_->TitleColor);
        const QFontMetrics fm(font());
        int y = (H - fm.height()) / 2;
        if (style == TSKUIStyle::DeepBlue)
            y -= 1;
        p.setPen(ToQColor(colour));
        p.setFont(font());
        p.drawText(TextLeft(), y + fm.ascent(), Caption_);
    }
}

void TSKTitleBar::mouseMoveEvent(QMouseEvent *e) {
    if (Drag_.Active() && (e->buttons() & Qt::LeftButton)) {
        Drag_.Move(e->globalPosition().toPoint());
        return;
    }
    TopArmed_ = false;
    const QPoint pt = e->position().toPoint();
    if (TopResize_ && pt.x() >= 0 && pt.x() <= width() && pt.y() >= 0 && pt.y() <= 3)
        TopArmed_ = true;
    setCursor(TopArmed_ ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void TSKTitleBar::mousePressEvent(QMouseEvent *e) {
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !Window_)
        return;
    StartWindowDrag(Window_, TopArmed_ ? Qt::TopEdge : Qt::Edges(), e->globalPosition().toPoint(),
                    Drag_);
}

void TSKTitleBar::mouseReleaseEvent(QMouseEvent *e) {
    Drag_.End();
    QWidget::mouseReleaseEvent(e);
}
