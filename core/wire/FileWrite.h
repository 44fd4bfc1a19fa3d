// Whole-file writes of the program's settings and table files.
#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes over the file in one step (a failed write leaves the old file whole). A
// failure is reported as a warning naming the file; callers that act for the user also tell
// the user.
[[nodiscard]] bool WriteFileBytes(const QString &path, const QByteArray &bytes);
