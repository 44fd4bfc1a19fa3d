#include "COMPONENTS/SKIN/MBut.h"

#include <QMouseEvent>
#include <QPainter>

TMBut::TMBut(QWidget *owner) : QWidget(owner) { setCursor(Qt::PointingHandCursor); }

void TMBut::SetDImgX(int v) { DImgX_ = v, update(); }
void TMBut::SetDImgY(int v) { DImgY_ = v, update(); }
void TMBut::SetDTextX(int v) { DTextX_ = v, update(); }
void TMBut::SetDTextY(int v) { DTextY_ = v, update(); }
void TMBut::SetFlat(bool on) { Flat_ = on, update(); }
void TMBut::SetTransparent(bool on) { Transparent_ = on, update(); }
void TMBut::SetCaption(const QString &caption) { Caption_ = caption, update(); }

void TMBut::SetGlyph(const QImage &glyph) {
    Glyph_ = glyph;
    GrayGlyph_ = QImage();
    update();
}

TColor TMBut::Color() const {
    if (ParentColor_ && parentWidget())
        return FromQColor(parentWidget()->palette().color(QPalette::Window));
    return Color_;
}

void TMBut::SetColor(TColor colour) {
    Color_ = colour;
    ParentColor_ = false;
    update();
}

void TMBut::SetParentColor(bool on) {
    ParentColor_ = on;
    update();
}

void TMBut::PaintFace(QPainter &p, bool edge, bool sunken, bool fill, bool glyphAlways) {
    const int W = width(), H = height();
    const TColor c = Color();
    const QColor dark = ToQColor(ShadeColor(c, -80)), light = ToQColor(ShadeColor(c, 80)),
                 middle = ToQColor(ShadeColor(c, -40));
    if (fill)
        p.fillRect(rect(), ToQColor(c));
    if (edge) {
        const QColor tl = sunken ? dark : light, br = sunken ? light : dark;
        p.fillRect(QRect(0, 0, W, 1), tl);
        p.fillRect(QRect(0, 0, 1, H), tl);
        p.fillRect(QRect(W - 1, 0, 1, H), br);
        p.fillRect(QRect(0, H - 1, W, 1), br);
        p.fillRect(QRect(W - 1, 0, 1, 1), middle);
        p.fillRect(QRect(0, H - 1, 1, 1), middle);
    }
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(Caption_), th = fm.height();
    QPoint g(W / 2 - Glyph_.width() / 2 + DImgX_, H / 2 - Glyph_.height() / 2 + DImgY_);
    QPoint t(W / 2 - tw / 2 + DTextX_, H / 2 - th / 2 + DTextY_);
    if (Pressed_) {
        g += QPoint(1, 1);
        t += QPoint(1, 1);
    }
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(t.x(), t.y() + fm.ascent(), Caption_);
    if (Glyph_.isNull())
        return;
    if ((isEnabled() || glyphAlways) && Glyph_.width() > 0) {
        p.drawImage(g, GlyphWithKey(Glyph_));
    } else {
        if (GrayGlyph_.isNull())
            GrayGlyph_ = MakeGrayImage(GlyphWithKey(Glyph_));
        p.drawImage(g, GrayGlyph_);
    }
}

void TMBut::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (Flat_ && !Pressed_ && Hover_ == THover::Entered) {
        PaintFace(p, true, false, true, true);
        RaisedOnce_ = false; // this paint showed the raised edge
        return;
    }
    if (Flat_ && !Pressed_ && Hover_ == THover::Left && !RaisedOnce_) {
        PaintFace(p, false, false, true, false);
        return;
    }
    if (Pressed_) {
        PaintFace(p, true, true, !Transparent_, false);
        return;
    }
    const bool edge = !Flat_ || RaisedOnce_;
    RaisedOnce_ = false;
    PaintFace(p, edge, false, !Transparent_, false);
}

void TMBut::enterEvent(QEnterEvent *e) {
    QWidget::enterEvent(e);
    Hover_ = THover::Entered;
    if (Flat_)
        update();
    emit OnMEnter(this);
}

void TMBut::leaveEvent(QEvent *e) {
    QWidget::leaveEvent(e);
    Hover_ = THover::Left;
    if (Flat_)
        update();
    emit OnMExit(this);
}

void TMBut::mousePressEvent(QMouseEvent *e) {
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        Pressed_ = true;
        update();
    }
}

void TMBut::mouseReleaseEvent(QMouseEvent *e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) {
        const bool wasPressed = Pressed_;
        RaisedOnce_ = true;
        Pressed_ = false;
        update();
        if (wasPressed && rect().contains(e->position().toPoint()))
            emit OnClick();
    }
}
