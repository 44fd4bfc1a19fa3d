/*
 * Keeps devices, lines, controls and values in memory and answers the backend interface from them.
 * The Add calls fill these tables without raising signals, so a card is described in order: the
 * device, its lines, then the controls on those lines. Lookups treat a device whose product name
 * comes back empty as gone, so a fake device needs a non-empty name to be seen. Value changes and
 * removal update the tables first and raise the signals afterwards, so a slot that reads back sees
 * the new state.
 */
#include "platform/mixer/FakeMixer.h"

#include <algorithm>

namespace mixer {

TFakeMixer::TFakeMixer() { InstallMixer(this); }

// Puts back the real backend, not one that was installed before this fake, so fakes do not nest.
TFakeMixer::~TFakeMixer() { InstallMixer(nullptr); }

int TFakeMixer::AddDevice(const QString &productName) {
    Device device;
    device.Product = productName;
    FDevices.append(device);
    return FDevices.size() - 1;
}

// Adding an id again replaces the stored line along with its control list, so a line has to be
// added before its controls.
void TFakeMixer::AddLine(int device, const TLineInfo &line, bool destination) {
    Device &d = FDevices[device];
    d.Lines.insert(line.Id, line);
    if (destination)
        d.Destinations.append(line.Id);
}

void TFakeMixer::AddControl(int device, int lineId, const TControlInfo &control,
                            const QList<int> &values) {
    Device &d = FDevices[device];
    d.Controls.insert(control.Id, control);
    d.Lines[lineId].Controls.append(control.Id);
    QList<int> v = values;
    const int count = control.Class == TControlClass::List ? control.Items.size()
                                                            : std::max(1, control.Channels);
    // Short value lists are filled up with the minimum, so a reader finds one value per channel or
    // list item: a two-channel fader from 0 given {40000} holds {40000, 0}.
    while (v.size() < count)
        v.append(control.Minimum);
    d.Values.insert(control.Id, v);
}

// The entry stays in the list, marked absent, so the indices of the other devices do not shift.
void TFakeMixer::RemoveDevice(int device) {
    FDevices[device].Present = false;
    emit LinesChanged(device);
    emit Changed(device);
}

// Stores the values as given, without holding them to the range, and leaves SetCount alone, so a
// test can tell outside changes from writes made through SetValues.
void TFakeMixer::SetFromOutside(int device, int controlId, const QList<int> &values) {
    FDevices[device].Values[controlId] = values;
    emit Changed(device);
}

int TFakeMixer::DeviceCount() const { return FDevices.size(); }

QString TFakeMixer::ProductName(int device) const {
    // The presence test for the lookups below, which rely on its range check before they index
    // FDevices.
    if (device < 0 || device >= FDevices.size() || !FDevices[device].Present)
        return {};
    return FDevices[device].Product;
}

QList<int> TFakeMixer::Destinations(int device) const {
    if (ProductName(device).isEmpty())
        return {};
    return FDevices[device].Destinations;
}

std::optional<TLineInfo> TFakeMixer::Line(int device, int lineId) const {
    if (ProductName(device).isEmpty() || !FDevices[device].Lines.contains(lineId))
        return std::nullopt;
    return FDevices[device].Lines.value(lineId);
}

std::optional<TControlInfo> TFakeMixer::Control(int device, int controlId) const {
    if (ProductName(device).isEmpty() || !FDevices[device].Controls.contains(controlId))
        return std::nullopt;
    return FDevices[device].Controls.value(controlId);
}

QList<int> TFakeMixer::Values(int device, int controlId) const {
    if (ProductName(device).isEmpty())
        return {};
    return FDevices[device].Values.value(controlId);
}

bool TFakeMixer::SetValues(int device, int controlId, const QList<int> &values) {
    const auto control = Control(device, controlId);
    if (!control)
        return false;
    QList<int> held;
    // The upper bound is raised to the minimum if it lies below it, because std::clamp is
    // undefined for reversed bounds. A pan of 40000 is held at 32767.
    for (int v : values)
        held.append(std::clamp(v, control->Minimum, std::max(control->Minimum, control->Maximum)));
    // Counts accepted writes; a call for a missing control has already returned false.
    ++SetCount;
    FDevices[device].Values[controlId] = held;
    emit Changed(device);
    return true;
}

int TSampleCard::AddTo(TFakeMixer &mixer, const QString &productName) {
    const int d = mixer.AddDevice(productName);
    auto line = [&](int id, const QString &name, TComponentType type, QList<int> sources,
                    bool destination) {
        TLineInfo l;
        l.Id = id;
        l.Name = name;
        l.ShortName = name.left(16);
        l.Component = type;
        l.Sources = sources;
        mixer.AddLine(d, l, destination);
    };
    auto control = [&](int lineId, int id, const QString &name, TControlClass c, TControlType t,
                       int channels, QList<int> values, QStringList items = {},
                       QList<int> itemLines = {}) {
        TControlInfo info;
        info.Id = id;
        info.Name = name;
        info.LongName = name;
        info.Class = c;
        info.Type = t;
        info.Minimum = 0;
        info.Maximum = c == TControlClass::Switch || c == TControlClass::List ? 1 : 65535;
        // Pan is signed with 0 as the centre, so it overrides the 0 to 65535 range set just above.
        if (t == TControlType::Pan) {
            info.Minimum = -32768;
            info.Maximum = 32767;
        }
        info.Channels = channels;
        info.Items = items;
        info.ItemLines = itemLines;
        mixer.AddControl(d, lineId, info, values);
    };
    using C = TControlClass;
    using T = TControlType;
    line(kSpeaker, "Speaker", TComponentType::Speakers, {kWave, kCd}, true);
    line(kRecording, "Recording", TComponentType::WaveIn, {kMic, kLineIn}, true);
    line(kWave, "Wave", TComponentType::Other, {}, false);
    line(kCd, "CD Player", TComponentType::Other, {}, false);
    line(kMic, "Microphone", TComponentType::Other, {}, false);
    line(kLineIn, "Line In", TComponentType::Other, {}, false);
    control(kSpeaker, kSpeakerVolume, "Volume", C::Fader, T::Volume, 2, {40000, 40000});
    control(kSpeaker, kSpeakerMute, "Mute", C::Switch, T::Mute, 1, {0});
    control(kSpeaker, kBass, "Bass", C::Fader, T::Bass, 1, {32768});
    control(kWave, kWaveVolume, "Volume", C::Fader, T::Volume, 2, {50000, 30000});
    control(kWave, kWavePan, "Pan", C::Slider, T::Pan, 1, {0});
    control(kWave, kWaveMute, "Mute", C::Switch, T::Mute, 1, {0});
    control(kCd, kCdVolume, "Volume", C::Fader, T::Volume, 2, {20000, 20000});
    control(kCd, kCdMute, "Mute", C::Switch, T::Mute, 1, {1});
    control(kRecording, kRecVolume, "Volume", C::Fader, T::Volume, 2, {60000, 60000});
    // Values, item names and item lines run in parallel: {1, 0} means the microphone is selected
    // and Line In is not.
    control(kRecording, kMux, "Recording Source", C::List, T::Mux, 1, {1, 0},
            {"Microphone", "Line In"}, {kMic, kLineIn});
    control(kMic, kMicVolume, "Volume", C::Fader, T::Volume, 1, {30000});
    control(kMic, kMicBoost, "Boost", C::Switch, T::OnOff, 1, {0});
    control(kLineIn, kLineInVolume, "Volume", C::Fader, T::Volume, 2, {10000, 10000});
    return d;
}

} // namespace mixer
