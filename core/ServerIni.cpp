/*
 * Keeps the server settings in an INI file, with one group for the address and ports and one for
 * the envelope. Loading starts from the struct's defaults and replaces a value only when its text
 * passes a check, so a missing or malformed entry leaves the default in place without any report.
 * Saving rewrites the file from the struct, and loading calls it when the path does not exist.
 */
#include "core/ServerIni.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// QSettings reads "a,b,c" as a string list and a single value as a string.
QStringList ListValue(const QSettings &Ini, const QString &Key) {
    const QVariant V = Ini.value(Key);
    if (V.typeId() == QMetaType::QStringList)
        return V.toStringList();
    const QString S = V.toString();
    // Splitting an empty string would give one empty item, so a missing key is turned into an
    // empty list here.
    return S.isEmpty() ? QStringList() : S.split(QLatin1Char(','));
}

bool ReadInt(const QString &Text, int Min, int Max, int &Out) {
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok, 10);
    // Out is written only after this check, so callers keep their earlier value on failure; empty
    // text fails as well.
    if (!Ok || V < Min || V > Max)
        return false;
    Out = V;
    return true;
}

void ReadPort(const QSettings &Ini, const QString &Key, quint16 &Port) {
    int V = 0;
    // The range is checked before the narrowing: 70000 is refused here, while the cast alone would
    // turn it into 4464.
    if (ReadInt(Ini.value(Key).toString(), 1, 65535, V))
        Port = quint16(V);
}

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
    // Copied only after every item has passed, so a bad one cannot leave Out partly changed.
    Out = Values;
    return true;
}

template <size_t N> QStringList ByteList(const std::array<uint8_t, N> &Values) {
    QStringList Items;
    for (uint8_t V : Values)
        Items << QString::number(V);
    return Items;
}

// An address is one word of printable characters (a literal address or a host name).
bool PlausibleAddress(const QString &A) {
    if (A.isEmpty() || A.size() > 255)
        return false;
    for (QChar C : A)
        if (C.unicode() <= 0x20 || C.unicode() >= 0x7F)
            return false;
    return true;
}

} // namespace

bool SaveServerIni(const QString &Path, const TServerSettings &S) {
    const QFileInfo Info(Path);
    if (!QDir().mkpath(Info.absolutePath()))
        return false;
    QSettings Ini(Path, QSettings::IniFormat);
    // Drops keys already in the file that are not written below.
    Ini.clear();
    Ini.beginGroup(QStringLiteral("server"));
    Ini.setValue(QStringLiteral("address"), S.Address);
    Ini.setValue(QStringLiteral("chat_port"), S.ChatPort);
    Ini.setValue(QStringLiteral("voice_port"), S.VoicePort);
    Ini.setValue(QStringLiteral("video_port"), S.VideoPort);
    Ini.setValue(QStringLiteral("user_icon_port"), S.UserIconPort);
    Ini.setValue(QStringLiteral("room_icon_port"), S.RoomIconPort);
    Ini.setValue(QStringLiteral("file_port"), S.FilePort);
    Ini.setValue(QStringLiteral("http_port"), S.HttpPort);
    Ini.endGroup();
    Ini.beginGroup(QStringLiteral("envelope"));
    Ini.setValue(QStringLiteral("prefix"), ByteList(S.Envelope.Prefix));
    Ini.setValue(QStringLiteral("shift"), ByteList(S.Envelope.Shift));
    Ini.setValue(QStringLiteral("offset_min"), S.Envelope.OffsetMin);
    Ini.setValue(QStringLiteral("offset_max"), S.Envelope.OffsetMax);
    Ini.endGroup();
    // Writes the file now; otherwise the destructor would do it after status had been read, and a
    // failed write would go unseen.
    Ini.sync();
    return Ini.status() == QSettings::NoError;
}

TServerSettings LoadServerIni(const QString &Path) {
    TServerSettings S;
    if (!QFileInfo::exists(Path)) {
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

    TEnvelopeSettings E = S.Envelope;
    // Tried on a copy, so a refused prefix never reaches E; IsValid sees it beside the default
    // shift and offsets.
    TEnvelopeSettings Candidate = E;
    // The prefix codes must stay distinct, or no record could be read back.
    if (ReadBytes(Ini, QStringLiteral("envelope/prefix"), Candidate.Prefix) && Candidate.IsValid())
        E.Prefix = Candidate.Prefix;
    ReadBytes(Ini, QStringLiteral("envelope/shift"), E.Shift);
    int Min = 0, Max = 0;
    // The two bounds are taken as a pair: with offset_min 60 and offset_max 40, or with one of
    // them missing, both defaults stay.
    if (ReadInt(Ini.value(QStringLiteral("envelope/offset_min")).toString(), 1, 99, Min) &&
        ReadInt(Ini.value(QStringLiteral("envelope/offset_max")).toString(), 1, 99, Max) &&
        Min <= Max) {
        E.OffsetMin = Min;
        E.OffsetMax = Max;
    }
    S.Envelope = E;
    return S;
}
