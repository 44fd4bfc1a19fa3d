/*
 * Keeps one list item per room user and draws it by combining two sources: name, rank, owner mark
 * and talking flag come from the item's data roles, while hand, status, icon, camera, sound and
 * colours are looked up in the room's UserTable at each paint. The delegate passes painting to
 * DrawNode, which finds the record with UserRow and the positions with Layout. The order of the
 * items is state of its own, changed by the Add and Move methods and by MarkTalker, and is not
 * derived from the table. FUserTable is only borrowed, so it must stay valid while the list can
 * paint or take clicks.
 */
#include "windows/RoomUserList.h"

#include "core/client/Data.h"
#include "core/ui/Res.h"
#include "core/ui/pubDraw.h"
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Codec.h"
#include "windows/LobbyUserList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kNodeHeight = 20;

QByteArray Field(const MemTable &table, int row, const char *field) {
    return table.Text(row, table.FieldIndex(field));
}

// Holds no user state: it gives the row number back to the list, which owns the data. The list is
// also its QObject parent and deletes it.
class TRoomNodeDelegate : public QStyledItemDelegate {
public:
    explicit TRoomNodeDelegate(TRoomUserList *list) : QStyledItemDelegate(list), FList(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), kNodeHeight);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        FList->DrawNode(*p, option.rect, index.row());
    }

private:
    TRoomUserList *FList;
};

} // namespace

TRoomUserList::TRoomUserList(QWidget *parent) : QListWidget(parent) {
    setObjectName("VTS");
    setItemDelegate(new TRoomNodeDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // The view may measure one item and use that size for all, which holds because sizeHint gives
    // a fixed height.
    setUniformItemSizes(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
}

void TRoomUserList::SetBackground(const QImage &picture) {
    FBackground = picture;
    viewport()->update();
}

// ---- Nodes ----

QListWidgetItem *TRoomUserList::MakeNode(const QByteArray &name, const QByteArray &ownerMark,
                                         const QByteArray &rank, const QByteArray &extra) {
    // Made without a list, so the caller chooses the place; addItem or insertItem then takes
    // ownership.
    auto *node = new QListWidgetItem;
    node->setData(kNameRole, name);
    node->setData(kRankRole, rank);
    node->setData(kExtraRole, extra);
    node->setData(kOwnerRole, ownerMark);
    node->setData(kTalkingRole, false);
    // Server names are plain text: the node shows them only through its own drawing.
    node->setData(Qt::AccessibleTextRole, vcl::FromAnsi(name));
    return node;
}

// Does not look for an existing node of that name: adding a name twice gives two nodes, and
// FindNode then sees the upper one.
void TRoomUserList::AddUser(const QByteArray &name, const QByteArray &ownerMark,
                            const QByteArray &rank, const QByteArray &extra) {
    addItem(MakeNode(name, ownerMark, rank, extra));
}

void TRoomUserList::AddUserFirst(const QByteArray &name, const QByteArray &ownerMark,
                                 const QByteArray &rank, const QByteArray &extra) {
    insertItem(0, MakeNode(name, ownerMark, rank, extra));
}

int TRoomUserList::FindNode(const QByteArray &name) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kNameRole).toByteArray() == name)
            return i;
    return -1;
}

void TRoomUserList::RemoveUser(const QByteArray &name) {
    const int i = FindNode(name);
    // takeItem gives up the list's ownership, so the node has to be deleted here.
    if (i >= 0)
        delete takeItem(i);
}

void TRoomUserList::RenameUser(const QByteArray &oldName, const QByteArray &newName) {
    const int i = FindNode(oldName);
    if (i < 0)
        return;
    // The name is the key to the UserTable record. Until the table holds the new name as well, the
    // node is drawn as one without a record.
    item(i)->setData(kNameRole, newName);
    item(i)->setData(Qt::AccessibleTextRole, vcl::FromAnsi(newName));
}

void TRoomUserList::SetOwnerMark(const QByteArray &name, const QByteArray &mark) {
    const int i = FindNode(name);
    // Changes the mark only; the node keeps its place in the list.
    if (i >= 0)
        item(i)->setData(kOwnerRole, mark);
    viewport()->update();
}

// The target is an index in the list as it stands after the node was taken out. With five nodes,
// MoveNode(1, 9) leaves four, so 9 is clamped to 4 and the node lands at the end. The same item
// object is put back, so its data and pointers to it stay valid.
void TRoomUserList::MoveNode(int from, int to) {
    if (from == to || from < 0 || from >= count())
        return;
    QListWidgetItem *node = takeItem(from);
    insertItem(std::clamp(to, 0, count()), node);
}

// Returns -1 alike for no table, no Name column and no match. The hand queue asks for the exact
// name; drawing and clicks ignore case.
int TRoomUserList::UserRow(const QByteArray &name, Qt::CaseSensitivity cs) const {
    if (!FUserTable)
        return -1;
    const int column = FUserTable->FieldIndex("Name");
    if (column < 0)
        return -1;
    for (int r = 0; r < FUserTable->RecordCount(); ++r)
        if (FUserTable->Text(r, column).compare(name, cs) == 0)
            return r;
    return -1;
}

// Finds the first node that belongs behind the queue and puts the user before it. With Own
// (owner), A (hand up), B, C, D, raising D's hand finds B at 2 and gives Own, A, D, B, C. With C
// on top as talker, then Own, A (hand up), B, it finds B at 3; taking C out moves B to 2, so C
// goes to 2: Own, A, C, B.
void TRoomUserList::MoveUserToHandQueue(const QByteArray &name) {
    int queueEnd = -1;
    for (int i = 0; i < count() && queueEnd < 0; ++i) {
        const QByteArray nodeName = item(i)->data(kNameRole).toByteArray();
        if (nodeName == name || item(i)->data(kOwnerRole).toByteArray() == "1")
            continue;
        const int row = UserRow(nodeName, Qt::CaseSensitive);
        if (row < 0 || Field(*FUserTable, row, "hand") == "1")
            continue;
        queueEnd = i;
    }
    const int node = FindNode(name);
    if (queueEnd < 0 || node < 0 || node == queueEnd)
        return;
    // Taking the node out first shifts the queue end up by one when the node stood above it.
    MoveNode(node, node < queueEnd ? queueEnd - 1 : queueEnd);
}

void TRoomUserList::MoveUserLast(const QByteArray &name) {
    const int node = FindNode(name);
    // count() - 1 is the last index once the node is back: of five nodes, four remain after the
    // removal and index 4 appends.
    if (node >= 0 && node != count() - 1)
        MoveNode(node, count() - 1);
}

void TRoomUserList::MarkTalker(const QByteArray &name) {
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *node = item(i);
        if (node->data(kNameRole).toByteArray() != name || node->data(kTalkingRole).toBool())
            continue;
        // The old marks go before the new one is set, so at most one node is marked as talking.
        ClearTalkMarks();
        node->setData(kTalkingRole, true);
        MoveNode(i, 0);
        scrollToItem(node);
        // The move has changed the indexes the loop runs over, so it must end here.
        return;
    }
}

// The former talker stays where MarkTalker put it; only the flag is cleared.
void TRoomUserList::ClearTalkMarks() {
    for (int i = 0; i < count(); ++i)
        item(i)->setData(kTalkingRole, false);
    viewport()->update();
}

void TRoomUserList::RepaintUserList() {
    // Without emptying the cache, a changed icon would go on being drawn with its old picture.
    FIcons.clear();
    viewport()->update();
}

QList<QByteArray> TRoomUserList::Names() const {
    QList<QByteArray> out;
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->data(kNameRole).toByteArray());
    return out;
}

QByteArray TRoomUserList::Rank(int node) const {
    return node >= 0 && node < count() ? item(node)->data(kRankRole).toByteArray() : QByteArray();
}

QByteArray TRoomUserList::OwnerMark(int node) const {
    return node >= 0 && node < count() ? item(node)->data(kOwnerRole).toByteArray() : QByteArray();
}

bool TRoomUserList::Talking(int node) const {
    return node >= 0 && node < count() && item(node)->data(kTalkingRole).toBool();
}

// ---- Drawing ----

TRoomUserList::TNodeLayout TRoomUserList::Layout(bool hasRow, bool hand, bool owner, bool mark,
                                                 bool picture, const QByteArray &rank) {
    TNodeLayout out;
    int s = 0;
    if (hasRow) {
        if (hand) {
            out.HandX = 1;
            s = 17;
        }
        if (picture)
            out.PictureX = s + (owner ? 46 : 22);
        if (mark)
            out.MarkX = s + 4;
    }
    // The owner picture depends on the name being drawn as well as on the record. An owner without
    // a record keeps the name at 68, with the space before it left blank. With hand, mark, owner
    // and picture all present, the positions are 1, 21, 39 and 63, and the name starts at 17 + 68
    // = 85.
    if (TLobbyUserList::DrawsName(rank)) {
        if (owner) {
            if (hasRow)
                out.OwnerX = s + 22;
            out.NameX = s + 68;
        } else {
            out.NameX = s + 46;
        }
    }
    return out;
}

QImage TRoomUserList::IconFor(const QByteArray &iconName) {
    const QByteArray key = iconName.toLower();
    const auto cached = FIcons.constFind(key);
    // A null picture is cached too, so an icon that was not found is not searched for again until
    // RepaintUserList empties the cache.
    if (cached != FIcons.constEnd())
        return *cached;
    const QImage picture = LoadUserIcon(iconName);
    FIcons.insert(key, picture);
    return picture;
}

void TRoomUserList::DrawNode(QPainter &p, const QRect &rect, int node) {
    if (node < 0 || node >= count())
        return;
    const QListWidgetItem *it = item(node);
    const QByteArray name = it->data(kNameRole).toByteArray();
    const QByteArray rank = it->data(kRankRole).toByteArray();
    const bool owner = it->data(kOwnerRole).toByteArray() == "1";
    const bool talking = it->data(kTalkingRole).toBool();
    const int row = UserRow(name, Qt::CaseInsensitive);

    QImage picture, mark;
    bool hand = false;
    int ncolor = 0;
    QByteArray boxColor;
    if (row >= 0) {
        const MemTable &users = *FUserTable;
        hand = Field(users, row, "hand") == "1";
        // The away picture takes the icon's place, so the icon is not even loaded for an away
        // user.
        if (Field(users, row, "status") == "1") {
            if (ResForm)
                picture = ResForm->AFKImage.toImage();
        } else {
            picture = IconFor(Field(users, row, "nicon"));
        }
        // Camera wins over sound. The talking flag counts as sound, so the talker shows the sound
        // mark even before SCap is 1 in the table.
        if (Field(users, row, "VCap") == "1") {
            if (ResForm)
                mark = ResForm->VCapImage.toImage();
        } else if ((Field(users, row, "SCap") == "1" || talking) && ResForm) {
            mark = ResForm->SCapImage.toImage();
        }
        ncolor = SafeStrToInt(Field(users, row, "NColor"));
        boxColor = Field(users, row, "boxcolor");
    }
    // Layout is told what was really obtained: a picture or mark that is null gets no position and
    // is not drawn.
    const TNodeLayout at = Layout(row >= 0, hand, owner, !mark.isNull(), !picture.isNull(), rank);

    p.save();
    p.translate(rect.topLeft());
    if (at.HandX >= 0 && ResForm)
        p.drawPixmap(QPoint(at.HandX, 0), ResForm->handim);
    if (at.PictureX >= 0)
        p.drawImage(QPoint(at.PictureX, 0), picture);
    if (at.MarkX >= 0)
        p.drawImage(QPoint(at.MarkX, 0), mark);
    if (at.OwnerX >= 0 && !FOwnerImage.isNull())
        p.drawImage(QPoint(at.OwnerX, 0), FOwnerImage);
    if (at.NameX >= 0) {
        QFont f = p.font();
        f.setFamily(QStringLiteral("Tahoma"));
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(ToQColor(TLobbyUserList::NameColor(rank, ncolor)));
        p.setBrush(Qt::NoBrush);
        const int bottom = rect.height();
        // Centres the line in the row: a font height of 16 in 20 pixels moves it down by 2. The
        // lower bound of 0 keeps a taller font from being pushed above the row.
        p.translate(0, std::max(0, (bottom - p.fontMetrics().height()) / 2));
        DrawColorTag(at.NameX, rect.width(), bottom - 2, name, row >= 0 ? boxColor : QByteArray(),
                     p);
    }
    p.restore();
}

void TRoomUserList::paintEvent(QPaintEvent *event) {
    // The picture goes in first, so the nodes are painted over it. The painter must be gone before
    // the base class opens its own on the viewport, which the block ensures.
    if (!FBackground.isNull()) {
        QPainter p(viewport());
        p.drawImage(QPoint(0, 0), FBackground);
    }
    QListWidget::paintEvent(event);
}

void TRoomUserList::mouseReleaseEvent(QMouseEvent *event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    QListWidgetItem *node = itemAt(event->position().toPoint());
    if (!node)
        return;
    // The name is copied and the rank read before the signal goes out, so a slot may move or
    // remove the node.
    const QByteArray name = node->data(kNameRole).toByteArray();
    if (UserRow(name, Qt::CaseInsensitive) < 0)
        return;
    emit UserClicked(name, node->data(kRankRole).toByteArray());
}
