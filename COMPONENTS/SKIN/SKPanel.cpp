/*
 * Paints a panel in one of two ways. Without a picture it shows its colour or the parent's
 * background, then the caption and the bevels; with one it shows the picture alone, normal,
 * stretched or tiled. The setters store a value and ask for a repaint, and the drawing itself is
 * done in paintEvent. A new picture also goes through GlyphChanged, which may resize the panel
 * first.
 */
#include "COMPONENTS/SKIN/SKPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

TSKCustomPanel::TSKCustomPanel(QWidget *owner)
    : QWidget(owner), FColor(FromQColor(QApplication::palette().color(QPalette::Button))) {
    // With tracking on, moves arrive without a pressed button, so mouseMoveEvent can reset the
    // cursor on plain hovering.
    setMouseTracking(true);
    update();
}

// The parent's colour is looked up at each call, so a change there is followed; a panel without a
// parent falls back to its own colour.
TColor TSKCustomPanel::Color() const {
    if (FParentColor && parentWidget())
        return FromQColor(parentWidget()->palette().color(QPalette::Window));
    return FColor;
}

void TSKCustomPanel::SetColor(TColor colour) {
    FColor = colour;
    // A colour of its own ends the following of the parent; otherwise Color() would go on
    // returning the parent's.
    FParentColor = false;
    update();
}

void TSKCustomPanel::SetParentColor(bool on) {
    FParentColor = on;
    update();
}

void TSKCustomPanel::SetGlyph(const QImage &picture) {
    FGlyph = picture.copy();
    GlyphChanged();
}

// Changes only the sides the alignment leaves free. For a panel of 200 by 100 and a picture of 40
// by 30, alTop gives 200 by 30, alLeft 40 by 100, alNone 40 by 30, and alClient keeps 200 by 100.
void TSKCustomPanel::ApplyAutoSize() {
    if (!FAutoSize || FGlyph.isNull())
        return;
    int w = width(), h = height();
    if (Align != TAlign::alTop && Align != TAlign::alBottom && Align != TAlign::alClient)
        w = FGlyph.width();
    if (Align != TAlign::alLeft && Align != TAlign::alRight && Align != TAlign::alClient)
        h = FGlyph.height();
    resize(w, h);
}

void TSKCustomPanel::GlyphChanged() {
    ApplyAutoSize();
    FillBackground();
    update();
}

void TSKCustomPanel::FillBackground() {
    // Painting happens in paintEvent; the fill is part of the next paint.
    update();
}

void TSKCustomPanel::SetDrawStyle(TSKDrawStyle style) {
    FDrawStyle = style;
    FillBackground();
}

void TSKCustomPanel::SetAutoSize(bool on) {
    FAutoSize = on;
    ApplyAutoSize();
    update();
}

void TSKCustomPanel::SetTransparent(bool on) {
    FTransparent = on;
    update();
}

void TSKCustomPanel::SetCaption(const QString &caption) {
    FCaption = caption;
    // Runs after the new text is stored, so an override already sees it through Caption().
    CaptionChanged();
    update();
}

void TSKCustomPanel::SetAlignment(Qt::Alignment a) {
    FAlignment = a;
    update();
}

// Draws one ring per pixel of width and shrinks the caller's rectangle with each, so the next
// frame starts inside this one: width 2 on 10 by 10 leaves 6 by 6. The bottom and right edges come
// last and so own the corners they share with the top and left.
static void Bevel(QPainter &p, QRect &r, TBevelCut cut, int width, TColor colour) {
    if (cut == TBevelCut::bvNone)
        return;
    const QColor light = ToQColor(ShadeColor(colour, 80)), dark = ToQColor(ShadeColor(colour, -80));
    const bool lowered = cut == TBevelCut::bvLowered;
    const QColor topLeft = lowered ? dark : light, bottomRight = lowered ? light : dark;
    // The size test stops the rings once a small panel is used up.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

void TSKCustomPanel::PaintFrames(QPainter &p, QRect r, TBevelCut outer, TBevelCut inner,
                                 int bevelWidth, int borderWidth, TColor colour) {
    Bevel(p, r, outer, bevelWidth, colour);
    for (int i = 0; i < borderWidth && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(QPen(ToQColor(colour), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    Bevel(p, r, inner, bevelWidth, colour);
}

void TSKCustomPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (FGlyph.isNull()) {
        if (FTransparent)
            DrawParentBackground(p, this);
        else
            p.fillRect(rect(), ToQColor(Color()));
        if (!FCaption.isEmpty()) {
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(rect(), FAlignment | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
        }
        PaintFrames(p, rect(), BevelOuter, BevelInner, BevelWidth, BorderWidth, Color());
        return;
    }
    // Composed off-screen and copied over the whole panel: neither caption nor frames show.
    QImage off(size(), QImage::Format_ARGB32);
    // The panel colour stays visible wherever the picture does not cover it, as beside a small
    // picture drawn normal.
    off.fill(ToQColor(Color()));
    {
        // The inner block ends this painter before the image it paints on is drawn to the panel.
        QPainter op(&off);
        const QImage pic = FTransparent ? GlyphWithKey(FGlyph) : FGlyph;
        switch (FDrawStyle) {
        case TSKDrawStyle::SKNormal:
            op.drawImage(QPoint(0, 0), pic);
            break;
        case TSKDrawStyle::SKStretch:
            op.drawImage(off.rect(), pic);
            break;
        case TSKDrawStyle::SKTile:
            TilePicture(op, pic, off.rect());
            break;
        }
    }
    p.drawImage(QPoint(0, 0), off);
}

void TSKCustomPanel::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    update();
}

void TSKCustomPanel::mouseMoveEvent(QMouseEvent *e) {
    QWidget::mouseMoveEvent(e);
    unsetCursor(); // edge resizing is off in every window
}
