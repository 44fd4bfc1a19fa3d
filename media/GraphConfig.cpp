/*
 * Turns the capture settings into one line of comma-separated key=value items and back, and keeps
 * that line, along with a separate video speed number, in files under a given folder. Saving
 * collects the items and CommaText quotes and joins them. Loading splits the text once into Items,
 * which looks up each key and replaces a missing or malformed value with a fallback, so
 * LoadFromText has no failure to report. LoadCamConfigFile therefore checks the size and looks for
 * a known key before it hands the text on.
 */
#include "media/GraphConfig.h"

#include "core/client/pub.h"
#include "core/wire/FileWrite.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace {

// Used both by Reset and by LoadFromText when the text gives no name.
const QByteArray kDefaultCaptureFileName = "capture.avi";
const QByteArray kDefaultTempCaptureFileName = "captemp.avi";
const QString kCamConfigName = QStringLiteral("Data\\cam.cfg");
const QString kVideoSpeedName = QStringLiteral("Data\\vspeed.dat");

// Every key of the record's text.
const char *const kKeys[] = {"WantBitmaps",
                             "WantCapture",
                             "WantPreview",
                             "WantDVAudio",
                             "WantAudio",
                             "WantAudioPreview",
                             "DoPreallocFile",
                             "UseTempFile",
                             "PreallocFileSize",
                             "TempCaptureFileName",
                             "CaptureFileName",
                             "DVResolution",
                             "PixelFormat",
                             "VCapSource",
                             "ACapSource",
                             "AComp",
                             "VComp",
                             "ACapModeMediaSubType",
                             "ACapModeSampleRate",
                             "ACapModeAvgSampleRate",
                             "ACapModeSampleSize",
                             "ACapModeChannels",
                             "VCapModeMediaSubType",
                             "VCapModeWidth",
                             "VCapModeHeight",
                             "VCapModeBits",
                             "VCompState"};

// These are the characters that would end an unquoted item in SplitCommaText or be mistaken for
// quoting. An empty item needs no quotes.
bool NeedsQuotes(const QByteArray &item) {
    return std::any_of(item.begin(), item.end(),
                       [](char c) { return quint8(c) <= quint8(' ') || c == '"' || c == ','; });
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there and count as
// a blank, breaking names with non-ASCII letters.
bool Separator(char c) { return quint8(c) <= quint8(' '); }

// A decimal number with an optional sign within [min, max]; nullopt for anything else.
std::optional<qint64> Decimal(const QByteArray &text, qint64 min, qint64 max) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text and a lone sign are not numbers.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        // The value is at most 2^40 before each step, so ten times it plus a digit stays far
        // inside 64 bits however many digits follow.
        value = value * 10 + (c - '0');
        if (value > (qint64(1) << 40)) // far past any field: no overflow below
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // The range is checked after the sign is applied, so "-5" with a minimum of 0 is refused and
    // the caller's fallback is used.
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The values of one text, each looked up once.
class Items {
public:
    explicit Items(const QByteArray &text) : FItems(SplitCommaText(text)) {}

    // A missing key and an empty value look the same here. A caller that must tell them apart
    // needs CommaTextValue.
    QByteArray Text(const char *key) const {
        return CommaTextValue(FItems, key).value_or(QByteArray());
    }
    // A flag: the number with 1 when missing or not a number; true above 0.
    bool Flag(const char *key) const {
        // SaveToText writes a flag only when it is off, so a missing key has to mean on:
        // "WantAudio=0" gives false, no such item gives true, and so does "WantAudio=abc".
        return Number(key, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                      1) > 0;
    }
    qint64 Number(const char *key, qint64 min, qint64 max, qint64 fallback) const {
        const std::optional<QByteArray> value = CommaTextValue(FItems, key);
        if (!value)
            return fallback;
        // A value out of range is not clamped but replaced: "VCapModeWidth=-5" read with a minimum
        // of 0 gives the fallback 0.
        return Decimal(*value, min, max).value_or(fallback);
    }
    quint32 Unsigned(const char *key) const {
        return quint32(Number(key, 0, std::numeric_limits<quint32>::max(), 0));
    }
    // An 8-bit setting: the number's low 8 bits, the fallback above the highest value.
    quint8 Small(const char *key, quint8 fallback, quint8 highest) const {
        // With fallback 6 and highest 8, "260" has the low bits 4 and gives 4, "9" is too high and
        // gives 6, and "-1" becomes 255 and gives 6 as well.
        const quint8 low = quint8(Number(key, std::numeric_limits<qint32>::min(),
                                         std::numeric_limits<qint32>::max(), fallback) &
                                  0xFF);
        return low > highest ? fallback : low;
    }

private:
    QList<QByteArray> FItems;
};

} // namespace

// These defaults differ from what LoadFromText makes of an empty text: there a missing flag reads
// as true, while here the flags are false apart from WantAudioPreview.
void TGraphConfig::Reset() {
    VCapSource.clear();
    ACapSource.clear();
    VComp.clear();
    AComp.clear();
    ACapMode = {};
    VCapMode = {};
    WantCapture = false;
    WantPreview = false;
    WantBitmaps = false;
    WantAudio = false;
    WantDVAudio = false;
    WantAudioPreview = true;
    // This number and the next are also the fallbacks in LoadFromText; the two places have to
    // change together.
    PixelFormat = 6;
    DVResolution = 1;
    CaptureFileName = kDefaultCaptureFileName;
    UseTempFile = false;
    TempCaptureFileName = kDefaultTempCaptureFileName;
    DoPreallocFile = false;
    PreallocFileSize = 0;
}

QByteArray TGraphConfig::SaveToText() const {
    QList<QByteArray> items;
    // A flag that is on leaves no item, which Flag reads back as true. A new key, flag or not,
    // also belongs in LoadFromText and in kKeys, or a text holding that key alone would not be
    // recognised.
    const auto off = [&](bool flag, const char *key) {
        if (!flag)
            items.append(QByteArray(key) + "=0");
    };
    // The value goes in unescaped: CommaText quotes the whole item where needed, and a further '='
    // does no harm because the lookup splits at the first one.
    const auto item = [&](const char *key, const QByteArray &value) {
        items.append(QByteArray(key) + '=' + value);
    };
    off(WantBitmaps, "WantBitmaps");
    off(WantCapture, "WantCapture");
    off(WantPreview, "WantPreview");
    off(WantDVAudio, "WantDVAudio");
    off(WantAudio, "WantAudio");
    off(WantAudioPreview, "WantAudioPreview");
    off(DoPreallocFile, "DoPreallocFile");
    off(UseTempFile, "UseTempFile");
    item("PreallocFileSize", QByteArray::number(PreallocFileSize));
    item("TempCaptureFileName", TempCaptureFileName);
    item("CaptureFileName", CaptureFileName);
    item("DVResolution", QByteArray::number(DVResolution));
    item("PixelFormat", QByteArray::number(PixelFormat));
    item("VCapSource", VCapSource);
    item("ACapSource", ACapSource);
    item("AComp", AComp);
    item("VComp", VComp);
    item("ACapModeMediaSubType", GUIDToHex(ACapMode.SubType));
    item("ACapModeSampleRate", QByteArray::number(ACapMode.SampleRate));
    item("ACapModeAvgSampleRate", QByteArray::number(ACapMode.AvgSampleRate));
    item("ACapModeSampleSize", QByteArray::number(ACapMode.SampleSize));
    item("ACapModeChannels", QByteArray::number(ACapMode.Channels));
    item("VCapModeMediaSubType", GUIDToHex(VCapMode.SubType));
    item("VCapModeWidth", QByteArray::number(VCapMode.Width));
    item("VCapModeHeight", QByteArray::number(VCapMode.Height));
    item("VCapModeBits", QByteArray::number(VCapMode.Bits));
    // Raw bytes are written as hex, so no byte of them can act as a comma, quote or blank.
    item("VCompState", BytesToHex(VCompState));
    return CommaText(items);
}

void TGraphConfig::LoadFromText(const QByteArray &text) {
    Reset();
    const Items in(text);
    WantBitmaps = in.Flag("WantBitmaps");
    WantCapture = in.Flag("WantCapture");
    WantPreview = in.Flag("WantPreview");
    WantDVAudio = in.Flag("WantDVAudio");
    WantAudio = in.Flag("WantAudio");
    WantAudioPreview = in.Flag("WantAudioPreview");
    DoPreallocFile = in.Flag("DoPreallocFile");
    UseTempFile = in.Flag("UseTempFile");
    PreallocFileSize = in.Unsigned("PreallocFileSize");
    TempCaptureFileName = in.Text("TempCaptureFileName");
    // An item such as "CaptureFileName=" counts as no name, so neither file name is empty after
    // loading.
    if (TempCaptureFileName.isEmpty())
        TempCaptureFileName = kDefaultTempCaptureFileName;
    CaptureFileName = in.Text("CaptureFileName");
    if (CaptureFileName.isEmpty())
        CaptureFileName = kDefaultCaptureFileName;
    DVResolution = in.Small("DVResolution", 1, 4);
    PixelFormat = in.Small("PixelFormat", 6, 8);
    VCapSource = in.Text("VCapSource");
    ACapSource = in.Text("ACapSource");
    AComp = in.Text("AComp");
    VComp = in.Text("VComp");
    // A missing or empty item ends as sixteen zero bytes, which is the null GUID.
    ACapMode.SubType = HexToGUID(in.Text("ACapModeMediaSubType"));
    ACapMode.SampleRate = in.Unsigned("ACapModeSampleRate");
    ACapMode.AvgSampleRate = in.Unsigned("ACapModeAvgSampleRate");
    ACapMode.SampleSize = in.Unsigned("ACapModeSampleSize");
    ACapMode.Channels = in.Unsigned("ACapModeChannels");
    VCapMode.SubType = HexToGUID(in.Text("VCapModeMediaSubType"));
    VCapMode.Width = in.Unsigned("VCapModeWidth");
    VCapMode.Height = in.Unsigned("VCapModeHeight");
    VCapMode.Bits = in.Unsigned("VCapModeBits");
    VCompState = HexToBytes(in.Text("VCompState"));
}

QByteArray CommaText(const QList<QByteArray> &items) {
    QByteArray out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const QByteArray &item = items.at(i);
        // The item A=x y becomes "A=x y" in quotes, while B=1 stays bare. Quotes inside are
        // doubled before the outer pair is added, so that SplitCommaText can tell them from the
        // closing one.
        if (NeedsQuotes(item)) {
            QByteArray quoted = item;
            quoted.replace('"', "\"\"");
            out += '"' + quoted + '"';
        } else {
            out += item;
        }
    }
    return out;
}

// Blanks and control characters part items just as commas do, but only commas can make empty ones:
// a b,,"c,d" gives a, b, an empty item and c,d.
QList<QByteArray> SplitCommaText(const QByteArray &text) {
    QList<QByteArray> items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && Separator(text[i]))
        ++i;
    while (i < n) {
        QByteArray item;
        if (text[i] == '"') {
            ++i;
            // Inside quotes blanks and commas are plain content. If the closing quote is missing,
            // the item runs to the end of the text.
            while (i < n) {
                if (text[i] == '"') {
                    // Two quotes in a row stand for one quote in the value, and the item goes on.
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // This may take nothing when the item starts at a comma. The loop still moves on,
            // because that comma is consumed below.
            while (i < n && !Separator(text[i]) && text[i] != ',')
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        while (i < n && Separator(text[i]))
            ++i;
        if (i < n && text[i] == ',') {
            if (i + 1 == n)
                items.append(QByteArray()); // a comma at the very end: one more, empty item
            ++i;
            while (i < n && Separator(text[i]))
                ++i;
        }
    }
    return items;
}

// The first item with the key wins and letter case is ignored. An item without '=' is skipped, and
// a key with nothing after '=' gives an empty value, not nullopt.
std::optional<QByteArray> CommaTextValue(const QList<QByteArray> &items, const QByteArray &key) {
    for (const QByteArray &item : items) {
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            continue;
        // The whole name is compared, so a key that is the start of a longer one does not match
        // it. For "CaptureFileName=a=b.avi" the value is a=b.avi.
        if (item.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return std::nullopt;
}

QByteArray BytesToHex(const QByteArray &bytes) { return bytes.toHex().toUpper(); }

QByteArray HexToBytes(const QByteArray &hex) {
    // An odd count of digits gets a leading zero: "ABC" is read as 0A BC.
    const QByteArray digits = hex.size() % 2 ? '0' + hex : hex;
    QByteArray bytes(digits.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(digits[2 * i]);
        const int low = HexDigit(digits[2 * i + 1]);
        // The first pair that is not hex ends the reading, but the length stays and the rest
        // remains zero: "41ZZ42" gives 41 00 00.
        if (high < 0 || low < 0)
            break;
        bytes[i] = char(high * 16 + low);
    }
    return bytes;
}

// The first three fields are stored low byte first and the last eight bytes in order, by shifts
// that do not depend on the machine's byte order. 00112233-4455-6677-8899-AABBCCDDEEFF becomes
// 33221100554477668899AABBCCDDEEFF. HexToGUID has to mirror this layout.
QByteArray GUIDToHex(const QUuid &guid) {
    QByteArray bytes(16, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(guid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = char(guid.data2 >> (8 * i));
        bytes[6 + i] = char(guid.data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = char(guid.data4[i]);
    return BytesToHex(bytes);
}

QUuid HexToGUID(const QByteArray &hex) {
    QByteArray bytes = HexToBytes(hex);
    // Short input is filled with zeros and long input cut, so the indexes up to 15 below always
    // exist.
    bytes.resize(16, '\0');
    const auto byte = [&](int i) { return quint8(bytes[i]); };
    // The top byte is made unsigned before the shift, since as an int a value from 0x80 up would
    // be shifted into the sign bit.
    const uint data1 = byte(0) | byte(1) << 8 | byte(2) << 16 | uint(byte(3)) << 24;
    const ushort data2 = ushort(byte(4) | byte(5) << 8);
    const ushort data3 = ushort(byte(6) | byte(7) << 8);
    return QUuid(data1, data2, data3, byte(8), byte(9), byte(10), byte(11), byte(12), byte(13),
                 byte(14), byte(15));
}

bool IsCaptureSettingsText(const QByteArray &text) {
    const QList<QByteArray> items = SplitCommaText(text);
    // One known key is enough, whatever its value and whatever else the text holds.
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](const char *key) { return CommaTextValue(items, key).has_value(); });
}

TCamConfigFile LoadCamConfigFile(const QString &folder, TGraphConfig &config) {
    QFile in(ResolveUnder(folder, kCamConfigName));
    // This return comes before Reset, so with no file the caller's config keeps its values. On
    // Damaged it is left as Reset made it.
    if (!in.exists())
        return TCamConfigFile::Missing;
    config.Reset();
    if (!in.open(QIODevice::ReadOnly))
        return TCamConfigFile::Damaged;
    // One byte more than the limit is asked for, so that a file over the limit shows itself
    // without being read whole.
    const QByteArray text = in.read(kMaxCamConfigBytes + 1);
    if (text.size() > kMaxCamConfigBytes || !in.atEnd() || !IsCaptureSettingsText(text))
        return TCamConfigFile::Damaged;
    // An item that is missing (an older or hand-made file, one cut short) takes its default.
    config.LoadFromText(text);
    return TCamConfigFile::Read;
}

bool SaveCamConfigFile(const QString &folder, const TGraphConfig &config) {
    return WriteFileBytes(ResolveUnder(folder, kCamConfigName), config.SaveToText());
}

void DeleteCamConfigFile(const QString &folder) {
    // The existence test makes deleting an absent file do nothing. Once the file is gone,
    // LoadCamConfigFile answers Missing.
    const QString path = ResolveUnder(folder, kCamConfigName);
    if (QFile::exists(path))
        QFile::remove(path);
}

// Gives the number as the file has it, without holding it to the limits; nullopt means the file is
// absent or could not be opened. LoadVideoSpeed applies the limits.
std::optional<int> ReadVideoSpeedFile(const QString &folder) {
    QFile in(ResolveUnder(folder, kVideoSpeedName));
    if (!in.exists() || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first line is all that counts, and a number has at most nine digits.
    const QList<QByteArray> lines = SplitLines(in.read(64));
    return lines.isEmpty() ? 0 : SafeStrToInt(lines.first());
}

int LoadVideoSpeed(const QString &folder) {
    // No file counts as the lowest speed value, and a number outside the limits is moved to the
    // nearer one.
    const int seconds = ReadVideoSpeedFile(folder).value_or(kMinVideoSpeed);
    if (seconds < kMinVideoSpeed)
        return kMinVideoSpeed;
    return std::min(seconds, kMaxVideoSpeed);
}

bool SaveVideoSpeed(const QString &folder, int seconds) {
    // Held to the same limits as on loading, so a saved value reads back unchanged.
    const int held = std::clamp(seconds, kMinVideoSpeed, kMaxVideoSpeed);
    return WriteFileBytes(ResolveUnder(folder, kVideoSpeedName),
                          JoinLines({QByteArray::number(held)}));
}
