/*
 * Shows a list of names in which an item stores just the name and the user type, while icon,
 * colour and frame are looked up in AUserTable at each paint. A change in that table therefore
 * needs a repaint, not a change of the nodes. The delegate finds the row, takes the picture from
 * IconFor and draws the name with DrawColorTag. IconFor keeps decoded pictures in FIcons until
 * RepaintUserList empties it. The background picture is painted before the nodes, so these lie
 * over it.
 */
#include "windows/LobbyUserList.h"

#include "core/client/Data.h"
#include "core/ui/Res.h"
#include "core/ui/pubDraw.h"
#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kNodeHeight = 20;
constexpr int kPictureX = 22;
constexpr int kNameX = 46;

// The first row of the table whose field equals the value without regard to case, without
// moving the table's current row (the dispatcher keeps its own place in the shared tables).
int FindRow(const MemTable &table, const QByteArray &field, const QByteArray &value) {
    const int column = table.FieldIndex(field);
    if (column < 0)
        return -1;
    for (int r = 0; r < table.RecordCount(); ++r)
        if (table.Text(r, column).compare(value, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QByteArray Field(const MemTable &table, int row, const char *field) {
    return table.Text(row, table.FieldIndex(field));
}

// A picture drawn see-through where it has the colour of its top-left pixel.
QImage Transparent(const QImage &picture) {
    if (picture.isNull())
        return picture;
    // The loop below reads and writes whole 32-bit pixels with an alpha part, so pictures of other
    // depths are converted first. The key is read after the conversion and so compares in the same
    // format.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return img;
}

class TNodeDelegate : public QStyledItemDelegate {
public:
    explicit TNodeDelegate(TLobbyUserList *list) : QStyledItemDelegate(list), FList(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), kNodeHeight);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const QByteArray name = index.data(TLobbyUserList::kNameRole).toByteArray();
        const QByteArray type = index.data(TLobbyUserList::kTypeRole).toByteArray();
        const MemTable *users = DM ? DM->AUserTable : nullptr;
        const int row = users ? FindRow(*users, "Name", name) : -1;
        // The painter is shared by the rows of the view: without save and restore, the shift, font
        // and pen set here would carry over to the next row.
        p->save();
        p->translate(option.rect.topLeft());
        const int right = option.rect.width();
        const int bottom = option.rect.height();
        QByteArray boxColor;
        int ncolor = 0;
        if (row >= 0) {
            // The away picture, else the user's icon.
            QImage picture;
            if (Field(*users, row, "Status").toLower() == "afk") {
                if (ResForm)
                    picture = ResForm->AFKImage.toImage();
            } else {
                picture = FList->IconFor(Field(*users, row, "nicon"));
            }
            if (!picture.isNull())
                p->drawImage(QPoint(kPictureX, 0), picture);
            ncolor = SafeStrToInt(Field(*users, row, "ncolor"));
            boxColor = Field(*users, row, "boxcolor");
        }
        if (TLobbyUserList::DrawsName(type)) {
            QFont f = p->font();
            f.setFamily(QStringLiteral("Tahoma"));
            f.setPixelSize(13);
            p->setFont(f);
            p->setPen(ToQColor(TLobbyUserList::NameColor(type, ncolor)));
            p->setBrush(Qt::NoBrush);
            // The name sits on the row's text line: DrawColorTag writes at the font's ascent.
            p->translate(0, std::max(0, (bottom - p->fontMetrics().height()) / 2));
            DrawColorTag(kNameX, right, bottom - 2, name, boxColor, *p);
        }
        p->restore();
    }

private:
    TLobbyUserList *FList;
};

} // namespace

QImage LoadUserIcon(const QByteArray &iconName) {
    if (iconName.isEmpty() || !DM)
        return QImage();
    const MemTable &icons = *DM->IconsTable;
    const int row = FindRow(icons, "iname", iconName);
    if (row < 0)
        return QImage();
    return Transparent(QImage::fromData(icons.Text(row, icons.FieldIndex("bicon")), "BMP"));
}

TLobbyUserList::TLobbyUserList(QWidget *parent) : QListWidget(parent) {
    setObjectName("VTS");
    // The view does not own its delegate; the parent given to TNodeDelegate deletes it with the
    // list, so FList stays valid for as long as it is used.
    setItemDelegate(new TNodeDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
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

// A row's own colour outranks the type: type "3" with ncolor 255 gets TColor(255), with 0 or a
// negative value the fixed red. Types outside "1" to "4", the empty one included, end in green.
TColor TLobbyUserList::NameColor(const QByteArray &userType, int ncolor) {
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

// An empty type counts as drawable, "4" does too, but "5" or "10" do not. Such a node keeps its
// row and picture and loses the name alone.
bool TLobbyUserList::DrawsName(const QByteArray &userType) {
    return userType.isEmpty() || (userType.size() == 1 && userType[0] >= '0' && userType[0] <= '4');
}

// Names match byte for byte here, while FindRow ignores case: "Ann" and "ann" are two nodes that
// draw from the same table row.
int TLobbyUserList::FindNode(const QByteArray &name) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kNameRole).toByteArray() == name)
            return i;
    return -1;
}

bool TLobbyUserList::HasUser(const QByteArray &name) const { return FindNode(name) >= 0; }

void TLobbyUserList::AddUser(const QByteArray &name, const QByteArray &userType,
                             const QByteArray &boxColor) {
    if (!DM || HasUser(name) || FindRow(*DM->AUserTable, "Name", name) < 0)
        return;
    auto *node = new QListWidgetItem;
    node->setData(kNameRole, name);
    node->setData(kTypeRole, userType);
    // Server names are plain text: the node shows them only through its own drawing.
    node->setData(Qt::AccessibleTextRole, vcl::FromAnsi(name));
    // Each one put first goes above those before it: adding A of type "1", B of type "2" and C of
    // type "3", without box colours, gives C, B, A.
    const bool first = userType == "2" || userType == "3" || SafeStrToInt(boxColor) >= 1;
    insertItem(first ? 0 : count(), node);
}

void TLobbyUserList::RemoveUser(const QByteArray &name) {
    const int i = FindNode(name);
    if (i >= 0)
        delete takeItem(i);
}

// The node keeps its place and type. The next paint looks for the new name in AUserTable, so the
// row must carry it too or the icon and own colours are missing.
void TLobbyUserList::RenameUser(const QByteArray &oldName, const QByteArray &newName) {
    const int i = FindNode(oldName);
    if (i >= 0) {
        item(i)->setData(kNameRole, newName);
        item(i)->setData(Qt::AccessibleTextRole, vcl::FromAnsi(newName));
    }
}

void TLobbyUserList::ClearUsers(const QImage &background) {
    clear();
    if (!background.isNull())
        FBackground = background;
    viewport()->update();
}

void TLobbyUserList::RepaintUserList() {
    // Icons may have arrived or changed: they are decoded again on the next paint.
    FIcons.clear();
    viewport()->update();
}

QList<QByteArray> TLobbyUserList::Names() const {
    QList<QByteArray> out;
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->data(kNameRole).toByteArray());
    return out;
}

QByteArray TLobbyUserList::UserType(int node) const {
    return node >= 0 && node < count() ? item(node)->data(kTypeRole).toByteArray() : QByteArray();
}

QImage TLobbyUserList::IconFor(const QByteArray &iconName) {
    if (iconName.isEmpty() || !DM)
        return QImage();
    const QByteArray key = iconName.toLower();
    const auto cached = FIcons.constFind(key);
    if (cached != FIcons.constEnd())
        return *cached;
    const QImage picture = LoadUserIcon(iconName);
    // A null picture is stored as well, which spares the table search for a missing icon until
    // RepaintUserList clears the cache.
    FIcons.insert(key, picture);
    return picture;
}

void TLobbyUserList::paintEvent(QPaintEvent *event) {
    if (!FBackground.isNull()) {
        // This painter must end with its block: the base class opens its own on the same viewport,
        // and two cannot be active on one device.
        QPainter p(viewport());
        p.drawImage(QPoint(0, 0), FBackground);
    }
    QListWidget::paintEvent(event);
}
