// The chat connection's frame reader over byte chunks, as the socket delivers them.
#include "core/net/ComClient.h"

#include <gtest/gtest.h>

namespace {

// The header is eight bytes: the 0xB1 marker and the payload size as seven zero-padded decimal
// digits, so Frame("x") is 0xB1, "0000001", "x". The cuts at offsets 1 and 8 in the tests below
// rest on this layout. A size of more than seven digits would not be cut and would make the header
// longer.
QByteArray Frame(const QByteArray &payload) {
    return char(0xB1) + QByteArray::number(payload.size()).rightJustified(7, '0') + payload;
}

// Three bytes long, which is why the headers written by hand below say 0000003.
const QByteArray kKeepAlive = QByteArray("\x9Fp\xA6", 3);

// Feeds the chunks one read at a time and collects every payload handed out.
QList<QByteArray> Read(TFrameReader &reader, const QList<QByteArray> &chunks,
                       QList<int> *deliveredAfter = nullptr) {
    QList<QByteArray> out;
    for (int i = 0; i < chunks.size(); ++i) {
        reader.Append(chunks[i]);
        QByteArray payload;
        // One chunk can complete several frames, so the reader is drained before the next chunk
        // goes in; a chunk that completes two frames puts its index into deliveredAfter twice.
        while (reader.Next(payload)) {
            out.append(payload);
            if (deliveredAfter)
                deliveredAfter->append(i);
        }
    }
    return out;
}

struct ChunkCase {
    const char *name;
    QList<QByteArray> chunks;
    // Everything expected over all chunks together; a dropped frame simply has no entry.
    QList<QByteArray> payloads;
};

class FrameReaderCases : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(FrameReaderCases, DeliversPayloadsInStreamOrder) {
    TFrameReader reader;
    EXPECT_EQ(Read(reader, GetParam().chunks), GetParam().payloads);
}

// 11 + 14 = 25 bytes. FrameAndPartOfNext cuts it at 16, which leaves the marker and four digits of
// the second header in the first read.
const QByteArray kTwo = Frame(kKeepAlive) + Frame("second");

// The bad-header cases fix how far the damage goes: the rest of that read is lost, even the
// well-formed Frame("x") behind it, while the next read is parsed from a new header. In
// BadHeaderSplitOverReads the digits "000" and "0x03" join to "0000x03", so the fault shows only
// in the second read, and "tail" goes with it. The marker stands in a literal of its own because a
// hex escape would otherwise swallow the digits after it.
INSTANTIATE_TEST_SUITE_P(
    Chunks, FrameReaderCases,
    ::testing::Values(ChunkCase{"OneRead", {Frame(kKeepAlive)}, {kKeepAlive}},
                      ChunkCase{"ThreeReads",
                                {Frame(kKeepAlive).left(1), Frame(kKeepAlive).mid(1, 7),
                                 Frame(kKeepAlive).mid(8)},
                                {kKeepAlive}},
                      ChunkCase{"TwoFramesOneRead", {kTwo}, {kKeepAlive, "second"}},
                      ChunkCase{"FrameAndPartOfNext",
                                {kTwo.left(Frame(kKeepAlive).size() + 5),
                                 kTwo.mid(Frame(kKeepAlive).size() + 5)},
                                {kKeepAlive, "second"}},
                      ChunkCase{"ByteByByte",
                                [] {
                                    QList<QByteArray> bytes;
                                    // Puts a read boundary at every position, inside both headers
                                    // and both payloads.
                                    for (char c : kTwo)
                                        bytes.append(QByteArray(1, c));
                                    return bytes;
                                }(),
                                {kKeepAlive, "second"}},
                      ChunkCase{"FirstByteNotExamined", {"X0000003" + kKeepAlive}, {kKeepAlive}},
                      ChunkCase{"LetterInDigitsDropsTheRead",
                                {"\xB1"
                                 "00a0003" +
                                 kKeepAlive + Frame("x")},
                                {}},
                      ChunkCase{"ZeroLengthDropsTheRead",
                                {"\xB1"
                                 "0000000" +
                                 Frame("x")},
                                {}},
                      ChunkCase{"NextReadStartsFreshAfterBadHeader",
                                {"\xB1"
                                 "00a0003" +
                                     kKeepAlive,
                                 Frame("ok")},
                                {"ok"}},
                      ChunkCase{"BadHeaderSplitOverReads",
                                {"\xB1"
                                 "000",
                                 "0x03tail", Frame("ok")},
                                {"ok"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameReader, CompletesOnlyWithTheLastPiece) {
    TFrameReader reader;
    QList<int> after;
    const QByteArray f = Frame(kKeepAlive);
    EXPECT_EQ(Read(reader, {f.left(1), f.mid(1, 7), f.mid(8)}, &after).size(), 1);
    // Index 2 is the chunk with the payload bytes. The count of one alone would also hold if the
    // payload came out too early, after the digits.
    EXPECT_EQ(after, QList<int>{2});
}

TEST(FrameReader, ResetAfterPartialHeaderReadsAFreshHeader) {
    TFrameReader reader;
    // The marker and three digits stay behind in the reader. Without the Reset, the first four
    // bytes of the next frame would be taken for the rest of this header.
    EXPECT_TRUE(Read(reader, {Frame(kKeepAlive).left(4)}).isEmpty());
    reader.Reset();
    EXPECT_EQ(reader.Header().size(), 0);
    EXPECT_EQ(Read(reader, {Frame("new")}), QList<QByteArray>{"new"});
}

// A handler that reads again inside its own handling (a nested loop) continues the stream: no
// payload is seen twice and the outer loop finds nothing left afterwards.
TEST(FrameReader, NestedCallContinuesTheStream) {
    TFrameReader reader;
    reader.Append(Frame("a") + Frame("b") + Frame("c"));
    QList<QByteArray> seen;
    QByteArray payload;
    while (reader.Next(payload)) {
        seen.append(payload);
        if (payload == "a") {
            // "d" is queued behind "b" and "c", which are still unread, so the inner loop hands
            // out all three in that order.
            reader.Append(Frame("d"));
            QByteArray inner;
            while (reader.Next(inner))
                seen.append(inner);
        }
    }
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(seen, (QList<QByteArray>{"a", "b", "c", "d"}));
}

} // namespace
