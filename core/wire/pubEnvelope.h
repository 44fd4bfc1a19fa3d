// The wire routines of the chat connection: the server frame, the message envelope (one
// Blowfish-enciphered record per command text, its header scrambled with constants shared with
// the chat server) and the command text parser. Pure functions over bytes.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

// The scrambler constants of the envelope header. Client and server must use the same values;
// they are read from "Data\server.ini" (see core/ServerIni.h).
struct TEnvelopeSettings {
    // Prefix[d] is the byte sent for the digit byte '0' + d of the offset; the ten values are
    // distinct so that the receiver can undo the coding.
    std::array<uint8_t, 10> Prefix{};
    // Added (with the record's offset, modulo 256) to header byte i, 0 to 23.
    std::array<uint8_t, 24> Shift{};
    // The range (inclusive) the sender draws the record offset from, within 1 to 99.
    int OffsetMin = 0;
    int OffsetMax = 0;

    // The compiled defaults (a default-constructed object is all zeros and not valid).
    static TEnvelopeSettings Defaults();
    // Distinct prefix codes and 1 <= OffsetMin <= OffsetMax <= 99.
    bool IsValid() const;

    bool operator==(const TEnvelopeSettings &) const = default;
};

// The process-wide settings used by EncodeCommand and DecodePayload without an explicit one;
// start as TEnvelopeSettings::Defaults(). Setting invalid values leaves the current ones and
// answers false.
TEnvelopeSettings CurrentEnvelopeSettings();
bool SetCurrentEnvelopeSettings(const TEnvelopeSettings &Settings);

// Source of the envelope's random draws: answers a uniformly drawn number from 0 to Bound - 1
// (Bound >= 1). Nothing depends on its unpredictability.
using TEnvelopeRandom = std::function<uint32_t(uint32_t Bound)>;
// The process-wide source; an empty function restores the default generator.
void SetEnvelopeRandom(TEnvelopeRandom Random);

// Frame header byte, then 7 zero-padded decimal digits of the payload length.
constexpr char ServerFrameStart = char(0xB1);
constexpr int ServerFrameHeaderSize = 8;
constexpr qsizetype MaxFramePayload = 9999999;
// Command text markers.
constexpr char CommandStart = char(0x9F);
constexpr char FieldStart = char(0xA6);
// ParseNextCommand fills at most this many fields (0 to 50).
constexpr int MaxCommandFields = 51;
using TCommandFields = std::array<QByteArray, MaxCommandFields>;

// 0xB1, the length as 7 zero-padded digits, the payload. A payload that cannot be framed
// (empty or longer than 9,999,999 bytes) gives an empty result: nothing to send.
QByteArray FrameMessage(const QByteArray &Payload);

// FrameMessage of one cipher record carrying the whole CommandText (which may hold several
// commands); empty when the record is too long for a frame. The form without settings and
// random uses the process-wide ones; an empty Random draws from the default generator, and
// settings that are not valid are replaced by the compiled defaults.
QByteArray EncodeCommand(const QByteArray &CommandText);
QByteArray EncodeCommand(const QByteArray &CommandText, const TEnvelopeSettings &Settings,
                         const TEnvelopeRandom &Random);

// The command text carried by a frame payload of 4 or more bytes: a short clear record, or the
// plain texts of the cipher records up to the first malformed one. Never fails.
// (Payloads of 1 to 3 bytes are clear command text; the caller passes them on undecoded.)
QByteArray DecodePayload(const QByteArray &Payload);
QByteArray DecodePayload(const QByteArray &Payload, const TEnvelopeSettings &Settings);

// Takes the next command out of Buffer (which it shortens): Word and Fields are cleared, then
// set from the command. Answers whether a command was found; callers loop while it says yes.
bool ParseNextCommand(QByteArray &Buffer, QByteArray &Word, TCommandFields &Fields);

// Builds a command text: 0x9F, the word, each field preceded by 0xA6, and a final 0xA6.
// Fields are not escaped: the bytes 0x9F and 0xA6 are removed from every field, since the
// receiver would take them for a new command or a new field (the Windows-1252 codec gives them
// for the characters 'Ÿ' and '¦' that a user may type).
QByteArray MakeCommand(const QByteArray &Word, std::initializer_list<QByteArray> Fields);

// The frame reader: cuts a byte stream into server frames (a first byte, seven length digits,
// the payload) and hands out their payloads in stream order.
class TFrameReader {
public:
    // Appends received bytes to the unconsumed bytes.
    void Append(const QByteArray &Bytes);

    // Takes the next complete payload out of the unconsumed bytes. Answers false when the bytes
    // received so far complete no payload (a partial header or payload is kept for the next
    // read). A header whose seven digits are not all decimal digits, or whose value is 0, drops
    // itself and every unconsumed byte received with it.
    //
    // All state lives here, never in a caller: a payload is taken out before the caller handles
    // it, so a nested call (a read handled inside a message box opened by the handler of an
    // earlier payload) continues from where the stream stands and never sees a payload twice.
    bool Next(QByteArray &Payload);

    // Forgets the partial frame and the unconsumed bytes.
    void Reset();

    int ExpectedLength() const { return FExpected; }
    const QByteArray &Header() const { return FHeader; }
    const QByteArray &PartialPayload() const { return FPayload; }
    const QByteArray &Unconsumed() const { return FUnconsumed; }

private:
    int FExpected = 0; // 0 while a header is being read
    QByteArray FHeader;
    QByteArray FPayload;
    QByteArray FUnconsumed;
};
