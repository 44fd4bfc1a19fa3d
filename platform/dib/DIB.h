// TDIB: an 8-bit device-independent picture over QImage Format_Indexed8 with its colour table.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>

class QPainter;

class TDIB {
public:
    // One colour-table entry as the bitmap stores it: blue, green, red, reserved.
    struct TRGBQuad {
        std::uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    };

    TDIB() = default;
    // An 8-bit picture keeps its indices; any other picture is reduced to 8 bits first.
    explicit TDIB(const QImage &picture) { Assign(picture); }

    void Assign(const QImage &picture);
    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

    // Write access to the 256-entry table; UpdatePalette applies it to the picture.
    std::array<TRGBQuad, 256> &ColorTable() { return FTable; }
    const std::array<TRGBQuad, 256> &ColorTable() const { return FTable; }
    void UpdatePalette();
    QList<QRgb> Palette() const { return FImage.colorTable(); }

    const QImage &Image() const { return FImage; }
    void Draw(QPainter &p, int x, int y) const;

private:
    QImage FImage;
    std::array<TRGBQuad, 256> FTable{};
};
