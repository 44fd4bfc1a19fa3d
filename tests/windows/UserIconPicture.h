// A user icon as the icon server sends one: a 20 by 20 bitmap, a yellow star on a magenta ground
// (the top-left pixel's colour, which the user lists draw see-through).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

inline QByteArray UserIconBmp() {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(160, 110, 0));
        p.setBrush(QColor(255, 205, 30));
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 4.0 : 9.0, a = M_PI / 5 * i - M_PI / 2;
            star << QPointF(10 + r * std::cos(a), 10 + r * std::sin(a));
        }
        p.drawPolygon(star);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}
