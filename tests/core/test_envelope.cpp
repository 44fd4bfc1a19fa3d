// The server frame, the message envelope and the command text parser. Expected records are
// built here from the record layout (prefix, scrambled header, ciphertext) with OpenSSL's
// Blowfish for the ciphertext, so a mistake made alike in our encoder and decoder shows.
#include "core/wire/pubEnvelope.h"

#include <QList>
#include <gtest/gtest.h>

#include <deque>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

namespace {

// Blowfish ECB with padding, each block's halves read and written least significant byte
// first, through OpenSSL.
QByteArray ReferenceCipher(quint64 Key, const QByteArray &Plain) {
    // The key number becomes eight bytes, lowest first: key 1 gives 01 followed by seven zero
    // bytes.
    unsigned char KeyBytes[8];
    for (int I = 0; I < 8; ++I)
        KeyBytes[I] = uint8_t(Key >> (8 * I));
    BF_KEY Bk;
    BF_set_key(&Bk, 8, KeyBytes);
    QByteArray Padded = Plain;
    // The padding is 1 to 8 bytes, each holding the count. Seven bytes of text get a single 01,
    // while a text that already fills its blocks gets a whole extra block of 08, so the padding
    // can be told from text in each case.
    const int Pad = 8 - Plain.size() % 8;
    Padded.append(QByteArray(Pad, char(Pad)));
    for (int I = 0; I < Padded.size(); I += 8) {
        auto *B = reinterpret_cast<uint8_t *>(Padded.data() + I);
        // A byte is widened to int before a shift, and the top byte moved by 24 could reach the
        // sign bit; the cast keeps that shift unsigned.
        BF_LONG Halves[2] = {B[0] | B[1] << 8 | B[2] << 16 | static_cast<BF_LONG>(B[3]) << 24,
                             B[4] | B[5] << 8 | B[6] << 16 | static_cast<BF_LONG>(B[7]) << 24};
        // This call works in place on two 32-bit numbers and knows nothing of bytes, so the byte
        // order is settled by the loads above and the stores below. Each block is enciphered on
        // its own, without chaining.
        BF_encrypt(Halves, &Bk);
        for (int J = 0; J < 4; ++J) {
            B[J] = uint8_t(Halves[0] >> (8 * J));
            B[4 + J] = uint8_t(Halves[1] >> (8 * J));
        }
    }
    return Padded;
}
#pragma GCC diagnostic pop

// The compiled scrambler constants, typed again here: a change to them breaks every peer.
const uint8_t DefaultPrefix[10] = {0x5B, 0xE1, 0x3C, 0x97, 0x2A, 0xD4, 0x71, 0xB6, 0x0F, 0x8E};
// One entry for each header byte: sixteen for the key digits, then eight for the length digits.
const uint8_t DefaultShift[24] = {17, 203, 88, 5,   141, 62,  230, 119, 34,  176, 9,  251,
                                  73, 158, 44, 199, 21,  110, 237, 66,  135, 3,   92, 168};

// A cipher record laid out by hand: prefix, header raised by offset and shift, ciphertext.
QByteArray HandRecord(int Offset, const QByteArray &KeyText, const QByteArray &LengthText,
                      const QByteArray &Cipher, const uint8_t *Prefix = DefaultPrefix,
                      const uint8_t *Shift = DefaultShift) {
    QByteArray R;
    // The offset travels as two decimal digits, each replaced by its prefix byte. Offset 42 gives
    // entries 4 and 2, the bytes 2A 3C. An offset above 99 would index past the ten entries.
    R.append(char(Prefix[Offset / 10]));
    R.append(char(Prefix[Offset % 10]));
    const QByteArray Header = KeyText + LengthText;
    EXPECT_EQ(Header.size(), 24);
    // The sum wraps at 256. With offset 42 the key digit '1' gives 49 + 42 + 17 = 108, or 6C, and
    // the next digit '2' gives 50 + 42 + 203 = 295, which wraps to 39, or 27.
    for (int I = 0; I < Header.size(); ++I)
        R.append(char((uint8_t(Header[I]) + Offset + Shift[I]) % 256));
    return R + Cipher;
}

QByteArray HandRecord(int Offset, const QByteArray &KeyText, const QByteArray &Plain) {
    // The sixteen digits are read as a decimal number to get the cipher key, so leading zeros
    // count for nothing here, though the header carries them. The length field below states the
    // size of the ciphertext, padding included, not that of the text.
    const QByteArray Cipher = ReferenceCipher(KeyText.toULongLong(), Plain);
    return HandRecord(Offset, KeyText, QByteArray::number(Cipher.size()).rightJustified(8, '0'),
                      Cipher);
}

// A random source answering a fixed script; it records the bounds it was asked for.
struct TScript {
    // The answers still to be given, in drawing order; an empty queue after a test means that each
    // one was asked for.
    std::deque<uint32_t> Values;
    QList<uint32_t> Bounds;
    TEnvelopeRandom Source() {
        // The source keeps a pointer to this script, so the script must live as long as the source
        // can be called.
        return [this](uint32_t Bound) {
            Bounds.append(Bound);
            // The failed expectation lets the test go on, so the empty queue needs its own way
            // out: front() on it would be undefined.
            EXPECT_FALSE(Values.empty()) << "script ran out";
            if (Values.empty())
                return 0u;
            // The answer goes back as scripted, even when it is not below the bound, which lets a
            // test feed answers outside the range.
            const uint32_t V = Values.front();
            Values.pop_front();
            return V;
        };
    }
    // The draws of one record: the offset draw, then sixteen key digits.
    void Record(uint32_t OffsetDraw, const char *KeyDigits) {
        Values.push_back(OffsetDraw);
        for (const char *P = KeyDigits; *P; ++P)
            Values.push_back(uint32_t(*P - '0'));
    }
};

// The literal is split after the marker because 'b' is a hex digit and would join the escape. The
// text is seven bytes long, so with one byte of padding it fills exactly one cipher block.
const QByteArray PBob = "\x9Fp\xA6"
                        "bob\xA6";

QByteArray Frame(const QByteArray &Payload) {
    // B1, the payload size in seven digits, then the payload: 34 bytes give "0000034". A larger
    // size than seven digits hold would simply widen the field here, so expected payloads must
    // stay below that.
    return "\xB1" + QByteArray::number(Payload.size()).rightJustified(7, '0') + Payload;
}

} // namespace

TEST(EnvelopeSettings, DefaultsAreTheSharedConstants) {
    const TEnvelopeSettings D = TEnvelopeSettings::Defaults();
    EXPECT_TRUE(std::equal(D.Prefix.begin(), D.Prefix.end(), DefaultPrefix));
    EXPECT_TRUE(std::equal(D.Shift.begin(), D.Shift.end(), DefaultShift));
    EXPECT_EQ(D.OffsetMin, 1);
    EXPECT_EQ(D.OffsetMax, 99);
    EXPECT_TRUE(D.IsValid());
    // This holds only while no earlier test leaves its own settings behind; they belong to the
    // whole process.
    EXPECT_EQ(CurrentEnvelopeSettings(), D);

    TEnvelopeSettings Bad = D;
    // With the same byte for digits 3 and 7, a reader could not tell which digit an offset holds.
    Bad.Prefix[3] = Bad.Prefix[7];
    EXPECT_FALSE(Bad.IsValid());
    EXPECT_FALSE(SetCurrentEnvelopeSettings(Bad));
    // Below the lowest offset, an empty range, and an offset of 100, whose tens index of 10 lies
    // outside the prefix table.
    for (auto [Min, Max] : {std::pair{0, 5}, {5, 4}, {1, 100}}) {
        Bad = D;
        Bad.OffsetMin = Min;
        Bad.OffsetMax = Max;
        EXPECT_FALSE(Bad.IsValid()) << Min << ".." << Max;
    }
    // None of the refused settings may have replaced the current ones.
    EXPECT_EQ(CurrentEnvelopeSettings(), D);
}

TEST(ServerFrame, Layout) {
    // 34 is the size of the shortest cipher record: 2 prefix bytes, 24 header bytes and one block
    // of 8.
    const QByteArray P34(34, 'x');
    EXPECT_EQ(FrameMessage(P34), QByteArray("\xB1"
                                            "0000034") +
                                     P34);
    EXPECT_EQ(FrameMessage("a"), QByteArray("\xB1"
                                            "0000001a"));
    const QByteArray Largest(MaxFramePayload, 'y');
    const QByteArray F = FrameMessage(Largest);
    EXPECT_EQ(F.left(8), QByteArray("\xB1"
                                    "9999999"));
    EXPECT_EQ(F.size(), 8 + MaxFramePayload);
    // A length that 7 digits cannot carry would corrupt the stream: nothing to send.
    EXPECT_TRUE(FrameMessage(QByteArray(MaxFramePayload + 1, 'y')).isEmpty());
    // An empty payload gives no frame at all, not a frame of length zero.
    EXPECT_TRUE(FrameMessage(QByteArray()).isEmpty());
}

TEST(EncodeCommand, MatchesTheHandBuiltRecord) {
    TScript S;
    S.Record(41, "1234567890123456"); // offset 1 + 41
    const QByteArray Got = EncodeCommand(PBob, TEnvelopeSettings::Defaults(), S.Source());
    EXPECT_EQ(Got.toHex(), Frame(HandRecord(42, "1234567890123456", PBob)).toHex());
    // The bound is the number of offsets, 99 - 1 + 1, and the draw is added to the minimum. The
    // key is drawn digit by digit, hence sixteen draws with bound 10.
    EXPECT_EQ(S.Bounds.first(), 99u);
    EXPECT_EQ(S.Bounds.count(10u), 16);

    // The same frame as literal bytes: what every peer with the shared constants reads.
    EXPECT_EQ(Got.toHex(), "b1303030303033342a3c6c27b563ec9e47d9850a6457a6fc8b276fc8479ce15d"
                           "b60a3774d917b59a9236");
}

TEST(EncodeCommand, LengthsOfRecordAndFrame) {
    // The cipher size is the next multiple of 8 above the text size: 7 gives 8, but 8 gives 16,
    // and 200 gives 208. The record adds 26 bytes of prefix and header, and the frame 8 more.
    struct {
        int Text, Cipher, Record;
    } Cases[] = {{0, 8, 34}, {1, 8, 34}, {7, 8, 34}, {8, 16, 42}, {15, 16, 42}, {200, 208, 234}};
    for (const auto &C : Cases) {
        TScript S;
        // A draw of 6 gives offset 1 + 6 = 7.
        S.Record(6, "0000000000000001");
        const QByteArray Text(C.Text, 'm');
        const QByteArray Got = EncodeCommand(Text, TEnvelopeSettings::Defaults(), S.Source());
        const QByteArray LengthText = QByteArray::number(C.Cipher).rightJustified(8, '0');
        const QByteArray Want =
            HandRecord(7, "0000000000000001", LengthText, ReferenceCipher(1, Text));
        EXPECT_EQ(Got.size(), C.Record + 8) << C.Text;
        EXPECT_EQ(Got.toHex(), Frame(Want).toHex()) << C.Text;
    }
}

TEST(EncodeCommand, OffsetComesFromTheConfiguredRange) {
    TEnvelopeSettings Narrow = TEnvelopeSettings::Defaults();
    Narrow.OffsetMin = 20;
    Narrow.OffsetMax = 29;
    TScript S;
    S.Record(9, "9999999999999999");    // the range's top
    // With ten offsets in the range, 1009 is reduced to its remainder 9, so this record gets 20 +
    // 9 = 29, the same as the first.
    S.Record(1009, "5555555555555555"); // out of range answers are folded into it
    const QByteArray A = EncodeCommand("x", Narrow, S.Source());
    const QByteArray B = EncodeCommand("x", Narrow, S.Source());
    EXPECT_EQ(S.Bounds[0], 10u);
    // The first 8 bytes are the frame's head, so the record's prefix stands at 8 and 9; offset 29
    // shows there as the bytes for 2 and 9.
    EXPECT_EQ(uint8_t(A[8]), DefaultPrefix[2]);
    EXPECT_EQ(uint8_t(A[9]), DefaultPrefix[9]);
    EXPECT_EQ(uint8_t(B[9]), DefaultPrefix[9]);
    // The decoder takes a payload, so the frame head is cut off first.
    EXPECT_EQ(DecodePayload(A.mid(8), Narrow), "x");
}

TEST(EncodeCommand, AllZeroKeyIsDrawnAgain) {
    TScript S;
    S.Record(0, "0000000000000000");
    // Only the key is drawn anew and the offset stays, so the script holds 1 + 16 + 16 answers.
    // The empty queue checked below shows that exactly these were used. The second draw is needed
    // because the decoder refuses a key of zeros.
    for (int I = 0; I < 16; ++I)
        S.Values.push_back(I == 15 ? 3 : 0); // second key: ...0003
    const QByteArray Got = EncodeCommand(PBob, TEnvelopeSettings::Defaults(), S.Source());
    EXPECT_TRUE(S.Values.empty());
    EXPECT_EQ(Got.toHex(), Frame(HandRecord(1, "0000000000000003", PBob)).toHex());
    EXPECT_EQ(DecodePayload(Got.mid(8)), PBob);
}

TEST(EncodeCommand, SourceOfZerosDoesNotHang) {
    const QByteArray Got =
        EncodeCommand(PBob, TEnvelopeSettings::Defaults(), [](uint32_t) { return 0u; });
    // The encoder has to give up drawing at some point and then takes key 1, which the decoder can
    // read.
    EXPECT_EQ(Got.toHex(), Frame(HandRecord(1, "0000000000000001", PBob)).toHex());
}

TEST(EncodeCommand, UsesTheProcessWideSettingsAndRandom) {
    TEnvelopeSettings Mine = TEnvelopeSettings::Defaults();
    const uint8_t Prefix[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t Shift[24];
    // These shifts run from 250 down to 227, so the header sums wrap: '4' with offset 99 gives 52
    // + 99 + 250 = 401, stored as 145.
    for (int I = 0; I < 24; ++I)
        Shift[I] = uint8_t(250 - I);
    std::copy(std::begin(Prefix), std::end(Prefix), Mine.Prefix.begin());
    std::copy(std::begin(Shift), std::end(Shift), Mine.Shift.begin());
    // A test that went on with settings that were not taken would compare against the wrong
    // constants, so it stops here.
    ASSERT_TRUE(SetCurrentEnvelopeSettings(Mine));
    TScript S;
    S.Record(98, "4000000000000004");
    // The installed source points at the local script, so it must be replaced before this test
    // returns.
    SetEnvelopeRandom(S.Source());

    const QByteArray Got = EncodeCommand(PBob);
    const QByteArray Cipher = ReferenceCipher(4000000000000004ull, PBob);
    EXPECT_EQ(Got.toHex(),
              Frame(HandRecord(99, "4000000000000004", "00000008", Cipher, Prefix, Shift)).toHex());
    EXPECT_EQ(DecodePayload(Got.mid(8)), PBob);
    // Other constants do not read it.
    EXPECT_NE(DecodePayload(Got.mid(8), TEnvelopeSettings::Defaults()), PBob);

    // Both process-wide values go back, as later tests count on the defaults.
    SetEnvelopeRandom({});
    SetCurrentEnvelopeSettings(TEnvelopeSettings::Defaults());
    // The default generator: records differ and still decode.
    const QByteArray A = EncodeCommand(PBob), B = EncodeCommand(PBob);
    // Offset and key are drawn anew for each call, so the same text gives different bytes.
    EXPECT_NE(A, B);
    EXPECT_EQ(DecodePayload(A.mid(8)), PBob);
}

TEST(DecodePayload, HandBuiltRecords) {
    const QByteArray Chat = "\x9F"
                            "ChatMsg\xA6room\xA6"
                            "al\xA6<b>hi</b>\xA6";
    // The three records take the lowest, the highest and a middle offset, with the smallest and
    // largest keys and one that starts with a zero. The long text divides by 8, so its ciphertext
    // is a full block longer, 51208 bytes.
    const QByteArray R1 = HandRecord(1, "0000000000000001", PBob);
    const QByteArray R2 = HandRecord(99, "9999999999999999", Chat);
    const QByteArray R3 = HandRecord(50, "0123456789012345", QByteArray(51200, 'z'));
    EXPECT_EQ(DecodePayload(R1), PBob);
    EXPECT_EQ(DecodePayload(R2), Chat);
    EXPECT_EQ(DecodePayload(R3), QByteArray(51200, 'z'));
    // Two frames' payloads back to back: both texts in order.
    EXPECT_EQ(DecodePayload(R1 + R2), PBob + Chat);
    EXPECT_EQ(DecodePayload(R2 + R1 + R3), Chat + PBob + QByteArray(51200, 'z'));
}

TEST(DecodePayload, StopsAtTheFirstBadRecord) {
    const QByteArray Good = HandRecord(12, "1111111111111111", PBob);
    // The first block ends in 1: read alone it would pass as the text "abcdefg".
    const QByteArray Plain16 = "abcdefg\x01xy";
    const QByteArray Cipher16 = ReferenceCipher(2222222222222222ull, Plain16);
    const QByteArray Key = "2222222222222222";
    auto WithPrefix = [&](char A, char B) {
        // Only the two prefix bytes change; the header stays raised by 12. With digits 1 and 3 the
        // reader takes off 13 instead, so each '0' of the length turns into '/', which is no
        // digit.
        QByteArray R = HandRecord(12, Key, "00000016", Cipher16);
        R[0] = A;
        R[1] = B;
        return R;
    };
    // The rows break one rule each: the length is a positive multiple of 8 in plain digits, the
    // key has sixteen digits that are not all zero, the prefix bytes are known and give an allowed
    // offset, and the announced ciphertext is there in full.
    struct {
        const char *Name;
        QByteArray Bad;
        bool AtTheEnd = false; // only the end of the payload can cut a record short
    } Cases[] = {
        {"length of eight zeros", HandRecord(5, Key, "00000000", Cipher16)},
        {"length 12", HandRecord(5, Key, "00000012", Cipher16.left(12))},
        {"length with a blank", HandRecord(5, Key, "0000 016", Cipher16)},
        {"length with a sign", HandRecord(5, Key, "-0000016", Cipher16)},
        {"key of zeros", HandRecord(5, "0000000000000000", "00000016", Cipher16)},
        {"key with a letter", HandRecord(5, "22222222x2222222", "00000016", Cipher16)},
        {"offset 00", WithPrefix(char(DefaultPrefix[0]), char(DefaultPrefix[0]))},
        {"uncoded prefix", WithPrefix('1', '2')},
        {"wrong offset", WithPrefix(char(DefaultPrefix[1]), char(DefaultPrefix[3]))},
        // Cut short by the end of the payload: 8 of the announced 16 bytes are there.
        {"cut short", HandRecord(5, Key, "00000016", Cipher16.left(8)), true},
        {"header only", HandRecord(5, Key, "00000016", Cipher16).left(26), true},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(DecodePayload(C.Bad), QByteArray());
        // The record before the bad one is kept and the one after it is not reached, so the text
        // appears once. A record cut short gets nothing after it, because the reader would take
        // those bytes for the missing ciphertext.
        EXPECT_EQ(DecodePayload(Good + C.Bad + (C.AtTheEnd ? "" : Good)), PBob);
    }
    // The good form of the same record reads.
    EXPECT_EQ(DecodePayload(HandRecord(5, Key, "00000016", Cipher16)), Plain16);
}

TEST(DecodePayload, ShortClearRecordAndShortPayloads) {
    // The three lead bytes AA B4 BE come out as AE 'p' A9, the rest passes unchanged and an A9 is
    // added. Up to 16 bytes may follow the lead, 19 in all; one more gives nothing, and so does
    // the lead alone.
    struct {
        QByteArray Payload, Text;
    } Cases[] = {
        {"\xAA\xB4\xBE\x9Fp\xA6", "\xAEp\xA9\x9Fp\xA6\xA9"},
        {"\xAA\xB4\xBExyz", "\xAEp\xA9xyz\xA9"},
        {"\xAA\xB4\xBE"
         "0123456789abcdef",
         "\xAEp\xA9"
         "0123456789abcdef\xA9"},
        // 20 to 26 bytes are no short record and too short for a cipher record.
        {"\xAA\xB4\xBE"
         "0123456789abcdefg",
         ""},
        {QByteArray(26, 'q'), ""},
        {"\xAA\xB4\xBE", ""},
        {"abcd", ""},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(DecodePayload(C.Payload).toHex(), C.Text.toHex()) << C.Payload.toHex().data();
}

TEST(ParseNextCommand, WalksTheBuffer) {
    QByteArray Buffer = "\x9Fp\xA6"
                        "bob\xA6\x9F"
                        "ERoom\xA6"
                        "al\xA6";
    QByteArray Word;
    TCommandFields Fields;
    ASSERT_TRUE(ParseNextCommand(Buffer, Word, Fields));
    EXPECT_EQ(Word, "p");
    EXPECT_EQ(Fields[0], "bob");
    EXPECT_EQ(Fields[1], "");
    // The parser takes the command off the front and leaves the next one whole, with its start
    // byte.
    EXPECT_EQ(Buffer, "\x9F"
                      "ERoom\xA6"
                      "al\xA6");
    ASSERT_TRUE(ParseNextCommand(Buffer, Word, Fields));
    EXPECT_EQ(Word, "ERoom");
    EXPECT_EQ(Fields[0], "al");
    // The field of the previous command must not show through in a slot that this command leaves
    // unused.
    EXPECT_EQ(Fields[1], "");
    EXPECT_TRUE(Fields[2].isEmpty());
    EXPECT_TRUE(Buffer.isEmpty());
    // At the end of the buffer the call reports false and also empties word and fields, so a
    // caller's loop can stop on the result alone.
    EXPECT_FALSE(ParseNextCommand(Buffer, Word, Fields));
    EXPECT_TRUE(Word.isEmpty());
    EXPECT_TRUE(Fields[0].isEmpty());
}

TEST(ParseNextCommand, Cases) {
    // What stands before the first 9F is dropped, and without a 9F there is no command. A bare 9F
    // still counts as a command, with an empty word. The closing A9 of a short clear record is not
    // a marker, so it lands in the last field, or in the word if there is no field.
    struct {
        const char *Name;
        QByteArray Buffer;
        bool Found;
        QByteArray Word;
        QList<QByteArray> Fields;
    } Cases[] = {
        {"clear 3-byte payload", "\x9Fp\xA6", true, "p", {""}},
        {"bytes before the command", "\xA6x\xA6y\x9Fp\xA6z\xA6", true, "p", {"z", ""}},
        {"no command start", "\xA6x\xA6y", false, "", {}},
        {"empty", "", false, "", {}},
        {"word only", "\x9Fp", true, "p", {}},
        {"start only", "\x9F", true, "", {}},
        {"short clear record, text after the start", "\xAEp\xA9\x9Fp\xA6\xA9", true, "p", {"\xA9"}},
        {"short clear record, word only", "\xAEp\xA9\x9Fq\xA9", true, "q\xA9", {}},
        {"short clear record without command", "\xAEp\xA9xyz\xA9", false, "", {}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        QByteArray Buffer = C.Buffer, Word = "stale";
        TCommandFields Fields;
        // Old values are planted in the word and in a slot that no row fills, so a parser that
        // left them alone would fail.
        Fields[7] = "stale";
        EXPECT_EQ(ParseNextCommand(Buffer, Word, Fields), C.Found);
        EXPECT_EQ(Word, C.Word);
        // Each slot is compared, not just the listed ones: those beyond the row's list must be
        // empty.
        for (int I = 0; I < MaxCommandFields; ++I)
            EXPECT_EQ(Fields[I], I < C.Fields.size() ? C.Fields[I] : QByteArray()) << I;
        // The buffer is used up even when no command was found, so stray bytes do not stay in
        // front of later data.
        EXPECT_TRUE(Buffer.isEmpty());
    }
}

TEST(ParseNextCommand, KeepsFiftyOneFields) {
    QByteArray Buffer = "\x9FW";
    // Sixty numbered fields, more than the parser has slots for. The first ones are kept in order,
    // and the surplus must still be consumed, or the next command would not be at the front of the
    // buffer afterwards.
    for (int I = 0; I < 60; ++I)
        Buffer += "\xA6" + QByteArray::number(I);
    Buffer += "\xA6\x9FNext\xA6";
    QByteArray Word;
    TCommandFields Fields;
    ASSERT_TRUE(ParseNextCommand(Buffer, Word, Fields));
    EXPECT_EQ(Word, "W");
    for (int I = 0; I < MaxCommandFields; ++I)
        EXPECT_EQ(Fields[I], QByteArray::number(I));
    EXPECT_EQ(Buffer, "\x9FNext\xA6");
}

TEST(MakeCommand, Layout) {
    EXPECT_EQ(MakeCommand("p", {"bob"}), PBob);
    EXPECT_EQ(MakeCommand("GetLob", {"8.55"}), "\x9FGetLob\xA6"
                                               "8.55\xA6");
    // The separator after the word is written even without fields; each field then adds its text
    // and one more separator.
    EXPECT_EQ(MakeCommand("X", {}), "\x9FX\xA6");
}
