// Blowfish and the 8-byte block family: the initial tables against pi, the published test
// vectors (halves stored least significant byte first), padding, errors and streams.
#include "core/wire/codek.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <vector>

namespace {

// fromHex skips characters that are not hexadecimal digits without an error, so a typing mistake
// in a vector shows up as a shorter array and not as a failure here.
QByteArray Hex(const char *Text) { return QByteArray::fromHex(Text); }

// A published vector block (two big-endian halves as printed) in our byte order: each half
// least significant byte first.
QByteArray Swapped(const QByteArray &Published) {
    // Works on a copy and expects exactly 8 bytes. 4EF99745 6198DD78 becomes 4597F94E 78DD9861:
    // the halves keep their places and only the bytes inside each one turn round. Applying it
    // twice gives the input back.
    QByteArray B = Published;
    std::reverse(B.begin(), B.begin() + 4);
    std::reverse(B.begin() + 4, B.end());
    return B;
}

// Each byte goes through uint8_t first, because char may be signed and a byte of 0x80 or more
// would then fill the higher bytes with ones.
uint32_t BigEndianWord(const QByteArray &B, int At) {
    return uint32_t(uint8_t(B[At])) << 24 | uint32_t(uint8_t(B[At + 1])) << 16 |
           uint32_t(uint8_t(B[At + 2])) << 8 | uint32_t(uint8_t(B[At + 3]));
}

// Fractional hexadecimal digits of pi, Words 32-bit words of them, by Machin's formula
// pi = 16 atan(1/5) - 4 atan(1/239) in fixed point (word 0 the integer part).
std::vector<uint32_t> PiFractionWords(size_t Words) {
    // A number has N + 1 words, from word 0 as the integer part down to word N, the least
    // significant. The last three are the guard words and are not returned.
    const size_t N = Words + 3; // guard words absorb the truncation of every term
    using Num = std::vector<uint32_t>;
    // Long division in place, from the most significant word down. The remainder is below D, so
    // each quotient fits in 32 bits. With 16 in word 0 and D = 5, word 0 becomes 3 and the
    // remainder 1 makes the next word 0x33333333.
    auto DivSmall = [N](Num &A, uint32_t D) {
        uint64_t Rem = 0;
        for (size_t I = 0; I <= N; ++I) {
            const uint64_t Cur = Rem << 32 | A[I];
            A[I] = uint32_t(Cur / D);
            Rem = Cur % D;
        }
    };
    auto AddTo = [N](Num &A, const Num &B, bool Subtract) {
        int64_t Carry = 0;
        // Runs from the least significant word to word 0. The index is unsigned, so it is tested
        // before it is lowered; a test for I >= 0 would never end.
        for (size_t I = N + 1; I-- > 0;) {
            int64_t V = int64_t(A[I]) + (Subtract ? -int64_t(B[I]) : int64_t(B[I])) + Carry;
            // A negative sum borrows one from the next word, and the conversion to uint32_t below
            // adds the matching 2^32. Otherwise the carry is the part above 32 bits, 0 or 1.
            Carry = V < 0 ? -1 : (V >> 32);
            A[I] = uint32_t(V);
        }
    };
    auto IsZero = [](const Num &A) {
        for (uint32_t W : A)
            if (W)
                return false;
        return true;
    };
    // Gives Times * atan(1/X) from the series 1/X - 1/(3 X^3) + 1/(5 X^5) - ... Times is
    // multiplied in at the start, so no multiplication of long numbers is needed.
    auto Atan = [&](uint32_t X, uint32_t Times) {
        Num Sum(N + 1), Power(N + 1), Term(N + 1);
        Power[0] = Times;
        DivSmall(Power, X); // Times / X
        // In round K, Power is Times / X^(2K+1). Each round divides it by X * X with truncation,
        // so it reaches zero below the last guard word and the loop ends.
        for (uint32_t K = 0; !IsZero(Power); ++K) {
            // The division by 2K + 1 needs a copy, because Power must go on undivided into the
            // next round.
            Term = Power;
            DivSmall(Term, 2 * K + 1);
            AddTo(Sum, Term, K % 2 == 1);
            DivSmall(Power, X * X);
        }
        return Sum;
    };
    Num Pi = Atan(5, 16);
    AddTo(Pi, Atan(239, 4), true);
    EXPECT_EQ(Pi[0], 3u);
    // Word 0, the integer part, is skipped, so element 0 of the result holds the first 32 bits
    // after the point.
    return std::vector<uint32_t>(Pi.begin() + 1, Pi.begin() + 1 + long(Words));
}

} // namespace

// The tables take 18 + 1024 = 1042 words in one run: P first, then the four S-boxes in order.
// S-box 1 therefore starts at word 18 + 256 = 274, and its last neighbour, S[3][255], is word
// 1041.
TEST(BlowfishTables, AreTheHexadecimalDigitsOfPi) {
    const std::vector<uint32_t> Pi = PiFractionWords(18 + 4 * 256);
    // The well-known first words and the last word of S-box 3.
    EXPECT_EQ(Pi[0], 0x243F6A88u);
    // Checking the computed digits against known words first tells a mistake in the calculation
    // from one in the tables.
    EXPECT_EQ(Pi[1], 0x85A308D3u);
    EXPECT_EQ(TBlowfishCipher::InitialP[0], 0x243F6A88u);
    EXPECT_EQ(TBlowfishCipher::InitialS[3][255], 0x3AC372E6u);
    // ASSERT ends the test at the first wrong word, since a shifted table would otherwise report
    // hundreds.
    for (int I = 0; I < 18; ++I)
        ASSERT_EQ(TBlowfishCipher::InitialP[I], Pi[I]) << "P[" << I << "]";
    for (int B = 0; B < 4; ++B)
        for (int I = 0; I < 256; ++I)
            ASSERT_EQ(TBlowfishCipher::InitialS[B][I], Pi[18 + 256 * B + I])
                << "S" << B << "[" << I << "]";
}

// Published vectors: key, plain block, cipher block, as printed (halves most significant byte
// first).
struct TVector {
    const char *Key, *Plain, *Cipher;
};
const TVector PublishedVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    // Key lengths 8 to 24 of one long key.
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(Blowfish, PublishedVectorsWithLittleEndianHalves) {
    for (const TVector &V : PublishedVectors) {
        SCOPED_TRACE(V.Key);
        const TBlowfishCipher Bf(Hex(V.Key));
        const QByteArray Plain = Hex(V.Plain), Cipher = Hex(V.Cipher);

        // EncryptBlock64 takes the halves as numbers, so the printed order is used without
        // swapping. It changes both in place, and the decryption below starts from that result.
        uint32_t L = BigEndianWord(Plain, 0), R = BigEndianWord(Plain, 4);
        Bf.EncryptBlock64(L, R);
        EXPECT_EQ(L, BigEndianWord(Cipher, 0));
        EXPECT_EQ(R, BigEndianWord(Cipher, 4));
        Bf.DecryptBlock64(L, R);
        EXPECT_EQ(L, BigEndianWord(Plain, 0));
        EXPECT_EQ(R, BigEndianWord(Plain, 4));

        // The byte form reads each half with its least significant byte first, so both the input
        // and the expected result go through Swapped.
        QByteArray Block = Swapped(Plain);
        Bf.EncryptBlock(reinterpret_cast<uint8_t *>(Block.data()));
        EXPECT_EQ(Block.toHex(), Swapped(Cipher).toHex());
        Bf.DecryptBlock(reinterpret_cast<uint8_t *>(Block.data()));
        EXPECT_EQ(Block.toHex(), Swapped(Plain).toHex());
    }
}

TEST(Blowfish, ZeroKeyZeroBlockBytes) {
    const TBlowfishCipher Bf(QByteArray(8, '\0'));
    QByteArray Block(8, '\0');
    // The expected bytes are written out here, so this check of the byte order does not rely on
    // Swapped.
    Bf.EncryptBlock(reinterpret_cast<uint8_t *>(Block.data()));
    // 4EF99745 6198DD78, each half least significant byte first.
    EXPECT_EQ(Block, Hex("4597F94E78DD9861"));
}

TEST(Blowfish, KeyLengths) {
    for (int Len = 0; Len < 8; ++Len) {
        try {
            TBlowfishCipher Bf(QByteArray(Len, 'k'));
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "key of " << Len << " bytes accepted";
        } catch (const ECipherError &E) {
            EXPECT_STREQ(E.what(), "Key must be at least 8 bytes long.");
        }
    }
    EXPECT_NO_THROW(TBlowfishCipher(QByteArray(8, 'k')));
    // MaxKeySize reports 56, but a longer key is accepted.
    EXPECT_NO_THROW(TBlowfishCipher(QByteArray(57, 'k')));

    // The key is taken cyclically for 72 bytes; what follows has no effect.
    QByteArray Long(72, '\0');
    // The step 7 is odd, so the 72 bytes all differ and a key byte taken from the wrong place
    // would change the result.
    for (int I = 0; I < Long.size(); ++I)
        Long[I] = char(I * 7 + 1);
    // 72 bytes are what the 18 words of P take in, 4 bytes each.
    const TBlowfishCipher A(Long), B(Long + QByteArray("anything after"));
    QByteArray Ca, Cb;
    A.EncryptString("same text", Ca);
    B.EncryptString("same text", Cb);
    EXPECT_EQ(Ca, Cb);
    // Differs from the long key in byte 71 alone, the last one used, which shows that the key is
    // read right up to its end.
    const TBlowfishCipher C(Long.left(71) + "x");
    QByteArray Cc;
    C.EncryptString("same text", Cc);
    EXPECT_NE(Ca, Cc);

    const TBlowfishCipher Bf(QByteArray(8, 'k'));
    EXPECT_EQ(Bf.KeySize(), 8);
    EXPECT_EQ(Bf.MaxKeySize(), 56);
    EXPECT_EQ(Bf.BlockSize(), 8);
}

TEST(Blowfish, CiphertextLength) {
    const TBlowfishCipher Bf(QByteArray(8, 'k'));
    // Padding is added even to whole blocks, so the length is Plain / 8 * 8 + 8: 15 gives 16, but
    // 16 gives 24.
    const std::pair<int, int> Cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}};
    for (auto [Plain, Cipher] : Cases) {
        EXPECT_EQ(Bf.CiphertextLength(Plain), Cipher) << Plain;
        EXPECT_EQ(TBlowfishCipher::ClassCiphertextLength(Plain), Cipher) << Plain;
    }
}

class BlowfishStrings : public ::testing::Test {
protected:
    const TBlowfishCipher Bf{Hex("0123456789ABCDEF")};

    // One block enciphered through the block operation.
    QByteArray Block(const QByteArray &Eight) const {
        // The block operation works in place, so it gets a copy. It needs exactly 8 bytes.
        QByteArray B = Eight;
        Bf.EncryptBlock(reinterpret_cast<uint8_t *>(B.data()));
        return B;
    }
};

TEST_F(BlowfishStrings, PaddingBuiltBlockByBlock) {
    // The pad count is the number of bytes missing to the next full block: 10 bytes need 6 more,
    // each with the value 6. Empty and full blocks get a whole block of eights.
    struct {
        QByteArray Plain, Expected;
    } Cases[] = {
        {"", Block(QByteArray(8, '\x08'))},
        {"A", Block("A\x07\x07\x07\x07\x07\x07\x07")},
        {"ABCDEFG", Block("ABCDEFG\x01")},
        {"ABCDEFGH", Block("ABCDEFGH") + Block(QByteArray(8, '\x08'))},
        {"ABCDEFGHIJ", Block("ABCDEFGH") + Block("IJ\x06\x06\x06\x06\x06\x06")},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Plain.constData());
        QByteArray Cipher;
        Bf.EncryptString(C.Plain, Cipher);
        EXPECT_EQ(Cipher.toHex(), C.Expected.toHex());
        // The old content must be replaced, not added to.
        QByteArray Back = "old";
        Bf.DecryptString(Cipher, Back);
        EXPECT_EQ(Back, C.Plain);
    }
}

TEST_F(BlowfishStrings, PadCountReadAsWritten) {
    // The last byte alone is the count, read as unsigned: 0xFF means 255, more than the 16 bytes
    // present, so nothing is left. The texts that hold a zero byte give their length, or they
    // would end at it.
    struct {
        QByteArray Blocks, Plain;
    } Cases[] = {
        {QByteArray("ABCDEFG\x00", 8), QByteArray("ABCDEFG\x00", 8)}, // pad 0 removes nothing
        {"ABCDEFG\x03", "ABCDE"}, // pad bytes before the last not examined
        {"ABCDEFG\x09", ""},      // more than the text: empty
        {QByteArray("ABCDEFGH") + "abcdefg\xFF", ""},
    };
    for (const auto &C : Cases) {
        QByteArray Cipher;
        // Each block is enciphered separately, because EncryptString would add padding of its own.
        for (int I = 0; I < C.Blocks.size(); I += 8)
            Cipher += Block(C.Blocks.mid(I, 8));
        QByteArray Plain;
        Bf.DecryptString(Cipher, Plain);
        EXPECT_EQ(Plain.toHex(), C.Plain.toHex());
    }
}

TEST_F(BlowfishStrings, BadCiphertextLengthLeavesOutputUntouched) {
    // Length 0 is refused although it is a multiple of 8, since even an empty text enciphers to
    // one block.
    for (int Len : {0, 1, 7, 12, 17}) {
        QByteArray Plain = "untouched";
        try {
            Bf.DecryptString(QByteArray(Len, 'x'), Plain);
            ADD_FAILURE() << Len << " bytes accepted";
        } catch (const ECipherError &E) {
            EXPECT_STREQ(E.what(), "Ciphertext is not a multiple of 8 bytes.");
        }
        EXPECT_EQ(Plain, "untouched");
    }
}

TEST_F(BlowfishStrings, BaseClassStringOperationsMatch) {
    // The family's own string code over the virtual block operations.
    const T64BitBlockCipher &Base = Bf;
    // 100 bytes are 12 whole blocks and 4 bytes more, so both full blocks and a partly padded one
    // are compared.
    QByteArray Text(100, '\0');
    for (int I = 0; I < Text.size(); ++I)
        Text[I] = char(I * 13);
    QByteArray Fast, Generic;
    Bf.EncryptString(Text, Fast);
    Base.T64BitBlockCipher::EncryptString(Text, Generic);
    EXPECT_EQ(Fast, Generic);
    QByteArray Back;
    Base.T64BitBlockCipher::DecryptString(Generic, Back);
    EXPECT_EQ(Back, Text);
}

class BlowfishStreams : public ::testing::Test {
protected:
    const TBlowfishCipher Bf{Hex("FEDCBA9876543210")};

    static QByteArray Pattern(int Len) {
        QByteArray T(Len, '\0');
        // I * 31 alone repeats every 256 bytes. Adding I / 256 makes each such run differ, so
        // chunks that were swapped or repeated would show.
        for (int I = 0; I < Len; ++I)
            T[I] = char(I * 31 + I / 256);
        return T;
    }
    QByteArray Encrypt(const QByteArray &Plain, qint64 StartAt = 0) const {
        QBuffer In, Out;
        // QBuffer takes new data only while it is closed, so setData comes before open.
        In.setData(Plain);
        In.open(QIODevice::ReadOnly);
        In.seek(StartAt);
        Out.open(QIODevice::WriteOnly);
        Bf.EncryptStream(In, Out);
        return Out.data();
    }
    QByteArray Decrypt(const QByteArray &Cipher) const {
        QBuffer In, Out;
        In.setData(Cipher);
        In.open(QIODevice::ReadOnly);
        Out.open(QIODevice::WriteOnly);
        Bf.DecryptStream(In, Out);
        return Out.data();
    }
};

TEST_F(BlowfishStreams, LengthsAroundTheChunk) {
    // Lengths just below, at and above 4096 bytes cover a padding block that ends a chunk, one
    // that follows a full chunk, and text that runs on into a second chunk.
    for (int Len : {0, 1, 8, 4095, 4096, 4097, 8192, 10000}) {
        SCOPED_TRACE(Len);
        const QByteArray Plain = Pattern(Len);
        const QByteArray Cipher = Encrypt(Plain);
        EXPECT_EQ(Cipher.size(), Len / 8 * 8 + 8);
        // Same bytes as the string form: ECB with one padding block.
        QByteArray Str;
        Bf.EncryptString(Plain, Str);
        EXPECT_EQ(Cipher, Str);
        EXPECT_EQ(Decrypt(Cipher), Plain);
    }
    EXPECT_EQ(Encrypt(Pattern(4096)).size(), 4104);
}

TEST_F(BlowfishStreams, StartsAtTheCurrentPosition) {
    const QByteArray Plain = Pattern(100);
    // The 30 bytes before the position are not enciphered: 70 remain, and they alone come back.
    EXPECT_EQ(Decrypt(Encrypt(Plain, 30)), Plain.mid(30));
}

TEST_F(BlowfishStreams, BadLengthWritesNothing) {
    // 4100 bytes hold one full chunk and 4 bytes over, so the length must be checked before the
    // first chunk is written.
    for (int Len : {0, 5, 4100}) {
        QBuffer In, Out;
        In.setData(QByteArray(Len, 'x'));
        In.open(QIODevice::ReadOnly);
        Out.open(QIODevice::WriteOnly);
        try {
            Bf.DecryptStream(In, Out);
            ADD_FAILURE() << Len << " bytes accepted";
        } catch (const ECipherError &E) {
            EXPECT_STREQ(E.what(), "Ciphertext length is not a multiple of 8.");
        }
        EXPECT_TRUE(Out.data().isEmpty());
        // The input is still at its start, so a caller can read it again after the error.
        EXPECT_EQ(In.pos(), 0);
    }
}

TEST_F(BlowfishStreams, PadCountReachesBackIntoTheChunkBefore) {
    // 4096 bytes fill one chunk; the last block's pad count 20 also removes 12 bytes of it.
    QByteArray Plain = Pattern(4096 + 8);
    Plain[Plain.size() - 1] = char(20);
    QByteArray Cipher = Plain;
    // EncryptStream would append a padding block, and its count would hide the 20 set above.
    for (int I = 0; I < Cipher.size(); I += 8)
        Bf.EncryptBlock(reinterpret_cast<uint8_t *>(Cipher.data() + I));
    QByteArray FromString;
    Bf.DecryptString(Cipher, FromString);
    EXPECT_EQ(FromString, Plain.left(Plain.size() - 20));
    EXPECT_EQ(Decrypt(Cipher), FromString);
}
