// Colour words and the drawing routines shared by the skinned controls.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

class QPainter;
class QWidget;

// A colour word as the settings and the style source store it: 0x00BBGGRR.
using TColor = std::uint32_t;

constexpr TColor RGBColor(int r, int g, int b) {
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int ColorR(TColor c) { return int(c & 0xFF); }
constexpr int ColorG(TColor c) { return int((c >> 8) & 0xFF); }
constexpr int ColorB(TColor c) { return int((c >> 16) & 0xFF); }

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clGray = RGBColor(128, 128, 128);
constexpr TColor clSilver = RGBColor(192, 192, 192);
constexpr TColor clRed = RGBColor(255, 0, 0);

inline QColor ToQColor(TColor c) { return QColor(ColorR(c), ColorG(c), ColorB(c)); }
inline TColor FromQColor(const QColor &c) { return RGBColor(c.red(), c.green(), c.blue()); }

// Each channel plus delta, clamped to 0 and 255 (the shading rule of borders and bevels).
TColor ShadeColor(TColor c, int delta);

// The control's canvas shows what its parent paints behind it.
void DrawParentBackground(QPainter &p, QWidget *control);

// Repeats the picture from the canvas's top-left corner over the rectangle's size.
void TilePicture(QPainter &p, const QImage &picture, const QRect &rect);

// A 1-pixel frame on the outer rectangle in outer, and the rectangle inside it in inner.
void DrawControlFrame(QPainter &p, const QRect &outerRect, TColor outer, TColor inner);

// The picture cut into three equal columns: ends at their own width, the middle stretched.
// With masked, the picture's top-left pixel is see-through.
void DrawThreePartBitmap(const QImage &picture, QPainter &p, const QRect &rect, bool masked);

// The picture with every pixel that matches the key pixel made see-through. An 8-bit picture
// is keyed by its colour index, so that a recoloured template whose table maps several
// indices to one colour (white, black) keeps its face.
QImage KeyedImage(const QImage &picture, QPoint keyPixel);

// Gray copy of a glyph: Y = (77 R + 151 G + 28 B) >> 8; alpha kept.
QImage MakeGrayImage(const QImage &glyph);

// The glyph with its bottom-left pixel colour see-through.
QImage GlyphWithKey(const QImage &glyph);
