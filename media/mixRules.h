// The rules of the mixer windows that need no window: where their settings live, the
// "LineStates" records, the "Style" bit of the advanced buttons, which controls count as
// advanced, and the captions of a block's check box.
#pragma once

#include "platform/mixer/MixerBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace mixrules {

// One record: a 32-bit little-endian flags word, then the name in 128 bytes of UTF-16LE.
inline constexpr int kLineRecordSize = 132;
inline constexpr int kLineNameChars = 63;
inline constexpr quint32 kHiddenFlag = 4;
inline constexpr qint64 kAdvancedBit = 0x800;

// The key of a destination's "LineStates" and the key of "Style".
QString LineStatesKey(const QString &productName, const QString &destinationShortName);
QString OptionsKey();

// Whether the line at `position` of the list is shown: a missing value, or one shorter than
// position + 1 records, shows it; otherwise the record's flags word 0 shows it.
bool LineShown(const std::optional<QByteArray> &lineStates, int position);

struct TLineState {
    QString Name;
    bool Shown = true;
};
// The value written for the list: one zero-filled record per line, flags 0 for a shown line and
// 4 for a hidden one, the name cut to 63 characters and NUL-terminated.
QByteArray LineStatesValue(const QList<TLineState> &lines);

// Bit 0x800 of "Style": a missing value counts as set.
bool AdvancedShown(std::optional<qint64> style);
// The value with the bit set or cleared, the other bits kept; a missing value starts as 0x800.
qint64 StyleWith(std::optional<qint64> style, bool advancedShown);

// A switch that is not a mute, or a fader, number, slider or time control that is none of bass,
// treble, volume and pan.
bool IsAdvancedControl(mixer::TControlClass controlClass, mixer::TControlType type);
// A bass or a treble control, or at least one advanced control.
bool HasAdvancedControls(const QList<mixer::TControlInfo> &controls);

// "&Mute all" for the destination; for a source line "&Select" when the block selects, else
// "&Mute".
QString BlockCheckCaption(bool destination, bool selects);

} // namespace mixrules
