/*
 * Converts help link records between bytes and a list. Reading walks the bytes with one cursor
 * that checks each length against what is left before it moves, and a record joins the list once
 * its last part has been read. Writing puts the same parts in the same order, so the two
 * directions must change together.
 */
#include "core/wire/HelpLinks.h"

#include <QtEndian>

namespace {

class TReader {
public:
    explicit TReader(const QByteArray &bytes) : FBytes(bytes) {}
    bool AtEnd() const { return FPos >= FBytes.size(); }
    bool Take(qsizetype count, QByteArray &out) {
        // Comparing with the bytes left, instead of adding count to FPos, cannot overflow. On
        // failure neither the cursor nor out changes.
        if (count < 0 || count > FBytes.size() - FPos)
            return false;
        out = FBytes.mid(FPos, count);
        FPos += count;
        return true;
    }
    bool TakeU16(quint16 &value) {
        QByteArray raw;
        if (!Take(2, raw))
            return false;
        value = qFromLittleEndian<quint16>(raw.constData());
        return true;
    }
    bool TakeI32(qint32 &value) {
        QByteArray raw;
        if (!Take(4, raw))
            return false;
        value = qFromLittleEndian<qint32>(raw.constData());
        return true;
    }

private:
    // A reference, so the byte array must outlive the reader.
    const QByteArray &FBytes;
    qsizetype FPos = 0;
};

void PutU16(QByteArray &out, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    out.append(raw, 2);
}

void PutI32(QByteArray &out, qint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    out.append(raw, 4);
}

} // namespace

QList<THelpLink> ReadHelpLinks(const QByteArray &bytes) {
    QList<THelpLink> links;
    TReader reader(bytes);
    while (!reader.AtEnd()) {
        THelpLink link;
        quint16 captionLength = 0, addressLength = 0;
        qint32 pictureLength = 0;
        // The order of the calls is the record layout, and && stops at the first short part.
        // Caption "ab", address "c" and no picture take 2 + 2 + 2 + 1 + 4 = 11 bytes.
        if (!reader.TakeU16(captionLength) || !reader.Take(captionLength, link.Caption) ||
            !reader.TakeU16(addressLength) || !reader.Take(addressLength, link.Address) ||
            !reader.TakeI32(pictureLength))
            break;
        if (pictureLength > 0 && !reader.Take(pictureLength, link.Picture))
            break;
        links.append(link);
    }
    return links;
}

QByteArray HelpLinksFileBytes(const QList<THelpLink> &links) {
    QByteArray out;
    for (const THelpLink &link : links) {
        PutU16(out, quint16(link.Caption.size()));
        out += link.Caption;
        PutU16(out, quint16(link.Address.size()));
        out += link.Address;
        PutI32(out, qint32(link.Picture.size()));
        out += link.Picture;
    }
    return out;
}
