// The table file: a table's field layout and rows in the program's own byte format, and the
// protected store of saved passwords in the account table.
//
// Layout (little-endian): row count (int32), field count F (uint8), F times { width (uint16),
// name (8 bytes, 0x00-padded or cut) }, then the rows, each field exactly its width bytes
// (0x00-padded or cut).
#pragma once

#include "platform/memdata/MemTable.h"

#include <QByteArray>
#include <QString>

// The file's bytes for a table; empty for a table with no rows or with a field that is not text.
QByteArray BuildTableFile(const MemTable &table);
// Replaces the table's layout and rows by those of the file's bytes. A damaged file gives the
// rows that are wholly there (none when even the header is cut short); never reads past the end.
void ParseTableFile(const QByteArray &bytes, MemTable &table);

// Writes the table over the file; a table with no rows deletes the file instead. Tables with
// fields other than text are not written (false).
[[nodiscard]] bool SaveTableFile(const MemTable &table, const QString &path);
// Loads the file into the table; a missing file leaves the table as it is.
void LoadTableFile(MemTable &table, const QString &path);

// ---- Saved passwords ----

// Width of the Pass field that holds a protected password as upper-case hexadecimal digits.
constexpr int kProtectedPassWidth = 1024;
QList<FieldDef> AccountTableDesign();

// The clear password of the current row: the Pass text unprotected; the text itself when the
// table came from a file with a narrower (clear-text) Pass field. Empty when it can't be read.
QByteArray AccountPassword(const MemTable &accounts);
// Stores the protected form of the password in the current row (empty when protection fails:
// the clear password is never stored).
void SetAccountPassword(MemTable &accounts, const QByteArray &password);
// A table loaded from a file with a clear-text Pass field is rebuilt with the protected layout,
// every password stored protected. True when it changed the table (the caller saves it).
bool ProtectClearPasswords(MemTable &accounts);
