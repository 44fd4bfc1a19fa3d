// The room user list (VTS of the room window): one node per user in the room, the owner first,
// then the raised hands in the order they were raised, then everybody else in arrival order; the
// talker is moved to the very top. Each node is drawn from the user's row of the room's
// UserTable: raised hand, camera or sound mark, away picture or icon, owner mark, and the name
// in the user's colour, framed in the box colour.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QListWidget>

class MemTable;

class TRoomUserList : public QListWidget {
    Q_OBJECT
public:
    explicit TRoomUserList(QWidget *parent = nullptr);

    // The room's UserTable the nodes are drawn from (held, not owned).
    void SetUserTable(const MemTable *table) { FUserTable = table; }
    // The owner mark's picture (OwnerImage of the room window).
    void SetOwnerImage(const QImage &picture) { FOwnerImage = picture; }
    // The skin's background picture behind the nodes (null: the black background).
    void SetBackground(const QImage &picture);

    // ---- The nodes (names compared exactly; each acts on the first node found) ----
    void AddUser(const QByteArray &name, const QByteArray &ownerMark, const QByteArray &rank,
                 const QByteArray &extra);
    void AddUserFirst(const QByteArray &name, const QByteArray &ownerMark, const QByteArray &rank,
                      const QByteArray &extra);
    void RemoveUser(const QByteArray &name);
    void RenameUser(const QByteArray &oldName, const QByteArray &newName);
    void SetOwnerMark(const QByteArray &name, const QByteArray &mark);
    // Just before the first node that is not this user, not an owner, has a row and no raised
    // hand; nodes without a row are passed over. Without such a node nothing moves.
    void MoveUserToHandQueue(const QByteArray &name);
    void MoveUserLast(const QByteArray &name);
    // The first node of that name not yet marked: every mark cleared, this one marked and moved
    // to the top. A node already marked is left as it is.
    void MarkTalker(const QByteArray &name);
    void ClearTalkMarks();
    void RepaintUserList();

    QList<QByteArray> Names() const;
    int FindNode(const QByteArray &name) const;
    QByteArray Rank(int node) const;
    QByteArray OwnerMark(int node) const;
    bool Talking(int node) const;

    // Where each part of a node is drawn (x from the row's left), as the node's row gives it.
    struct TNodeLayout {
        int HandX = -1;    // -1: none
        int MarkX = -1;    // camera or sound picture
        int PictureX = -1; // away picture or icon
        int OwnerX = -1;   // owner picture
        int NameX = -1;    // -1: the name is not drawn
    };
    static TNodeLayout Layout(bool hasRow, bool hand, bool owner, bool mark, bool picture,
                              const QByteArray &rank);

    static constexpr int kNameRole = Qt::UserRole + 1;
    static constexpr int kRankRole = Qt::UserRole + 2;
    static constexpr int kExtraRole = Qt::UserRole + 3;
    static constexpr int kOwnerRole = Qt::UserRole + 4;
    static constexpr int kTalkingRole = Qt::UserRole + 5;

    // Drawing one node (the list's delegate).
    void DrawNode(QPainter &p, const QRect &rect, int node);

signals:
    // The left button released over a node whose user has a UserTable row.
    void UserClicked(const QByteArray &name, const QByteArray &rank);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int UserRow(const QByteArray &name, Qt::CaseSensitivity cs) const;
    QListWidgetItem *MakeNode(const QByteArray &name, const QByteArray &ownerMark,
                              const QByteArray &rank, const QByteArray &extra);
    void MoveNode(int from, int to);
    QImage IconFor(const QByteArray &iconName);

    const MemTable *FUserTable = nullptr;
    QImage FOwnerImage;
    QImage FBackground;
    QHash<QByteArray, QImage> FIcons;
};
