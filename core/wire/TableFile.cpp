/*
 * Stores a text-only MemTable as a header of field widths and names followed by fixed-width rows,
 * and protects the passwords of the account table. Saving goes through BuildTableFile and loading
 * through ParseTableFile, which takes the layout from the file and not from the program. That is
 * how an account table with clear passwords is recognised: its Pass field is narrower than the
 * protected width. ProtectClearPasswords then has to run after loading, and its caller saves the
 * result.
 */
#include "core/wire/TableFile.h"

#include "core/wire/FileWrite.h"
#include "platform/dpapi/Dpapi.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

constexpr int kNameBytes = 8;
constexpr int kFieldEntryBytes = 10;

// Appends exactly width bytes whatever the value's length: with width 3, "A" gets two zero bytes
// and "ABCD" loses its "D". The reader finds fields by width alone, so one byte more or less would
// shift everything after it.
void AppendPadded(QByteArray &out, const QByteArray &value, int width) {
    const qsizetype n = qMin<qsizetype>(value.size(), width);
    out.append(value.constData(), n);
    out.append(width - n, '\0');
}

// A value that fills its field has no terminator, so the search is limited to size bytes and the
// whole field is then the value.
QByteArray CutAtNul(const char *data, int size) {
    const void *nul = memchr(data, 0, size_t(size));
    return QByteArray(data, nul ? int(static_cast<const char *>(nul) - data) : size);
}

} // namespace

QByteArray BuildTableFile(const MemTable &table) {
    // The field count is stored in one byte, hence the limit of 255. The empty result is the
    // refusal that SaveTableFile turns into false.
    if (table.IsEmpty() || !table.AllFieldsText() || table.Fields().isEmpty() ||
        table.Fields().size() > 255)
        return {};
    QByteArray out;
    char count[4];
    qToLittleEndian<qint32>(table.RecordCount(), count);
    out.append(count, 4);
    out.append(char(table.Fields().size()));
    for (const FieldDef &f : table.Fields()) {
        char width[2];
        qToLittleEndian<quint16>(quint16(qBound(0, f.size, 0xFFFF)), width);
        out.append(width, 2);
        AppendPadded(out, f.name, kNameBytes);
    }
    // The widths are bounded exactly as in the header above, so the rows match what the header
    // declares.
    for (int r = 0; r < table.RecordCount(); ++r)
        for (int c = 0; c < table.Fields().size(); ++c)
            AppendPadded(out, table.Text(r, c), qBound(0, table.Fields()[c].size, 0xFFFF));
    return out;
}

void ParseTableFile(const QByteArray &bytes, MemTable &table) {
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 5 || quint8(data[4]) == 0) {
        table.EmptyTable();
        return;
    }
    const int fieldCount = quint8(data[4]);
    // All field entries must be present before the loop below reads them: five fields need 5 + 5 *
    // 10 = 55 bytes.
    if (size < 5 + qsizetype(kFieldEntryBytes) * fieldCount) {
        table.EmptyTable();
        return;
    }
    QList<FieldDef> fields;
    qsizetype rowBytes = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const char *entry = data + 5 + kFieldEntryBytes * i;
        const int width = qFromLittleEndian<quint16>(entry);
        fields.append({CutAtNul(entry + 2, kNameBytes), FieldKind::Text, width});
        rowBytes += width;
    }
    table.SetFields(fields);

    const qint32 declared = qFromLittleEndian<qint32>(data);
    const qsizetype body = size - (5 + qsizetype(kFieldEntryBytes) * fieldCount);
    // Only rows that are wholly in the file; rows of no bytes at all mean a damaged header.
    const qsizetype present = rowBytes > 0 ? body / rowBytes : 0;
    // The declared count is only an upper limit. With 55 header bytes, rows of 1046 bytes and a
    // file of 2500 bytes, 2445 / 1046 gives 2 rows even if 10 are declared; a negative count gives
    // none.
    const qsizetype rows = declared > 0 ? qMin<qsizetype>(declared, present) : 0;
    const char *p = data + 5 + kFieldEntryBytes * fieldCount;
    for (qsizetype r = 0; r < rows; ++r) {
        QList<QVariant> values;
        values.reserve(fieldCount);
        for (const FieldDef &f : fields) {
            values.append(CutAtNul(p, f.size));
            p += f.size;
        }
        table.AppendRecord(values);
    }
    table.First();
}

bool SaveTableFile(const MemTable &table, const QString &path) {
    // A table without rows has no file form, so an old file is removed; otherwise the deleted rows
    // would return at the next load. No file to remove counts as success.
    if (table.IsEmpty()) {
        if (QFile::exists(path))
            return QFile::remove(path);
        return true;
    }
    const QByteArray bytes = BuildTableFile(table);
    if (bytes.isEmpty())
        return false;
    return WriteFileBytes(path, bytes);
}

void LoadTableFile(MemTable &table, const QString &path) {
    QFile in(path);
    // A file that exists but can't be opened also leaves the table unchanged, and the caller isn't
    // told.
    if (!in.exists() || !in.open(QIODevice::ReadOnly))
        return;
    ParseTableFile(in.readAll(), table);
}

QList<FieldDef> AccountTableDesign() {
    return {{"Name", FieldKind::Text, 16},
            {"Pass", FieldKind::Text, kProtectedPassWidth},
            {"Country", FieldKind::Text, 3},
            {"Sex", FieldKind::Text, 1},
            {"Age", FieldKind::Text, 2}};
}

namespace {

// Goes by the field's width, not its content. After a rebuild with AccountTableDesign the width
// equals kProtectedPassWidth, so the table no longer counts as clear; one without a Pass field
// doesn't either.
bool HoldsClearPasswords(const MemTable &accounts) {
    const FieldDef *pass = accounts.Field("Pass");
    return pass && pass->size < kProtectedPassWidth;
}

} // namespace

QByteArray AccountPassword(const MemTable &accounts) {
    const QByteArray stored = accounts.AsString("Pass");
    // This test must come first, since clear text would otherwise be decoded as hexadecimal
    // digits.
    if (HoldsClearPasswords(accounts))
        return stored;
    if (stored.isEmpty())
        return {};
    const QByteArray blob = QByteArray::fromHex(stored);
    const auto clear = dpapi::Unprotect(blob);
    return clear ? *clear : QByteArray();
}

void SetAccountPassword(MemTable &accounts, const QByteArray &password) {
    const auto blob = dpapi::Protect(password);
    QByteArray hex = blob ? blob->toHex().toUpper() : QByteArray();
    // Each protected byte takes two digits, so the field holds at most 512 bytes of protected
    // data. A cut value could not be unprotected again.
    if (hex.size() > kProtectedPassWidth)
        hex.clear(); // a password too long for the field is not kept rather than kept cut
    accounts.SetAsString("Pass", hex);
}

bool ProtectClearPasswords(MemTable &accounts) {
    if (!HoldsClearPasswords(accounts))
        return false;
    struct Row {
        QByteArray name, pass, country, sex, age;
    };
    // The rows are copied out before SetFields replaces the layout they are stored in.
    QList<Row> rows;
    for (int r = 0; r < accounts.RecordCount(); ++r) {
        accounts.MoveTo(r);
        rows.append({accounts.AsString("Name"), accounts.AsString("Pass"),
                     accounts.AsString("Country"), accounts.AsString("Sex"),
                     accounts.AsString("Age")});
    }
    accounts.SetFields(AccountTableDesign());
    for (const Row &row : rows) {
        accounts.AppendRecord({row.name, QByteArray(), row.country, row.sex, row.age});
        // Works on the current row, so it relies on AppendRecord having made the new row current.
        // The row is appended with an empty Pass, so the clear text never enters the rebuilt
        // table.
        SetAccountPassword(accounts, row.pass);
    }
    accounts.First();
    return true;
}
