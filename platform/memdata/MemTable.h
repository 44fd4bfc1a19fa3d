// In-memory table of named fields with a current-row cursor: every list of the program is one.
// Text values are 8-bit byte strings cut to their field's width; lookups by a key ignore case.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

enum class FieldKind { Text, Integer, Bytes };

struct FieldDef {
    QByteArray name;
    FieldKind kind = FieldKind::Text;
    int size = 0; // width of a text field; unused for the others
    bool operator==(const FieldDef &) const = default;
};

class MemTable : public QObject {
    Q_OBJECT
public:
    explicit MemTable(QObject *parent = nullptr);
    MemTable(QList<FieldDef> design, QObject *parent = nullptr);

    // Replaces the field layout; removes every row.
    void SetFields(QList<FieldDef> fields);
    const QList<FieldDef> &Fields() const { return FFields; }
    int FieldIndex(const QByteArray &name) const; // -1 when the table has no such field
    const FieldDef *Field(const QByteArray &name) const;
    bool AllFieldsText() const;

    int RecordCount() const { return int(FRows.size()); }
    bool IsEmpty() const { return FRows.isEmpty(); }

    // Cursor. RecNo is 0-based and -1 when the table is empty.
    int RecNo() const { return FRows.isEmpty() ? -1 : FCurrent; }
    void First();
    void Last();
    void Next();
    bool Eof() const { return FEof || FRows.isEmpty(); }
    bool MoveTo(int row);

    // Adds an empty row at the end and makes it current.
    void Append();
    // Adds a row with the given values in field order (missing values stay empty).
    void AppendRecord(const QList<QVariant> &values);
    // Removes the current row; the row after it (or the new last row) becomes current.
    void Delete();
    // Removes every row (the data set's close and reopen).
    void EmptyTable();
    // Makes current the first row whose field equals the value without regard to case. A field
    // looked up keeps an index of its values while rows are appended and edited, so that a list
    // that checks every arriving row against the rows before it stays linear.
    bool Locate(const QByteArray &field, const QByteArray &value);

    // Values of the current row. Reading a missing field gives empty text or 0.
    QByteArray AsString(const QByteArray &field) const;
    qint32 AsInteger(const QByteArray &field) const;
    void SetAsString(const QByteArray &field, const QByteArray &value);
    void SetAsInteger(const QByteArray &field, qint32 value);

    // Values by position.
    QByteArray Text(int row, int column) const;
    void SetText(int row, int column, const QByteArray &value);

    // While one exists, a table changed announces it once, when the last one ends: the rows of
    // one payload reach the views in one reset. Whoever opens one runs no event loop before it
    // ends (a view would meanwhile show rows that are no longer there).
    class TDeferChanges {
    public:
        TDeferChanges();
        ~TDeferChanges();
        TDeferChanges(const TDeferChanges &) = delete;
        TDeferChanges &operator=(const TDeferChanges &) = delete;
    };

signals:
    // After any change of rows or values (the data source's change notice).
    void DataChanged();

private:
    QVariant Normalize(int column, const QVariant &value) const;
    // DataChanged now, or when the last TDeferChanges ends.
    void Changed();
    // The index key of a value: equal for values Locate takes as equal.
    static QString IndexKey(const QByteArray &text);
    // The value in the row changed from `old`: the column's index, if any, follows it.
    void Reindex(int row, int column, const QByteArray &old);

    QList<FieldDef> FFields;
    QList<QList<QVariant>> FRows;
    int FCurrent = 0;
    bool FEof = false;
    // Per looked-up column: each value's first row. Dropped when rows go.
    QHash<int, QHash<QString, int>> FIndex;
    bool FChangePending = false;
};

// Grid model over a table; the columns are the table's fields, headed by their names. Any change
// of the table resets the views, but for the edits a subclass makes through Edit (it announces
// those itself).
class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable *table, QObject *parent = nullptr);
    MemTable *Table() const { return FTable; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    // Runs an edit of the table made by the model: the table's own change notice (which
    // resets the views of edits made elsewhere) is not passed on meanwhile.
    template <class F> void Edit(F edit) {
        const bool was = FEditing;
        FEditing = true;
        edit();
        FEditing = was;
    }

private:
    QPointer<MemTable> FTable;
    bool FEditing = false;
};
