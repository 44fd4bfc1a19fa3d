#include "core/ui/pubDraw.h"

#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

void DrawColorTag(int left, int right, int bottom, const QByteArray &name,
                  const QByteArray &colorText, QPainter &canvas) {
    const QString text = vcl::FromAnsi(name);
    const int ascent = canvas.fontMetrics().ascent();
    if (colorText.isEmpty() || colorText == "0") {
        canvas.drawText(left, ascent, text);
        return;
    }
    const quint32 word = quint32(SafeStrToInt(colorText));
    // A painter draws text with its pen: the box gets its own colour, the name the caller's.
    const QPen textPen = canvas.pen();
    canvas.setPen(QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF)));
    // Outline of the pixels left..right-5 and 0..bottom-1, as a device rectangle drawn there.
    canvas.drawRect(QRect(left, 0, right - 4 - left - 1, bottom - 1));
    canvas.setPen(textPen);
    const int width = canvas.fontMetrics().horizontalAdvance(text);
    const int x = left + (right - 4 - left) / 2 - width / 2;
    canvas.drawText(x, ascent, text);
}
