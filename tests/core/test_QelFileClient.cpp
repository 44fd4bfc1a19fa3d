// The icon client's reply reader, read by read, and its rule for names from outside.
#include "core/net/QelFileClient.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Lays the value out low byte first whatever the host's byte order, so Le32(5) gives the bytes 05
// 00 00 00.
QByteArray Le32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// One server reply cut into network reads, with the trace and the file it must give.
struct ReplyCase {
    const char *name;
    QList<QByteArray> reads;
    QByteArray events; // "P<curr>" per stored read, "F" finished, "R" refused
    QByteArray file;   // the stream once finished
};

class IconReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(IconReplyTest, ReadByRead) {
    // The length and the stream are the reader's progress from one read to the next, so they live
    // outside the loop and are never reset here.
    qint32 length = 0;
    QByteArray stream;
    QByteArray events;
    QByteArray file;
    for (const QByteArray &read : GetParam().reads) {
        const TIconRead r = ReadIconReply(length, stream, read);
        // The flags are tested separately because one read can both store bytes and finish: 5 and
        // "hello" in a single read give "P5 F".
        if (r.Stored)
            events += " P" + QByteArray::number(stream.size());
        if (r.Finished) {
            events += " F";
            // Copied at the moment of finishing, so a reply that never finishes leaves the file
            // empty.
            file = stream;
        }
        if (r.Refused)
            events += " R";
    }
    // Each event is added with a leading space, which trimming removes; a reply without events
    // compares as empty.
    EXPECT_EQ(events.trimmed(), GetParam().events);
    EXPECT_EQ(file, GetParam().file);
}

const QByteArray kLen3 = Le32(3);

// The cases fix where a reply may be cut and what is dropped. With length 4, "ab" gives P2, then
// "cdXYZ" adds only "cd" and gives P4 F. A read that leaves the length incomplete stores nothing.
// A zero length discards the rest of its read, and the next read starts a new length. The limit
// itself, 102400 bytes, is accepted; one byte more is refused, and the read after that raises no
// event.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconReplyTest,
    ::testing::Values(
        ReplyCase{"WholeInOneRead", {Le32(5) + "hello"}, "P5 F", "hello"},
        ReplyCase{"ThreeReads", {Le32(9) + "abc", "def", "ghi"}, "P3 P6 P9 F", "abcdefghi"},
        ReplyCase{"RestWithMoreBytes", {Le32(4) + "ab", "cdXYZ"}, "P2 P4 F", "abcd"},
        ReplyCase{"FirstReadWithMoreBytes", {Le32(3) + "abcXY"}, "P3 F", "abc"},
        ReplyCase{"OnlyTheLength", {kLen3, "abc"}, "P3 F", "abc"},
        ReplyCase{"LengthSplitTwoTwo", {kLen3.left(2), kLen3.mid(2) + "abc"}, "P3 F", "abc"},
        ReplyCase{"LengthSplitByteByByte",
                  {kLen3.mid(0, 1), kLen3.mid(1, 1), kLen3.mid(2, 1), kLen3.mid(3, 1), "ab", "c"},
                  "P2 P3 F",
                  "abc"},
        ReplyCase{
            "LengthSplitThreeOne", {kLen3.left(3), kLen3.mid(3) + "a", "bc"}, "P1 P3 F", "abc"},
        ReplyCase{"ZeroLengthSkipsItsRead", {Le32(0) + "junk", Le32(2) + "hi"}, "P2 F", "hi"},
        ReplyCase{"NegativeLengthNeverFinishes", {Le32(-5) + "abc", "def", Le32(1) + "x"}, "", ""},
        ReplyCase{"OverTheLimitIsRefused", {Le32(kMaxIconBytes + 1) + "a", Le32(1) + "x"}, "R", ""},
        ReplyCase{"HugeLengthIsRefused", {Le32(0x7FFFFFFF) + "a"}, "R", ""},
        ReplyCase{"AtTheLimit",
                  {Le32(kMaxIconBytes) + QByteArray(kMaxIconBytes, 'z')},
                  "P102400 F",
                  QByteArray(kMaxIconBytes, 'z')},
        ReplyCase{"NothingAfterTheFile", {Le32(1) + "a", Le32(1) + "b"}, "P1 F", "a"},
        ReplyCase{"EmptyReads", {QByteArray(), Le32(1), QByteArray(), "q"}, "P1 F", "q"}),
    [](const auto &info) { return std::string(info.param.name); });

struct NameCase {
    QByteArray name;
    bool plain;
};

class PlainNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainNameTest, OnlyPlainFileNames) {
    // A failing name is printed in hex, since some hold NUL or control characters.
    EXPECT_EQ(IsPlainFileName(GetParam().name), GetParam().plain) << GetParam().name.toHex().data();
}

// Only the exact names "." and ".." are barred for their dots, so "..." passes, as do spaces and
// bytes above 0x7F. Either slash is refused anywhere in the name. The NUL case passes its size,
// because the array would otherwise end at "a" and test a plain name.
INSTANTIATE_TEST_SUITE_P(
    Names, PlainNameTest,
    ::testing::Values(NameCase{"bob.bmp", true}, NameCase{"My Icon.BMP", true},
                      NameCase{"...", true}, NameCase{"\xe9t\xe9.bmp", true}, NameCase{"", false},
                      NameCase{".", false}, NameCase{"..", false}, NameCase{"a/b.bmp", false},
                      NameCase{"..\\up.bmp", false}, NameCase{"/etc/passwd", false},
                      NameCase{QByteArray("a\0b", 3), false}, NameCase{"a\nb", false},
                      NameCase{"a\rb", false}, NameCase{"\tx", false}, NameCase{"x\x7f", false}));

} // namespace
