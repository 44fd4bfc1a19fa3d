#include "platform/dib/DIB.h"

#include <QPainter>

void TDIB::Assign(const QImage &picture) {
    if (picture.isNull()) {
        Image_ = QImage();
        Table_ = {};
        return;
    }
    Image_ = picture.format() == QImage::Format_Indexed8
                 ? picture.copy()
                 : picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = Image_.colorTable();
    table.resize(256, qRgb(0, 0, 0));
    Image_.setColorTable(table);
    for (int i = 0; i < 256; ++i)
        Table_[i] = {std::uint8_t(qBlue(table[i])), std::uint8_t(qGreen(table[i])),
                     std::uint8_t(qRed(table[i])), 0};
}

void TDIB::UpdatePalette() {
    if (Image_.isNull())
        return;
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(Table_[i].Red, Table_[i].Green, Table_[i].Blue);
    Image_.setColorTable(table); // opaque entries: the picture is not transparent
}

void TDIB::Draw(QPainter &p, int x, int y) const {
    if (!Image_.isNull())
        p.drawImage(QPoint(x, y), Image_);
}
