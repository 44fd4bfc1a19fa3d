// The drawing routines of the user lists.
#include "core/ui/pubDraw.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The colours of the pixels the call changed on a white image.
QSet<QRgb> InkColours(const QImage &img, const QRect &area) {
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                colours.insert(img.pixel(x, y));
    return colours;
}

// Every pixel a blend of white and the pure colour: the other channels equal and the colour's own
// channel full.
bool OnlyShadesOf(const QSet<QRgb> &colours, int channel) {
    for (QRgb c : colours) {
        const int rgb[3] = {qRed(c), qGreen(c), qBlue(c)};
        const int o1 = rgb[(channel + 1) % 3], o2 = rgb[(channel + 2) % 3];
        if (rgb[channel] != 255 || o1 != o2)
            return false;
    }
    return !colours.isEmpty();
}

} // namespace

TEST(DrawColorTag, BoxInItsColourNameInThePensColour) {
    QImage img(100, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setFont(QFont("DejaVu Sans", 9));
        p.setBrush(Qt::NoBrush);
        p.setPen(QColor(0, 0, 255));
        // 255 = 0x0000FF: red in the colour word's BGR order.
        DrawColorTag(10, 60, 20, "Wim", "255", p);
        EXPECT_EQ(p.pen().color(), QColor(0, 0, 255)) << "the caller's pen stays";
    }
    // The box: outline of left..right-5 and 0..bottom-1.
    EXPECT_EQ(img.pixelColor(10, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(55, 19), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(10, 19), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(56, 10), QColor(Qt::white));
    // The name, inside the box: blue and its blends with white only.
    const QSet<QRgb> name = InkColours(img, QRect(11, 1, 44, 18));
    EXPECT_TRUE(OnlyShadesOf(name, 2)) << name.size() << " colours";
    // Centred in the box: the ink's middle is the box's, left + (right - 4 - left) / 2.
    int first = -1, last = -1;
    for (int x = 11; x < 55; ++x)
        if (!InkColours(img, QRect(x, 1, 1, 18)).isEmpty()) {
            first = first < 0 ? x : first;
            last = x;
        }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 33, 2.5);
}

TEST(DrawColorTag, WithoutAColourOnlyTheNameAtLeft) {
    for (const char *colour : {"", "0"}) {
        QImage img(100, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setFont(QFont("DejaVu Sans", 9));
            p.setPen(QColor(0, 160, 0));
            DrawColorTag(10, 60, 20, "Wim", colour, p);
        }
        EXPECT_EQ(img.pixelColor(10, 0), QColor(Qt::white)) << "no box for '" << colour << "'";
        EXPECT_TRUE(InkColours(img, QRect(0, 0, 10, 20)).isEmpty());
        const QSet<QRgb> name = InkColours(img, QRect(10, 0, 20, 20));
        EXPECT_FALSE(name.isEmpty());
        for (QRgb c : name)
            EXPECT_TRUE(qRed(c) == qBlue(c) && qGreen(c) >= qRed(c)) << std::hex << c;
    }
}
