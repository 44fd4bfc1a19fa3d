// The lobby user list (VTS of the main window): one node per user in the chosen lobby and not in
// a room, staff and framed names at the top, drawn from the user's AUserTable row (away picture
// or icon, name in the user's colour, framed in the box colour).
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QListWidget>

// The icon of a user icon name from IconsTable (IName compared without regard to case), drawn
// see-through where it has its top-left pixel's colour; null when there is none. Both user
// lists draw it.
QImage LoadUserIcon(const QByteArray &iconName);

class TLobbyUserList : public QListWidget {
    Q_OBJECT
public:
    explicit TLobbyUserList(QWidget *parent = nullptr);

    // A node for the name unless one exists or AUserTable has no row for it; users of type
    // "2" and "3" and those with a box colour of 1 or more go first, the others last.
    void AddUser(const QByteArray &name, const QByteArray &userType, const QByteArray &boxColor);
    // The first node of that name (exact) deleted / renamed.
    void RemoveUser(const QByteArray &name);
    void RenameUser(const QByteArray &oldName, const QByteArray &newName);
    bool HasUser(const QByteArray &name) const;
    // Every node deleted; the skin's background picture, when set, becomes the background.
    void ClearUsers(const QImage &background);
    // Redraws the nodes from the current rows and icons.
    void RepaintUserList();

    // The node names in list order.
    QList<QByteArray> Names() const;
    QByteArray UserType(int node) const;

    // The name colour of a node: the row's ncolor when it is 1 or more, else by user type.
    static TColor NameColor(const QByteArray &userType, int ncolor);
    // Whether the name of a node of that user type is drawn at all.
    static bool DrawsName(const QByteArray &userType);

    // The icon of a user icon name from IconsTable, decoded once; null when there is none.
    QImage IconFor(const QByteArray &iconName);

    static constexpr int kNameRole = Qt::UserRole + 1;
    static constexpr int kTypeRole = Qt::UserRole + 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FindNode(const QByteArray &name) const;
    QImage FBackground;
    QHash<QByteArray, QImage> FIcons;
};
