/*
 * Shows the ALSA simple mixer elements of each opened device as lines and numbered controls. The
 * constructor opens the devices and hooks their poll descriptors into the Qt event loop; Build
 * turns the active elements into a playback and a capture destination, the source lines feeding
 * them, and a binding for every control. Values and SetValues go from a control id through its
 * binding to the element and translate between ALSA's switches and mute values. When a descriptor
 * signals, HandleEvents lets ALSA take in the events, builds the tables again and reports it, so
 * control ids hold only until the next LinesChanged.
 */
#include "platform/mixer/AlsaMixer.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <vector>

namespace mixer {

namespace {

// The role picks the ALSA call and the sense of the value. PlayMute and PlayOnOff use the same
// playback switch, but mute is the reverse of it, because an ALSA switch at 1 lets the sound
// through.
enum class TRole { PlayVolume, PlayMute, PlayOnOff, CaptureVolume, CaptureMute, CaptureSelector };

// Where a control's values live: one element (or, for the selector, one per item).
struct TBinding {
    TRole Role;
    // Kept as name and index rather than as an element pointer, since ALSA can remove elements
    // while events are handled; Find looks the pair up at each use.
    QByteArray Element;
    unsigned Index = 0;
    // In the same order as the selector's Items and ItemLines, so one position means the same
    // source in all three.
    QList<std::pair<QByteArray, unsigned>> Items;
};

QString ElementName(snd_mixer_elem_t *elem) {
    const QString name = QString::fromUtf8(snd_mixer_selem_get_name(elem));
    const unsigned index = snd_mixer_selem_get_index(elem);
    return index > 0 ? QStringLiteral("%1 %2").arg(name).arg(index) : name;
}

// Only the front pair is counted, so an element with surround channels still gives 2, and Channel
// can map positions 0 and 1 to left and right.
int PlaybackChannels(snd_mixer_elem_t *elem) {
    if (snd_mixer_selem_is_playback_mono(elem))
        return 1;
    return snd_mixer_selem_has_playback_channel(elem, SND_MIXER_SCHN_FRONT_RIGHT) ? 2 : 1;
}

int CaptureChannels(snd_mixer_elem_t *elem) {
    if (snd_mixer_selem_is_capture_mono(elem))
        return 1;
    return snd_mixer_selem_has_capture_channel(elem, SND_MIXER_SCHN_FRONT_RIGHT) ? 2 : 1;
}

snd_mixer_selem_channel_id_t Channel(int i) {
    return i == 0 ? SND_MIXER_SCHN_FRONT_LEFT : SND_MIXER_SCHN_FRONT_RIGHT;
}

} // namespace

// One opened mixer and the tables built from it. It owns Handle; after Close it stays in FDevices
// with empty tables, so the indexes of the other devices do not move.
struct TAlsaMixer::Device {
    QByteArray Name;
    QString Product;
    snd_mixer_t *Handle = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> Notifiers;
    QList<int> Destinations;
    QMap<int, TLineInfo> Lines;
    QMap<int, TControlInfo> Controls;
    QMap<int, TBinding> Bindings;

    ~Device() { Close(); }

    void Close() {
        // The notifiers go first because they watch descriptors that snd_mixer_close closes.
        Notifiers.clear();
        if (Handle)
            snd_mixer_close(Handle);
        Handle = nullptr;
        Destinations.clear();
        Lines.clear();
        Controls.clear();
        Bindings.clear();
    }

    snd_mixer_elem_t *Find(const QByteArray &name, unsigned index) const {
        if (!Handle)
            return nullptr;
        snd_mixer_selem_id_t *sid = nullptr;
        snd_mixer_selem_id_alloca(&sid);
        snd_mixer_selem_id_set_name(sid, name.constData());
        snd_mixer_selem_id_set_index(sid, index);
        return snd_mixer_find_selem(Handle, sid);
    }

    int AddControl(int lineId, TControlInfo info, TBinding binding) {
        // Build clears Controls and nothing removes a single entry, so size + 1 is a new id,
        // counting from 1 in the order of the calls.
        info.Id = Controls.size() + 1;
        if (info.LongName.isEmpty())
            info.LongName = info.Name;
        Controls.insert(info.Id, info);
        Bindings.insert(info.Id, binding);
        // The line must have been added before: operator[] would otherwise create an empty line
        // under this id.
        Lines[lineId].Controls.append(info.Id);
        return info.Id;
    }

    void AddLevel(int lineId, snd_mixer_elem_t *elem, bool capture, TControlType type,
                  const QString &name) {
        long min = 0, max = 0;
        if (capture)
            snd_mixer_selem_get_capture_volume_range(elem, &min, &max);
        else
            snd_mixer_selem_get_playback_volume_range(elem, &min, &max);
        TControlInfo info;
        info.Name = name;
        info.Class = TControlClass::Fader;
        info.Type = type;
        info.Minimum = int(min);
        info.Maximum = int(max);
        info.Channels = capture ? CaptureChannels(elem) : PlaybackChannels(elem);
        AddControl(lineId, info,
                   {capture ? TRole::CaptureVolume : TRole::PlayVolume,
                    snd_mixer_selem_get_name(elem), snd_mixer_selem_get_index(elem), {}});
    }

    void AddSwitch(int lineId, snd_mixer_elem_t *elem, TRole role, TControlType type,
                   const QString &name) {
        TControlInfo info;
        info.Name = name;
        info.LongName = type == TControlType::Mute ? QStringLiteral("Mute") : name;
        info.Class = TControlClass::Switch;
        info.Type = type;
        info.Minimum = 0;
        info.Maximum = 1;
        AddControl(lineId, info,
                   {role, snd_mixer_selem_get_name(elem), snd_mixer_selem_get_index(elem), {}});
    }

    void AddLine(int id, const QString &name, TComponentType component) {
        TLineInfo line;
        line.Id = id;
        line.Name = name;
        line.ShortName = name.left(16);
        line.Component = component;
        Lines.insert(id, line);
    }

    // The lines and their controls, as text: what a rebuild compares.
    QString Layout() const {
        // For a Master with volume and mute the text begins "0 Master: 1 Volume 2 Mute". Ids and
        // names count; ranges, channels and selector items do not enter it.
        QString text;
        for (const TLineInfo &line : Lines) {
            text += QStringLiteral("%1 %2:").arg(line.Id).arg(line.Name);
            for (int c : line.Controls)
                text += QStringLiteral(" %1 %2").arg(c).arg(Controls.value(c).Name);
            text += '\n';
        }
        return text;
    }

    // The lines and controls from the elements the mixer has now.
    void Build() {
        Destinations.clear();
        Lines.clear();
        Controls.clear();
        Bindings.clear();
        if (!Handle)
            return;
        std::vector<snd_mixer_elem_t *> elements;
        for (snd_mixer_elem_t *e = snd_mixer_first_elem(Handle); e; e = snd_mixer_elem_next(e))
            if (snd_mixer_selem_is_active(e))
                elements.push_back(e);
        // Only index 0 counts as the element of that name; a second "Master" with index 1 is
        // treated like any other element.
        auto named = [&](const char *name) -> snd_mixer_elem_t * {
            for (snd_mixer_elem_t *e : elements)
                if (qstrcmp(snd_mixer_selem_get_name(e), name) == 0 &&
                    snd_mixer_selem_get_index(e) == 0)
                    return e;
            return nullptr;
        };
        const bool anyPlayback = std::any_of(elements.begin(), elements.end(), [](auto *e) {
            return snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e);
        });
        const bool anyCapture = std::any_of(elements.begin(), elements.end(), [](auto *e) {
            return snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e);
        });

        // Destinations are 0 and 1, playback sources count from 1000 and capture sources from
        // 2000, which keeps them apart in the Lines map: Master, PCM and Headphone, each with a
        // playback volume, become 0, 1000 and 1001.
        constexpr int kSpeakers = 0, kWaveIn = 1;
        if (anyPlayback) {
            snd_mixer_elem_t *master = named("Master");
            AddLine(kSpeakers, master ? QStringLiteral("Master") : QStringLiteral("Playback"),
                    TComponentType::Speakers);
            Destinations.append(kSpeakers);
            if (master && snd_mixer_selem_has_playback_volume(master))
                AddLevel(kSpeakers, master, false, TControlType::Volume, "Volume");
            if (master && snd_mixer_selem_has_playback_switch(master))
                AddSwitch(kSpeakers, master, TRole::PlayMute, TControlType::Mute, "Mute");
            for (const char *tone : {"Bass", "Treble"})
                if (snd_mixer_elem_t *e = named(tone); e && snd_mixer_selem_has_playback_volume(e))
                    AddLevel(kSpeakers, e, false,
                             qstrcmp(tone, "Bass") == 0 ? TControlType::Bass
                                                        : TControlType::Treble,
                             tone);
            int next = 1000;
            for (snd_mixer_elem_t *e : elements) {
                if (e == master || e == named("Bass") || e == named("Treble"))
                    continue;
                if (snd_mixer_selem_has_playback_volume(e)) {
                    const int id = next++;
                    AddLine(id, ElementName(e), TComponentType::Other);
                    Lines[kSpeakers].Sources.append(id);
                    AddLevel(id, e, false, TControlType::Volume, "Volume");
                    if (snd_mixer_selem_has_playback_switch(e))
                        AddSwitch(id, e, TRole::PlayMute, TControlType::Mute, "Mute");
                } else if (snd_mixer_selem_has_playback_switch(e)) {
                    // A playback switch without a volume gets no line of its own; it becomes an
                    // on/off control of the speakers line, named after the element, and uses up no
                    // source id.
                    AddSwitch(kSpeakers, e, TRole::PlayOnOff, TControlType::OnOff,
                              ElementName(e));
                }
            }
        }
        if (anyCapture) {
            snd_mixer_elem_t *capture = named("Capture");
            AddLine(kWaveIn, capture ? QStringLiteral("Capture") : QStringLiteral("Recording"),
                    TComponentType::WaveIn);
            Destinations.append(kWaveIn);
            if (capture && snd_mixer_selem_has_capture_volume(capture))
                AddLevel(kWaveIn, capture, true, TControlType::Volume, "Volume");
            if (capture && snd_mixer_selem_has_capture_switch(capture))
                AddSwitch(kWaveIn, capture, TRole::CaptureMute, TControlType::Mute, "Mute");
            int next = 2000;
            // The capture switches of the sources are gathered in one list control; each item has
            // its own value, 0 or 1, hence Maximum 1.
            TControlInfo selector;
            selector.Name = QStringLiteral("Recording Source");
            selector.Class = TControlClass::List;
            selector.Type = TControlType::Mixer;
            selector.Maximum = 1;
            TBinding binding{TRole::CaptureSelector, {}, 0, {}};
            for (snd_mixer_elem_t *e : elements) {
                if (e == capture || !(snd_mixer_selem_has_capture_volume(e) ||
                                      snd_mixer_selem_has_capture_switch(e)))
                    continue;
                const int id = next++;
                AddLine(id, ElementName(e), TComponentType::Other);
                Lines[kWaveIn].Sources.append(id);
                if (snd_mixer_selem_has_capture_volume(e))
                    AddLevel(id, e, true, TControlType::Volume, "Volume");
                if (snd_mixer_selem_has_capture_switch(e)) {
                    if (snd_mixer_selem_has_capture_switch_exclusive(e))
                        selector.Type = TControlType::Mux;
                    selector.Items.append(ElementName(e));
                    selector.ItemLines.append(id);
                    binding.Items.append({snd_mixer_selem_get_name(e),
                                          snd_mixer_selem_get_index(e)});
                }
            }
            // Added after the loop because AddControl stores copies, so the item lists must be
            // complete by then. If a card has only Capture and Mic, each with just a capture
            // volume and switch, Capture gets ids 1 and 2, the Mic volume 3 and this list 4.
            if (!selector.Items.isEmpty())
                AddControl(kWaveIn, selector, binding);
        }
    }
};

TAlsaMixer::TAlsaMixer(const QStringList &deviceNames) {
    for (const QString &name : deviceNames) {
        auto device = std::make_unique<Device>();
        device->Name = name.toUtf8();
        // The device name stands in until the card tells its own. It also stays when the card's
        // name is empty, since the query methods take an empty ProductName as a device that is
        // gone.
        device->Product = name;
        snd_ctl_t *ctl = nullptr;
        if (snd_ctl_open(&ctl, device->Name.constData(), SND_CTL_NONBLOCK) == 0) {
            snd_ctl_card_info_t *info = nullptr;
            snd_ctl_card_info_alloca(&info);
            if (snd_ctl_card_info(ctl, info) == 0 && *snd_ctl_card_info_get_name(info))
                device->Product = QString::fromUtf8(snd_ctl_card_info_get_name(info));
            snd_ctl_close(ctl);
        }
        snd_mixer_t *handle = nullptr;
        if (snd_mixer_open(&handle, 0) < 0)
            continue;
        // ALSA needs this order: attach the card, register the simple element class, then load the
        // elements. Until device->Handle is set the handle has no owner, so a failure must close
        // it here.
        if (snd_mixer_attach(handle, device->Name.constData()) < 0 ||
            snd_mixer_selem_register(handle, nullptr, nullptr) < 0 || snd_mixer_load(handle) < 0) {
            snd_mixer_close(handle);
            continue;
        }
        device->Handle = handle;
        // A device whose mixer fails to open is skipped, so this is its place among the opened
        // ones, not in deviceNames. It equals the position push_back gives it below, and the
        // notifiers carry it by value.
        const int index = int(FDevices.size());
        const int count = snd_mixer_poll_descriptors_count(handle);
        if (count > 0) {
            std::vector<pollfd> fds(static_cast<size_t>(count));
            const int filled = snd_mixer_poll_descriptors(handle, fds.data(), unsigned(count));
            for (int i = 0; i < filled; ++i) {
                auto notifier =
                    std::make_unique<QSocketNotifier>(fds[size_t(i)].fd, QSocketNotifier::Read);
                connect(notifier.get(), &QSocketNotifier::activated, this,
                        [this, index] { HandleEvents(index); });
                device->Notifiers.push_back(std::move(notifier));
            }
        }
        device->Build();
        FDevices.push_back(std::move(device));
    }
}

TAlsaMixer::~TAlsaMixer() = default;

QStringList TAlsaMixer::SystemDevices() {
    QStringList names{QStringLiteral("default")};
    int card = -1;
    // snd_card_next moves on from the number given and yields -1 after the last card; with cards 0
    // and 1 the list is default, hw:0, hw:1.
    while (snd_card_next(&card) == 0 && card >= 0)
        names.append(QStringLiteral("hw:%1").arg(card));
    return names;
}

void TAlsaMixer::HandleEvents(int device) {
    Device &d = *FDevices[size_t(device)];
    if (!d.Handle)
        return;
    // Taken before the events are handled, because Build or Close replaces the tables. A closed
    // device has an empty layout, so losing a card that had lines is reported as LinesChanged too.
    const QString before = d.Layout();
    if (snd_mixer_handle_events(d.Handle) < 0)
        d.Close(); // the card went
    else
        d.Build();
    if (d.Layout() != before)
        emit LinesChanged(device);
    emit Changed(device);
}

int TAlsaMixer::DeviceCount() const { return int(FDevices.size()); }

// An empty result covers both an index out of range and a closed device; Destinations, Line and
// Control use it as their test before touching the tables.
QString TAlsaMixer::ProductName(int device) const {
    if (device < 0 || device >= DeviceCount() || !FDevices[size_t(device)]->Handle)
        return {};
    return FDevices[size_t(device)]->Product;
}

QList<int> TAlsaMixer::Destinations(int device) const {
    if (ProductName(device).isEmpty())
        return {};
    return FDevices[size_t(device)]->Destinations;
}

std::optional<TLineInfo> TAlsaMixer::Line(int device, int lineId) const {
    if (ProductName(device).isEmpty() || !FDevices[size_t(device)]->Lines.contains(lineId))
        return std::nullopt;
    return FDevices[size_t(device)]->Lines.value(lineId);
}

std::optional<TControlInfo> TAlsaMixer::Control(int device, int controlId) const {
    if (ProductName(device).isEmpty() || !FDevices[size_t(device)]->Controls.contains(controlId))
        return std::nullopt;
    return FDevices[size_t(device)]->Controls.value(controlId);
}

QList<int> TAlsaMixer::Values(int device, int controlId) const {
    const auto info = Control(device, controlId);
    if (!info)
        return {};
    const Device &d = *FDevices[size_t(device)];
    // Control has found the id, and AddControl fills Controls and Bindings together, so the
    // binding exists. On a const QMap operator[] returns a copy, which the reference keeps alive.
    const TBinding &b = d.Bindings[controlId];
    QList<int> values;
    if (b.Role == TRole::CaptureSelector) {
        for (const auto &[name, index] : b.Items) {
            // An item whose element is missing reads as 0 rather than being left out, which keeps
            // the positions in step with the selector's Items.
            int on = 0;
            if (snd_mixer_elem_t *e = d.Find(name, index))
                snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
            values.append(on ? 1 : 0);
        }
        return values;
    }
    snd_mixer_elem_t *e = d.Find(b.Element, b.Index);
    if (!e)
        return {};
    for (int ch = 0; ch < info->Channels; ++ch) {
        long level = 0;
        int on = 0;
        switch (b.Role) {
        case TRole::PlayVolume:
            snd_mixer_selem_get_playback_volume(e, Channel(ch), &level);
            values.append(int(level));
            break;
        case TRole::CaptureVolume:
            snd_mixer_selem_get_capture_volume(e, Channel(ch), &level);
            values.append(int(level));
            break;
        case TRole::PlayMute:
        case TRole::PlayOnOff:
            snd_mixer_selem_get_playback_switch(e, Channel(ch), &on);
            // With the switch at 1 the sound passes: PlayMute reads 0 and PlayOnOff reads 1.
            values.append(b.Role == TRole::PlayMute ? !on : on);
            break;
        case TRole::CaptureMute:
            snd_mixer_selem_get_capture_switch(e, Channel(ch), &on);
            values.append(!on);
            break;
        case TRole::CaptureSelector:
            break;
        }
    }
    return values;
}

bool TAlsaMixer::SetValues(int device, int controlId, const QList<int> &values) {
    const auto info = Control(device, controlId);
    if (!info || values.isEmpty())
        return false;
    const Device &d = *FDevices[size_t(device)];
    const TBinding &b = d.Bindings[controlId];
    // A short list repeats its last value: {50} on a stereo volume sets both channels to 50, if
    // the range allows it. The inner max keeps the bounds in order, as std::clamp requires, even
    // for a reversed range.
    auto held = [&](int i) {
        const int v = values.value(i, values.last());
        return std::clamp(v, info->Minimum, std::max(info->Minimum, info->Maximum));
    };
    bool ok = true;
    if (b.Role == TRole::CaptureSelector) {
        // The set call stands before "&& ok" so that it runs even after an earlier failure; with
        // ok first, the rest would be skipped. A missing element is passed over without making the
        // result false.
        for (int i = 0; i < b.Items.size(); ++i)
            if (snd_mixer_elem_t *e = d.Find(b.Items[i].first, b.Items[i].second))
                ok = snd_mixer_selem_set_capture_switch_all(e, held(i)) == 0 && ok;
        return ok;
    }
    snd_mixer_elem_t *e = d.Find(b.Element, b.Index);
    if (!e)
        return false;
    for (int ch = 0; ch < info->Channels; ++ch) {
        switch (b.Role) {
        case TRole::PlayVolume:
            ok = snd_mixer_selem_set_playback_volume(e, Channel(ch), held(ch)) == 0 && ok;
            break;
        case TRole::CaptureVolume:
            ok = snd_mixer_selem_set_capture_volume(e, Channel(ch), held(ch)) == 0 && ok;
            break;
        case TRole::PlayMute:
            ok = snd_mixer_selem_set_playback_switch_all(e, !held(ch)) == 0 && ok;
            break;
        case TRole::PlayOnOff:
            ok = snd_mixer_selem_set_playback_switch_all(e, held(ch)) == 0 && ok;
            break;
        case TRole::CaptureMute:
            ok = snd_mixer_selem_set_capture_switch_all(e, !held(ch)) == 0 && ok;
            break;
        case TRole::CaptureSelector:
            break;
        }
    }
    return ok;
}

} // namespace mixer
