/*
 * Draws user rows straight from a model's UserRoles and reports clicks on them; the view holds no
 * user data itself. For each row, paint reads the roles, chooses the pictures, lets UserRowLayout
 * turn what is present into x positions and draws at those. An icon passes from the BMP bytes in
 * IconsTable through LoadUserIcon and TransparentPicture into the delegate's cache, which stays
 * until the table reports a change. TransparentPicture and LoadUserIcon also serve callers outside
 * the delegate.
 */
#include "windows/UserList.h"

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "core/ui/pubDraw.h"

#include <QMouseEvent>
#include <QPainter>

QImage TransparentPicture(const QImage &picture) {
    if (picture.isNull())
        return picture;
    // In this format each pixel is one 32-bit QRgb, which the loop below relies on when it reads a
    // scan line as an array.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, because the top-left pixel is itself the first to be cleared.
    const QRgb key = img.pixel(0, 0);
    // Every pixel of exactly this colour is cleared, also inside the picture and not only around
    // its edge; a shade that differs slightly stays. The value 0 has no alpha, so it is fully
    // see-through.
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return img;
}

namespace {

// Takes a pointer to the member, so ResForm is tested once here and a missing form gives a null
// picture, which the layout then leaves out.
QPixmap ResPicture(QPixmap TResForm::*picture) {
    return ResForm ? ResForm->*picture : QPixmap();
}

} // namespace

QImage LoadUserIcon(const QByteArray &iconName) {
    if (iconName.isEmpty() || !DM)
        return QImage();
    const MemTable &icons = *DM->IconsTable;
    const int row = FindTableRow(icons, "iname", iconName);
    if (row < 0)
        return QImage();
    // A record whose bytes do not decode gives a null image, the same answer as no record.
    return TransparentPicture(QImage::fromData(icons.Text(row, icons.FieldIndex("bicon")), "BMP"));
}

TUserRowLayout UserRowLayout(bool hasRow, bool hand, bool owner, bool mark, bool picture,
                             bool drawsName) {
    TUserRowLayout out;
    // The shift for a raised hand. Without a hand, a user who is not an owner has mark, picture
    // and name at 4, 22 and 46; with one, at 21, 39 and 63. Without a record the shift stays 0
    // whatever hand says, and an owner's name still starts at 68.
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
        if (owner)
            out.OwnerX = s + 22;
    }
    if (drawsName)
        out.NameX = s + (owner ? 68 : 46);
    return out;
}

// ---- The delegate ----

TUserRowDelegate::TUserRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {
    // An icon that arrives or changes is decoded again.
    if (DM)
        connect(DM->IconsTable, &MemTable::DataChanged, this, [this] { FIcons.clear(); });
}

QSize TUserRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // The height is the same for each row, as the view's uniform item sizes require.
    return QSize(option.rect.width(), kRowHeight);
}

QPixmap TUserRowDelegate::IconFor(const QByteArray &iconName) const {
    if (iconName.isEmpty())
        return QPixmap();
    // Lower case matches LoadUserIcon's search, so two spellings of one icon name share an entry.
    const QByteArray key = iconName.toLower();
    const auto cached = FIcons.constFind(key);
    if (cached != FIcons.constEnd())
        return *cached;
    const QPixmap picture = QPixmap::fromImage(LoadUserIcon(iconName));
    // A null pixmap is stored as well: an icon that was not found is not looked up at each paint,
    // and gets another try when IconsTable changes.
    FIcons.insert(key, picture);
    return picture;
}

void TUserRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const bool hasRow = index.data(UserRoles::HasRow).toBool();
    const bool hand = index.data(UserRoles::Hand).toBool();
    const bool owner = index.data(UserRoles::Owner).toBool();
    QPixmap picture, mark;
    // Without a record both pictures stay null, so at most the name is drawn.
    if (hasRow) {
        picture = index.data(UserRoles::Away).toBool()
                      ? ResPicture(&TResForm::AFKImage)
                      : IconFor(index.data(UserRoles::Icon).toByteArray());
        // One mark only, and camera goes before sound when both are on.
        if (index.data(UserRoles::Camera).toBool())
            mark = ResPicture(&TResForm::VCapImage);
        else if (index.data(UserRoles::Sound).toBool())
            mark = ResPicture(&TResForm::SCapImage);
    }
    const TUserRowLayout at = UserRowLayout(hasRow, hand, owner, !mark.isNull(), !picture.isNull(),
                                            index.data(UserRoles::DrawsName).toBool());

    p->save();
    // From here on the layout's x values count from the row's own left edge; restore undoes the
    // shift, and the pen and font, for the next row.
    p->translate(option.rect.topLeft());
    if (at.HandX >= 0 && ResForm)
        p->drawPixmap(QPoint(at.HandX, 0), ResForm->handim);
    if (at.PictureX >= 0)
        p->drawPixmap(QPoint(at.PictureX, 0), picture);
    if (at.MarkX >= 0)
        p->drawPixmap(QPoint(at.MarkX, 0), mark);
    if (at.OwnerX >= 0 && !FOwnerImage.isNull())
        p->drawImage(QPoint(at.OwnerX, 0), FOwnerImage);
    if (at.NameX >= 0) {
        QFont f = p->font();
        f.setFamily(QStringLiteral("Tahoma"));
        f.setPixelSize(13);
        p->setFont(f);
        p->setPen(ToQColor(TColor(index.data(UserRoles::NameColour).toUInt())));
        p->setBrush(Qt::NoBrush);
        const int bottom = option.rect.height();
        // The name sits on the row's text line: DrawColorTag writes at the font's ascent.
        p->translate(0, std::max(0, (bottom - p->fontMetrics().height()) / 2));
        DrawColorTag(at.NameX, option.rect.width(), bottom - 2,
                     index.data(UserRoles::Name).toByteArray(),
                     index.data(UserRoles::BoxColour).toByteArray(), *p);
    }
    p->restore();
}

// ---- The view ----

TUserListView::TUserListView(QWidget *parent)
    : QListView(parent), FDelegate(new TUserRowDelegate(this)) {
    setObjectName("VTS");
    // setItemDelegate does not take ownership; the delegate is deleted as a child of the view.
    setItemDelegate(FDelegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
}

void TUserListView::SetBackground(const QImage &picture) {
    FBackground = picture;
    viewport()->update();
}

QList<QByteArray> TUserListView::Names() const {
    QList<QByteArray> out;
    // A view without a model yet gives an empty list.
    if (QAbstractItemModel *m = model())
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data(UserRoles::Name).toByteArray();
    return out;
}

void TUserListView::paintEvent(QPaintEvent *event) {
    // Drawn at the viewport's corner, so the picture does not follow the scroll position. The
    // block ends this painter before the base class starts its own.
    if (!FBackground.isNull()) {
        QPainter p(viewport());
        p.drawImage(QPoint(0, 0), FBackground);
    }
    QListView::paintEvent(event);
}

void TUserListView::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex row = indexAt(event->position().toPoint());
    // A click below the last row gives an invalid index, and a row without a record has no user to
    // report.
    if (!row.isValid() || !row.data(UserRoles::HasRow).toBool())
        return;
    emit UserClicked(row.data(UserRoles::Name).toByteArray(),
                     row.data(UserRoles::Rank).toByteArray());
}
