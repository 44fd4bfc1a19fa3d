/*
 * Gives a multi-line edit a flat frame by keeping a 2-pixel margin round the viewport and painting
 * into it once the base class has handled the paint event. The frame uses the stored border colour
 * and the palette's Base colour.
 */
#include "COMPONENTS/SKIN/SKMemo.h"

#include "COMPONENTS/SKIN/SKThemes.h"

#include <QPainter>

TSKMemo::TSKMemo(QWidget *owner) : QPlainTextEdit(owner) {
    setFrameStyle(QFrame::NoFrame);
    setViewportMargins(2, 2, 2, 2);
    setAutoFillBackground(true);
    FBorderColor = GetOwnerBorderColor(owner ? owner->window() : nullptr);
}

void TSKMemo::SetBorderColor(TColor colour) {
    FBorderColor = colour;
    update();
}

TColor TSKMemo::Color() const { return FromQColor(palette().color(QPalette::Base)); }

void TSKMemo::SetColor(TColor colour) {
    QPalette pal = palette();
    // Base and Window get the same colour so that the text ground and the margin match; Color()
    // reads it back from Base.
    pal.setColor(QPalette::Base, ToQColor(colour));
    pal.setColor(QPalette::Window, ToQColor(colour));
    setPalette(pal);
}

bool TSKMemo::event(QEvent *e) {
    const bool handled = QPlainTextEdit::event(e);
    if (e->type() == QEvent::Paint) {
        // The memo's own surface around the viewport carries the frame.
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        DrawControlFrame(p, rect(), FBorderColor, Color());
    }
    return handled;
}
