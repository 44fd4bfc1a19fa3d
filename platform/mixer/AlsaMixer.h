// The mixer over ALSA's simple mixer interface (alsa-lib). Each ALSA control device ("default",
// "hw:0", "pulse", ...) is a mixer device. Its playback side is the speaker destination: the
// "Master" element's volume and switch are the destination's own controls, "Bass" and "Treble"
// its tone controls, the other playback elements with a volume its source lines, and playback
// elements with only a switch its other switches. Its capture side is the wave-input destination:
// the "Capture" element's volume and switch are the destination's own, the other capture
// elements its source lines, and their capture switches one selector on the destination (a mux
// when the card lets one source record at a time, else a mixer). Changes on the card arrive
// through the mixer's poll descriptors; a device that fails (unplugged) is closed and has no
// lines.
#pragma once

#include "platform/mixer/MixerBackend.h"

#include <QMap>
#include <QVector>

#include <memory>

class QSocketNotifier;

namespace mixer {

class TAlsaMixer : public TMixerBackend {
    Q_OBJECT
public:
    // The control devices to open, in device order; those that fail to open are left out.
    explicit TAlsaMixer(const QStringList &deviceNames);
    ~TAlsaMixer() override;

    // "default", then every sound card ("hw:N").
    static QStringList SystemDevices();

    int DeviceCount() const override;
    QString ProductName(int device) const override;
    QList<int> Destinations(int device) const override;
    std::optional<TLineInfo> Line(int device, int lineId) const override;
    std::optional<TControlInfo> Control(int device, int controlId) const override;
    QList<int> Values(int device, int controlId) const override;
    bool SetValues(int device, int controlId, const QList<int> &values) override;

    struct Device;

private:
    void HandleEvents(int device);
    std::vector<std::unique_ptr<Device>> FDevices;
};

} // namespace mixer
