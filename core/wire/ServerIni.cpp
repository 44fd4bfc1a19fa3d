/*
 * Loads and saves the server settings as ini text, with validation on the way in. LoadServerIni
 * starts from a default TServerSettings and overwrites a member only after its text has passed a
 * check, so a bad entry costs no more than its own value or group. The small readers share one
 * convention: they leave their output alone on failure, which is what keeps the defaults in place.
 * SaveServerIni builds the text itself and applies the same address check as the loader; the
 * loader also calls it to create a missing file.
 */
#include "core/wire/ServerIni.h"

#include "core/wire/Smileys.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

namespace {

// QSettings reads "a,b,c" as a string list and a single value as a string.
QStringList ListValue(const QSettings &Ini, const QString &Key) {
    const QVariant V = Ini.value(Key);
    if (V.typeId() == QMetaType::QStringList)
        return V.toStringList();
    // A quoted "1,2,3" arrives as one string, so it is split here. Empty text is handled apart
    // because split would turn it into a list of one empty item.
    const QString S = V.toString();
    return S.isEmpty() ? QStringList() : S.split(QLatin1Char(','));
}

// Out is written only on success, so a caller can pass a variable that already holds its default.
// Blanks around the number are accepted; trailing text such as "80x" is not.
bool ReadInt(const QString &Text, int Min, int Max, int &Out) {
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok, 10);
    if (!Ok || V < Min || V > Max)
        return false;
    Out = V;
    return true;
}

// Port keeps its value when the key is missing, is no number or lies outside 1 to 65535: "70000"
// leaves the default. The range check comes before the cast, which would otherwise wrap 70000 to
// 4464.
void ReadPort(const QSettings &Ini, const QString &Key, quint16 &Port) {
    int V = 0;
    if (ReadInt(Ini.value(Key).toString(), 1, 65535, V))
        Port = quint16(V);
}

// All or nothing: the list must have exactly N items, each from 0 to 255. The values are collected
// in a local array, so a bad last item can't leave Out half replaced.
template <size_t N>
bool ReadBytes(const QSettings &Ini, const QString &Key, std::array<uint8_t, N> &Out) {
    const QStringList Items = ListValue(Ini, Key);
    if (Items.size() != qsizetype(N))
        return false;
    std::array<uint8_t, N> Values{};
    for (size_t I = 0; I < N; ++I) {
        int V = 0;
        if (!ReadInt(Items[qsizetype(I)], 0, 255, V))
            return false;
        Values[I] = uint8_t(V);
    }
    Out = Values;
    return true;
}

// The counterpart of ReadBytes: {0x5B, 0xE1} becomes "91,225", in decimal because ReadInt parses
// base 10.
template <size_t N> QByteArray ByteList(const std::array<uint8_t, N> &Values) {
    QByteArray Text;
    for (uint8_t V : Values) {
        if (!Text.isEmpty())
            Text.append(',');
        Text.append(QByteArray::number(V));
    }
    return Text;
}

// A literal address or a host name: letters, digits and ". - : _" only, which also keeps the
// ini syntax (lists, quotes, comments) out of it.
bool PlausibleAddress(const QString &A) {
    if (A.isEmpty() || A.size() > 255)
        return false;
    for (QChar C : A) {
        const char16_t U = C.unicode();
        const bool Ok = (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z') ||
                        (U >= '0' && U <= '9') || U == '.' || U == '-' || U == ':' || U == '_';
        if (!Ok)
            return false;
    }
    return true;
}

} // namespace

bool SaveServerIni(const QString &Path, const TServerSettings &S) {
    // The address is checked first, so a refused one neither creates the folder nor touches an
    // existing file.
    if (!PlausibleAddress(S.Address) || !QDir().mkpath(QFileInfo(Path).absolutePath()))
        return false;
    // Written by hand so the file keeps the documented order and plain "a,b,c" lists.
    QByteArray Text;
    auto Line = [&Text](const char *Key, const QByteArray &Value) {
        Text.append(Key).append('=').append(Value).append('\n');
    };
    Text.append("[server]\n");
    Line("address", S.Address.toLatin1());
    Line("chat_port", QByteArray::number(S.ChatPort));
    Line("voice_port", QByteArray::number(S.VoicePort));
    Line("video_port", QByteArray::number(S.VideoPort));
    Line("user_icon_port", QByteArray::number(S.UserIconPort));
    Line("room_icon_port", QByteArray::number(S.RoomIconPort));
    Line("file_port", QByteArray::number(S.FilePort));
    Line("http_port", QByteArray::number(S.HttpPort));
    Text.append("\n[envelope]\n");
    Line("prefix", ByteList(S.Envelope.Prefix));
    Line("shift", ByteList(S.Envelope.Shift));
    Line("offset_min", QByteArray::number(S.Envelope.OffsetMin));
    Line("offset_max", QByteArray::number(S.Envelope.OffsetMax));
    if (!S.SmileyBaseUrl.isEmpty()) {
        Text.append("\n[web]\n");
        Line("smiley_base_url", S.SmileyBaseUrl);
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed save
    // leaves the previous settings file whole.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return false;
    File.write(Text);
    // commit() also answers false when the write before it failed, which is why the result of
    // write() is not tested separately.
    return File.commit();
}

TServerSettings LoadServerIni(const QString &Path) {
    TServerSettings S;
    if (!QFileInfo::exists(Path)) {
        // The result is ignored on purpose of the return value: the defaults are valid even when
        // the file can't be created, for example in a read-only folder.
        SaveServerIni(Path, S);
        return S;
    }
    const QSettings Ini(Path, QSettings::IniFormat);
    if (Ini.status() != QSettings::NoError)
        return S;

    const QString Address = Ini.value(QStringLiteral("server/address")).toString().trimmed();
    if (PlausibleAddress(Address))
        S.Address = Address;
    ReadPort(Ini, QStringLiteral("server/chat_port"), S.ChatPort);
    ReadPort(Ini, QStringLiteral("server/voice_port"), S.VoicePort);
    ReadPort(Ini, QStringLiteral("server/video_port"), S.VideoPort);
    ReadPort(Ini, QStringLiteral("server/user_icon_port"), S.UserIconPort);
    ReadPort(Ini, QStringLiteral("server/room_icon_port"), S.RoomIconPort);
    ReadPort(Ini, QStringLiteral("server/file_port"), S.FilePort);
    ReadPort(Ini, QStringLiteral("server/http_port"), S.HttpPort);
    // A missing key reads as empty text, which IsUsableSmileyBaseUrl refuses, so SmileyBaseUrl
    // then stays empty.
    const QByteArray SmileyBase =
        Ini.value(QStringLiteral("web/smiley_base_url")).toString().trimmed().toLatin1();
    if (IsUsableSmileyBaseUrl(SmileyBase))
        S.SmileyBaseUrl = SmileyBase;

    // The prefix is tried out in Candidate, whose offsets are still the defaults, so IsValid can
    // fail only because of the prefix codes. A list with a repeated code is dropped without
    // affecting the shift or the offsets.
    TEnvelopeSettings E = S.Envelope;
    TEnvelopeSettings Candidate = E;
    // The prefix codes must stay distinct, or no record could be read back.
    if (ReadBytes(Ini, QStringLiteral("envelope/prefix"), Candidate.Prefix) && Candidate.IsValid())
        E.Prefix = Candidate.Prefix;
    // Repeated values are fine here: the encoder adds the shift and the decoder subtracts it
    // modulo 256, so any byte can be undone.
    ReadBytes(Ini, QStringLiteral("envelope/shift"), E.Shift);
    // Both limits are accepted together or not at all. With offset_min=60 and offset_max=40, or
    // with one of them missing, both keep their defaults; taking one alone could give a minimum
    // above the maximum.
    int Min = 0, Max = 0;
    if (ReadInt(Ini.value(QStringLiteral("envelope/offset_min")).toString(), 1, 99, Min) &&
        ReadInt(Ini.value(QStringLiteral("envelope/offset_max")).toString(), 1, 99, Max) &&
        Min <= Max) {
        E.OffsetMin = Min;
        E.OffsetMax = Max;
    }
    S.Envelope = E;
    return S;
}
