// A mixer for tests: devices and lines as a test describes them, values kept in memory. Installs
// itself while it lives.
#pragma once

#include "platform/mixer/MixerBackend.h"

#include <QMap>

namespace mixer {

class TFakeMixer : public TMixerBackend {
    Q_OBJECT
public:
    TFakeMixer();
    ~TFakeMixer() override;

    // Building the fake: a device, then its lines and controls (ids are given by the test).
    int AddDevice(const QString &productName);
    void AddLine(int device, const TLineInfo &line, bool destination);
    void AddControl(int device, int lineId, const TControlInfo &control,
                    const QList<int> &values = {});
    // The device goes: it has no lines any more, and Changed is raised.
    void RemoveDevice(int device);
    // A value changed on the card (another program): Changed is raised.
    void SetFromOutside(int device, int controlId, const QList<int> &values);

    int DeviceCount() const override;
    QString ProductName(int device) const override;
    QList<int> Destinations(int device) const override;
    std::optional<TLineInfo> Line(int device, int lineId) const override;
    std::optional<TControlInfo> Control(int device, int controlId) const override;
    QList<int> Values(int device, int controlId) const override;
    bool SetValues(int device, int controlId, const QList<int> &values) override;

    int SetCount = 0;

private:
    struct Device {
        QString Product;
        bool Present = true;
        QList<int> Destinations;
        QMap<int, TLineInfo> Lines;
        QMap<int, TControlInfo> Controls;
        QMap<int, QList<int>> Values;
    };
    QList<Device> FDevices;
};

// A device like a sound card's: "Speaker" (Volume, Mute, Bass) with "Wave" and "CD Player"
// (Volume, Mute; Wave has a pan too), "Recording" with "Microphone" and "Line In" selected by a
// mux, and "Microphone" with a "Boost" switch. Line and control ids are the constants below.
struct TSampleCard {
    static constexpr int kSpeaker = 0, kRecording = 1, kWave = 10, kCd = 11, kMic = 20,
                         kLineIn = 21;
    static constexpr int kSpeakerVolume = 100, kSpeakerMute = 101, kBass = 102, kWaveVolume = 103,
                         kWavePan = 104, kWaveMute = 105, kCdVolume = 106, kCdMute = 107,
                         kRecVolume = 108, kMux = 109, kMicVolume = 110, kMicBoost = 111,
                         kLineInVolume = 112;
    static int AddTo(TFakeMixer &mixer, const QString &productName = "Sample Card");
};

} // namespace mixer
