#include "core/client/ChatImages.h"

#include "core/net/HttpGet.h"

#include <QBuffer>
#include <QImageReader>

namespace ChatImages {

namespace {

bool NamesPicture(const QString &lower) {
    return lower.contains(u"gif") || lower.contains(u"bmp") || lower.contains(u"jpg");
}

} // namespace

std::optional<QString> PictureRequestUrl(const QString &source, TLocalFiles localFiles,
                                         const QString &serverHost) {
    const QString lower = source.toLower();
    const bool localFile = localFiles == TLocalFiles::FileTwoSlashes
                               ? lower.startsWith(u"file://")
                               : lower.startsWith(u"file:///");
    if (localFile || lower.startsWith(u"http://")) {
        if (NamesPicture(lower))
            return source;
        return std::nullopt;
    }
    return QStringLiteral("http://") + serverHost + QStringLiteral("/images/none.gif");
}

QString CacheName(const QString &url) {
    // The getter's one rule, on the address's UTF-8 bytes; names past what a file system takes,
    // and those with invisible direction or format marks, are not kept either.
    const QString name = QString::fromUtf8(ImageCacheName(url.toUtf8()));
    if (name.toUtf8().size() > 200)
        return QString();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Format)
            return QString();
    return name;
}

QImage DecodeChatPicture(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kDecodeAllocationMB);
    // The header's size, where the format tells it, is checked before anything is decoded.
    const QSize announced = reader.size();
    if (announced.isValid() &&
        (announced.width() > kMaxDecodedSide || announced.height() > kMaxDecodedSide ||
         announced.isEmpty()))
        return QImage();
    // A large picture is read straight at the size it is kept at, where the format can (JPEG
    // scales while it decodes), so neither the time nor the memory of the full size is spent.
    if (announced.isValid() &&
        (announced.width() > kMaxKeptSide || announced.height() > kMaxKeptSide))
        reader.setScaledSize(announced.scaled(kMaxKeptSide, kMaxKeptSide, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QImage();
    if (image.width() > kMaxDecodedSide || image.height() > kMaxDecodedSide)
        return QImage();
    if (image.width() > kMaxKeptSide || image.height() > kMaxKeptSide)
        image = image.scaled(kMaxKeptSide, kMaxKeptSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

} // namespace ChatImages
