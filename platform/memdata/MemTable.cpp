#include "platform/memdata/MemTable.h"

#include "platform/vcl/Codec.h"

namespace {

bool SameTextIgnoringCase(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    return vcl::FromAnsi(a).compare(vcl::FromAnsi(b), Qt::CaseInsensitive) == 0;
}

} // namespace

MemTable::MemTable(QObject *parent) : QObject(parent) {}

MemTable::MemTable(QList<FieldDef> design, QObject *parent) : QObject(parent) {
    fields_ = std::move(design);
}

void MemTable::SetFields(QList<FieldDef> fields) {
    fields_ = std::move(fields);
    rows_.clear();
    current_ = 0;
    eof_ = false;
    emit DataChanged();
}

int MemTable::FieldIndex(const QByteArray &name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef *MemTable::Field(const QByteArray &name) const {
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &fields_[i];
}

bool MemTable::AllFieldsText() const {
    for (const FieldDef &f : fields_)
        if (f.kind != FieldKind::Text)
            return false;
    return true;
}

void MemTable::First() {
    current_ = 0;
    eof_ = rows_.isEmpty();
}

void MemTable::Last() {
    current_ = rows_.isEmpty() ? 0 : int(rows_.size()) - 1;
    eof_ = rows_.isEmpty();
}

void MemTable::Next() {
    if (current_ + 1 < rows_.size())
        ++current_;
    else
        eof_ = true;
}

bool MemTable::MoveTo(int row) {
    if (row < 0 || row >= rows_.size())
        return false;
    current_ = row;
    eof_ = false;
    return true;
}

QVariant MemTable::Normalize(int column, const QVariant &value) const {
    const FieldDef &f = fields_[column];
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
    row.reserve(fields_.size());
    for (int i = 0; i < fields_.size(); ++i)
        row.append(Normalize(i, i < values.size() ? values[i] : QVariant()));
    rows_.append(std::move(row));
    current_ = int(rows_.size()) - 1;
    eof_ = false;
    emit DataChanged();
}

void MemTable::Delete() {
    if (rows_.isEmpty())
        return;
    rows_.removeAt(current_);
    if (current_ >= rows_.size())
        current_ = rows_.isEmpty() ? 0 : int(rows_.size()) - 1;
    eof_ = rows_.isEmpty();
    emit DataChanged();
}

void MemTable::EmptyTable() {
    rows_.clear();
    current_ = 0;
    eof_ = false;
    emit DataChanged();
}

bool MemTable::Locate(const QByteArray &field, const QByteArray &value) {
    const int column = FieldIndex(field);
    if (column < 0)
        return false;
    for (int r = 0; r < rows_.size(); ++r) {
        if (SameTextIgnoringCase(Text(r, column), value)) {
            current_ = r;
            eof_ = false;
            return true;
        }
    }
    return false;
}

QByteArray MemTable::Text(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= fields_.size())
        return {};
    const QVariant &v = rows_[row][column];
    if (fields_[column].kind == FieldKind::Integer)
        return QByteArray::number(v.toInt());
    return v.toByteArray();
}

void MemTable::SetText(int row, int column, const QByteArray &value) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= fields_.size())
        return;
    rows_[row][column] = Normalize(column, value);
    emit DataChanged();
}

QByteArray MemTable::AsString(const QByteArray &field) const {
    return Text(RecNo(), FieldIndex(field));
}

qint32 MemTable::AsInteger(const QByteArray &field) const {
    const int column = FieldIndex(field);
    if (RecNo() < 0 || column < 0)
        return 0;
    const QVariant &v = rows_[current_][column];
    return fields_[column].kind == FieldKind::Integer ? v.toInt()
                                                      : v.toByteArray().trimmed().toInt();
}

void MemTable::SetAsString(const QByteArray &field, const QByteArray &value) {
    SetText(RecNo(), FieldIndex(field), value);
}

void MemTable::SetAsInteger(const QByteArray &field, qint32 value) {
    const int column = FieldIndex(field);
    if (RecNo() < 0 || column < 0)
        return;
    rows_[current_][column] = Normalize(column, QVariant(value));
    emit DataChanged();
}

MemTableModel::MemTableModel(MemTable *table, QObject *parent)
    : QAbstractTableModel(parent), table_(table) {
    if (table)
        connect(table, &MemTable::DataChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
}

int MemTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !table_ ? 0 : table_->RecordCount();
}

int MemTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() || !table_ ? 0 : int(table_->Fields().size());
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const {
    if (!table_ || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return vcl::FromAnsi(table_->Text(index.row(), index.column()));
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!table_ || role != Qt::DisplayRole || orientation != Qt::Horizontal ||
        section >= table_->Fields().size())
        return {};
    return QString::fromLatin1(table_->Fields()[section].name);
}
