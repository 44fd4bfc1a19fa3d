/*
 * A line edit that paints its own frame over the finished field; the inner line reuses the
 * palette's Base colour, so it follows SetColor.
 */
#include "COMPONENTS/SKIN/SKEdit.h"

#include "COMPONENTS/SKIN/SKThemes.h"

#include <QPainter>

TSKEdit::TSKEdit(QWidget *owner) : QLineEdit(owner) {
    setFrame(false);
    // The margins keep the text clear of the frame, which is painted over the edge afterwards.
    setContentsMargins(2, 2, 2, 2);
    setAutoFillBackground(true);
    FBorderColor = GetOwnerBorderColor(owner ? owner->window() : nullptr);
}

void TSKEdit::SetBorderColor(TColor colour) {
    FBorderColor = colour;
    update();
}

TColor TSKEdit::Color() const { return FromQColor(palette().color(QPalette::Base)); }

void TSKEdit::SetColor(TColor colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(colour));
    pal.setColor(QPalette::Window, ToQColor(colour));
    setPalette(pal);
}

void TSKEdit::paintEvent(QPaintEvent *e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    DrawControlFrame(p, rect(), FBorderColor, Color());
}
