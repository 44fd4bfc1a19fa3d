/*
 * Joins two sources for each user drawn: a node in FNodes, which holds the list position and the
 * few values given on adding, and a table row looked up by the node's name. Changes to nodes are
 * announced row by row, while a change of a table clears the cached row numbers and redraws every
 * node. The buddy and ignore models keep no nodes; their rows are the table's rows, and their
 * edits run through Edit. MakeUserModels ties the models to the data module's tables, so those
 * must exist before it runs.
 */
#include "core/client/UserModels.h"

#include "core/client/Data.h"
#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

#include <algorithm>
#include <utility>

// The row's own colour wins over the user type. Zero and negative values mean no own colour, so
// black, whose value is 0, cannot be one.
TColor UserNameColour(const QByteArray &userType, int ncolor) {
    if (ncolor >= 1)
        return TColor(ncolor);
    if (userType == "1")
        return RGBColor(252, 241, 5);
    if (userType == "2")
        return RGBColor(0, 255, 255);
    if (userType == "3" || userType == "4")
        return RGBColor(255, 0, 0);
    return RGBColor(0, 255, 0);
}

// The length is tested as well as the digit: "4" is drawn, "5" and "10" are not.
bool DrawsUserName(const QByteArray &userType) {
    return userType.isEmpty() || (userType.size() == 1 && userType[0] >= '0' && userType[0] <= '4');
}

namespace {

bool Ascii(const QByteArray &text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// As MemTable::Locate compares (the system code page's letters without regard to case), without
// decoding the common all-ASCII names: every row of a list is looked up at each repaint.
bool SameText(const QByteArray &cell, const QByteArray &key, bool keyAscii,
              Qt::CaseSensitivity cs) {
    if (cell.size() != key.size())
        return false;
    if (cs == Qt::CaseSensitive)
        return cell == key;
    // The byte comparison folds only A to Z, which is enough when both sides are ASCII; other
    // letters have to be decoded before their case can be ignored.
    if (keyAscii && Ascii(cell))
        return cell.compare(key, Qt::CaseInsensitive) == 0;
    return vcl::FromAnsi(cell).compare(vcl::FromAnsi(key), Qt::CaseInsensitive) == 0;
}

} // namespace

int FindTableRow(const MemTable &table, const QByteArray &field, const QByteArray &value,
                 Qt::CaseSensitivity cs) {
    const int column = table.FieldIndex(field);
    if (column < 0)
        return -1;
    const FieldDef &def = table.Fields()[column];
    // The cut applies in both case modes. With the room table's 16-byte Name, a 20-byte name is
    // searched by its first 16 bytes, so two names that differ only after those find the same row.
    const QByteArray key =
        def.kind == FieldKind::Text && def.size > 0 ? value.left(def.size) : value;
    const bool keyAscii = Ascii(key);
    for (int r = 0; r < table.RecordCount(); ++r)
        if (SameText(table.Text(r, column), key, keyAscii, cs))
            return r;
    return -1;
}

// ---- Either list of users ----

TUserListModel::TUserListModel(MemTable *users, MemTable *icons, QObject *parent)
    : QAbstractListModel(parent), FUserTable(users) {
    // What a node draws comes from its row and its icon: either changing redraws the nodes.
    for (MemTable *table : {users, icons})
        if (table)
            connect(table, &MemTable::DataChanged, this, &TUserListModel::RowsChanged);
}

int TUserListModel::FindNode(const QByteArray &name) const {
    for (int i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].Name == name)
            return i;
    return -1;
}

// The row cache needs no clearing here, as it maps names to table rows and not to list positions.
void TUserListModel::Insert(int at, TNode node) {
    beginInsertRows({}, at, at);
    FNodes.insert(at, std::move(node));
    endInsertRows();
}

// Only the node goes; the user's table row is left to the caller. With duplicate names the later
// nodes stay.
void TUserListModel::RemoveUser(const QByteArray &name) {
    const int i = FindNode(name);
    if (i < 0)
        return;
    beginRemoveRows({}, i, i);
    FNodes.removeAt(i);
    endRemoveRows();
}

void TUserListModel::NodeChanged(int node) { emit dataChanged(index(node), index(node)); }

// Only the node is renamed. Its row is looked up by the new name from then on, so the table needs
// that name too, or the node counts as having no row.
void TUserListModel::RenameUser(const QByteArray &oldName, const QByteArray &newName) {
    const int i = FindNode(oldName);
    if (i < 0)
        return;
    FNodes[i].Name = newName;
    NodeChanged(i);
}

QList<QByteArray> TUserListModel::Names() const {
    QList<QByteArray> out;
    for (const TNode &n : FNodes)
        out << n.Name;
    return out;
}

// A miss is cached as well: -1 stays the answer for a name until the table reports a change and
// RowsChanged empties the cache.
int TUserListModel::UserRow(const QByteArray &name) const {
    if (!FUserTable)
        return -1;
    auto found = FRowOf.constFind(name);
    if (found == FRowOf.constEnd())
        found = FRowOf.insert(name, FindTableRow(*FUserTable, "Name", name));
    return *found;
}

// Expects a row that was found before; such a row also proves that FUserTable is not null, which
// is not tested here.
QByteArray TUserListModel::Field(int row, const char *field) const {
    return FUserTable->Text(row, FUserTable->FieldIndex(field));
}

void TUserListModel::RowsChanged() {
    // Cleared before the signal, because a view may ask for data during it and would be given row
    // numbers from before the change.
    FRowOf.clear();
    if (!FNodes.isEmpty())
        emit dataChanged(index(0), index(int(FNodes.size()) - 1));
}

int TUserListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(FNodes.size());
}

QVariant TUserListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= FNodes.size())
        return {};
    const TNode &node = FNodes[index.row()];
    // These roles are answered from the node alone, so they cost no row lookup and work for a user
    // without a row.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Server names are plain text.
        return vcl::FromAnsi(node.Name);
    case UserRoles::Name:
        return node.Name;
    case UserRoles::Rank:
        return node.Rank;
    case UserRoles::DrawsName:
        return DrawsUserName(node.Rank);
    case UserRoles::Owner:
        return node.OwnerMark == "1";
    case UserRoles::Talking:
        return node.Talking;
    default:
        break;
    }
    const int row = UserRow(node.Name);
    const bool has = row >= 0;
    switch (role) {
    case UserRoles::HasRow:
        return has;
    // Without a row the own colour counts as 0 and the rank decides: a node of rank "2" is then
    // cyan.
    case UserRoles::NameColour:
        // AUserTable's ncolor, the room's NColor: field names are found without regard to case.
        return uint(UserNameColour(node.Rank, has ? SafeStrToInt(Field(row, "NColor")) : 0));
    case UserRoles::BoxColour:
        return has ? Field(row, "boxcolor") : QByteArray();
    case UserRoles::Icon:
        return has ? Field(row, "nicon") : QByteArray();
    case UserRoles::Away:
    case UserRoles::Hand:
    case UserRoles::Camera:
    case UserRoles::Sound:
        // RowMark reads fields of the row unchecked, so it is called only when there is one.
        return has && RowMark(role, row, node);
    default:
        return {};
    }
}

// ---- The lobby's users ----

TLobbyUsersModel::TLobbyUsersModel(MemTable *users, MemTable *icons, QObject *parent)
    : TUserListModel(users, icons, parent) {}

// The user's row must be in AUserTable before this call, or the name is dropped silently.
void TLobbyUsersModel::AddUser(const QByteArray &name, const QByteArray &userType,
                               const QByteArray &boxColor) {
    if (!FUserTable || HasUser(name) || FindTableRow(*FUserTable, "Name", name) < 0)
        return;
    // Each such user goes to the very top, everybody else to the end: adding A of type "3", plain
    // B and then framed C gives C, A, B. Type "4" without a frame goes to the end, although its
    // name is red.
    const bool first = userType == "2" || userType == "3" || SafeStrToInt(boxColor) >= 1;
    Insert(first ? 0 : int(FNodes.size()), {name, userType, {}, {}});
}

void TLobbyUsersModel::ClearUsers() {
    if (FNodes.isEmpty())
        return;
    beginResetModel();
    FNodes.clear();
    endResetModel();
}

bool TLobbyUsersModel::RowMark(int role, int row, const TNode &) const {
    // AUserTable's Status is a word; the lobby draws no hand, camera or sound.
    return role == UserRoles::Away && Field(row, "Status").toLower() == "afk";
}

// ---- The open room's users ----

TRoomUsersModel::TRoomUsersModel(MemTable *icons, QObject *parent)
    : TUserListModel(new MemTable(RoomUserTableDesign()), icons, parent) {
    // The table was created in the base class call without a parent; from here on the model owns
    // it and deletes it with itself.
    FUserTable->setParent(this);
    FUserTable->setObjectName("UserTable");
}

void TRoomUsersModel::AddUser(const QByteArray &name, const QByteArray &ownerMark,
                              const QByteArray &rank, const QByteArray &extra) {
    // The values follow TNode's field order, not that of the parameters. Unlike the lobby's
    // AddUser, this tests neither for a duplicate nor for a row.
    Insert(int(FNodes.size()), {name, rank, extra, ownerMark});
}

void TRoomUsersModel::AddUserFirst(const QByteArray &name, const QByteArray &ownerMark,
                                   const QByteArray &rank, const QByteArray &extra) {
    Insert(0, {name, rank, extra, ownerMark});
}

// Only the mark changes; the node keeps its place in the list.
void TRoomUsersModel::SetOwnerMark(const QByteArray &name, const QByteArray &mark) {
    const int i = FindNode(name);
    if (i < 0)
        return;
    FNodes[i].OwnerMark = mark;
    NodeChanged(i);
}

// The target is the index the node has after the move. Among five nodes, 1 to 3 is announced with
// destination 4, while 3 to 1 is announced with 1.
void TRoomUsersModel::MoveNode(int from, int to) {
    if (from == to || from < 0 || from >= FNodes.size())
        return;
    to = std::clamp(to, 0, int(FNodes.size()) - 1);
    // beginMoveRows names the place before which the row lands in the old order.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    FNodes.move(from, to);
    endMoveRows();
}

// The user itself is skipped, so it does not matter whether its own hand field is set yet. With
// the owner, A (hand raised), B, C and D, raising D's hand finds B at 2 as the queue end and gives
// owner, A, D, B, C.
void TRoomUsersModel::MoveUserToHandQueue(const QByteArray &name) {
    int queueEnd = -1;
    for (int i = 0; i < FNodes.size() && queueEnd < 0; ++i) {
        const TNode &n = FNodes[i];
        if (n.Name == name || n.OwnerMark == "1")
            continue;
        // UserRow is not used, since it ignores case and could answer with the row of a name spelt
        // differently.
        const int row = FindTableRow(*FUserTable, "Name", n.Name, Qt::CaseSensitive);
        if (row < 0 || Field(row, "hand") == "1")
            continue;
        queueEnd = i;
    }
    const int node = FindNode(name);
    if (queueEnd < 0 || node < 0 || node == queueEnd)
        return;
    // Taken out first, a node above the queue end lands one place higher.
    MoveNode(node, node < queueEnd ? queueEnd - 1 : queueEnd);
}

void TRoomUsersModel::MoveUserLast(const QByteArray &name) {
    const int node = FindNode(name);
    if (node >= 0 && node != FNodes.size() - 1)
        MoveNode(node, int(FNodes.size()) - 1);
}

int TRoomUsersModel::MarkTalker(const QByteArray &name) {
    for (int i = 0; i < FNodes.size(); ++i) {
        if (FNodes[i].Name != name || FNodes[i].Talking)
            continue;
        // Clearing first keeps at most one node marked. It changes no positions, so i still points
        // at the same node, and the mark then travels with it to the top; the former talker is not
        // put back where it was.
        ClearTalkMarks();
        FNodes[i].Talking = true;
        NodeChanged(i);
        MoveNode(i, 0);
        return 0;
    }
    return -1;
}

void TRoomUsersModel::ClearTalkMarks() {
    for (int i = 0; i < FNodes.size(); ++i)
        if (std::exchange(FNodes[i].Talking, false))
            NodeChanged(i);
}

void TRoomUsersModel::Clear() {
    beginResetModel();
    // Nodes are emptied before rows: should the table report its change during the reset,
    // RowsChanged finds no nodes and announces nothing.
    FNodes.clear();
    FUserTable->EmptyTable();
    endResetModel();
}

bool TRoomUsersModel::RowMark(int role, int row, const TNode &node) const {
    switch (role) {
    case UserRoles::Away:
        return Field(row, "status") == "1";
    case UserRoles::Hand:
        return Field(row, "hand") == "1";
    case UserRoles::Camera:
        return Field(row, "VCap") == "1";
    case UserRoles::Sound:
        // Either source is enough, but data asks only for users with a row, so a talker without
        // one shows no sound picture.
        return Field(row, "SCap") == "1" || node.Talking;
    default:
        return false;
    }
}

// ---- Buddy and ignore lists ----

int TNameListModel::Find(const QByteArray &name, Qt::CaseSensitivity cs) const {
    return Table() ? FindTableRow(*Table(), "Name", name, cs) : -1;
}

QByteArray TNameListModel::Name(int row) const {
    return Table() ? Table()->Text(row, Table()->FieldIndex("Name")) : QByteArray();
}

QList<QByteArray> TNameListModel::Names() const {
    QList<QByteArray> out;
    for (int r = 0; r < rowCount(); ++r)
        out << Name(r);
    return out;
}

bool TNameListModel::Add(const QByteArray &name, Qt::CaseSensitivity cs) {
    MemTable *const table = Table();
    if (!table || Find(name, cs) >= 0)
        return false;
    // The count before the append is the new row's index, and the view has to be told it before
    // the table grows.
    const int at = table->RecordCount();
    beginInsertRows({}, at, at);
    Edit([&] {
        table->Append();
        table->SetAsString("Name", name);
    });
    endInsertRows();
    return true;
}

bool TNameListModel::Remove(const QByteArray &name) {
    const int row = Find(name, Qt::CaseSensitive);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    Edit([&] {
        // Delete removes the current record, so the cursor is moved to the found row first.
        Table()->MoveTo(row);
        Table()->Delete();
    });
    endRemoveRows();
    return true;
}

void TNameListModel::CellChanged(int row, const char *field) {
    const QModelIndex cell = index(row, Table()->FieldIndex(field));
    emit dataChanged(cell, cell);
}

// A row found by Find also proves that the table is there, which CellChanged relies on.
bool TBuddyListModel::SetStatus(const QByteArray &name, const QByteArray &status) {
    const int row = Find(name);
    if (row < 0)
        return false;
    Edit([&] { Table()->SetText(row, Table()->FieldIndex("Status"), status); });
    CellChanged(row, "Status");
    return true;
}

QByteArray TBuddyListModel::Status(int row) const {
    return Table() ? Table()->Text(row, Table()->FieldIndex("Status")) : QByteArray();
}

QList<QByteArray> TBuddyListModel::ClearStatuses() {
    const QList<QByteArray> names = Names();
    // An empty list returns here, as the signal below needs a last row of at least 0.
    if (names.isEmpty())
        return names;
    Edit([&] {
        for (int r = 0; r < names.size(); ++r)
            Table()->SetText(r, Table()->FieldIndex("Status"), QByteArray());
    });
    // One signal spans the whole grid instead of one for each emptied cell.
    emit dataChanged(index(0, 0), index(int(names.size()) - 1, columnCount() - 1));
    return names;
}

// ---- The data module's models ----

void TDM::MakeUserModels() {
    // Both user models watch the same IconsTable, so a change of the icons redraws both lists.
    // Each model has the data module as its parent and is deleted with it.
    LobbyUsers = new TLobbyUsersModel(AUserTable, IconsTable, this);
    LobbyUsers->setObjectName("LobbyUsers");
    RoomUsers = new TRoomUsersModel(IconsTable, this);
    RoomUsers->setObjectName("RoomUsers");
    BuddyList = new TBuddyListModel(BuddyTable, this);
    BuddyList->setObjectName("BuddyList");
    IgnoreList = new TIgnoreListModel(IgnoreTable, this);
    IgnoreList->setObjectName("IgnoreList");
}
