/*
 * Pure functions without state: callers do the registry access and pass in the values read.
 * LineStatesValue lays out the records that LineShown later reads by position, and StyleWith
 * changes the bit that AdvancedShown tests. The two control tests decide which lines can offer an
 * advanced button.
 */
#include "media/mixRules.h"

#include <QtEndian>

namespace mixrules {

using mixer::TControlClass;
using mixer::TControlType;

namespace {
const QString kAppletKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Volume Control\\");
}

QString LineStatesKey(const QString &productName, const QString &destinationShortName) {
    return kAppletKey + productName + "\\" + destinationShortName;
}

QString OptionsKey() { return kAppletKey + "Options"; }

bool LineShown(const std::optional<QByteArray> &lineStates, int position) {
    // Position 2 needs 3 * 132 = 396 bytes; with 395 the line is shown. The product is 64-bit so
    // that a large position cannot overflow it.
    if (!lineStates || position < 0 || lineStates->size() < qint64(position + 1) * kLineRecordSize)
        return true;
    const quint32 flags =
        qFromLittleEndian<quint32>(lineStates->constData() + qint64(position) * kLineRecordSize);
    // Any nonzero flags word hides the line, not only kHiddenFlag.
    return flags == 0;
}

QByteArray LineStatesValue(const QList<TLineState> &lines) {
    // The zero fill also ends the names: 4 + 63 * 2 = 130 bytes are used at most, which leaves two
    // zero bytes in each record.
    QByteArray value(lines.size() * kLineRecordSize, '\0');
    for (int i = 0; i < lines.size(); ++i) {
        char *record = value.data() + i * kLineRecordSize;
        qToLittleEndian<quint32>(lines[i].Shown ? 0 : kHiddenFlag, record);
        const QString name = lines[i].Name.left(kLineNameChars);
        // Character 2 of record 1 lands at byte 132 + 4 + 4 = 140.
        for (int c = 0; c < name.size(); ++c)
            qToLittleEndian<quint16>(name[c].unicode(), record + 4 + 2 * c);
    }
    return value;
}

bool AdvancedShown(std::optional<qint64> style) { return !style || (*style & kAdvancedBit) != 0; }

qint64 StyleWith(std::optional<qint64> style, bool advancedShown) {
    // A missing value with the buttons hidden gives 0x800 & ~0x800 = 0.
    const qint64 base = style.value_or(kAdvancedBit);
    return advancedShown ? (base | kAdvancedBit) : (base & ~kAdvancedBit);
}

bool IsAdvancedControl(TControlClass controlClass, TControlType type) {
    switch (controlClass) {
    case TControlClass::Switch:
        return type != TControlType::Mute;
    case TControlClass::Fader:
    case TControlClass::Number:
    case TControlClass::Slider:
    case TControlClass::Time:
        return type != TControlType::Bass && type != TControlType::Treble &&
               type != TControlType::Volume && type != TControlType::Pan;
    default:
        return false;
    }
}

bool HasAdvancedControls(const QList<mixer::TControlInfo> &controls) {
    // Bass and treble are tested by type, because IsAdvancedControl leaves them out.
    for (const auto &c : controls)
        if (c.Type == TControlType::Bass || c.Type == TControlType::Treble ||
            IsAdvancedControl(c.Class, c.Type))
            return true;
    return false;
}

QString BlockCheckCaption(bool destination, bool selects) {
    if (destination)
        return QStringLiteral("&Mute all");
    return selects ? QStringLiteral("&Select") : QStringLiteral("&Mute");
}

} // namespace mixrules
