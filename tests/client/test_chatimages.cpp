// The rules of chat pictures: which sources are fetched and from where, the cache name of an
// address, and the bounded reading of picture data; and the insert-link panel's rules (kinds,
// OK's markup, the history) and the copy command's text.
#include "core/client/ChatImages.h"
#include "core/client/ChatLinks.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace ChatImages;
using namespace ChatLinks;

namespace {

TEST(ChatPictureRequest, WhichSourcesAreQueuedUnderWhichAddress) {
    // The picture on the chat server that is asked for in place of a source the view does not
    // fetch.
    const QString none = "http://chat.host/images/none.gif";
    const auto Two = TLocalFiles::FileTwoSlashes;
    // Says how many slashes a local address must have: with three, an address with two counts as a
    // relative source and gets none.gif.
    const auto Three = TLocalFiles::FileThreeSlashes;
    struct Case {
        const char *source;
        TLocalFiles files;
        // There are three outcomes: the address as written, none.gif, or no value, which means
        // that nothing is queued. The last is for web and file addresses whose type is not
        // accepted, such as a.png; a relative pic.png gets none.gif instead.
        std::optional<QString> url;
    };
    const QList<Case> cases = {
        {"http://x.org/a.gif", Two, "http://x.org/a.gif"},
        {"HTTP://x.org/A.JPG", Three, "HTTP://x.org/A.JPG"},
        {"http://x.org/bmp/pic", Three, "http://x.org/bmp/pic"}, // "bmp" anywhere
        {"http://x.org/a.png", Two, std::nullopt},
        {"https://x.org/a.gif", Two, none}, // not a web source the view fetches
        {"file://c:/pics/a.gif", Two, "file://c:/pics/a.gif"},
        {"file://c:/pics/a.gif", Three, none}, // lobby and private: relative
        {"file:///home/u/a.jpg", Three, "file:///home/u/a.jpg"},
        {"file:///home/u/a.png", Three, std::nullopt},
        {"pic.png", Two, none},
        {"images/a.gif", Three, none},
        {"", Two, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(PictureRequestUrl(c.source, c.files, "chat.host"), c.url);
    }
}

TEST(ChatPictureRequest, CacheNameIsAPlainFileNameOrNothing) {
    struct Case {
        const char *url;
        const char *name;
    };
    // The name is what follows the last slash or backslash. It comes out empty when nothing is
    // left, when it is only dots, or when it holds a control character or direction mark.
    const QList<Case> cases = {
        {"http://x.org/a/b/pic.gif", "pic.gif"},
        {"http://x.org/a\\evil.gif", "evil.gif"}, // the text after the "\"
        {"file://c:\\pics\\..\\x.jpg", "x.jpg"},
        {"http://x.org/pics/", ""},
        {"http://x.org/..", ""},
        {"http://x.org/...", ""},
        {"http://x.org/a\tb.gif", ""},
        {"http://x.org/a\u202Eb.gif", ""}, // a direction mark
        {"pic.gif", "pic.gif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CacheName(QString::fromUtf8(c.url)), QString::fromUtf8(c.name));
    }
    // 304 characters are too long for a file name, and the name is refused rather than cut.
    EXPECT_EQ(CacheName("http://x/" + QString(300, 'a') + ".gif"), QString());
}

QByteArray Encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An ASSERT cannot be used in a function that returns a value; a failed save is reported and
    // the test goes on.
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A GIF header announcing a picture of the size, with no data after it.
QByteArray GifHeader(int width, int height) {
    QByteArray out("GIF89a");
    char b[2];
    // Each side is written as two bytes, low byte first, so 65535 is the largest that can be
    // announced. 5000, which is 0x1388, goes in as 88 13.
    qToLittleEndian(quint16(width), b);
    out.append(b, 2);
    qToLittleEndian(quint16(height), b);
    out.append(b, 2);
    // The lengths are given because these literals contain zero bytes, at which a plain string
    // would end.
    out.append("\x80\x00\x00", 3);
    out.append(6, '\0');
    out.append("\x2C\x00\x00\x00\x00", 5);
    // The size is written a second time for the frame, the same as for the whole picture.
    qToLittleEndian(quint16(width), b);
    out.append(b, 2);
    qToLittleEndian(quint16(height), b);
    out.append(b, 2);
    out.append("\x00\x02\x02\x4C\x01\x00\x3B", 7);
    return out;
}

TEST(ChatPictureDecode, ReadsByContentWithinItsBounds) {
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    // By content: a BMP under any name reads.
    const QImage bmp = DecodeChatPicture(Encoded(red, "BMP"));
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.size(), QSize(30, 20));
    // The colour is compared as well, so a picture of the right size but with wrong content would
    // fail.
    EXPECT_EQ(bmp.pixelColor(5, 5), QColor(Qt::red));
    // A large picture is kept at the size a view shows at most.
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The longer side goes down to 512 and the other follows in proportion: 1000 * 512 / 2000 =
    // 256.
    EXPECT_EQ(DecodeChatPicture(Encoded(wide, "PNG")).size(), QSize(512, 256));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Everything here must give a null image. 5000 by 16 is few pixels but one side is too long;
    // 65535 by 65535 announces over four thousand million pixels in a few dozen bytes, so the size
    // of the data alone says little about the picture.
    const QList<Case> unreadable = {
        {"empty", QByteArray()},
        {"junk", QByteArray("this is no picture at all")},
        {"truncated png", Encoded(red, "PNG").left(40)},
        {"header past the side bound", GifHeader(5000, 16)},
        {"header past both bounds", GifHeader(65535, 65535)},
        {"past the byte bound", QByteArray(kMaxPictureBytes + 1, 'x')},
    };
    for (const Case &c : unreadable) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DecodeChatPicture(c.bytes).isNull());
    }
}

TEST(ChatPictureDecode, AnAnimatedPictureGivesItsFirstFrame) {
    // Read from the build folder, so the test server's pictures have to be there before this test
    // runs.
    QFile file(QStringLiteral(TRELWYN_BINARY_DIR "/testserver/pictures/balloon.gif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage first = DecodeChatPicture(bytes);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(40, 48));
    // fromData reads the first frame as well, so equality means the same pixels and not just the
    // same size.
    EXPECT_EQ(first, QImage::fromData(bytes, "GIF"));
}

// ---- The insert-link panel ----

TEST(LinkPanelRules, KindsPutTheirPrefixInFront) {
    struct Case {
        const char *text;
        TLinkKind kind;
        const char *expected;
    };
    const QList<Case> cases = {
        {"http://x.org", TLinkKind::Web, "http://x.org"},
        {"x.org", TLinkKind::Web, "http://x.org"},
        {"FTP://x.org", TLinkKind::Web, "http://x.org"}, // taken off without regard to case
        {"mailto:bob@x.org", TLinkKind::Web, "http://bob@x.org"},
        {"ftp://x.org", TLinkKind::Ftp, "ftp://x.org"},
        {"mailto:x.org", TLinkKind::Ftp, "ftp://x.org"},
        {"HTTP://x.org", TLinkKind::Ftp, "ftp://x.org"},
        {"http://bob@x.org", TLinkKind::Email, "mailto:bob@x.org"},
        {"ftp://bob@x.org", TLinkKind::Email, "mailto:bob@x.org"},
        {"MAILTO:bob", TLinkKind::Email, "MAILTO:bob"},
        {"http://ftp://x", TLinkKind::Email, "mailto:x"}, // one prefix after the other
        {"", TLinkKind::Ftp, "ftp://"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithKindPrefix(c.text, c.kind), QString(c.expected));
    }
}

TEST(LinkPanelRules, OkWritesAPictureOrALink) {
    struct Case {
        const char *text;
        TLinkKind kind;
        const char *markup;
        const char *address;
    };
    const QList<Case> cases = {
        {"pics.org/cat.jpg", TLinkKind::Web, "<img src=\"http://pics.org/cat.jpg\">",
         "http://pics.org/cat.jpg"},
        {"http://x.org/A.GIF", TLinkKind::Ftp, "<img src=\"http://x.org/A.GIF\">",
         "http://x.org/A.GIF"},
        {"example.org", TLinkKind::Web,
         "<a href=\"http://example.org\" target=\"blank\">http://example.org</a>",
         "http://example.org"},
        {"ftp://files.org", TLinkKind::Web,
         "<a href=\"ftp://files.org\" target=\"blank\">ftp://files.org</a>", "ftp://files.org"},
        {"bob@x.org", TLinkKind::Email,
         "<a href=\"bob@x.org\" target=\"blank\">bob@x.org</a>", "bob@x.org"},
        {"files.org", TLinkKind::Ftp, "<a href=\"files.org\" target=\"blank\">files.org</a>",
         "files.org"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TLinkInsert insert = LinkMarkup(c.text, c.kind);
        EXPECT_EQ(insert.Markup, QString(c.markup));
        // The address handed back is the one used in the markup, with any added prefix, not the
        // text as typed.
        EXPECT_EQ(insert.Address, QString(c.address));
    }
}

TEST(LinkPanelRules, HistoryIsNewestFirstWithoutDuplicates) {
    struct Step {
        const char *address;
        bool changed;
        QStringList after;
    };
    QStringList history;
    // The steps build on each other, as each one gets the history the step before left. A new
    // address goes in front; a known one changes nothing and does not move up.
    const QList<Step> steps = {
        {"http://a", true, {"http://a"}},
        {"http://b", true, {"http://b", "http://a"}},
        {"http://a", false, {"http://b", "http://a"}}, // stays at its first place
        {"http://A", true, {"http://A", "http://b", "http://a"}}, // case counts
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.address);
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails.
        bool changed = !s.changed;
        history = AddToHistory(history, s.address, &changed);
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(history, s.after);
    }
    // Every line ends in CR LF, the last one too, and reading the text back gives the same list.
    EXPECT_EQ(HistoryText(history), "http://A\r\nhttp://b\r\nhttp://a\r\n");
    EXPECT_EQ(ReadHistory(HistoryText(history)), history);
    // A bare line feed also ends a line, and empty lines are dropped.
    EXPECT_EQ(ReadHistory("x\ny\r\n\r\n"), (QStringList{"x", "y"}));
    // The history is one byte a character: 0xE9 reads as é.
    EXPECT_EQ(ReadHistory("caf\xE9\r\n"), QStringList{QString::fromUtf8("café")});
}

TEST(CopyCommand, ABreakAtTheEndOrStartIsLeftOut) {
    struct Case {
        const char *selected;
        const char *copied;
    };
    // One break is taken off each end and breaks inside stay. Lengths count a break as CR LF, two
    // characters: a lone break is left as it is, while "x" with a break is three and loses it.
    const QList<Case> cases = {
        {"hello\n", "hello"},
        {"\nhello", "hello"},
        {"\nhello\n", "hello"},
        {"one\ntwo", "one\ntwo"},
        {"ab", "ab"},
        {"\n", "\n"}, // two characters as CR LF: left alone
        {"x\n", "x"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        EXPECT_EQ(CopiedText(c.selected), QString(c.copied));
    }
}

} // namespace
