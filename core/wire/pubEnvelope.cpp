#include "core/wire/pubEnvelope.h"

#include "core/wire/codek.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Record layout: 2 prefix bytes, a 24-byte header (16 key digits, 8 length digits), then the
// ciphertext.
constexpr int PrefixSize = 2;
constexpr int KeyDigits = 16;
constexpr int LengthDigits = 8;
constexpr int HeaderSize = KeyDigits + LengthDigits;
constexpr int RecordHeadSize = PrefixSize + HeaderSize;

// The short clear form: these three bytes, then 1 to 16 clear bytes.
constexpr char ShortClearMark[3] = {char(0xAA), char(0xB4), char(0xBE)};
constexpr qsizetype ShortClearMin = 4;
constexpr qsizetype ShortClearMax = 19;

struct TShared {
    std::mutex Lock;
    TEnvelopeSettings Settings = TEnvelopeSettings::Defaults();
    TEnvelopeRandom Random;
};

TShared &Shared() {
    static TShared S;
    return S;
}

uint32_t DefaultRandom(uint32_t Bound) {
    return Bound <= 1 ? 0 : QRandomGenerator::global()->bounded(Bound);
}

TEnvelopeRandom CurrentRandom() {
    TShared &S = Shared();
    std::lock_guard G(S.Lock);
    if (S.Random)
        return S.Random;
    return DefaultRandom;
}

// A draw from 0 to Bound - 1, whatever the injected source answers.
uint32_t Draw(const TEnvelopeRandom &Random, uint32_t Bound) {
    const uint32_t V = Random ? Random(Bound) : DefaultRandom(Bound);
    return Bound == 0 ? 0 : V % Bound;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Zero-padded decimal text of Value in exactly Width digits (Value fits).
QByteArray Digits(quint64 Value, int Width) {
    QByteArray Text(Width, '0');
    for (int I = Width - 1; I >= 0 && Value; --I, Value /= 10)
        Text[I] = char('0' + Value % 10);
    return Text;
}

// The value of Width decimal digits at Text, or -1 when one of them is no digit.
qint64 ReadDigits(const char *Text, int Width) {
    qint64 V = 0;
    for (int I = 0; I < Width; ++I) {
        if (!IsDigit(Text[I]))
            return -1;
        V = V * 10 + (Text[I] - '0');
    }
    return V;
}

// The cipher key of a record: the key's 64-bit value, least significant byte first.
void KeyBytes(quint64 Key, uint8_t Out[8]) {
    for (int I = 0; I < 8; ++I)
        Out[I] = uint8_t(Key >> (8 * I));
}

} // namespace

TEnvelopeSettings TEnvelopeSettings::Defaults() {
    TEnvelopeSettings S;
    S.Prefix = {0x5B, 0xE1, 0x3C, 0x97, 0x2A, 0xD4, 0x71, 0xB6, 0x0F, 0x8E};
    S.Shift = {17, 203, 88, 5,   141, 62,  230, 119, 34,  176, 9,  251,
               73, 158, 44, 199, 21,  110, 237, 66,  135, 3,   92, 168};
    S.OffsetMin = 1;
    S.OffsetMax = 99;
    return S;
}

bool TEnvelopeSettings::IsValid() const {
    for (size_t I = 0; I < Prefix.size(); ++I)
        for (size_t J = I + 1; J < Prefix.size(); ++J)
            if (Prefix[I] == Prefix[J])
                return false;
    return OffsetMin >= 1 && OffsetMin <= OffsetMax && OffsetMax <= 99;
}

TEnvelopeSettings CurrentEnvelopeSettings() {
    TShared &S = Shared();
    std::lock_guard G(S.Lock);
    return S.Settings;
}

bool SetCurrentEnvelopeSettings(const TEnvelopeSettings &Settings) {
    if (!Settings.IsValid())
        return false;
    TShared &S = Shared();
    std::lock_guard G(S.Lock);
    S.Settings = Settings;
    return true;
}

void SetEnvelopeRandom(TEnvelopeRandom Random) {
    TShared &S = Shared();
    std::lock_guard G(S.Lock);
    S.Random = std::move(Random);
}

QByteArray FrameMessage(const QByteArray &Payload) {
    const qsizetype N = Payload.size();
    if (N < 1 || N > MaxFramePayload)
        return {};
    QByteArray Frame;
    Frame.reserve(ServerFrameHeaderSize + N);
    Frame.append(ServerFrameStart);
    Frame.append(Digits(quint64(N), ServerFrameHeaderSize - 1));
    Frame.append(Payload);
    return Frame;
}

QByteArray EncodeCommand(const QByteArray &CommandText) {
    return EncodeCommand(CommandText, CurrentEnvelopeSettings(), CurrentRandom());
}

QByteArray EncodeCommand(const QByteArray &CommandText, const TEnvelopeSettings &Settings,
                         const TEnvelopeRandom &Random) {
    // Settings that the decoder could not read back (the caller's own object) fall back to
    // the defaults rather than produce records nobody can open.
    const TEnvelopeSettings &Use = Settings.IsValid() ? Settings : TEnvelopeSettings::Defaults();

    const uint32_t Span = uint32_t(Use.OffsetMax - Use.OffsetMin + 1);
    const int Offset = Use.OffsetMin + int(Draw(Random, Span));

    // A key of sixteen zero digits would be refused by every receiver: draw again. A source
    // that keeps answering zeros (a broken or scripted one) must not hang the sender, so after
    // a few tries the key becomes 1.
    QByteArray KeyText(KeyDigits, '0');
    quint64 Key = 0;
    for (int Try = 0; Key == 0 && Try < 8; ++Try) {
        for (int I = 0; I < KeyDigits; ++I) {
            const int D = int(Draw(Random, 10));
            KeyText[I] = char('0' + D);
            Key = Key * 10 + D;
        }
    }
    if (Key == 0) {
        KeyText[KeyDigits - 1] = '1';
        Key = 1;
    }

    uint8_t KeyBuf[8];
    KeyBytes(Key, KeyBuf);
    QByteArray Cipher;
    {
        const TBlowfishCipher Bf(KeyBuf, sizeof KeyBuf);
        Bf.EncryptString(CommandText, Cipher);
    }

    QByteArray Record;
    Record.reserve(RecordHeadSize + Cipher.size());
    Record.append(char(Use.Prefix[Offset / 10]));
    Record.append(char(Use.Prefix[Offset % 10]));
    const QByteArray Header = KeyText + Digits(quint64(Cipher.size()), LengthDigits);
    for (int I = 0; I < HeaderSize; ++I)
        Record.append(char(uint8_t(Header[I]) + Offset + Use.Shift[I]));
    Record.append(Cipher);
    return FrameMessage(Record);
}

QByteArray DecodePayload(const QByteArray &Payload) {
    return DecodePayload(Payload, CurrentEnvelopeSettings());
}

QByteArray DecodePayload(const QByteArray &Payload, const TEnvelopeSettings &Settings) {
    const qsizetype Size = Payload.size();
    if (Size >= ShortClearMin && Size <= ShortClearMax &&
        std::memcmp(Payload.constData(), ShortClearMark, sizeof ShortClearMark) == 0) {
        QByteArray Text;
        Text.append(char(0xAE)).append('p').append(char(0xA9));
        Text.append(Payload.constData() + 3, Size - 3);
        Text.append(char(0xA9));
        return Text;
    }

    // Undoing the prefix coding: byte -> digit value, or -1.
    int Unprefix[256];
    std::fill(std::begin(Unprefix), std::end(Unprefix), -1);
    for (int D = 9; D >= 0; --D)
        Unprefix[Settings.Prefix[D]] = D;

    QByteArray Result;
    const char *Data = Payload.constData();
    qsizetype Pos = 0;
    while (Size - Pos > RecordHeadSize) {
        const int D1 = Unprefix[uint8_t(Data[Pos])];
        const int D2 = Unprefix[uint8_t(Data[Pos + 1])];
        if (D1 < 0 || D2 < 0)
            break;
        const int Offset = D1 * 10 + D2;
        if (Offset == 0)
            break;

        char Header[HeaderSize];
        for (int I = 0; I < HeaderSize; ++I)
            Header[I] = char(uint8_t(Data[Pos + PrefixSize + I]) - Offset - Settings.Shift[I]);
        const qint64 Key = ReadDigits(Header, KeyDigits);
        if (Key <= 0)
            break;
        const qint64 Length = ReadDigits(Header + KeyDigits, LengthDigits);
        if (Length <= 0)
            break;

        // A ciphertext cut short by the end of the payload is not a record.
        const qsizetype Start = Pos + RecordHeadSize;
        if (Length > Size - Start || Length % 8 != 0)
            break;

        uint8_t KeyBuf[8];
        KeyBytes(quint64(Key), KeyBuf);
        QByteArray Plain;
        try {
            const TBlowfishCipher Bf(KeyBuf, sizeof KeyBuf);
            Bf.DecryptString(QByteArray::fromRawData(Data + Start, Length), Plain);
        } catch (const ECipherError &) {
            break;
        }
        Result.append(Plain);
        Pos = Start + Length;
    }
    return Result;
}

bool ParseNextCommand(QByteArray &Buffer, QByteArray &Word, TCommandFields &Fields) {
    Word.clear();
    for (QByteArray &F : Fields)
        F.clear();

    const char *Data = Buffer.constData();
    const qsizetype Size = Buffer.size();
    const char *Begin = static_cast<const char *>(std::memchr(Data, CommandStart, Size));
    if (!Begin) {
        Buffer.clear();
        return false;
    }

    qsizetype Pos = Begin - Data + 1;
    int Field = -1; // -1: the bytes go to Word
    qsizetype Run = Pos;
    auto Flush = [&](qsizetype End) {
        if (End <= Run)
            return;
        if (Field < 0)
            Word.append(Data + Run, End - Run);
        else if (Field < MaxCommandFields)
            Fields[Field].append(Data + Run, End - Run);
    };
    for (; Pos < Size; ++Pos) {
        const char C = Data[Pos];
        if (C == FieldStart) {
            Flush(Pos);
            if (Field < MaxCommandFields)
                ++Field;
            Run = Pos + 1;
        } else if (C == CommandStart) {
            Flush(Pos);
            Buffer.remove(0, Pos);
            return true;
        }
    }
    Flush(Size);
    Buffer.clear();
    return true;
}

QByteArray MakeCommand(const QByteArray &Word, std::initializer_list<QByteArray> Fields) {
    QByteArray Text;
    Text.append(CommandStart).append(Word);
    for (const QByteArray &F : Fields) {
        Text.append(FieldStart);
        for (const char c : F)
            if (c != CommandStart && c != FieldStart)
                Text.append(c);
    }
    Text.append(FieldStart);
    return Text;
}

// ---- Frame reader ----

namespace {

// The value of the seven length digits of a complete header, or 0 when they are not all
// decimal digits. The first header byte (0xB1 from the writer) is not examined.
int HeaderLength(const QByteArray &Header) {
    int value = 0;
    for (int i = 1; i < ServerFrameHeaderSize; ++i) {
        const char c = Header.at(i);
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void TFrameReader::Append(const QByteArray &Bytes) { FUnconsumed.append(Bytes); }

bool TFrameReader::Next(QByteArray &Payload) {
    while (!FUnconsumed.isEmpty()) {
        bool consumed = false;
        if (FExpected == 0 && FHeader.size() < ServerFrameHeaderSize) {
            const qsizetype take =
                std::min<qsizetype>(ServerFrameHeaderSize - FHeader.size(), FUnconsumed.size());
            FHeader.append(FUnconsumed.left(take));
            FUnconsumed.remove(0, take);
            consumed = take > 0;
            if (FHeader.size() == ServerFrameHeaderSize) {
                FExpected = HeaderLength(FHeader);
                FHeader.clear();
                if (FExpected == 0) {
                    // A damaged header: the rest of this read cannot be trusted to be aligned.
                    FUnconsumed.clear();
                    return false;
                }
            }
        }
        if (FExpected > 0 && FPayload.size() < FExpected && !FUnconsumed.isEmpty()) {
            const qsizetype need = FExpected - FPayload.size();
            consumed = true;
            if (FUnconsumed.size() < need) {
                FPayload.append(FUnconsumed);
                FUnconsumed.clear();
            } else {
                FPayload.append(FUnconsumed.left(need));
                FUnconsumed.remove(0, need);
                Payload = FPayload;
                FPayload.clear();
                FExpected = 0;
                return true;
            }
        }
        if (!consumed)
            FUnconsumed.clear();
    }
    return false;
}

void TFrameReader::Reset() {
    FExpected = 0;
    FHeader.clear();
    FPayload.clear();
    FUnconsumed.clear();
}
