// The user's camera setting: the record TGraphConfig, its one-line text form (the comma text
// stored in "Data\cam.cfg"), the hex forms it uses, and the capture speed file "Data\vspeed.dat".
// Texts are the program's 8-bit byte strings.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// An audio capture mode: the source's format as a media subtype and its numbers.
struct TAudioCapMode {
    QUuid SubType;
    quint32 SampleRate = 0; // samples per second
    quint32 SampleSize = 0; // bits per sample
    quint32 Channels = 0;
    quint32 AvgSampleRate = 0; // average bytes per second

    bool operator==(const TAudioCapMode &) const = default;
};

// A video capture mode. The frame rates are filled when a mode is read by index and are not part
// of the text form.
struct TVideoCapMode {
    QUuid SubType;
    quint32 Width = 0;
    quint32 Height = 0;
    quint32 Bits = 0;
    double FrameRate = 0;    // the format's own
    double MaxFrameRate = 0; // the fastest the source offers in this mode
    double MinFrameRate = 0; // the slowest

    bool operator==(const TVideoCapMode &) const = default;
};

class TGraphConfig {
public:
    TGraphConfig() { Reset(); }

    // Every field to its default, VCompState excepted.
    void Reset();
    // The record as comma text: the flags that are false, then every other item.
    QByteArray SaveToText() const;
    // Resets, then takes each item found in the text; a missing or malformed item gives its
    // default (a missing flag reads as true).
    void LoadFromText(const QByteArray &text);

    bool operator==(const TGraphConfig &) const = default;

    QByteArray VCapSource; // unique names of the chosen devices (the control's device lists)
    QByteArray ACapSource;
    QByteArray VComp;
    QByteArray AComp;
    TAudioCapMode ACapMode;
    TVideoCapMode VCapMode;
    QByteArray VCompState; // the video compressor's saved state
    bool WantCapture = false;
    bool WantPreview = false;
    bool WantBitmaps = false;
    bool WantAudio = false;
    bool WantDVAudio = false;
    bool WantAudioPreview = true;
    quint8 PixelFormat = 6;  // the control's BitmapPixelFormat, 0 to 8
    quint8 DVResolution = 1; // the control's DVResolution, 0 to 4
    QByteArray CaptureFileName;
    bool UseTempFile = false;
    QByteArray TempCaptureFileName;
    bool DoPreallocFile = false;
    quint32 PreallocFileSize = 0; // megabytes
};

// ---- Comma text ----

// The items joined by ","; an item holding a blank, a control character, a double quote or a
// comma is written in double quotes, each quote inside doubled.
QByteArray CommaText(const QList<QByteArray> &items);
// The items of a comma text: split at commas, blanks and control characters outside quotes; a
// quoted item runs to its closing quote (the rest of the text when there is none), a doubled
// quote inside it giving one quote.
QList<QByteArray> SplitCommaText(const QByteArray &text);
// The value of the first item whose text before its first "=" equals the key without regard to
// case; nullopt when no item has that key.
std::optional<QByteArray> CommaTextValue(const QList<QByteArray> &items, const QByteArray &key);

// ---- Hex forms ----

// Two upper-case hex digits per byte, high nibble first.
QByteArray BytesToHex(const QByteArray &bytes);
// An odd-length text gets a "0" in front; (length + 1) / 2 bytes, converted pair by pair from the
// front until a pair with a digit that is not hex, the rest staying zero.
QByteArray HexToBytes(const QByteArray &hex);
// The GUID's 16 bytes in memory order (its first three groups little-endian) as 32 hex digits.
QByteArray GUIDToHex(const QUuid &guid);
// The first 16 bytes of the hex text in memory order; missing bytes are zero.
QUuid HexToGUID(const QByteArray &hex);

// ---- "Data\cam.cfg" ----

// cam.cfg is far smaller than this: a larger file is not a camera setting.
constexpr qint64 kMaxCamConfigBytes = 64 * 1024;

// A settings text: one item at least carries a key of the record (found as LoadFromText finds
// it). Text of any other kind (another file, zero bytes) is not.
bool IsCaptureSettingsText(const QByteArray &text);
enum class TCamConfigFile { Missing, Damaged, Read };
// Reads "Data\cam.cfg" under the program folder into the record. Missing: the record is left
// as it was. Read: the record as LoadFromText makes it, each missing item taking its default.
// Damaged (unreadable, too large, or no settings text): the record is reset, so that no camera is
// chosen.
TCamConfigFile LoadCamConfigFile(const QString &folder, TGraphConfig &config);
// Writes the record's text as the whole of "Data\cam.cfg" (whole or not at all).
[[nodiscard]] bool SaveCamConfigFile(const QString &folder, const TGraphConfig &config);
// Deletes "Data\cam.cfg" when it exists.
void DeleteCamConfigFile(const QString &folder);

// ---- "Data\vspeed.dat": seconds between two sent camera frames ----

constexpr int kMinVideoSpeed = 1;
constexpr int kMaxVideoSpeed = 10;

// The first line of "Data\vspeed.dat" as SafeStrToInt reads it (0 for a line that is not a
// number); nullopt when the file does not exist or cannot be read.
std::optional<int> ReadVideoSpeedFile(const QString &folder);
// The capture speed in seconds, held to 1..10: a missing file or a value that is not above 0
// gives 1, a value above 10 gives 10. The frame timer's interval is this times 1000 ms.
int LoadVideoSpeed(const QString &folder);
// Writes the seconds (held to 1..10) as the only line of "Data\vspeed.dat".
[[nodiscard]] bool SaveVideoSpeed(const QString &folder, int seconds);
