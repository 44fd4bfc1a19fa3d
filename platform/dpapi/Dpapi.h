// Per-user data protection: byte strings sealed with AES-256-GCM under a key that only this user
// can read (a key file of mode 0600 in the user's config folder, never beside the program's data).
// The key is taken only from the user's own regular file of mode 0600, never through a link;
// anything else at its place is refused (a warning names it) and never replaced.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace dpapi {

// The protected form, or nothing when no key could be had.
std::optional<QByteArray> Protect(const QByteArray &clear);
// The clear bytes, or nothing for a blob sealed under another key or damaged.
std::optional<QByteArray> Unprotect(const QByteArray &blob);

// The key file; made with a fresh random key on first use.
QString KeyFilePath();
// Points the key file elsewhere (tests); an empty path restores the default.
void SetKeyFilePath(const QString &path);

} // namespace dpapi
