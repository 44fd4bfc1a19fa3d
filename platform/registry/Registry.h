// The per-user registry: keys and values in one ini file under the user's configuration folder
// (QSettings, IniFormat). A key path is written with backslashes ("Software\...\Options"); binary
// values are kept as hex text, integers as numbers.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace registry {

// "<config folder>/trelwyn/registry.ini", or the file a test set.
QString FileName();
// Another file (a test); empty restores the user's own.
void SetFileName(const QString &path);

// One key of HKEY_CURRENT_USER. Opening creates the key when it is missing (an ini file knows no
// empty groups, so the key exists once a value is written); a key whose file cannot be written
// fails its writes.
class TRegistryKey {
public:
    explicit TRegistryKey(const QString &path);

    std::optional<QByteArray> ReadBinary(const QString &name) const;
    std::optional<qint64> ReadInteger(const QString &name) const;
    // False when the file could not be written (the message says why).
    bool WriteBinary(const QString &name, const QByteArray &value, QString *error = nullptr);
    bool WriteInteger(const QString &name, qint64 value, QString *error = nullptr);

private:
    bool Write(const QString &name, const QString &text, QString *error);
    QString FGroup;
};

} // namespace registry
