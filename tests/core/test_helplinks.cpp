// The help links file: records in file order, pictures only where given, and a damaged file read
// up to its damage without reading past its bytes.
#include "core/wire/HelpLinks.h"

#include <gtest/gtest.h>

namespace {

// Builds help link files byte by byte and reads them back. U16 and I32 write lengths lowest byte
// first, and a record is a caption and an address, each after a 16-bit length, then a picture
// after a 32-bit one. One test reads whole records; the other puts a damaged record after a good
// one.
QByteArray U16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); }
QByteArray I32(qint32 v) {
    QByteArray out;
    // Going through the unsigned type keeps the shifts plain for negative values: -7 becomes F9 FF
    // FF FF.
    for (int i = 0; i < 4; ++i)
        out += char((quint32(v) >> (8 * i)) & 0xFF);
    return out;
}

TEST(HelpLinks, RecordsInFileOrder) {
    const QByteArray bytes = U16(5) + "Rules" + U16(8) + "http://a" + I32(0) + U16(4) + "Help" +
                             U16(8) + "http://b" + I32(3) + "BMx" + U16(1) + "N" + U16(8) +
                             "http://c" + I32(-7);
    const QList<THelpLink> links = ReadHelpLinks(bytes);
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].Caption, "Rules");
    EXPECT_EQ(links[0].Address, "http://a");
    EXPECT_TRUE(links[0].Picture.isEmpty());
    EXPECT_EQ(links[1].Picture, "BMx");
    EXPECT_TRUE(links[2].Picture.isEmpty()) << "a negative length means no picture";
    // The negative length is written back as 0.
    EXPECT_EQ(ReadHelpLinks(HelpLinksFileBytes(links)).size(), 3);
}

TEST(HelpLinks, DamagedRecordsEndTheReading) {
    const QByteArray good = U16(1) + "A" + U16(8) + "http://a" + I32(0);
    struct Case {
        const char *name;
        QByteArray tail;
    };
    // Each tail announces more bytes than it has, or ends inside a length. The picture row claims
    // a gigabyte, so the length has to be held against the bytes left before it is used.
    const Case cases[] = {{"caption past the end", U16(200) + "short"},
                          {"address past the end", U16(1) + "B" + U16(90) + "http"},
                          {"picture past the end", U16(1) + "B" + U16(1) + "x" + I32(1 << 30)},
                          {"half a length", QByteArray(1, '\x05')},
                          {"no picture length", U16(1) + "B" + U16(1) + "x" + "\x01\x00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<THelpLink> links = ReadHelpLinks(good + c.tail);
        // Only the record before the damage is given back, without a half-read one after it.
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0].Address, "http://a");
    }
    EXPECT_TRUE(ReadHelpLinks(QByteArray()).isEmpty());
}

} // namespace
