// The user lists (VTS of the lobby and of the room window): a list view over one of the data
// module's user models (TDM::LobbyUsers, TDM::RoomUsers) and the one delegate that draws a user
// row from the model's UserRoles: raised hand, camera or sound mark, away picture or icon, owner
// mark, and the name in the user's colour, framed in the box colour.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

// A picture drawn see-through where it has the colour of its top-left pixel (ARGB32); null for
// a null picture.
QImage TransparentPicture(const QImage &picture);
// The icon of a user icon name from IconsTable (iname compared without regard to case), drawn
// see-through where it has its top-left pixel's colour; null when there is none.
QImage LoadUserIcon(const QByteArray &iconName);

// Where each part of a row is drawn (x from the row's left; -1: not drawn).
struct TUserRowLayout {
    int HandX = -1;
    int MarkX = -1;    // camera or sound picture
    int PictureX = -1; // away picture or icon
    int OwnerX = -1;
    int NameX = -1;
};
// A row with a table row is drawn whole; without one only the name, in the rank's colour.
// A raised hand shifts everything after it by 17; an owner mark puts the owner picture where
// the icon would stand and the icon and the name 24 and 22 further.
TUserRowLayout UserRowLayout(bool hasRow, bool hand, bool owner, bool mark, bool picture,
                             bool drawsName);

class TUserRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TUserRowDelegate(QObject *parent = nullptr);
    // The owner mark's picture (the room window's OwnerImage).
    void SetOwnerImage(const QImage &picture) { FOwnerImage = picture; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    static constexpr int kRowHeight = 20;

private:
    QPixmap IconFor(const QByteArray &iconName) const;

    QImage FOwnerImage;
    // Decoded icons by lower-case name, ready to draw; emptied when IconsTable changes.
    mutable QHash<QByteArray, QPixmap> FIcons;
};

class TUserListView : public QListView {
    Q_OBJECT
public:
    explicit TUserListView(QWidget *parent = nullptr);
    TUserRowDelegate *Delegate() const { return FDelegate; }
    // The skin's background picture behind the rows (null: the black background).
    void SetBackground(const QImage &picture);
    // The rows' names in list order, as the model gives them.
    QList<QByteArray> Names() const;

signals:
    // The left button released over a row whose user has a row in the list's table.
    void UserClicked(const QByteArray &name, const QByteArray &rank);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TUserRowDelegate *FDelegate;
    QImage FBackground;
};
