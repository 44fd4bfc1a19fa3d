// The sound card's mixer as the mixer windows see it: devices, each with destination lines
// (the speaker side, the recording side, others), each destination with its source lines, and
// controls on every line. A line id is unique within its device; -1 is no line. Control values:
// one per channel for levels (fader, slider, number), one 0/1 for a switch (a mute control's 1
// means muted), one 0/1 per item for a list (the mixer and mux selectors: one item per source
// line). The real backend reads ALSA's mixer; tests install a fake.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace mixer {

enum class TComponentType { Speakers, WaveIn, Other };
enum class TControlClass { Custom, Fader, List, Meter, Number, Slider, Switch, Time };
enum class TControlType {
    Custom,
    Volume,
    Pan,
    Mute,
    OnOff,
    Loudness,
    Bass,
    Treble,
    Mixer,
    Mux,
    Peak
};

struct TControlInfo {
    int Id = -1;
    QString Name;     // the short name
    QString LongName; // the check box caption of a switch
    TControlClass Class = TControlClass::Custom;
    TControlType Type = TControlType::Custom;
    int Minimum = 0;
    int Maximum = 0;
    int Channels = 1;
    // A list control's items: the source lines it selects, by name and line id.
    QStringList Items;
    QList<int> ItemLines;
};

struct TLineInfo {
    int Id = -1;
    QString Name;
    QString ShortName;
    TComponentType Component = TComponentType::Other;
    QList<int> Sources; // a destination's source lines
    QList<int> Controls;
};

class TMixerBackend : public QObject {
    Q_OBJECT
public:
    ~TMixerBackend() override = default;
    virtual int DeviceCount() const = 0;
    // Empty for a device that is not there (any more).
    virtual QString ProductName(int device) const = 0;
    virtual QList<int> Destinations(int device) const = 0;
    virtual std::optional<TLineInfo> Line(int device, int lineId) const = 0;
    virtual std::optional<TControlInfo> Control(int device, int controlId) const = 0;
    virtual QList<int> Values(int device, int controlId) const = 0;
    // False when the control is gone or the card refused; values are held to the control's range.
    virtual bool SetValues(int device, int controlId, const QList<int> &values) = 0;

signals:
    // The device's lines or values changed, or the device went.
    void Changed(int device);
    // Raised before Changed when lines or controls came or went (the device going included).
    void LinesChanged(int device);
};

// The backend in use: the real one unless a test installed another.
TMixerBackend &CurrentMixer();
// Installs a backend (not owned; nullptr restores the real one).
void InstallMixer(TMixerBackend *backend);

} // namespace mixer
