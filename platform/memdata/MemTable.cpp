/*
 * Keeps rows as lists of values in field order, with one cursor that moves, edits and key lookups
 * share. Values are normalized to their field's kind before they are stored, so readers can rely
 * on the stored form. Locate builds an index for a column on first use; appends and edits keep it
 * current, while deleting or clearing drops it. Changes end in Changed, which emits DataChanged at
 * once or queues the table until the outermost TDeferChanges ends. The model at the end answers
 * views straight from the table and resets them on that signal.
 */
#include "platform/memdata/MemTable.h"

#include "platform/vcl/Codec.h"

#include <utility>

namespace {

// The open TDeferChanges scopes, and the tables changed under them (the GUI thread's alone).
int DeferDepth = 0;
QList<QPointer<MemTable>> &PendingTables() {
    static QList<QPointer<MemTable>> tables;
    return tables;
}

} // namespace

MemTable::TDeferChanges::TDeferChanges() { ++DeferDepth; }

MemTable::TDeferChanges::~TDeferChanges() {
    if (--DeferDepth > 0)
        return;
    // The list is emptied before any signal goes out, so a slot that opens a scope of its own
    // queues into a fresh list and not into the one being walked.
    const QList<QPointer<MemTable>> pending = std::exchange(PendingTables(), {});
    for (const QPointer<MemTable> &table : pending)
        if (table) {
            // Cleared before the emit: if a slot changes this table inside a new scope, Changed
            // must be able to queue it again. The QPointer test above skips tables destroyed
            // meanwhile, even by a slot run earlier in this loop.
            table->FChangePending = false;
            emit table->DataChanged();
        }
}

void MemTable::Changed() {
    if (DeferDepth == 0) {
        emit DataChanged();
        return;
    }
    if (!FChangePending) {
        FChangePending = true;
        PendingTables().append(this);
    }
}

// Decodes the bytes to Unicode before folding case, because folding works on characters. Integer
// fields are keyed by their decimal text, so "7" finds 7 but "07" does not.
QString MemTable::IndexKey(const QByteArray &text) { return vcl::FromAnsi(text).toCaseFolded(); }

// Must run after the new value is stored, since the new key is read from the row itself. Example:
// rows "a", "b", "A" are indexed as a:0, b:1. Setting row 0 to "b" moves a to row 2, the next
// holder, and b to row 0, now its first.
void MemTable::Reindex(int row, int column, const QByteArray &old) {
    const auto at = FIndex.find(column);
    if (at == FIndex.end())
        return;
    QHash<QString, int> &index = *at;
    const QString oldKey = IndexKey(old), newKey = IndexKey(Text(row, column));
    if (oldKey == newKey)
        return;
    const auto was = index.find(oldKey);
    // Only the first holder of a value is in the index, so a later duplicate can change without
    // touching the old key's entry. The scan for a successor starts below this row because no
    // earlier row can hold the value.
    if (was != index.end() && *was == row) {
        // The next row holding the old value becomes its first, if there is one.
        int next = -1;
        for (int r = row + 1; r < FRows.size() && next < 0; ++r)
            if (IndexKey(Text(r, column)) == oldKey)
                next = r;
        if (next < 0)
            index.erase(was);
        else
            *was = next;
    }
    const auto now = index.find(newKey);
    if (now == index.end())
        index.insert(newKey, row);
    else if (*now > row)
        *now = row;
}

MemTable::MemTable(QObject *parent) : QObject(parent) {}

MemTable::MemTable(QList<FieldDef> design, QObject *parent) : QObject(parent) {
    FFields = std::move(design);
}

void MemTable::SetFields(QList<FieldDef> fields) {
    FFields = std::move(fields);
    // Rows and indexes are addressed by column number, so neither can outlive the old layout.
    FRows.clear();
    FIndex.clear();
    FCurrent = 0;
    FEof = false;
    Changed();
}

int MemTable::FieldIndex(const QByteArray &name) const {
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into the field list itself; do not keep it across SetFields.
const FieldDef *MemTable::Field(const QByteArray &name) const {
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &FFields[i];
}

bool MemTable::AllFieldsText() const {
    for (const FieldDef &f : FFields)
        if (f.kind != FieldKind::Text)
            return false;
    return true;
}

void MemTable::First() {
    FCurrent = 0;
    FEof = FRows.isEmpty();
}

void MemTable::Last() {
    FCurrent = FRows.isEmpty() ? 0 : int(FRows.size()) - 1;
    FEof = FRows.isEmpty();
}

// At the last row the cursor stays put and only the end flag is set, so a loop on Eof still
// handles that row.
void MemTable::Next() {
    if (FCurrent + 1 < FRows.size())
        ++FCurrent;
    else
        FEof = true;
}

bool MemTable::MoveTo(int row) {
    if (row < 0 || row >= FRows.size())
        return false;
    FCurrent = row;
    FEof = false;
    return true;
}

// An invalid QVariant, as passed for a missing value, becomes 0 or empty bytes. Text that is no
// number also becomes 0 in an integer field.
QVariant MemTable::Normalize(int column, const QVariant &value) const {
    const FieldDef &f = FFields[column];
    switch (f.kind) {
    case FieldKind::Integer:
        if (value.typeId() == QMetaType::QByteArray)
            return QVariant(qint32(value.toByteArray().trimmed().toInt()));
        return QVariant(qint32(value.toInt()));
    case FieldKind::Bytes:
        return QVariant(value.toByteArray());
    case FieldKind::Text: {
        QByteArray text = value.typeId() == QMetaType::QString ? vcl::ToAnsi(value.toString())
                                                               : value.toByteArray();
        // The cut comes after encoding, so the width counts bytes: size 3 turns "abcd" into "abc".
        // Size 0 leaves nothing, and a negative size means no limit.
        if (f.size >= 0 && text.size() > f.size)
            text.truncate(f.size);
        return QVariant(text);
    }
    }
    return {};
}

void MemTable::Append() { AppendRecord({}); }

void MemTable::AppendRecord(const QList<QVariant> &values) {
    QList<QVariant> row;
    row.reserve(FFields.size());
    for (int i = 0; i < FFields.size(); ++i)
        row.append(Normalize(i, i < values.size() ? values[i] : QVariant()));
    FRows.append(std::move(row));
    FCurrent = int(FRows.size()) - 1;
    FEof = false;
    for (auto index = FIndex.begin(); index != FIndex.end(); ++index) {
        const QString key = IndexKey(Text(FCurrent, index.key()));
        // The new row is the last one, so a key already present keeps its earlier row as the first
        // match.
        if (!index->contains(key))
            index->insert(key, FCurrent);
    }
    Changed();
}

void MemTable::Delete() {
    if (FRows.isEmpty())
        return;
    FRows.removeAt(FCurrent);
    FIndex.clear(); // the rows after it moved up: rebuilt at the next lookup
    // Removing row 2 of rows 0 to 2 leaves the cursor on row 1. The end flag is then false as long
    // as a row remains.
    if (FCurrent >= FRows.size())
        FCurrent = FRows.isEmpty() ? 0 : int(FRows.size()) - 1;
    FEof = FRows.isEmpty();
    Changed();
}

void MemTable::EmptyTable() {
    FRows.clear();
    FIndex.clear();
    FCurrent = 0;
    FEof = false;
    Changed();
}

// An unknown field or a value not found leaves the cursor and the end flag as they were.
bool MemTable::Locate(const QByteArray &field, const QByteArray &value) {
    const int column = FieldIndex(field);
    if (column < 0)
        return false;
    auto index = FIndex.find(column);
    if (index == FIndex.end()) {
        QHash<QString, int> firstRows;
        firstRows.reserve(FRows.size());
        for (int r = 0; r < FRows.size(); ++r) {
            const QString key = IndexKey(Text(r, column));
            // Rows are walked from the top, so the first one with a key wins over its duplicates.
            if (!firstRows.contains(key))
                firstRows.insert(key, r);
        }
        index = FIndex.insert(column, std::move(firstRows));
    }
    const auto found = index->constFind(IndexKey(value));
    if (found == index->cend())
        return false;
    FCurrent = *found;
    FEof = false;
    return true;
}

QByteArray MemTable::Text(int row, int column) const {
    if (row < 0 || row >= FRows.size() || column < 0 || column >= FFields.size())
        return {};
    const QVariant &v = FRows[row][column];
    if (FFields[column].kind == FieldKind::Integer)
        return QByteArray::number(v.toInt());
    return v.toByteArray();
}

void MemTable::SetText(int row, int column, const QByteArray &value) {
    if (row < 0 || row >= FRows.size() || column < 0 || column >= FFields.size())
        return;
    // Read before the assignment, because Reindex needs the old value to find the entry it may
    // have to move.
    const QByteArray old = Text(row, column);
    FRows[row][column] = Normalize(column, value);
    Reindex(row, column, old);
    Changed();
}

// An empty table or unknown field gives -1 here, which Text answers with empty bytes.
QByteArray MemTable::AsString(const QByteArray &field) const {
    return Text(RecNo(), FieldIndex(field));
}

qint32 MemTable::AsInteger(const QByteArray &field) const {
    const int column = FieldIndex(field);
    // FCurrent is 0 even in an empty table, so RecNo must be checked before the row is accessed
    // directly.
    if (RecNo() < 0 || column < 0)
        return 0;
    const QVariant &v = FRows[FCurrent][column];
    return FFields[column].kind == FieldKind::Integer ? v.toInt()
                                                      : v.toByteArray().trimmed().toInt();
}

void MemTable::SetAsString(const QByteArray &field, const QByteArray &value) {
    SetText(RecNo(), FieldIndex(field), value);
}

void MemTable::SetAsInteger(const QByteArray &field, qint32 value) {
    const int column = FieldIndex(field);
    if (RecNo() < 0 || column < 0)
        return;
    const QByteArray old = Text(FCurrent, column);
    FRows[FCurrent][column] = Normalize(column, QVariant(value));
    Reindex(FCurrent, column, old);
    Changed();
}

MemTableModel::MemTableModel(MemTable *table, QObject *parent)
    : QAbstractTableModel(parent), FTable(table) {
    if (table)
        connect(table, &MemTable::DataChanged, this, [this] {
            // Set while Edit runs: a reset here would make the views drop their selection and open
            // editors in the middle of the model's own edit.
            if (FEditing)
                return;
            beginResetModel();
            endResetModel();
        });
}

int MemTableModel::rowCount(const QModelIndex &parent) const {
    // Rows have no children, so a valid parent counts none. A destroyed table nulls the QPointer
    // and the model turns empty.
    return parent.isValid() || !FTable ? 0 : FTable->RecordCount();
}

int MemTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() || !FTable ? 0 : int(FTable->Fields().size());
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const {
    if (!FTable || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return vcl::FromAnsi(FTable->Text(index.row(), index.column()));
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!FTable || role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= FTable->Fields().size())
        return {};
    return QString::fromLatin1(FTable->Fields()[section].name);
}
