// The user lists as item models of the data module: the lobby's users over AUserTable in the
// lobby list's order, the open room's users with the room's UserTable in the room list's order,
// and the buddy and ignore lists over BuddyTable and IgnoreTable. The dispatcher and the windows'
// actions change them; the windows' lists and grids are views over them. Edits made through a
// model announce exactly the rows they insert, move, change or remove; an edit made on a table
// directly reaches the views as well (the rows drawn from it changed, or a grid reset).
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "platform/memdata/MemTable.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>

// The field layout of the room's UserTable.
inline QList<FieldDef> RoomUserTableDesign() {
    return {{"Name", FieldKind::Text, 16},    {"Owner", FieldKind::Text, 1},
            {"VCap", FieldKind::Text, 1},     {"SCap", FieldKind::Text, 1},
            {"NColor", FieldKind::Integer},   {"nicon", FieldKind::Text, 30},
            {"boxcolor", FieldKind::Integer}, {"status", FieldKind::Text, 1},
            {"hand", FieldKind::Text, 1}};
}

// What a user row of either list answers, for the one delegate that draws both.
namespace UserRoles {
enum : int {
    Name = Qt::UserRole + 1, // QByteArray: the node's name
    Rank,                    // QByteArray: the user type the node was added with
    HasRow,                  // bool: the user has a row in the list's table
    NameColour,              // uint (TColor): the row's own colour, else the rank's
    DrawsName,               // bool: the rank is empty or "0" to "4"
    BoxColour,               // QByteArray: the frame's colour text ("" or "0": no frame)
    Icon,                    // QByteArray: the user's icon name (IconsTable's iname)
    Away,                    // bool: the away picture instead of the icon
    Hand,                    // bool: a raised hand (room only)
    Owner,                   // bool: the owner mark is "1" (room only)
    Camera,                  // bool: the camera picture (room only)
    Sound,                   // bool: the sound picture, for SCap or the talker (room only)
    Talking,                 // bool: the talker mark (room only)
};
} // namespace UserRoles

// A name's colour: the row's own colour when it is 1 or more, else by the user type ("1"
// yellow, "2" cyan, "3" and "4" red, anything else green).
TColor UserNameColour(const QByteArray &userType, int ncolor);
// Whether a name of that user type is drawn at all: empty or one of "0" to "4".
bool DrawsUserName(const QByteArray &userType);

// The first row of the table whose field holds the value, without moving the table's cursor.
// Without regard to case the value is compared as the table keeps it (cut to the field's
// width), so a name longer than the field finds the row it was stored in.
int FindTableRow(const MemTable &table, const QByteArray &field, const QByteArray &value,
                 Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// What the two user lists share: the nodes in list order, each drawn from the row of its name in
// the list's table (found without regard to case), redrawn when that table or IconsTable changes.
// Nodes are found by their name exactly and each operation acts on the first node found.
class TUserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // A node of the list: the room's users carry the fifth field of their ChatOnLine in extra
    // (kept unread), their owner mark and the talker mark; a lobby node only its name and the
    // user type it was added with.
    struct TNode {
        QByteArray Name, Rank, Extra, OwnerMark;
        bool Talking = false;
    };

    void RemoveUser(const QByteArray &name);
    void RenameUser(const QByteArray &oldName, const QByteArray &newName);
    bool HasUser(const QByteArray &name) const { return FindNode(name) >= 0; }

    QList<QByteArray> Names() const;
    const TNode &Node(int node) const { return FNodes.at(node); }
    int FindNode(const QByteArray &name) const;
    // The row of the user's name in the list's table (without regard to case), -1 for none.
    int UserRow(const QByteArray &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

protected:
    TUserListModel(MemTable *users, MemTable *icons, QObject *parent);

    QByteArray Field(int row, const char *field) const;
    // Away, Hand, Camera and Sound of a node whose user has a row.
    virtual bool RowMark(int role, int row, const TNode &node) const = 0;
    void Insert(int at, TNode node);
    void NodeChanged(int node);

    QPointer<MemTable> FUserTable;
    QList<TNode> FNodes;

private:
    void RowsChanged();

    // Rows found by node name since the table last changed (every paint asks for every row).
    mutable QHash<QByteArray, int> FRowOf;
};

// The lobby list: one node per user in the chosen lobby and not in a room. Staff (types "2" and
// "3") and framed names go first, the most recent on top; everybody else follows in arrival
// order. A node keeps its name and the user type it was added with; the rest of what is drawn
// comes from the user's AUserTable row.
class TLobbyUsersModel : public TUserListModel {
    Q_OBJECT
public:
    TLobbyUsersModel(MemTable *users, MemTable *icons, QObject *parent = nullptr);

    // A node unless one has that name (exactly) or AUserTable has no row for it.
    void AddUser(const QByteArray &name, const QByteArray &userType, const QByteArray &boxColor);
    void ClearUsers();

private:
    bool RowMark(int role, int row, const TNode &node) const override;
};

// The open room's users: the room's UserTable (rows in arrival order, written by the dispatcher)
// and the list's nodes in the room list's order: the owner first, the raised hands below it in
// the order raised, the talker on top. One room is open at a time: the model is emptied when its
// room closes.
class TRoomUsersModel : public TUserListModel {
    Q_OBJECT
public:
    explicit TRoomUsersModel(MemTable *icons, QObject *parent = nullptr);

    // Rows as RoomUserTableDesign lays them out.
    MemTable *UserTable() const { return FUserTable; }

    // A node {name, rank, extra, owner mark, not talking} appended, or inserted as the first.
    void AddUser(const QByteArray &name, const QByteArray &ownerMark, const QByteArray &rank,
                 const QByteArray &extra);
    void AddUserFirst(const QByteArray &name, const QByteArray &ownerMark, const QByteArray &rank,
                      const QByteArray &extra);
    void SetOwnerMark(const QByteArray &name, const QByteArray &mark);
    // Just before the queue end: the first node that is not this user, not an owner, has a row
    // (found by its name exactly) and no raised hand; nodes without a row are passed over.
    // Without a queue end nothing moves.
    void MoveUserToHandQueue(const QByteArray &name);
    void MoveUserLast(const QByteArray &name);
    // The first node of that name not yet marked: every mark cleared, this one marked and moved
    // to the top; its new row, or -1 when nothing changed (a node already marked stays).
    int MarkTalker(const QByteArray &name);
    void ClearTalkMarks();
    // Every node and row gone: the room closed.
    void Clear();

private:
    bool RowMark(int role, int row, const TNode &node) const override;
    void MoveNode(int from, int to);
};

// A grid over a list of names kept in a table file (BuddyTable, IgnoreTable): its columns are
// the table's fields, headed by their names. Rows are added and removed through the model.
class TNameListModel : public MemTableModel {
    Q_OBJECT
public:
    using MemTableModel::MemTableModel;

    // The first row whose Name holds the name, -1 for none; the table's cursor stays.
    int Find(const QByteArray &name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    bool Contains(const QByteArray &name) const { return Find(name) >= 0; }
    QByteArray Name(int row) const;
    QList<QByteArray> Names() const;
    // A row {Name} appended unless one holds the name (compared as cs says); whether it was.
    bool Add(const QByteArray &name, Qt::CaseSensitivity cs);
    // The first row whose Name is exactly the name deleted; whether there was one.
    bool Remove(const QByteArray &name);

protected:
    void CellChanged(int row, const char *field);
};

// The buddy list (BuddyTable: Name, Status).
class TBuddyListModel : public TNameListModel {
    Q_OBJECT
public:
    using TNameListModel::TNameListModel;
    // RGS: the Status of the buddy's row (found without regard to case); whether there is one.
    bool SetStatus(const QByteArray &name, const QByteArray &status);
    QByteArray Status(int row) const;
    // Opening the panel: every Status emptied; the names in table order.
    QList<QByteArray> ClearStatuses();
};

// The ignore list (IgnoreTable: Name): the dispatcher drops the lines and list entries of these
// users.
class TIgnoreListModel : public TNameListModel {
    Q_OBJECT
public:
    using TNameListModel::TNameListModel;
};
