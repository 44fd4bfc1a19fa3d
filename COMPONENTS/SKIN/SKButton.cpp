/*
 * Paints a push button from the pictures of a TSKLib and tracks hover and press itself to choose
 * among them. With a role set, the button is a caption button and shows just the picture from
 * CaptionPicture. Otherwise paintEvent stretches the state's picture with DrawSkinBitmap, then
 * adds the glyph and caption where GlyphLayout puts them, or the centred caption alone when there
 * is no glyph. Setters and event handlers only store state and call update(), so all drawing
 * starts in paintEvent.
 */
#include "COMPONENTS/SKIN/SKButton.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

QImage DrawSkinBitmap(const QImage &picture, int W, int H) {
    if (picture.isNull() || W <= 0 || H <= 0)
        return {};
    // A fixed 32-bit format lets the loop below read each row as an array of QRgb.
    const QImage P = picture.convertToFormat(QImage::Format_ARGB32);
    const int pw = P.width(), ph = P.height();
    const int h = pw / 2, v = ph / 2;
    // Source column of each target column and source row of each target row. The left part
    // wins where the ends overlap, as when the left columns are drawn last.
    auto srcX = [&](int x) {
        // A picture 10 wide stretched to 20 has h = 5: columns 0 to 4 are copied as they are, 15
        // to 19 come from 5 to 9, and those between repeat column 5.
        if (x < h)
            return std::min(x, pw - 1);
        if (x >= W - h)
            return x - W + pw;
        return h;
    };
    // The lower part is copied after the upper one: it wins where the two meet.
    auto srcY = [&](int y) {
        // The lower ph - v source rows are spread over v + 1 target rows. With ph 10 and H 30,
        // rows 24 to 29 read source rows 5, 5, 6, 7, 8 and 9.
        if (y >= H - v - 1)
            return std::min(ph - 1, v + (y - (H - v - 1)) * (ph - v) / (v + 1));
        if (y < v)
            return std::min(y, ph - 1);
        return v;
    };
    QImage F(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(P.constScanLine(srcY(y)));
        auto *dst = reinterpret_cast<QRgb *>(F.scanLine(y));
        for (int x = 0; x < W; ++x)
            dst[x] = src[srcX(x)];
    }
    return F;
}

TGlyphPlace GlyphLayout(TButtonLayout layout, int W, int H, int gw, int gh, int tw, int th, int S) {
    TGlyphPlace r;
    switch (layout) {
    case TButtonLayout::blGlyphCenter:
        // Glyph and caption share the centre and S is not used. Halving before subtracting can
        // differ by a pixel from the other layouts: W 74 and gw 15 give 37 - 7 = 30, where (74 -
        // 15) / 2 is 29.
        r.Glyph = {W / 2 - gw / 2, H / 2 - gh / 2};
        r.Caption = {(W - tw) / 2, (H - th) / 2};
        break;
    case TButtonLayout::blGlyphLeft:
        // Glyph, gap and caption are centred as one block: W 100, tw 40, gw 16 and S 4 put the
        // glyph at 20 and the caption at 40, leaving 20 pixels on both sides. Content wider than
        // the button gives a negative origin.
        r.Glyph = {(W - tw - gw - S) / 2, (H - gh) / 2};
        r.Caption = {r.Glyph.x() + gw + S, (H - th) / 2};
        break;
    case TButtonLayout::blGlyphRight:
        // The mirror of the case above: the same numbers put the glyph at 64 and the caption at
        // 20.
        r.Glyph = {(W + tw + S - gw) / 2, (H - gh) / 2};
        r.Caption = {r.Glyph.x() - tw - S, (H - th) / 2};
        break;
    case TButtonLayout::blGlyphTop:
        r.Glyph = {(W - gw) / 2, (H - th - gh - S) / 2};
        r.Caption = {(W - tw) / 2, r.Glyph.y() + gh + S};
        break;
    case TButtonLayout::blGlyphBottom:
        r.Glyph = {(W - gw) / 2, (H + th + S - gh) / 2};
        r.Caption = {(W - tw) / 2, r.Glyph.y() - th - S};
        break;
    }
    return r;
}

TSKButton::TSKButton(QWidget *owner) : QAbstractButton(owner) {
    setAttribute(Qt::WA_Hover, false);
    // Tracking delivers moves with no button held too, which mouseMoveEvent uses to drop a stale
    // hover state.
    setMouseTracking(true);
}

bool TSKButton::event(QEvent *e) {
    const bool handled = QAbstractButton::event(e);
    if (e->type() == QEvent::ToolTip)
        emit OnShowHint(static_cast<QHelpEvent *>(e));
    return handled;
}

// The button does not own the library. FLibSource is a QPointer, so it turns null when the library
// is destroyed, and paintEvent then draws nothing.
void TSKButton::SetLibSource(TSKLib *lib) {
    FLibSource = lib;
    update();
}

void TSKButton::SetCaption(const QString &caption) {
    setText(caption);
    update();
}

void TSKButton::SetGlyph(const QImage &glyph) {
    FGlyph = glyph;
    FGrayGlyph = QImage();
    update();
}

void TSKButton::SetLayout(TButtonLayout layout) {
    FLayout = layout;
    update();
}

void TSKButton::SetSpacing(int spacing) {
    FSpacing = spacing;
    update();
}

void TSKButton::SetCaptionButton(const QByteArray &role) {
    FRole = role;
    update();
}

// window() returns the button itself when it has no parent, so the pointer is never null.
QColor TSKButton::OwnerWindowColour() const {
    const QWidget *w = window();
    return w->palette().color(QPalette::Window);
}

QImage TSKButton::CaptionPicture() const {
    if (!FLibSource || FRole.isEmpty())
        return {};
    // Any role other than MIN and MAX gets the close picture. A disabled button keeps the normal
    // state, and a press wins over hover.
    const TSKLib::TTitleButton b = FRole == "MIN"   ? TSKLib::tbMin
                                   : FRole == "MAX" ? TSKLib::tbMax
                                                    : TSKLib::tbClose;
    TSKLib::TButtonState s = TSKLib::bsNormal;
    if (isEnabled())
        s = FPressed ? TSKLib::bsPressed : FHover ? TSKLib::bsHover : TSKLib::bsNormal;
    const QImage &pic = FLibSource->TitleButtonPicture(b, s);
    if (FLibSource->TitleButtonTransparent(b))
        return GlyphWithKey(pic);
    return pic;
}

void TSKButton::paintEvent(QPaintEvent *) {
    if (!FLibSource)
        return;
    QPainter p(this);
    if (!FRole.isEmpty()) {
        const QImage pic = CaptionPicture();
        if (!pic.isNull())
            p.drawImage(QPoint(0, 0), pic);
        return;
    }
    TSKLib::TButtonState s = TSKLib::bsNormal;
    if (isEnabled())
        s = FPressed ? TSKLib::bsPressed : FHover ? TSKLib::bsHover : TSKLib::bsNormal;
    QImage pic = FLibSource->ButtonPicture(s);
    const bool keyed = FLibSource->MBStyle() != TSKUIStyle::DeepBlue;
    if (keyed) {
        // The window colour goes down first because it shows through wherever the keyed picture is
        // transparent.
        p.fillRect(rect(), OwnerWindowColour());
        pic = KeyedImage(pic, QPoint(0, 0)); // keyed by the template's index
    }
    if (!pic.isNull())
        p.drawImage(QPoint(0, 0), DrawSkinBitmap(pic, width(), height()));

    // DrawCaption is used only without a glyph; with one, the caption is drawn further down, so a
    // subclass overriding DrawCaption changes just the first case.
    if (FGlyph.isNull()) {
        if (!text().trimmed().isEmpty())
            DrawCaption(p);
        return;
    }
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(text()), th = fm.height();
    TGlyphPlace place =
        GlyphLayout(FLayout, width(), height(), FGlyph.width(), FGlyph.height(), tw, th, FSpacing);
    QPoint g = place.Glyph;
    if (FPressed)
        g += QPoint(1, 1);
    if (isEnabled()) {
        p.drawImage(g, GlyphWithKey(FGlyph));
    } else {
        if (FGrayGlyph.isNull())
            FGrayGlyph = MakeGrayImage(GlyphWithKey(FGlyph));
        p.drawImage(g, FGrayGlyph);
    }
    QPoint c = place.Caption;
    p.setFont(font());
    auto draw = [&](QPoint at, const QColor &colour) {
        p.setPen(colour);
        // The rectangle ends at the button's last pixel, so a long caption is clipped there.
        p.drawText(QRect(at, QPoint(width() - 1, height() - 1)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    };
    if (isEnabled()) {
        if (FPressed)
            c += QPoint(1, 1);
        draw(c, palette().color(QPalette::ButtonText));
    } else {
        // The white copy lies one pixel right and down and must come first; the grey text over it
        // leaves a white rim that looks etched.
        draw(c + QPoint(1, 1), Qt::white);
        draw(c, QColor(128, 128, 128));
    }
}

void TSKButton::DrawCaption(QPainter &p) {
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(FPressed ? rect().translated(1, 1) : rect(), flags, text());
    } else {
        p.setPen(Qt::white);
        p.drawText(rect().translated(1, 1), flags, text());
        p.setPen(QColor(128, 128, 128));
        p.drawText(rect(), flags, text());
    }
}

void TSKButton::enterEvent(QEnterEvent *e) {
    QAbstractButton::enterEvent(e);
    FHover = true;
    update();
    emit OnMouseEnter(this);
}

void TSKButton::leaveEvent(QEvent *e) {
    QAbstractButton::leaveEvent(e);
    FHover = false;
    update();
    emit OnMouseExit(this);
}

void TSKButton::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) {
        FPressed = true;
        update();
    }
    QAbstractButton::mousePressEvent(e);
}

void TSKButton::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && FPressed) {
        // Cleared before the base class handles the release, since that is where clicked is
        // emitted; a handler then sees Pressed() false, and no member is touched after it returns.
        FPressed = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void TSKButton::mouseMoveEvent(QMouseEvent *e) {
    QAbstractButton::mouseMoveEvent(e);
    const QPoint pt = e->position().toPoint();
    // While a button is held Qt keeps sending moves from outside the widget, so leaving is noticed
    // here. Moving back in with the button still down does not set FPressed again.
    if (pt.x() < 0 || pt.y() < 0 || pt.x() > width() || pt.y() > height()) {
        if (FHover || FPressed) {
            FHover = false;
            FPressed = false;
            update();
        }
    }
}

void TSKButton::changeEvent(QEvent *e) {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        update();
}
