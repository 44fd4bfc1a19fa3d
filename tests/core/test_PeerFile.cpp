// The peer file-transfer protocol without sockets: marker bytes, the marker parser over split
// and joined reads, the checks of names, sizes and addresses, and the receiving side's actions.
#include "core/wire/PeerFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace {

const QByteArray AE(1, kMarkerStart);
const QByteArray A9(1, kFieldEnd);

// The File name comes first among the arguments although From goes first on the wire. Passing a
// different from lets a test announce two names that do not agree.
QByteArray Announce(const QByteArray &name, qint64 size, const QByteArray &from) {
    return BeginMarker() + FromMarker(from) + FileMarker(name, size);
}
QByteArray Announce(const QByteArray &name, qint64 size) { return Announce(name, size, name); }

QByteArray Pattern(qint64 size) {
    // The bytes start out undefined, which is fine only because the loop below writes each of
    // them.
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    // The i / 251 term shifts the pattern so that blocks differ: byte 0 is 0, while byte 32768 is
    // 130 (32768 * 131 is a multiple of 256, and 32768 / 251 is 130). A block lost, repeated or
    // swapped therefore shows up in the comparison.
    for (qint64 i = 0; i < size; ++i)
        out[qsizetype(i)] = char((i * 131 + i / 251) & 0xFF); // marker bytes included
    return out;
}

// Everything a receiver did.
struct Outcome {
    QList<TPeerFileAction> actions;
    QByteArray written;
    QList<QByteArray> sent;
    QByteArray kinds; // one letter per action
    int Count(char kind) const { return int(kinds.count(kind)); }
};

void Record(Outcome &out, const TPeerFileAction &a) {
    out.actions << a;
    // The value of the kind picks the letter, so the string must follow the order of the enum; the
    // progress test below holds the same string and has to change with it. In these tests M comes
    // once the data is whole, F closes a finished transfer and R stands alone for a refused one.
    out.kinds += "CSWMPFR"[a.kind];
    if (a.kind == TPeerFileAction::Write)
        out.written += a.Bytes;
    if (a.kind == TPeerFileAction::Send)
        out.sent << a.Bytes;
}

// Feeds the stream as it stands, in reads of chunk bytes.
Outcome Receive(const QByteArray &stream, int chunk, const QByteArray &accepted = QByteArray(),
                TPeerFileReceiver::TSizeCheck acceptsSize = {}) {
    TPeerFileReceiver receiver(accepted, std::move(acceptsSize));
    Outcome out;
    // The stream is fixed in advance: what the receiver sends is recorded but brings no further
    // data, unlike in Transfer.
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        receiver.Feed(stream.mid(at, chunk));
        TPeerFileAction a;
        // One read can cause several actions, so Next is called until it gives none before more
        // bytes are fed.
        while (receiver.Next(a))
            Record(out, a);
    }
    return out;
}

// As a sender does: the announcement, then one block of the data for each "SRReady" or "POK",
// each in reads of chunk bytes. The first read may already carry the start of the data.
Outcome Transfer(const QByteArray &data, int chunk, int sentWithAnnouncement) {
    TPeerFileReceiver receiver;
    Outcome out;
    QByteArray wire = Announce("f.bin", data.size()) + data.left(sentWithAnnouncement);
    qsizetype sent = sentWithAnnouncement;
    // The loop ends when nothing is left on the wire. A receiver that fails to ask for the next
    // block therefore ends the run with too few bytes written instead of hanging it.
    while (!wire.isEmpty()) {
        receiver.Feed(wire.left(chunk));
        wire.remove(0, chunk);
        TPeerFileAction a;
        while (receiver.Next(a)) {
            Record(out, a);
            // Any message but "EndOK" asks for one more block. With 32769 bytes and nothing sent
            // early, "SRReady" brings 32768 bytes, "POK" brings the last one, and "EndOK" brings
            // nothing.
            if (a.kind == TPeerFileAction::Send && a.Bytes != EndOKMarker()) {
                wire += data.mid(sent, kPeerFileBlockSize);
                // sent stops at the size of the data; from there mid gives an empty array and the
                // wire gets no more.
                sent = qMin(data.size(), sent + kPeerFileBlockSize);
            }
        }
    }
    return out;
}

} // namespace

TEST(PeerFileMarker, BytesOfEachMarker) {
    struct Case {
        QByteArray built;
        QByteArray bytes;
    };
    // The literals are split after the marker bytes because a hex escape takes in all hex digits
    // that follow: in "\xAEBegin" the B and e would become part of the number. Begin, SRReady, POK
    // and EndOK end in two 0xA9, one for the keyword and one for an empty field, while an empty
    // field list gives just the first. The size 5000000000 does not fit in 32 bits.
    const Case cases[] = {
        {BeginMarker(), "\xAE"
                        "Begin\xA9\xA9"},
        {FromMarker("a.txt"), "\xAE"
                              "From\xA9"
                              "a.txt\xA9"},
        {FileMarker("a.txt", 5000000000), "\xAE"
                                          "File\xA9"
                                          "a.txt\xA9"
                                          "5000000000\xA9"},
        {SRReadyMarker(), "\xAE"
                          "SRReady\xA9\xA9"},
        {POKMarker(), "\xAE"
                      "POK\xA9\xA9"},
        {EndOKMarker(), "\xAE"
                        "EndOK\xA9\xA9"},
        {PeerFileMarker("X", {}), "\xAE"
                                  "X\xA9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.bytes);
}

TEST(PeerFileMarker, ParsesMarkersAndKeepsWhatFollows) {
    struct Expect {
        QByteArray keyword;
        QList<QByteArray> fields;
    };
    struct Case {
        const char *what;
        QByteArray buffer;
        QList<Expect> markers;
        QByteArray left; // the buffer once no further marker comes
    };
    const QByteArray data = "\x01\xAE\xA9raw\xA9\xAE";
    // A known keyword has a fixed number of fields, so File ends at its second 0xA9 and what
    // follows stays in the buffer. For another keyword the count is unknown, and it runs to the
    // next 0xAE or to the end of the buffer: Hi, x and a closing 0xA9 before POK give the fields
    // "x" and "".
    const Case cases[] = {
        {"bytes before the first marker are dropped",
         "junk" + BeginMarker(),
         {{"Begin", {""}}},
         ""},
        {"two markers in one read, in order",
         FromMarker("f") + FileMarker("f", 12),
         {{"From", {"f"}}, {"File", {"f", "12"}}},
         ""},
        {"file data after the marker stays, marker bytes and all",
         SRReadyMarker() + data,
         {{"SRReady", {""}}},
         data},
        {"a marker cut short stays for the next read", AE + "Fi", {}, AE + "Fi"},
        {"a known marker without its last field stays",
         AE + "File" + A9 + "f" + A9 + "1",
         {},
         AE + "File" + A9 + "f" + A9 + "1"},
        {"a 0xAE ends a marker whose fields are not all there",
         AE + "File" + A9 + "f" + POKMarker(),
         {{"File", {"f"}}, {"POK", {""}}},
         ""},
        {"another keyword ends with the buffer",
         AE + "Hello" + A9 + "x" + A9 + "y",
         {{"Hello", {"x", "y"}}},
         ""},
        {"another keyword ends before the next marker",
         AE + "Hi" + A9 + "x" + A9 + POKMarker(),
         {{"Hi", {"x", ""}}, {"POK", {""}}},
         ""},
        {"no marker at all", "plain bytes", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The parser removes what it has read, so it works on a copy of the case.
        QByteArray buffer = c.buffer;
        QByteArray keyword;
        QList<QByteArray> fields;
        for (const Expect &e : c.markers) {
            ASSERT_TRUE(ParseFileMarker(buffer, keyword, fields));
            EXPECT_EQ(keyword, e.keyword);
            EXPECT_EQ(fields, e.fields);
        }
        // What follows a marker is not looked at until the caller asks for another.
        if (c.left != data) {
            // A call that finds no marker can still change the buffer: "plain bytes" is dropped,
            // since no marker starts in it, while 0xAE with "Fi" is kept. The comparison below
            // expects the buffer as this call leaves it.
            EXPECT_FALSE(ParseFileMarker(buffer, keyword, fields));
        }
        EXPECT_EQ(buffer, c.left);
    }
}

TEST(PeerFileMarker, MarkerSplitAcrossReadsAtEveryByte) {
    const QByteArray stream = Announce("name.bin", 77) + "tail";
    // Both ends are included, so the first or the second part may be empty.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray buffer;
        QByteArray keyword;
        QList<QByteArray> fields;
        QByteArrayList keywords;
        QList<QByteArray> fileFields;
        for (const QByteArray &part : {stream.left(cut), stream.mid(cut)}) {
            buffer += part;
            // The limit of three keeps the parser away from "tail": a fourth call would find no
            // marker start there and drop the bytes that must still be in the buffer at the end.
            while (keywords.size() < 3 && ParseFileMarker(buffer, keyword, fields)) {
                keywords << keyword;
                // Overwritten with each marker, so the fields of File, the last of the three,
                // remain.
                fileFields = fields;
            }
        }
        EXPECT_EQ(keywords, (QByteArrayList{"Begin", "From", "File"}));
        EXPECT_EQ(fileFields, (QList<QByteArray>{"name.bin", "77"}));
        EXPECT_EQ(buffer, "tail");
    }
}

TEST(PeerFileMarker, LongMarkersAreBounded) {
    QByteArray keyword;
    QList<QByteArray> fields;
    // A known marker that never ends is taken as it stands once it is too long; the bytes past
    // that length are no marker.
    QByteArray buffer = AE + "From" + A9 + QByteArray(kMaxMarkerLength, 'n') + POKMarker();
    EXPECT_TRUE(ParseFileMarker(buffer, keyword, fields));
    EXPECT_EQ(keyword, "From");
    ASSERT_EQ(fields.size(), 1);
    // The limit counts the whole marker: 0xAE, the four letters of From and 0xA9 take 6 bytes, and
    // the name gets the rest. The 6 letters left over are skipped as bytes before the next marker,
    // which is why POK is found below.
    EXPECT_EQ(fields[0].size(), kMaxMarkerLength - 6);
    EXPECT_TRUE(ParseFileMarker(buffer, keyword, fields));
    EXPECT_EQ(keyword, "POK");
    EXPECT_TRUE(buffer.isEmpty());
    // At most 101 fields; the bytes after them are dropped.
    buffer = AE + "Many" + A9;
    for (int i = 0; i < 150; ++i)
        buffer += QByteArray::number(i) + A9;
    EXPECT_TRUE(ParseFileMarker(buffer, keyword, fields));
    ASSERT_EQ(fields.size(), kMaxMarkerFields);
    EXPECT_EQ(fields.first(), "0");
    // The fields are numbered from 0, so the 101st and last one kept holds "100".
    EXPECT_EQ(fields.last(), "100");
}

TEST(PeerFileChecks, PlainFileNames) {
    struct Case {
        QByteArray name;
        bool plain;
    };
    // Slashes, backslashes, bytes below the space and 0x7F are refused, but bytes of the upper
    // half such as 0xE9 pass. Dots are refused only as the whole name, "." or "..", so "a..b" and
    // ".profile" are plain. The length limit here is the one for announced names, not the shorter
    // one for stored names.
    const Case cases[] = {
        {"report.pdf", true},
        {".profile", true},
        {"a..b", true},
        {"caf\xE9.txt", true},
        // A long name is plain: it is stored shortened (StoredFileName).
        {QByteArray(kMaxPeerFileNameLength + 1, 'x'), true},
        {QByteArray(kMaxAnnouncedNameLength, 'x'), true},
        {QByteArray(kMaxAnnouncedNameLength + 1, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"dir/file", false},
        {"dir\\file", false},
        {"../up", false},
        {"/etc/passwd", false},
        {"C:\\x.exe", false},
        {QByteArray("nul\0byte", 8), false},
        {"line\nbreak", false},
        {"tab\t", false},
        {"del\x7F", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPlainPeerFileName(c.name), c.plain) << c.name.toStdString();
}

TEST(PeerFileChecks, LastPathComponents) {
    // The cut does not judge its result: "dir/" gives an empty name and "dir\\.." gives "..". A
    // caller has to test for a plain name after the cut, not before it.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"notes.txt", "notes.txt"},     {"..\\..\\x.exe", "x.exe"}, {"/etc/passwd", "passwd"},
        {"a/b\\c.txt", "c.txt"},        {"dir/", ""},                 {"dir\\..", ".."},
        {"", ""},
    };
    for (const auto &[name, last] : cases)
        EXPECT_EQ(LastPathComponent(name), last) << name.toStdString();
}

// The name on disk and in the received-files list: at most 32 bytes, the extension kept, a
// number before the extension for a copy.
TEST(PeerFileChecks, StoredNamesFitTheListAndKeepTheirExtension) {
    struct Case {
        QByteArray name;
        int copy;
        QByteArray stored;
    };
    const QByteArray long40 = QByteArray(36, 'a') + ".pdf";
    // The base name gives way to the number and the extension. For the 40-byte name, copy 9999
    // needs 7 bytes for " (9999)" and 4 for ".pdf", which leaves 21 of 32. Copy 0 adds no number.
    // The extension starts at the last dot, but a dot at the very front starts none, so the number
    // goes after ".profile".
    const Case cases[] = {
        {"report.pdf", 0, "report.pdf"},
        {"report.pdf", 1, "report (1).pdf"},
        {"report.pdf", 12, "report (12).pdf"},
        {"archive.tar.gz", 2, "archive.tar (2).gz"},
        {".profile", 0, ".profile"},
        {".profile", 1, ".profile (1)"},
        {"README", 3, "README (3)"},
        {QByteArray(32, 'b'), 0, QByteArray(32, 'b')},
        {long40, 0, QByteArray(28, 'a') + ".pdf"},
        {long40, 1, QByteArray(24, 'a') + " (1).pdf"},
        {long40, 9999, QByteArray(21, 'a') + " (9999).pdf"},
        // An extension too long to keep: the whole name is cut.
        {"a." + QByteArray(40, 'e'), 0, "a." + QByteArray(30, 'e')},
        {"a." + QByteArray(40, 'e'), 2, "a." + QByteArray(26, 'e') + " (2)"},
    };
    for (const Case &c : cases) {
        const QByteArray stored = StoredFileName(c.name, c.copy);
        EXPECT_EQ(stored, c.stored) << c.name.toStdString() << " copy " << c.copy;
        EXPECT_LE(stored.size(), kMaxPeerFileNameLength);
        // Shortening and numbering must not produce a name that the check of announced names would
        // refuse.
        EXPECT_TRUE(IsPlainPeerFileName(stored));
    }
}

TEST(PeerFileChecks, SizesAreNonNegative64BitDecimals) {
    struct Case {
        QByteArray text;
        bool ok;
        qint64 size;
    };
    // Digits alone are accepted: no sign, space, exponent or hex prefix. The largest size is 2^63
    // - 1, and one more is refused. 18446744073709551616 is 2^64, which would wrap to 0 in 64-bit
    // arithmetic without an overflow check and pass for an empty file.
    const Case cases[] = {
        {"0", true, 0},
        {"32769", true, 32769},
        {"4294967296", true, 4294967296LL},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"9223372036854775808", false, 0},
        {"18446744073709551616", false, 0},
        {"99999999999999999999", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        // No case expects -7, so a parse that reports success without storing a size fails the
        // comparison below.
        qint64 size = -7;
        EXPECT_EQ(ParsePeerFileSize(c.text, size), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST(PeerFileChecks, IPv4AddressesAsNumbers) {
    struct Case {
        QByteArray text;
        bool ok;
        quint32 address;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"127.000.000.001", true, 0x7F000001},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"10.1.2.3", true, 0x0A010203},
        {"256.0.0.1", false, 0},
        {"127.0.0", false, 0},
        {"127.0.0.1.5", false, 0},
        {"127.0.0.1 ", false, 0},
        {"127..0.1", false, 0},
        {"localhost", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"1270.0.0.1", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        quint32 address = 0;
        EXPECT_EQ(ParseIPv4(c.text, address), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(address, c.address);
        }
    }
}

TEST(PeerFileChecks, PercentRoundsIn64Bits) {
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    struct Case {
        qint64 done, size;
        int percent;
    };
    // Halves round up: 1 of 200 is 0.5 and gives 1, while 1 of 201 gives 0. An empty file counts
    // as 100. Rounding also gives 100 for 32768 of 32769, so the percent does not prove that a
    // file is whole. For sizes near the top of the range, done * 100 would overflow 64 bits.
    const Case cases[] = {
        {0, 0, 100},         {0, 10, 0},
        {1, 3, 33},          {2, 3, 67},
        {1, 200, 1},         {1, 201, 0},
        {32768, 32769, 100}, {3000000000LL, 6000000000LL, 50},
        {big / 2, big, 50},  {big - 1, big, 100},
        {big / 100, big, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PacketPercent(c.done, c.size), c.percent) << c.done << " of " << c.size;
}

TEST(PeerFileReceiver, ReceivesWholeFilesInAnySplit) {
    struct Case {
        qint64 size;
        int pokCount;
    };
    // A full block is acknowledged only when more follows; the end is "EndOK".
    const Case cases[] = {{0, 0}, {1, 0}, {32768, 0}, {32769, 1}, {3 * 32768 + 5, 3}};
    for (const Case &c : cases) {
        const QByteArray data = Pattern(c.size);
        for (int chunk : {1, 7, 4096, 32768, 1 << 20}) {
            // The file of 3 * 32768 + 5 = 98309 bytes is left out for single-byte reads; the
            // largest one run that way has 32769.
            if (chunk == 1 && c.size > 40000)
                continue;
            SCOPED_TRACE(testing::Message() << c.size << " bytes in reads of " << chunk);
            // Data in the same read as the announcement is kept too.
            const int early = chunk == 7 ? int(qMin<qint64>(c.size, 3)) : 0;
            const Outcome out = Transfer(data, chunk, early);
            ASSERT_FALSE(out.actions.isEmpty());
            EXPECT_EQ(out.actions.first().kind, TPeerFileAction::Create);
            EXPECT_EQ(out.actions.first().Name, "f.bin");
            EXPECT_EQ(out.actions.first().Size, c.size);
            EXPECT_EQ(out.written, data);
            // Even an empty file gets two messages, "SRReady" and "EndOK".
            ASSERT_GE(out.sent.size(), 2);
            EXPECT_EQ(out.sent.first(), SRReadyMarker());
            EXPECT_EQ(out.sent.last(), EndOKMarker());
            // Bytes sent early shift the blocks the sender counts.
            if (early == 0) {
                EXPECT_EQ(out.sent.count(POKMarker()), c.pokCount);
            }
            EXPECT_EQ(out.Count('R'), 0);
            // The file is whole before "EndOK" goes; the report comes last.
            EXPECT_TRUE(out.kinds.endsWith("MSPF")) << out.kinds.toStdString();
            EXPECT_EQ(out.actions.last().Name, "f.bin");
            EXPECT_EQ(out.actions.last().From, "f.bin");
            EXPECT_EQ(out.actions[out.actions.size() - 2].Percent, 100);
        }
    }
}

TEST(PeerFileReceiver, ProgressAndAcknowledgements) {
    TPeerFileReceiver r;
    r.Feed(Announce("p", 3 * 32768));
    TPeerFileAction a;
    // Takes the actions of the announcement off first, so that the steps below see only what their
    // own bytes cause.
    while (r.Next(a)) {
    }
    ASSERT_EQ(r.CurrentState(), TPeerFileReceiver::Receiving);
    struct Step {
        int bytes;
        QByteArray kinds;
        int percent;
    };
    // The file has 98304 bytes. The totals after the steps are 16384, 32768, 72768 and 98304,
    // which round to 17, 33, 74 and 100 percent. A message goes out when a total reaches or passes
    // a multiple of 32768: none in the first step, one in the second, and one in the third, which
    // passes 65536. The last step reaches the end, so its message is "EndOK".
    const Step steps[] = {
        {16384, "WP", 17}, {16384, "WSP", 33}, {40000, "WSP", 74}, {25536, "WMSPF", 100}};
    for (const Step &s : steps) {
        r.Feed(QByteArray(s.bytes, 'd'));
        QByteArray kinds;
        int percent = -1;
        while (r.Next(a)) {
            kinds += "CSWMPFR"[a.kind];
            if (a.kind == TPeerFileAction::Progress)
                percent = a.Percent;
            // The S of the last step, "WMSPF", is not a "POK", so the bytes are compared only in
            // the steps that acknowledge a block.
            if (a.kind == TPeerFileAction::Send && s.kinds == "WSP") {
                EXPECT_EQ(a.Bytes, POKMarker());
            }
        }
        EXPECT_EQ(kinds, s.kinds);
        EXPECT_EQ(percent, s.percent);
    }
    // Bytes past the announced size are not part of the file.
    r.Feed("more");
    EXPECT_FALSE(r.Next(a));
    EXPECT_EQ(r.Received(), 3 * 32768);
}

TEST(PeerFileReceiver, RefusesBadAnnouncements) {
    struct Case {
        const char *what;
        QByteArray stream;
        QByteArray accepted;
    };
    const QByteArray nul("a\0b", 3);
    // An empty accepted name sets no condition; otherwise the announced name must equal it. The
    // case without a size ends in 0xAE because File waits for a second field: without that byte,
    // "data" would be read as the start of the size.
    const Case cases[] = {
        {"a From that ends in a slash", Announce("a/", 1), ""},
        {"a From that ends in a backslash", Announce("..\\", 1), ""},
        {"a path up to ..", Announce("a/..", 1), ""},
        {"the name ..", Announce("..", 1), ""},
        {"the name .", Announce(".", 1), ""},
        {"a name with NUL", Announce(nul, 1), ""},
        {"a name with a line break", Announce("a\nb", 1), ""},
        {"a name longer than a file name", Announce(QByteArray(256, 'n'), 1), ""},
        {"no From before File", BeginMarker() + FileMarker("a", 1), ""},
        {"From and File name differ", Announce("b.txt", 1, "a.txt"), ""},
        {"not the name accepted", Announce("b.txt", 1), "a.txt"},
        {"a negative size", BeginMarker() + FromMarker("a") + PeerFileMarker("File", {"a", "-1"}),
         ""},
        {"a size that is no number",
         BeginMarker() + FromMarker("a") + PeerFileMarker("File", {"a", "12x"}), ""},
        {"a size past 64 bits",
         BeginMarker() + FromMarker("a") + PeerFileMarker("File", {"a", "9223372036854775808"}),
         ""},
        {"no size field", BeginMarker() + FromMarker("a") + PeerFileMarker("File", {"a"}) + AE, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = Receive(c.stream + "data", 1 << 20, c.accepted);
        // R alone means that nothing was created, sent or written, and that the bytes behind the
        // announcement caused no further action.
        EXPECT_EQ(out.kinds, "R");
    }
    // The accepted name itself passes.
    EXPECT_EQ(Receive(Announce("a.txt", 1) + "x", 64, "a.txt").Count('F'), 1);
}

// A name that holds a path is received under its last component; a long name as it is (the
// file server shortens it on disk).
TEST(PeerFileReceiver, TakesTheLastPathComponent) {
    struct Case {
        QByteArray from, file, accepted, name;
    };
    // From and File are each cut to their last component before they are compared, so
    // sub/dir/a.txt and other\a.txt agree on a.txt. The accepted name is compared with the cut
    // name too. The name of 40 bytes is past the 32 kept on disk and still reported in full.
    const Case cases[] = {
        {"../evil.sh", "../evil.sh", "", "evil.sh"},
        {"C:\\Users\\bob\\notes.txt", "notes.txt", "notes.txt", "notes.txt"},
        {"sub/dir/a.txt", "other\\a.txt", "", "a.txt"},
        {QByteArray(40, 'n'), QByteArray(40, 'n'), QByteArray(40, 'n'), QByteArray(40, 'n')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        const Outcome out = Receive(Announce(c.file, 1, c.from) + "x", 64, c.accepted);
        ASSERT_EQ(out.Count('F'), 1) << out.kinds.toStdString();
        EXPECT_EQ(out.actions.first().Name, c.name);
        EXPECT_EQ(out.actions.last().Name, c.name);
    }
}

// The size the user agreed to binds the transfer: another size is refused before anything is
// created, and no more than the size is written.
TEST(PeerFileReceiver, AcceptsOnlyTheAgreedSize) {
    // The check gets the announced size. The other tests pass none, and then a size is not held
    // against any agreement.
    auto only5 = [](qint64 size) { return size == 5; };
    EXPECT_EQ(Receive(Announce("a.txt", 6) + "123456", 64, "", only5).kinds, "R");
    // A smaller file is refused as well: the agreed size is an exact value, not an upper limit.
    EXPECT_EQ(Receive(Announce("a.txt", 4) + "1234", 64, "", only5).kinds, "R");
    // The sender gives 10 bytes for an announced 5, in reads of 3. The transfer still finishes,
    // and the bytes from "6" on are not written.
    const Outcome out = Receive(Announce("a.txt", 5) + "1234567890", 3, "", only5);
    EXPECT_EQ(out.Count('F'), 1);
    EXPECT_EQ(out.written, "12345");
}
