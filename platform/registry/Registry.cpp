/*
 * Keeps values as text in one ini file, with a key's path turned into a settings group. Every read
 * and write asks FileName() anew and opens its own QSettings, so a changed file name takes effect
 * at the next call, even for keys that already exist. Both typed writes end in Write; the reads
 * return nothing when the value is missing or its text does not parse.
 */
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace registry {
namespace {

QString &OverrideName() {
    static QString name;
    return name;
}

// QSettings reads a backslash as a group separator too; the group is kept as one ini section
// name with slashes, and every other character escaped by QSettings itself.
QString GroupOf(const QString &path) {
    QString group = path;
    group.replace('\\', '/');
    // "A\B" and "A\B\" must name the same group: both end up as "A/B".
    while (group.endsWith('/'))
        group.chop(1);
    return group;
}

} // namespace

QString FileName() {
    if (!OverrideName().isEmpty())
        return OverrideName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/trelwyn/registry.ini";
}

void SetFileName(const QString &path) { OverrideName() = path; }

TRegistryKey::TRegistryKey(const QString &path) : FGroup(GroupOf(path)) {}

std::optional<QByteArray> TRegistryKey::ReadBinary(const QString &name) const {
    QSettings settings(FileName(), QSettings::IniFormat);
    settings.beginGroup(FGroup);
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString();
    // fromHex skips characters that are not hex instead of failing, so the text is checked first.
    // A number passes as well: "10" reads here as the single byte 0x10, and through ReadInteger as
    // ten.
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= 'a' && c.toLower() <= 'f'))
            return std::nullopt; // not a binary value
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<qint64> TRegistryKey::ReadInteger(const QString &name) const {
    QSettings settings(FileName(), QSettings::IniFormat);
    settings.beginGroup(FGroup);
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

bool TRegistryKey::WriteBinary(const QString &name, const QByteArray &value, QString *error) {
    return Write(name, QString::fromLatin1(value.toHex()), error);
}

bool TRegistryKey::WriteInteger(const QString &name, qint64 value, QString *error) {
    return Write(name, QString::number(value), error);
}

bool TRegistryKey::Write(const QString &name, const QString &text, QString *error) {
    const QString file = FileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(FGroup);
    settings.setValue(name, text);
    settings.endGroup();
    // Writes now rather than in the destructor, because status() can report a failed write only
    // once it has been tried.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("The settings could not be written to %1.").arg(file);
        return false;
    }
    return true;
}

} // namespace registry
