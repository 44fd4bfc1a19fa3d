// The HTTP getter's pure parts: the url cut into host and path, the request text, the picture
// type, the cache name, and the reply reader fed read by read (and whether what it holds is whole).
#include "core/net/HttpGet.h"

#include <gtest/gtest.h>

namespace {

// A url with the parts expected from it; ok is whether the host may be connected to.
struct UrlCase {
    QByteArray url, host, path;
    bool ok;
};

class SplitUrlTest : public ::testing::TestWithParam<UrlCase> {};

// Host and Path are checked for refused urls too: the split still reports what it cut out, and
// HostOk alone carries the refusal.
TEST_P(SplitUrlTest, HostAndPath) {
    const THttpTarget t = SplitHttpUrl(GetParam().url);
    EXPECT_EQ(t.Host, GetParam().host);
    EXPECT_EQ(t.Path, GetParam().path);
    EXPECT_EQ(t.HostOk, GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SplitUrlTest,
    ::testing::Values(UrlCase{"http://pics.example/a/b.gif", "pics.example", "/a/b.gif", true},
                      UrlCase{"HTTP://Pics-1.example/x", "Pics-1.example", "/x", true},
                      UrlCase{"see http://127.0.0.1/x.jpg", "127.0.0.1", "/x.jpg", true},
                      UrlCase{"http://nohost", "", "nohost", false},
                      UrlCase{"http:///x.gif", "", "/x.gif", false},
                      UrlCase{"http://host:8080/x.gif", "host:8080", "/x.gif", false},
                      UrlCase{"http://a b/x.gif", "a b", "/x.gif", false},
                      UrlCase{"http://h\r\nX-Evil: 1/x.gif", "h\r\nX-Evil: 1", "/x.gif", false},
                      UrlCase{QByteArray("http://h\0x/y", 12), QByteArray("h\0x", 3), "/y",
                              false}));

TEST(HttpRequest, PathIsEncodedAndTheRequestIsExact) {
    // Space, control bytes and bytes above 127 are encoded. An existing "%41" stays as it is
    // rather than becoming "%2541", and "/", "?" and "=" keep their meaning.
    EXPECT_EQ(EncodeHttpPath("/a b\r\n\x01\xe9%41/c.gif?x=1"), "/a%20b%0D%0A%01%E9%41/c.gif?x=1");
    // Compared as a whole, so the order of the headers and the closing blank line count too.
    EXPECT_EQ(HttpRequestText("pics.example", "/a b.gif"),
              "GET /a%20b.gif HTTP/1.1\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)\r\n"
              "Accept: */*\r\n"
              "Range: bytes=0-\r\n"
              "Referer: http://pics.example/\r\n"
              "Host: pics.example\r\n"
              "\r\n");
    const QByteArray injected = HttpRequestText("h", "/x\r\nX-Evil: 1\r\n\r\n.gif");
    // The request line, five headers and the blank line make 7 line ends. The three in the path
    // would raise that to 10 if they were not encoded.
    EXPECT_EQ(injected.count("\r\n"), 7);
    EXPECT_FALSE(injected.contains("\r\nX-Evil"));
}

// The type comes from the ending of the path in any case of letters: the folder in "/gif/pic.jpg"
// does not make it a GIF. A path with no known ending keeps the previous type, so "/x.png" after a
// BMP gives "BMP", and an empty type when there was none.
TEST(HttpRequest, TypeFromThePath) {
    struct Case {
        QByteArray path, previous, type;
    };
    for (const Case &c :
         {Case{"/a.gif", "", "GIF"}, Case{"/A.BMP", "GIF", "BMP"}, Case{"/gif/pic.jpg", "", "JPG"},
          Case{"/x.png", "BMP", "BMP"}, Case{"/x.png", "", ""}})
        EXPECT_EQ(HttpImageType(c.path, c.previous), c.type) << c.path.constData();
}

// The name is what follows the last slash or backslash, or the whole text if there is neither. It
// comes out empty when nothing is left, when it is only dots, or when it holds a control byte, so
// ".." cannot lead out of the cache folder. "%2F" is not decoded and therefore does not separate.
// The url with the zero byte needs its explicit length, 15, to keep what follows that byte.
TEST(ImageCache, OneRuleForTheNameOfACacheFile) {
    struct Case {
        QByteArray url, name;
    };
    for (const Case &c :
         {Case{"http://h/a/b.gif", "b.gif"}, Case{"http://h/a\\c.gif", "c.gif"},
          Case{"file://C:\\pics\\d.bmp", "d.bmp"}, Case{"e.jpg", "e.jpg"}, Case{"http://h/", ""},
          Case{"http://h/..", ""}, Case{"http://h/...", ""}, Case{"http://h/.", ""},
          Case{"http://h/x\ty.gif", ""}, Case{QByteArray("http://h/x\0.gif", 15), ""},
          Case{"http://h/a%2F..gif", "a%2F..gif"}})
        EXPECT_EQ(ImageCacheName(c.url), c.name) << c.url.constData();
}

// A reply as the reads that bring it, with the events, the body and the state expected once the
// last read is done.
struct ReplyCase {
    const char *name;
    QList<QByteArray> reads;
    // The reads are not separated in this text, and one without events leaves no trace.
    QByteArray
        events; // per read: S<code> status, N not found, P<n> progress, C complete, R refused
    QByteArray body;
    THttpReplyReader::TState state;
};

// Turns the steps of the reader into one line that can be compared. Within a read the letters have
// a fixed order, S N P C R, whatever order the reader set them in. The reader belongs to the
// caller, who can ask it for its body and state afterwards.
QByteArray Feed(THttpReplyReader &reader, const QList<QByteArray> &reads) {
    QByteArray events;
    for (const QByteArray &read : reads) {
        const THttpReplyReader::TStep s = reader.Read(read);
        if (s.Status)
            events += " S" + QByteArray::number(s.Status->Code);
        if (s.NotFound)
            events += " N";
        // The number is the total counted so far, not the size of this read: reads of 2000, 2000
        // and 1000 bytes give P2000 P4000 P5000.
        if (s.Progress)
            events += " P" + QByteArray::number(reader.Counted());
        if (s.Complete)
            events += " C";
        if (s.Refused)
            events += " R";
    }
    // Removes the space before the first event, so a search for " C" does not find a C at the very
    // start.
    return events.trimmed();
}

class HttpReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Feed runs first because the body and the state are those left after the last read.
TEST_P(HttpReplyTest, ReadByRead) {
    THttpReplyReader reader;
    EXPECT_EQ(Feed(reader, GetParam().reads), GetParam().events);
    EXPECT_EQ(reader.Body(), GetParam().body);
    EXPECT_EQ(reader.State(), GetParam().state);
}

using S = THttpReplyReader::TState;
const QByteArray kOk = "HTTP/1.1 200 OK\r\n";
// A complete header with its blank line, so a case adds its first chunk size directly.
const QByteArray kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Progress is reported only where a valid length is known, so chunked replies and those without a
// length show no P. Chunk sizes are hexadecimal: "A" announces 10 bytes, and "500000" is 5242880,
// over the cap of 4194304. That cap itself is allowed, even with leading zeros, and one more is
// refused. In UnknownLengthOverTheCap the first two reads add up to exactly 4194304 bytes, and the
// single "c" tips it over. A refusal also drops the body held so far. In LaterRowOfTheTableWins
// both " 200 " and " 404 " stand in the header, and the 404 decides.
INSTANTIATE_TEST_SUITE_P(
    Replies, HttpReplyTest,
    ::testing::Values(
        ReplyCase{
            "OneRead", {kOk + "Content-Length: 5\r\n\r\nhello"}, "S200 P5 C", "hello", S::Continue},
        ReplyCase{"ThreeReadsOf5000",
                  {kOk + "Content-Length: 5000\r\n\r\n" + QByteArray(2000, 'a'),
                   QByteArray(2000, 'b'), QByteArray(1000, 'c')},
                  "S200 P2000 P4000 P5000 C",
                  QByteArray(2000, 'a') + QByteArray(2000, 'b') + QByteArray(1000, 'c'),
                  S::Continue},
        ReplyCase{"NoLengthTakesAllUntilTheClose",
                  {kOk + "\r\nabc", "def"},
                  "S200",
                  "abcdef",
                  S::Continue},
        ReplyCase{"LengthWithoutTheSpaceIsNotALength",
                  {kOk + "Content-Length:3\r\n\r\nabc", "def"},
                  "S200",
                  "abcdef",
                  S::Continue},
        ReplyCase{"LengthNotDigitsEndsWithTheFirstRead",
                  {kOk + "Content-Length: 5x\r\n\r\nhel", "lo"},
                  "S200 C",
                  "hel",
                  S::Continue},
        ReplyCase{"BodyLongerThanItsLengthIsCut",
                  {kOk + "content-length: 3\r\n\r\nhello", "more"},
                  "S200 P3 C",
                  "hel",
                  S::Continue},
        ReplyCase{"PartialContentIsSuccess",
                  {"HTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\n\r\nab"},
                  "S206 P2 C",
                  "ab",
                  S::Continue},
        ReplyCase{
            "LaterRowOfTheTableWins", {kOk + "X-Note: 404 here\r\n\r\nbody"}, "S404 N", "", S::Get},
        ReplyCase{"NotFoundTakesNothingMore",
                  {"HTTP/1.0 404 Not Found\r\n\r\n<p> 404 </p>", "again 404 "},
                  "S404 N",
                  "",
                  S::Get},
        ReplyCase{"ServerError", {"HTTP/1.1 503 Busy\r\n\r\n"}, "S503 N", "", S::Get},
        ReplyCase{"RedirectIsNotFollowed",
                  {"HTTP/1.1 301 Moved\r\nLocation: /x\r\n\r\n"},
                  "S301",
                  "",
                  S::Error},
        ReplyCase{"NoStatusFound", {"HTTP/1.1 200\r\n\r\nabc"}, "", "", S::Error},
        ReplyCase{"HeaderAcrossReads",
                  {"HTTP/1.1 2", "00 OK\r\nContent-Len", "gth: 5\r\n\r", "\nhe", "llo"},
                  "S200 P2 P5 C",
                  "hello",
                  S::Continue},
        ReplyCase{"BlankLineAcrossReads",
                  {kOk + "Content-Length: 2\r\n", "\r\nab"},
                  "S200 P2 C",
                  "ab",
                  S::Continue},
        ReplyCase{"HeaderNeverEnds", {kOk + "Content-Length: 2\r\n", "X: y\r\n"}, "", "", S::Get},
        ReplyCase{"Chunked",
                  {kChunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"},
                  "S200 C",
                  "hello world",
                  S::Continue},
        ReplyCase{"ChunkedOverReadsWithExtensions",
                  {kChunked + "A;x=1\r\n0123", "456789\r", "\n0\r\n\r\n", "after"},
                  "S200 C",
                  "0123456789",
                  S::Continue},
        ReplyCase{
            "ChunkedWinsOverLength",
            {kOk + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n"},
            "S200 C",
            "abc",
            S::Continue},
        ReplyCase{
            "ChunkedClosedEarlyKeepsWhatCame", {kChunked + "5\r\nhel"}, "S200", "hel", S::Continue},
        ReplyCase{"BadChunkSize", {kChunked + "zz\r\nabc"}, "S200 R", "", S::Error},
        ReplyCase{"NegativeChunkSize", {kChunked + "-5\r\nabc"}, "S200 R", "", S::Error},
        ReplyCase{"ChunkWithoutItsLineEnd", {kChunked + "1\r\naX\r\n"}, "S200 R", "", S::Error},
        ReplyCase{"ChunkOverTheCap", {kChunked + "500000\r\n"}, "S200 R", "", S::Error},
        ReplyCase{"EndlessChunkLine", {kChunked + QByteArray(2000, '1')}, "S200 R", "", S::Error},
        ReplyCase{"HugeLength",
                  {kOk + "Content-Length: 99999999999999999999\r\n\r\nx"},
                  "S200 R",
                  "",
                  S::Error},
        ReplyCase{
            "LengthOverTheCap", {kOk + "Content-Length: 4194305\r\n\r\nx"}, "S200 R", "", S::Error},
        ReplyCase{"LengthAtTheCapWithZeros",
                  {kOk + "Content-Length: 0004194304\r\n\r\nx"},
                  "S200 P1",
                  "x",
                  S::Continue},
        ReplyCase{
            "UnknownLengthOverTheCap",
            {kOk + "\r\n" + QByteArray(3 * 1024 * 1024, 'a'), QByteArray(1024 * 1024, 'b'), "c"},
            "S200 R",
            "",
            S::Error},
        ReplyCase{"HeaderOverTheCap",
                  {kOk + QByteArray(kMaxHttpHeader, 'h'), "\r\n\r\n"},
                  "R",
                  "",
                  S::Error}),
    [](const auto &info) { return std::string(info.param.name); });

// Whether the body is whole if the connection closed after these reads: only then is it handed
// on, so that no picture cut short reaches the cache.
TEST(HttpReplyWhole, OnlyABodyThatReachedItsEnd) {
    struct Case {
        const char *name;
        QList<QByteArray> reads;
        bool whole;
    };
    // A body without a length is whole at the close even when it is empty, since the close is its
    // only end. With a length or chunks the announced end must have come: 3 bytes in a finished
    // chunk are not whole before the chunk of size 0. A 404 or a redirect is never whole, not even
    // with its length of 0 reached.
    const QList<Case> cases = {
        {"nothing came", {}, false},
        {"length reached", {kOk + "Content-Length: 5\r\n\r\nhe", "llo"}, true},
        {"length reached, more came", {kOk + "Content-Length: 2\r\n\r\nhello"}, true},
        {"short of its length",
         {kOk + "Content-Length: 1000\r\n\r\n" + QByteArray(100, 'x')},
         false},
        {"header only", {kOk + "Content-Length: 5\r\n\r\n"}, false},
        {"no length: the close ends it", {kOk + "\r\nabc"}, true},
        {"no length, no body yet", {kOk + "\r\n"}, true},
        {"length zero", {kOk + "Content-Length: 0\r\n\r\n"}, true},
        {"chunked with its last chunk", {kChunked + "3\r\nabc\r\n0\r\n\r\n"}, true},
        {"chunked without its last chunk", {kChunked + "3\r\nabc\r\n"}, false},
        {"chunked cut inside a chunk", {kChunked + "5\r\nhel"}, false},
        {"header never ended", {kOk + "Content-Length: 2\r\n"}, false},
        {"refused", {kChunked + "zz\r\nabc"}, false},
        {"not found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, false},
        {"redirect", {"HTTP/1.1 301 Moved\r\n\r\nabc"}, false},
    };
    for (const Case &c : cases) {
        // A new reader for each case, as it carries its state from read to read. The events are
        // not needed here.
        THttpReplyReader reader;
        Feed(reader, c.reads);
        EXPECT_EQ(reader.WholeAtClose(), c.whole) << c.name;
    }
}

// However a reply is cut into reads, the same body comes out, complete exactly once.
TEST(HttpReplySplits, EveryCutGivesTheSameBody) {
    // Both replies carry the same 11 bytes, once as chunks of 5 and 6 and once under a length, so
    // one expected body serves both.
    const QList<QByteArray> replies = {
        kChunked + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
        kOk + "Content-Length: 11\r\n\r\nhello world",
    };
    for (const QByteArray &reply : replies) {
        for (int i = 1; i < reply.size(); ++i) {
            // j starts at i, so the middle read is empty when the two are equal; an empty read
            // must change nothing. The first and last reads always hold at least one byte.
            for (int j = i; j < reply.size(); ++j) {
                THttpReplyReader reader;
                const QByteArray events =
                    Feed(reader, {reply.left(i), reply.mid(i, j - i), reply.mid(j)});
                ASSERT_EQ(reader.Body(), "hello world") << i << "," << j;
                // Counts the completions: the second term catches a C at the very start, which has
                // lost its space to the trimming. A reader that reported completion again on a
                // later read would give 2.
                ASSERT_EQ(events.count(" C") + events.startsWith("C"), 1) << events.constData();
                // The status has to be the first event, before progress or completion, wherever
                // the header was cut.
                ASSERT_TRUE(events.startsWith("S200")) << i << "," << j;
            }
        }
    }
}

// Guards the table that the reader searches for a status. A row's text is its code with a space on
// each side, such as " 404 ", so that digits inside a longer number do not match, and neither does
// a code directly followed by the line end.
TEST(HttpStatusTable, SearchedInTheOrderOfItsCodes) {
    int count = 0;
    const THttpStatusRow *rows = HttpStatusTable(&count);
    // Fatal, so the fixed index 19 below is not read from a table of another size.
    ASSERT_EQ(count, 37);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(QByteArray(rows[i].Found), " " + QByteArray::number(rows[i].Code) + " ");
    EXPECT_STREQ(rows[19].Eng, "Not Found");
    // The Russian text is stored as UTF-8, so both sides are decoded before they are compared.
    EXPECT_EQ(QString::fromUtf8(rows[19].Rus), QString::fromUtf8("Не найден"));
}

} // namespace
