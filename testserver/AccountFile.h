// The accounts users register on the loopback chat server, kept in a file of its own so that a
// restarted server still knows them. The built-in accounts are never stored: they are there at
// every start. Passwords are stored as a salted SHA-256, never in the clear.
//
// The file is text: the line "trelwyn-testserver accounts 1", then one line per account of
// tab-separated, percent-encoded fields: name, salt (32 hex digits), SHA-256 of salt and
// password (64 hex digits), country code, sex, age, user type, red dots, name colour, icon,
// name-box colour, about text, e-mail address, expiry.
#pragma once

#include "testserver/ServerData.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace testserver {

// Gives the account a fresh salt and the hash of its clear password, unless its stored hash is
// that of its clear password or it has only the hash (read from the file).
void ProtectPassword(Account &account);
// Whether the password is the account's: its hash when it has only that, else its clear one.
bool PasswordMatches(const Account &account, const QByteArray &password);

// The file's bytes for the registered accounts (their passwords protected first).
QByteArray AccountFileBytes(QList<Account> accounts);
// The accounts of a file, each marked registered and without a clear password; nothing when the
// file is damaged in any part (a wrong first line, a line of the wrong field count, a bad salt
// or hash, an empty name).
std::optional<QList<Account>> ParseAccountFile(const QByteArray &bytes);

// Writes the registered accounts of the data over the file, whole or not at all.
[[nodiscard]] bool SaveAccountFile(const ServerData &data, const QString &path);
// Adds the accounts of the file to the data; an account whose name the data has already (a
// built-in one) is left out. A missing file adds nothing; a damaged or oversized one adds
// nothing and says so in the message. True unless the file is damaged.
bool LoadAccountFile(ServerData &data, const QString &path, QString *message = nullptr);

} // namespace testserver
