// The program's 8-bit texts (wire and files) meet the windows' Unicode texts here, through one
// Windows-1252 table.
#pragma once

#include <QByteArray>
#include <QString>

namespace vcl {

QString FromAnsi(const QByteArray &bytes);
// Characters that Windows-1252 cannot hold become "?".
QByteArray ToAnsi(const QString &text);

} // namespace vcl
