#include "core/client/SkinPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <limits>

namespace {

// The reader's own limit, in megabytes, while a skin picture is decoded: a little above what the
// bounds let through, as a second guard should a header's size and its pixel data disagree.
constexpr int kAllocationLimitMb = 64;

// Sets the image readers' allocation limit for the decoding and puts the old one back. Pictures
// are decoded on the GUI thread only, so no other reader sees the change.
class ScopedAllocationLimit {
public:
    explicit ScopedAllocationLimit(int mb) : FOld(QImageReader::allocationLimit()) {
        if (FOld == 0 || FOld > mb)
            QImageReader::setAllocationLimit(mb);
    }
    ~ScopedAllocationLimit() { QImageReader::setAllocationLimit(FOld); }
    ScopedAllocationLimit(const ScopedAllocationLimit &) = delete;
    ScopedAllocationLimit &operator=(const ScopedAllocationLimit &) = delete;

private:
    int FOld;
};

// Whether the pixels of an uncompressed bitmap lie wholly in its bytes (the reader would fill
// the rest of a cut file with whatever it likes). Headers it cannot tell about pass: the reader
// judges them.
bool PixelsLieInFile(const QByteArray &bitmap, QSize size) {
    constexpr int kInfoHeaderAt = 14;
    if (bitmap.size() < kInfoHeaderAt + 40)
        return true;
    const auto *b = reinterpret_cast<const uchar *>(bitmap.constData());
    const quint32 pixelsAt = qFromLittleEndian<quint32>(b + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(b + kInfoHeaderAt);
    if (headerSize < 40)
        return true;
    const quint16 bitsPerPixel = qFromLittleEndian<quint16>(b + 28);
    const quint32 compression = qFromLittleEndian<quint32>(b + 30);
    constexpr quint32 kUncompressed = 0, kBitFields = 3;
    if (compression != kUncompressed && compression != kBitFields)
        return true;
    // The sizes are within the bounds here, so none of this overflows.
    const qint64 rowBytes = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    return qint64(pixelsAt) + rowBytes * size.height() <= bitmap.size();
}

} // namespace

TSkinPicture ReadSkinPicture(const QByteArray &bitmap) {
    TSkinPicture out;
    if (bitmap.isEmpty() || bitmap.size() > kMaxSkinFileBytes)
        return out;
    QBuffer buffer;
    buffer.setData(bitmap);
    if (!buffer.open(QIODevice::ReadOnly))
        return out;
    QImageReader reader(&buffer, "BMP");
    reader.setDecideFormatFromContent(false);
    QSize size = reader.size();
    // A top-down bitmap gives its height as a negative number.
    if (size.height() < 0 && size.height() > std::numeric_limits<int>::min())
        size.setHeight(-size.height());
    if (!size.isValid() || size.isEmpty())
        return out;
    if (size.width() > kMaxSkinPictureSide || size.height() > kMaxSkinPictureSide ||
        qint64(size.width()) * size.height() > kMaxSkinPicturePixels) {
        out.Result = TPictureRead::TooLarge;
        return out;
    }
    if (!PixelsLieInFile(bitmap, size))
        return out;
    QImage picture;
    {
        const ScopedAllocationLimit limit(kAllocationLimitMb);
        picture = reader.read();
    }
    // The decoded picture must be the one the header announced.
    if (picture.isNull() || picture.size() != size)
        return out;
    out.Picture = picture;
    out.Result = TPictureRead::Ok;
    return out;
}

TWholeFile ReadWholeFile(const QString &path, qint64 maxBytes) {
    TWholeFile out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // A size above the bound is refused before anything is read; a file that grows while it is
    // read (or one whose size the system does not tell) is read in pieces and refused as soon as
    // it passes the bound.
    if (file.size() > maxBytes) {
        out.Result = TFileRead::TooLarge;
        return out;
    }
    QByteArray bytes;
    bytes.reserve(file.size());
    constexpr qint64 kPiece = 64 * 1024;
    for (;;) {
        const QByteArray piece = file.read(kPiece);
        if (file.error() != QFileDevice::NoError)
            return out;
        if (piece.isEmpty())
            break;
        if (bytes.size() + piece.size() > maxBytes) {
            out.Result = TFileRead::TooLarge;
            return out;
        }
        bytes += piece;
    }
    out.Bytes = std::move(bytes);
    out.Result = TFileRead::Ok;
    return out;
}
