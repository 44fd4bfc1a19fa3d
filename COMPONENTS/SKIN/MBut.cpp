/*
 * Draws a button by hand and turns mouse events into clicks, with a flat style that shows its edge
 * under the mouse. The event handlers change FHover, FPressed and FRaisedOnce and ask for a
 * repaint; paintEvent turns that state into flags for PaintFace, which does the drawing. Painting
 * also changes state: a left release sets FRaisedOnce, and a later paint clears it once the raised
 * edge has been shown.
 */
#include "COMPONENTS/SKIN/MBut.h"

#include <QMouseEvent>
#include <QPainter>

TMBut::TMBut(QWidget *owner) : QWidget(owner) { setCursor(Qt::PointingHandCursor); }

void TMBut::SetDImgX(int v) { FDImgX = v, update(); }
void TMBut::SetDImgY(int v) { FDImgY = v, update(); }
void TMBut::SetDTextX(int v) { FDTextX = v, update(); }
void TMBut::SetDTextY(int v) { FDTextY = v, update(); }
void TMBut::SetFlat(bool on) { FFlat = on, update(); }
void TMBut::SetTransparent(bool on) { FTransparent = on, update(); }
void TMBut::SetCaption(const QString &caption) { FCaption = caption, update(); }

// Dropping the grey copy makes PaintFace build a new one from this glyph when it next needs it.
void TMBut::SetGlyph(const QImage &glyph) {
    FGlyph = glyph;
    FGrayGlyph = QImage();
    update();
}

// A button without a parent widget uses FColor even while FParentColor is on.
TColor TMBut::Color() const {
    if (FParentColor && parentWidget())
        return FromQColor(parentWidget()->palette().color(QPalette::Window));
    return FColor;
}

// FParentColor has to go off here, or Color() would go on returning the parent's window colour.
void TMBut::SetColor(TColor colour) {
    FColor = colour;
    FParentColor = false;
    update();
}

void TMBut::SetParentColor(bool on) {
    FParentColor = on;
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
        // These two corners belong to both a light and a dark strip, so they get the shade
        // between, after the strips have covered them.
        p.fillRect(QRect(W - 1, 0, 1, 1), middle);
        p.fillRect(QRect(0, H - 1, 1, 1), middle);
    }
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(FCaption), th = fm.height();
    // Each half is rounded down before the subtraction: a width of 75, a glyph 16 wide and FDImgX
    // 3 give 37 - 8 + 3 = 32.
    QPoint g(W / 2 - FGlyph.width() / 2 + FDImgX, H / 2 - FGlyph.height() / 2 + FDImgY);
    QPoint t(W / 2 - tw / 2 + FDTextX, H / 2 - th / 2 + FDTextY);
    if (FPressed) {
        g += QPoint(1, 1);
        t += QPoint(1, 1);
    }
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    // This form of drawText takes the baseline, so the ascent is added to the top of the text.
    p.drawText(t.x(), t.y() + fm.ascent(), FCaption);
    if (FGlyph.isNull())
        return;
    if ((isEnabled() || glyphAlways) && FGlyph.width() > 0) {
        p.drawImage(g, GlyphWithKey(FGlyph));
    } else {
        if (FGrayGlyph.isNull())
            FGrayGlyph = MakeGrayImage(GlyphWithKey(FGlyph));
        p.drawImage(g, FGrayGlyph);
    }
}

void TMBut::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The hover look fills the face even when FTransparent is on.
    if (FFlat && !FPressed && FHover == THover::Entered) {
        PaintFace(p, true, false, true, true);
        FRaisedOnce = false; // this paint showed the raised edge
        return;
    }
    if (FFlat && !FPressed && FHover == THover::Left && !FRaisedOnce) {
        PaintFace(p, false, false, true, false);
        return;
    }
    if (FPressed) {
        PaintFace(p, true, true, !FTransparent, false);
        return;
    }
    // FRaisedOnce starts true, so a flat button shows its edge on its first paint and loses it on
    // the next one that comes through here.
    const bool edge = !FFlat || FRaisedOnce;
    FRaisedOnce = false;
    PaintFace(p, edge, false, !FTransparent, false);
}

void TMBut::enterEvent(QEnterEvent *e) {
    QWidget::enterEvent(e);
    FHover = THover::Entered;
    if (FFlat)
        update();
    emit OnMEnter(this);
}

void TMBut::leaveEvent(QEvent *e) {
    QWidget::leaveEvent(e);
    FHover = THover::Left;
    if (FFlat)
        update();
    emit OnMExit(this);
}

void TMBut::mousePressEvent(QMouseEvent *e) {
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        FPressed = true;
        update();
    }
}

void TMBut::mouseReleaseEvent(QMouseEvent *e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) {
        const bool wasPressed = FPressed;
        FRaisedOnce = true;
        FPressed = false;
        update();
        // The signal goes out last, so a handler already finds Pressed() false. A release outside
        // the button gives no click.
        if (wasPressed && rect().contains(e->position().toPoint()))
            emit OnClick();
    }
}
