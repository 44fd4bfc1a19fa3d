/*
 * Holds a picture as 8-bit indices next to an editable copy of its colours. Assign fills both;
 * later edits to the copy reach the picture only when UpdatePalette is called.
 */
#include "platform/dib/DIB.h"

#include <QPainter>

void TDIB::Assign(const QImage &picture) {
    if (picture.isNull()) {
        FImage = QImage();
        FTable = {};
        return;
    }
    FImage = picture.format() == QImage::Format_Indexed8
                 ? picture.copy()
                 : picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = FImage.colorTable();
    // Pads a shorter table with black, so that each index value has a colour and the loop below
    // stays in range.
    table.resize(256, qRgb(0, 0, 0));
    FImage.setColorTable(table);
    for (int i = 0; i < 256; ++i)
        FTable[i] = {std::uint8_t(qBlue(table[i])), std::uint8_t(qGreen(table[i])),
                     std::uint8_t(qRed(table[i])), 0};
}

void TDIB::UpdatePalette() {
    if (FImage.isNull())
        return;
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(FTable[i].Red, FTable[i].Green, FTable[i].Blue);
    FImage.setColorTable(table); // opaque entries: the picture is not transparent
}

void TDIB::Draw(QPainter &p, int x, int y) const {
    if (!FImage.isNull())
        p.drawImage(QPoint(x, y), FImage);
}
