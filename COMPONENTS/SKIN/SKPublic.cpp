/*
 * Shades colours and paints the backgrounds, frames, tiles and three-part pictures of the skinned
 * controls. The painting routines work on the caller's painter, and the image routines return a
 * new picture and leave their argument alone. KeyedImage is the common step for see-through
 * pixels: DrawThreePartBitmap keys on the top-left pixel, GlyphWithKey on the bottom-left one.
 */
#include "COMPONENTS/SKIN/SKPublic.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

// Channels are clamped separately, so strong shading can shift the hue: 250, 100, 10 plus 20 gives
// 255, 120, 30.
TColor ShadeColor(TColor c, int delta) {
    auto ch = [delta](int v) { return std::clamp(v + delta, 0, 255); };
    return RGBColor(ch(ColorR(c)), ch(ColorG(c)), ch(ColorB(c)));
}

void DrawParentBackground(QPainter &p, QWidget *control) {
    QWidget *parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    // The parent paints itself (not its children) into an image; the part behind the control
    // is copied onto the control's canvas.
    QImage back(parent->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is filled first in case the parent does not paint
    // every pixel.
    back.fill(parent->palette().color(parent->backgroundRole()));
    // Leaving out DrawChildren also keeps the control from being rendered again from within its
    // own painting.
    parent->render(&back, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    p.save();
    // For a control at (30,10), the parent's pixel (30,10) lands on (0,0). The painter's origin
    // must be the control's top-left corner.
    p.drawImage(QPoint(-control->x(), -control->y()), back);
    p.restore();
}

void TilePicture(QPainter &p, const QImage &picture, const QRect &rect) {
    const int pw = picture.width(), ph = picture.height();
    // A zero size would also keep the loops below from advancing.
    if (pw <= 0 || ph <= 0)
        return;
    // Tiles can run past the rectangle, so a caller who needs a sharp edge must set a clip.
    for (int y = 0; y < rect.height() + ph; y += ph)
        for (int x = 0; x < rect.width() + pw; x += pw)
            p.drawImage(QPoint(x, y), picture);
}

void DrawControlFrame(QPainter &p, const QRect &r, TColor outer, TColor inner) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ToQColor(outer), 0));
    // A one-pixel outline covers one pixel more than the rectangle's width and height, hence the
    // -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (r.width() > 2 && r.height() > 2) {
        p.setPen(QPen(ToQColor(inner), 0));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    p.restore();
}

QImage KeyedImage(const QImage &picture, QPoint key) {
    if (picture.isNull() || !picture.rect().contains(key))
        return picture;
    if (picture.format() == QImage::Format_Indexed8) {
        const int keyIndex = picture.pixelIndex(key);
        QImage out(picture.size(), QImage::Format_ARGB32);
        const QList<QRgb> table = picture.colorTable();
        for (int y = 0; y < picture.height(); ++y) {
            const uchar *src = picture.constScanLine(y);
            auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                const int i = src[x];
                // An index beyond the table becomes see-through too; other pixels become opaque
                // whatever alpha the table holds.
                dst[x] = (i == keyIndex || i >= table.size()) ? 0u : (table[i] | 0xFF000000u);
            }
        }
        return out;
    }
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // Without indices, pixels are matched by colour, ignoring alpha.
    const QRgb k = out.pixel(key) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == k)
                line[x] = 0;
    }
    return out;
}

void DrawThreePartBitmap(const QImage &picture, QPainter &p, const QRect &rect, bool masked) {
    const int third = picture.width() / 3;
    const int ph = picture.height();
    // A picture under three pixels wide has no parts to draw.
    if (third <= 0 || ph <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    // Keying comes before cutting, so all three parts use the whole picture's corner as key.
    const QImage src = masked ? KeyedImage(picture, QPoint(0, 0)) : picture;
    const QImage left = src.copy(0, 0, third, ph);
    const QImage mid = src.copy(third, 0, third, ph);
    const QImage right = src.copy(2 * third, 0, third, ph);
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    const int midLeft = rect.left() + third, midRight = rect.right() + 1 - third;
    // A rectangle no wider than both ends has no middle; the clip then trims the ends, and the
    // right one is drawn over the left.
    if (midRight > midLeft)
        p.drawImage(QRect(midLeft, rect.top(), midRight - midLeft, rect.height()), mid);
    p.drawImage(QPoint(rect.left(), rect.top()), left);
    p.drawImage(QPoint(rect.right() + 1 - third, rect.top()), right);
    p.restore();
}

QImage MakeGrayImage(const QImage &glyph) {
    QImage out = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            // The weights add up to 256, so white stays 255.
            const int g = (77 * qRed(c) + 151 * qGreen(c) + 28 * qBlue(c)) >> 8;
            line[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    return out;
}

QImage GlyphWithKey(const QImage &glyph) {
    if (glyph.isNull())
        return glyph;
    return KeyedImage(glyph, QPoint(0, glyph.height() - 1));
}
