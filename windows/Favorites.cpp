#include "windows/Favorites.h"

#include "COMPONENTS/SKIN/MBut.h"
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/FileWrite.h"
#include "core/wire/Guard.h"
#include "core/wire/TableFile.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/UrlOpener.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>

using namespace dialogkit;

namespace favorites {

// MBut4Click appends its values in this order, so the two must be changed together. ID holds the
// name of the record's folder and is not unique.
QList<FieldDef> FavoritesTableDesign() {
    return {{"Name", FieldKind::Text, 100},
            {"URL", FieldKind::Text, 250},
            {"Descr", FieldKind::Text, 250},
            {"Img", FieldKind::Text, 250},
            {"ID", FieldKind::Text, 100}};
}

// Starts at the record count plus one and goes up past names in use, because deletions leave gaps.
// With three records that hold 1.jpg, 3.jpg and 4.jpg it starts at 4, finds that taken and gives
// 5. Only the table is asked, not the disk.
int ThumbnailNumber(const MemTable &table) {
    const int img = table.FieldIndex("Img");
    QSet<QByteArray> taken;
    for (int r = 0; img >= 0 && r < table.RecordCount(); ++r)
        taken.insert(table.Text(r, img));
    int k = table.RecordCount() + 1;
    while (taken.contains(QByteArray::number(k) + ".jpg"))
        ++k;
    return k;
}

// Digits followed by ".jpg", the form that MBut4Click gives its pictures: "12.jpg" passes, while
// ".jpg", "a1.jpg" and "12.JPG" do not. MBut6Click deletes a file only under such a name.
bool IsThumbnailName(const QByteArray &img) {
    if (!img.endsWith(".jpg") || img.size() <= 4)
        return false;
    for (qsizetype i = 0; i < img.size() - 4; ++i)
        if (img[i] < '0' || img[i] > '9')
            return false;
    return true;
}

// Wider than IsThumbnailName, since it serves for reading: "photo.png" passes too. Separators and
// the two dot names are refused, so that the name stays inside the folder it is joined to.
bool IsPlainFileName(const QByteArray &img) {
    return !img.isEmpty() && img != "." && img != ".." && !img.contains('/') &&
           !img.contains('\\') && !img.contains('\0');
}

// Line breaks go wherever they stand, spaces and tabs only at the front: " Work " becomes "Work ".
// The result may be empty.
QString FolderNameFromEdit(const QString &text) {
    QString name = text;
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    qsizetype first = 0;
    while (first < name.size() &&
           (name[first] == QLatin1Char(' ') || name[first] == QLatin1Char('\t')))
        ++first;
    return name.mid(first);
}

QString InvalidLevelMessage(int depth, const QString &name) {
    // The name is put in last, so a "%1" within it stays plain text instead of being filled in.
    return QStringLiteral("Invalid level (%1) for item \"%2\"").arg(depth).arg(name);
}

// Works out the bitmap's size, the part of the screen to read and where it lands in the bitmap. A
// window of 808 by 627 at 0,0 with a client area of 800 by 600 gives dx = (800 - 808) / 2 = -4 and
// dy = 600 - 627 + 4 = -23. The bitmap is 808 by 627, 804 by 604 pixels are read, and they are
// drawn at -4,-23, which pushes the left border and the title out of the picture.
std::optional<TCapturePlan> PlanCapture(const QRect &window, QSize client, QSize screen) {
    if (screen.isEmpty() || client.isEmpty() || window.isEmpty())
        return std::nullopt;
    // Windows rectangles: right and bottom are one past the last pixel.
    const qint64 left = window.x(), top = window.y();
    const qint64 right = left + window.width(), bottom = top + window.height();
    const qint64 dx = (client.width() - right) / 2;
    const qint64 dy = client.height() - bottom - dx;
    const qint64 bitmapW = std::min<qint64>(right, screen.width());
    const qint64 bitmapH = std::min<qint64>(bottom, screen.height());
    const qint64 copyW = right + dx, copyH = bottom + dy;
    if (bitmapW <= 0 || bitmapH <= 0 || copyW <= 0 || copyH <= 0)
        return std::nullopt;
    // The part of the window that is copied, as far as the window and the screen reach.
    const QRect part(window.x(), window.y(), int(std::min<qint64>(copyW, window.width())),
                     int(std::min<qint64>(copyH, window.height())));
    const QRect source = part.intersected(QRect(QPoint(0, 0), screen));
    if (source.isEmpty())
        return std::nullopt;
    // What the screen's edge cut off at the left or top is added back: for a window at x -10 the
    // source starts at 0, so the pixels land 10 further right, at dx + 10.
    const QPoint at(int(dx + source.x() - left), int(dy + source.y() - top));
    // Pixels that would land wholly outside the bitmap give no plan, rather than a black picture.
    if (!QRect(at, source.size()).intersects(QRect(0, 0, int(bitmapW), int(bitmapH))))
        return std::nullopt;
    return TCapturePlan{QSize(int(bitmapW), int(bitmapH)), source, at};
}

// A null image stands for each kind of failure: no plan, or no pixels from the screen.
QImage CaptureWindow(const screencap::TFrontWindow &front, screencap::ScreenSource &screen) {
    const auto plan = PlanCapture(front.Window, front.Client, screen.ScreenSize());
    if (!plan)
        return {};
    const QImage pixels = screen.Grab(plan->Source);
    if (pixels.isNull())
        return {};
    QImage bitmap(plan->Bitmap, QImage::Format_RGB32);
    // A new QImage is not cleared, and the pixels may cover only part of it; the rest shows black.
    bitmap.fill(Qt::black);
    QPainter p(&bitmap);
    p.drawImage(plan->At, pixels);
    p.end();
    return bitmap;
}

// Empty bytes mean a null picture or a failed write. The picture is brought to RGB32 first,
// because JPEG has no transparency.
QByteArray JpegBytes(const QImage &picture, int quality) {
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        return {};
    return bytes;
}

// Writes the capture as a JPEG in memory and lets the reader scale it while decoding. A null
// capture gives empty bytes and so a null result, which the caller can test once for the whole
// chain.
QImage QuarterPicture(const QImage &capture) {
    QByteArray bytes = JpegBytes(capture, 90);
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpg");
    const QSize full = reader.size();
    if (full.isEmpty())
        return {};
    // Rounds up: 808 by 627 becomes 811 / 4 = 202 by 630 / 4 = 157. A side of 1 to 3 pixels still
    // gives 1 and not 0.
    reader.setScaledSize(QSize((full.width() + 3) / 4, (full.height() + 3) / 4));
    reader.setQuality(100);
    return reader.read();
}

} // namespace favorites

namespace {

constexpr int kImageW = 200, kImageH = 150;
constexpr int kPanelX = 216, kEditX = 296;
constexpr int kLowerTop = 200, kButtonH = 22, kGridX = 288, kGridW = 310;

// No folder gives an empty name. As a filter that shows the records whose ID is empty, not all of
// them.
QByteArray FolderName(const QTreeWidgetItem *item) {
    return item ? vcl::ToAnsi(item->text(0)) : QByteArray();
}

// Folders keep their order by name, without regard to case.
class FolderItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override {
        // Names that differ only in case are told apart by a second comparison, so "Work" and
        // "work" keep a fixed order.
        const int c = text(0).compare(other.text(0), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text(0) < other.text(0);
    }
};

// The item has no owner until the caller puts it into the tree.
FolderItem *MakeFolder(const QString &name) {
    auto *item = new FolderItem(QStringList{name});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// The folder tree with its in-place editor: the start and the end of an edit go to the window.
class FolderTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::itemFromIndex;
    using QTreeWidget::QTreeWidget;
};

// Carries the in-place edit to the form in two steps: the name before the edit when the editor is
// made, and the typed text when it is committed. The text is not written to the model here;
// FTreeEdited cleans it and sets it on the item.
class FolderDelegate : public QStyledItemDelegate {
public:
    FolderDelegate(FolderTreeWidget *tree, TFavoritesForm *form)
        : QStyledItemDelegate(tree), FTree(tree), FForm(form) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QTreeWidgetItem *item = FTree->itemFromIndex(index);
        GuardHandler("favorites: folder edit begins", [&] { FForm->FTreeEditing(item); });
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *,
                      const QModelIndex &index) const override {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *item = FTree->itemFromIndex(index);
        // An edit left with Esc does not get this far, so the old name and the records filed under
        // it stay.
        if (!line || !item)
            return;
        const QString text = line->text();
        GuardHandler("favorites: folder edit ends", [&] { FForm->FTreeEdited(item, text); });
    }

private:
    FolderTreeWidget *FTree;
    QPointer<TFavoritesForm> FForm;
};

} // namespace

// The grid's rows: every record, or those filed under one folder name (exactly).
class TFavoritesForm::FolderFilter : public QSortFilterProxyModel {
public:
    FolderFilter(MemTable *table, QObject *parent) : QSortFilterProxyModel(parent), FTable(table) {}
    // Only the view changes: the table keeps its records and their row numbers whatever the filter
    // is.
    void Set(bool on, const QByteArray &folder) {
        FOn = on;
        FFolder = folder;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override {
        if (!FOn)
            return true;
        const int id = FTable->FieldIndex("ID");
        // Compares the bytes of the name alone. Two folders of the same name in different branches
        // therefore show the same records, while "Work" and "work" are different folders. A table
        // without an ID field shows no row.
        return id >= 0 && FTable->Text(row, id) == FFolder;
    }

private:
    MemTable *FTable;
    bool FOn = false;
    QByteArray FFolder;
};

TFavoritesForm::TFavoritesForm(QWidget *parent)
    : QWidget(parent), FTable(favorites::FavoritesTableDesign()) {
    setObjectName(FormNames::FavoritesForm);
    // Closing destroys the window. Methods that open a message box and go on afterwards therefore
    // hold a QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    LoadWindowIcon(this);

    Frame = new TSKForm(this);
    Frame->setObjectName("SKForm1");
    SetCaption(this, Frame, QStringLiteral("Favorites"));
    Frame->SetTitMin(true);
    Frame->SetTitClose(true);
    Frame->SetFormResize(true);
    Frame->SetLibSource(DM ? DM->SLib : nullptr);
    BuildControls();

    setMinimumSize(100, 50);
    setMaximumSize(1024, 740);
    // The design's client area of 604 by 545 inside the frame.
    resize(604 + 4, 545 + 4 + 22);
    CentreOnDesktop(this);
}

TFavoritesForm::~TFavoritesForm() = default;

void TFavoritesForm::BuildControls() {
    QWidget *body = Frame->Body();
    Image2 = new QLabel(body);
    Image2->setObjectName("Image2");
    Image2->setGeometry(8, 8, kImageW, kImageH);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5 = MakeLabel(body, "Label5", QStringLiteral("Favorites"), QRect(kPanelX, 4, 380, 26));
    Label1 = MakeLabel(body, "Label1", QStringLiteral("Name"), QRect(kPanelX, 36, 76, 20));
    Edit1 = MakeEdit(body, "Edit1", QRect(kEditX, 34, 300, 22));
    Label2 = MakeLabel(body, "Label2", QStringLiteral("URL"), QRect(kPanelX, 62, 76, 20));
    Edit2 = MakeEdit(body, "Edit2", QRect(kEditX, 60, 300, 22));
    Label3 = MakeLabel(body, "Label3", QStringLiteral("Description"), QRect(kPanelX, 88, 76, 20));
    Memo1 = new TSKMemo(body);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(kEditX, 86, 300, 46);
    Memo1->installEventFilter(this);
    Label4 = MakeLabel(body, "Label4",
                       QStringLiteral("For Add favorites open browser window and press Ctrl+F12"),
                       QRect(kPanelX, 138, 380, 20));
    MBut3 = MakeButton(body, "MBut3", QStringLiteral("Go"), QRect(8, 166, 588, 26));

    AddTreeBut = new TMBut(body);
    AddTreeBut->setObjectName("AddTreeBut");
    AddTreeBut->SetCaption(QStringLiteral("Add"));
    AddTreeBut->setGeometry(8, kLowerTop, 64, kButtonH);
    DelTreeBut = new TMBut(body);
    DelTreeBut->setObjectName("DelTreeBut");
    DelTreeBut->SetCaption(QStringLiteral("Delete"));
    DelTreeBut->setGeometry(76, kLowerTop, 64, kButtonH);
    for (TMBut *b : {AddTreeBut, DelTreeBut})
        b->SetParentColor(false);

    auto *tree = new FolderTreeWidget(body);
    FTree = tree;
    FTree->setObjectName("FTree");
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    // The tree does not take ownership of a delegate; this one is freed because it has the tree as
    // its parent.
    FTree->setItemDelegate(new FolderDelegate(tree, this));
    FTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FTree->viewport()->installEventFilter(this);
    // The root is there from the start, so there is a folder to file under even when no tree file
    // exists yet.
    FTree->addTopLevelItem(MakeFolder(QStringLiteral("Favorites")));

    MBut4 =
        MakeButton(body, "MBut4", QStringLiteral("Add"), QRect(kGridX, kLowerTop, 64, kButtonH));
    MBut6 = MakeButton(body, "MBut6", QStringLiteral("Delete"),
                       QRect(kGridX + 68, kLowerTop, 64, kButtonH));
    MBut7 = MakeButton(body, "MBut7", QStringLiteral("Edit"),
                       QRect(kGridX + 136, kLowerTop, 64, kButtonH));

    FGrid = new QTableView(body);
    FGrid->setObjectName("FGrid");
    // Three layers: the table, a model over it and the filter that the grid shows. A grid row has
    // to go through mapToSource before it can be used as a table row.
    FFilter = new FolderFilter(&FTable, this);
    FFilter->setSourceModel(new MemTableModel(&FTable, this));
    FGrid->setModel(FFilter);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    // Mouse releases arrive at the viewport and key releases at the grid itself, so both are
    // filtered.
    FGrid->viewport()->installEventFilter(this);
    FGrid->installEventFilter(this);

    TreePopup = new TSKPopupMenu(this);
    TreePopup->setObjectName("TreePopup");
    Add1 = MakeAction(TreePopup, "Add1", QStringLiteral("Add"));
    Rename1 = MakeAction(TreePopup, "Rename1", QStringLiteral("Rename"));
    Delete1 = MakeAction(TreePopup, "Delete1", QStringLiteral("Delete"));
    TreePopup->InitItems();

    auto on = [this](auto *sender, auto signal, const char *where, void (TFavoritesForm::*h)()) {
        connect(sender, signal, this, GuardedSlot(where, this, h));
    };
    on(MBut3, &QAbstractButton::clicked, "favorites: go", &TFavoritesForm::MBut3Click);
    on(MBut4, &QAbstractButton::clicked, "favorites: add", &TFavoritesForm::MBut4Click);
    on(MBut6, &QAbstractButton::clicked, "favorites: delete", &TFavoritesForm::MBut6Click);
    on(MBut7, &QAbstractButton::clicked, "favorites: edit", &TFavoritesForm::MBut7Click);
    on(AddTreeBut, &TMBut::OnClick, "favorites: add folder", &TFavoritesForm::AddTreeButClick);
    on(DelTreeBut, &TMBut::OnClick, "favorites: delete folder", &TFavoritesForm::DelTreeButClick);
    on(Add1, &QAction::triggered, "favorites: add folder", &TFavoritesForm::AddTreeButClick);
    on(Rename1, &QAction::triggered, "favorites: rename folder", &TFavoritesForm::Rename1Click);
    on(Delete1, &QAction::triggered, "favorites: delete folder", &TFavoritesForm::DelTreeButClick);
    connect(FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { TreePopup->popup(FTree->viewport()->mapToGlobal(at)); });
    // Comes last, because a resize of the body runs PlaceControls, which needs the controls to
    // exist.
    Frame->Body()->installEventFilter(this);
}

// For a body of 604 by 545 the edits get 604 - 296 - 8 = 300 pixels. The lists start at 200 + 22 +
// 4 = 226 and are 545 - 226 - 8 = 311 high; the tree is 288 - 16 = 272 wide and the grid 604 - 288
// - 8 = 308. The lower limits of 40 and 20 keep the sizes positive when the window is made very
// small.
void TFavoritesForm::PlaceControls() {
    QWidget *body = Frame->Body();
    const int w = body->width(), h = body->height();
    const int editW = std::max(40, w - kEditX - 8);
    for (QWidget *e : std::initializer_list<QWidget *>{Edit1, Edit2, Memo1})
        e->resize(editW, e->height());
    MBut3->resize(std::max(40, w - 16), MBut3->height());
    const int listTop = kLowerTop + kButtonH + 4;
    const int listH = std::max(20, h - listTop - 8);
    FTree->setGeometry(8, listTop, kGridX - 16, listH);
    FGrid->setGeometry(kGridX, listTop, std::max(40, w - kGridX - 8), listH);
}

// ---- Show and close ----

void TFavoritesForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("favorites: show", [this] {
        // FormShow clears the flag, so showing the window again sorts the tree but does not read
        // the files anew and lose unsaved changes.
        if (FFirstShow)
            FormShow();
        FTree->setSortingEnabled(true);
        FTree->sortByColumn(0, Qt::AscendingOrder);
    });
}

void TFavoritesForm::FormShow() {
    ApplySkin();
    // mkpath also succeeds when the folder is already there, so this can run at each start.
    QDir().mkpath(ProgramPath("Favorites"));
    QDir().mkpath(ProgramPath("Favorites\\Images"));
    LoadTree();
    LoadTableFile(FTable, ProgramPath("Favorites\\base.dat"));
    // The grid lists names only; the URL and the description of a record appear in the edits.
    for (int c = 0; c < FTable.Fields().size(); ++c)
        FGrid->setColumnHidden(c, FTable.Fields()[c].name != "Name");
    const int name = FTable.FieldIndex("Name");
    if (name >= 0)
        FGrid->setColumnWidth(name, kGridW);
    FGrid->horizontalHeader()->setStretchLastSection(false);
    FTree->setSortingEnabled(true);
    FTree->sortByColumn(0, Qt::AscendingOrder);
    if (QTreeWidgetItem *first = FTree->topLevelItem(0)) {
        first->setExpanded(true);
        Label5->setText(first->text(0));
    }
    // Has to follow LoadTree, which makes the items. Folders added later take the same icon from
    // FFolderImage.
    GiveFolderImages();
    ShowCurrentRecord();
    FFirstShow = false;
    // A folder must be selected before Refilter, which filters by the selected folder's name.
    if (!SelectedFolder())
        FTree->setCurrentItem(FTree->topLevelItem(0));
    Refilter();
    if (QTreeWidgetItem *selected = SelectedFolder())
        Label5->setText(selected->text(0));
    // Refilter made the first record of the folder the current one; this brings it into the edits.
    ShowCurrentRecord();
    FTree->setFocus();
}

void TFavoritesForm::LoadTree() {
    const QString path = ProgramPath("Favorites\\tree.dat");
    QFile file(path);
    // Without a readable file the root made in BuildControls stays as the only folder.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const TFolderTree tree = ParseFolderTree(file.readAll());
    // A file without a single folder leaves the root alone.
    if (!tree.Folders.isEmpty()) {
        FTree->clear();
        // The chain of folders from the top down to the last one added.
        QList<QTreeWidgetItem *> path;
        for (const TFolderLine &f : tree.Folders) {
            FolderItem *item = MakeFolder(vcl::FromAnsi(f.Name));
            // Cuts the chain back to the new folder's parent. For the levels 0, 1, 2, 1 with
            // folders A, B, C, D the chain is A, B, C when D comes; it is cut to A, and D becomes
            // a child of A beside B.
            while (path.size() > f.Level)
                path.removeLast();
            if (path.isEmpty())
                FTree->addTopLevelItem(item);
            else
                path.last()->addChild(item);
            path.append(item);
        }
    }
    if (tree.Invalid) {
        // The folders read before the bad line stay in the tree. The mark makes SaveTree keep a
        // copy of the file, and it is set before the box opens.
        FKeepInvalidTree = true;
        QPointer<TFavoritesForm> self(this);
        vcl::ShowError(favorites::InvalidLevelMessage(tree.BadDepth, vcl::FromAnsi(tree.BadName)));
        if (!self)
            return;
    }
}

QList<TFolderLine> TFavoritesForm::Folders() const {
    QList<TFolderLine> folders;
    // Goes depth first and puts a folder before its subfolders, the order in which LoadTree
    // rebuilds them. It is a std::function because a plain lambda cannot call itself by name.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int level) {
        folders.append({level, vcl::ToAnsi(item->text(0))});
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    for (int i = 0; i < FTree->topLevelItemCount(); ++i)
        walk(FTree->topLevelItem(i), 0);
    return folders;
}

bool TFavoritesForm::SaveTree() {
    const QString path = ProgramPath("Favorites\\tree.dat");
    if (FKeepInvalidTree) {
        // The file the window could not read whole goes aside before the tree replaces it.
        QFile old(path);
        if (old.open(QIODevice::ReadOnly)) {
            // If the copy cannot be written, tree.dat is left untouched and the mark stays set, so
            // the next save tries the copy again.
            if (!WriteFileBytes(path + QStringLiteral(".bak"), old.readAll()))
                return false;
        }
        // Cleared after the first copy, so that a later save does not replace the .bak with the
        // tree written in the meantime.
        FKeepInvalidTree = false;
    }
    return WriteFileBytes(path, BuildFolderTree(Folders()));
}

// The filter lies in the view, not in the table, so all the records are written whether it is on
// or off.
bool TFavoritesForm::SaveBase() {
    return SaveTableFile(FTable, ProgramPath("Favorites\\base.dat"));
}

void TFavoritesForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // A second close event must not save again, as FormClose has by then taken the grid apart.
    if (FClosed)
        return;
    FClosed = true;
    GuardHandler("favorites: close", [this] { FormClose(); });
}

void TFavoritesForm::FormClose() {
    FGrid->hide();
    // The grid lets go of the model before the filter changes. SetCurrent notices this and does
    // not hand the grid an index of a model it no longer has.
    FGrid->setModel(nullptr);
    // Both files are written before a failure is told, so a failed tree does not keep the records
    // from being saved.
    const bool tree = SaveTree();
    SetFilter(false);
    const bool base = SaveBase();
    setObjectName(QString()); // clears the global reference
    if (!tree || !base)
        vcl::ShowError(QStringLiteral("Can't save the favorites!"));
}

void TFavoritesForm::ApplySkin() {
    const TWindowLook look = CurrentWindowLook();
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    // The folder buttons paint their own colour, which BuildControls cut loose from the parent's;
    // without DM a grey is used.
    const TColor buttons = DM ? TColor(DM->Skin.ButtonsColor) : TColor(0x7E7E7E);
    for (QWidget *b :
         std::initializer_list<QWidget *>{MBut3, MBut4, MBut6, MBut7, AddTreeBut, DelTreeBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    AddTreeBut->SetColor(buttons);
    DelTreeBut->SetColor(buttons);
    SetColour(Label5, QPalette::WindowText, look.TitleColor);
    SetFont(Label5, look.FontName, look.TitleFontSize);
    for (QLabel *l : {Label1, Label2, Label3, Label4}) {
        SetColour(l, QPalette::WindowText, look.LabelColor);
        SetFont(l, look.FontName, look.LabelFontSize);
    }
    Edit1->SetColor(look.EditsColor);
    Edit2->SetColor(look.EditsColor);
    Memo1->SetColor(look.EditsColor);
    // The grid and the tree take their background from the palette alone, while the edits were
    // also given it through SetColor above. The text colour is derived from that background so
    // that it stays readable on a dark skin.
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, Edit2, Memo1, FGrid, FTree}) {
        SetColour(w, QPalette::Base, look.EditsColor);
        SetReadableText(w, look.EditsColor);
        SetFont(w, look.FontName, look.EditFontSize);
    }
    Edit1->SetBorderColor(look.EditsBorderColor);
    Edit2->SetBorderColor(look.EditsBorderColor);
    Memo1->SetBorderColor(look.EditsBorderColor);
    // The tree's branch marks and the grid's heading read on the skin's colours too.
    SetColour(FTree, QPalette::WindowText, ReadableTextColor(look.EditsColor));
    QHeaderView *heading = FGrid->horizontalHeader();
    SetColour(heading, QPalette::Button, look.FormColor);
    SetColour(heading, QPalette::Window, look.FormColor);
    SetColour(heading, QPalette::ButtonText, look.LabelColor);
    SetFont(heading, look.FontName, look.LabelFontSize);
    update();
}

void TFavoritesForm::GiveFolderImages() {
    // Folder pictures: closed, and open while selected.
    QIcon folder;
    folder.addPixmap(style()->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal);
    folder.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    // Kept for AddTreeButClick, which gives it to new folders.
    FFolderImage = folder;
    std::function<void(QTreeWidgetItem *)> give = [&](QTreeWidgetItem *item) {
        item->setIcon(0, folder);
        for (int i = 0; i < item->childCount(); ++i)
            give(item->child(i));
    };
    for (int i = 0; i < FTree->topLevelItemCount(); ++i)
        give(FTree->topLevelItem(i));
}

bool TFavoritesForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Frame->Body() && event->type() == QEvent::Resize) {
        PlaceControls();
    } else if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        // One paragraph: Enter makes no line break.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The true stops the key here. Other keys go on to the memo.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    } else if (watched == FTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The selection moved when the button went down, so the handler already sees the clicked
        // folder.
        GuardHandler("favorites: tree mouse up", [this] { FTreeMouseUp(); });
    } else if ((watched == FGrid->viewport() && event->type() == QEvent::MouseButtonRelease) ||
               (watched == FGrid && event->type() == QEvent::KeyRelease)) {
        // A key press moves the current row before the key is let go, so arrow keys are followed
        // like clicks.
        GuardHandler("favorites: grid", [this] { FGridMouseUp(); });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Folders ----

QTreeWidgetItem *TFavoritesForm::Root() const { return FTree->topLevelItem(0); }

// Walks down one name at a time from the top level and takes the first item whose text matches
// exactly. An empty path or a name that is not found gives null.
QTreeWidgetItem *TFavoritesForm::Folder(const QStringList &path) const {
    QTreeWidgetItem *found = nullptr;
    for (const QString &name : path) {
        QTreeWidgetItem *next = nullptr;
        const int count = found ? found->childCount() : FTree->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *item = found ? found->child(i) : FTree->topLevelItem(i);
            if (item->text(0) == name)
                next = item;
        }
        if (!next)
            return nullptr;
        found = next;
    }
    return found;
}

QTreeWidgetItem *TFavoritesForm::SelectedFolder() const {
    const QList<QTreeWidgetItem *> selected = FTree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// A tree without a folder stays without a selection, so callers still test for null.
void TFavoritesForm::SelectRootWhenNone() {
    if (!SelectedFolder() && Root())
        FTree->setCurrentItem(Root());
}

void TFavoritesForm::AddTreeButClick() {
    SelectRootWhenNone();
    QTreeWidgetItem *parent = SelectedFolder();
    if (!parent)
        return;
    // The folder is added without a name and opened for editing at once, so FTreeEditing notes the
    // empty text as its old name. The tree file is not written here but at a folder's deletion and
    // at closing.
    FolderItem *item = MakeFolder(QString());
    item->setIcon(0, FFolderImage);
    parent->addChild(item);
    // The parent is opened first, since an item in a closed branch cannot show its editor.
    parent->setExpanded(true);
    FTree->setCurrentItem(item);
    FTree->editItem(item);
}

void TFavoritesForm::Rename1Click() {
    SelectRootWhenNone();
    QTreeWidgetItem *item = SelectedFolder();
    if (!item)
        return;
    // The root can be renamed, though DelTreeButClick refuses to delete it.
    FEditedName = item->text(0);
    FTree->editItem(item);
}

void TFavoritesForm::DelTreeButClick() {
    QTreeWidgetItem *item = SelectedFolder();
    // The root stays, because SelectRootWhenNone relies on a first folder to fall back on.
    if (!item || item == Root())
        return;
    QPointer<TFavoritesForm> self(this);
    const bool yes = vcl::AskConfirmation(QStringLiteral("Delete: ") + item->text(0) + "?");
    if (!self || !yes)
        return;
    // The box ran a loop: the folder may have gone meanwhile.
    item = SelectedFolder();
    if (!item || item == Root())
        return;
    delete item; // with its subfolders; their records stay in the table
    if (!SaveTree())
        vcl::ShowError(QStringLiteral("Can't save the favorites!"));
}

void TFavoritesForm::FTreeMouseUp() {
    // The order matters: the filter needs a selected folder, and the record shown last is the one
    // that the filter made current.
    SelectRootWhenNone();
    Refilter();
    if (QTreeWidgetItem *item = SelectedFolder())
        Label5->setText(item->text(0));
    ShowCurrentRecord();
}

void TFavoritesForm::FTreeEditing(QTreeWidgetItem *item) {
    if (item)
        FEditedName = item->text(0);
}

// Takes the records along with the folder: when "Work" becomes "Jobs", each ID "Work" is rewritten
// to "Jobs". The name is the only tie, so records of another folder with the same old name change
// too.
void TFavoritesForm::FTreeEdited(QTreeWidgetItem *item, const QString &text) {
    if (!item)
        return;
    const QString name = favorites::FolderNameFromEdit(text);
    // Both names are turned into the 8-bit form that the ID field holds, the same form the filter
    // compares.
    const QByteArray oldId = vcl::ToAnsi(FEditedName), newId = vcl::ToAnsi(name);
    item->setText(0, name);
    const int id = FTable.FieldIndex("ID");
    for (int r = 0; id >= 0 && r < FTable.RecordCount(); ++r)
        if (FTable.Text(r, id) == oldId)
            FTable.SetText(r, id, newId);
    if (!SaveBase())
        vcl::ShowError(QStringLiteral("Can't save the favorites!"));
    // The filter still holds the old name, which no record has after a rename, so it is set again
    // from the selected folder.
    Refilter();
}

// ---- Records ----

void TFavoritesForm::SetFilter(bool on, const QByteArray &folder) {
    // The rows shown change with the filter, so the current record starts again at the first of
    // them, or at none if the folder is empty.
    FFilter->Set(on, folder);
    SetCurrent(0);
}

void TFavoritesForm::Refilter() { SetFilter(true, FolderName(SelectedFolder())); }

// Takes a row of the grid and keeps the matching table row: if the filter shows the table rows 2
// and 5, row 1 of the grid makes FCurrent 5. A row out of range, -1 included, means no current
// record.
void TFavoritesForm::SetCurrent(int viewRow) {
    if (viewRow < 0 || viewRow >= FFilter->rowCount()) {
        FCurrent = -1;
        return;
    }
    // The index lies in the Name column because that is the one the grid shows; without such a
    // field column 0 is used.
    const QModelIndex index = FFilter->index(viewRow, std::max(0, FTable.FieldIndex("Name")));
    FCurrent = FFilter->mapToSource(index).row();
    if (FGrid->model() == FFilter)
        FGrid->setCurrentIndex(index);
}

QStringList TFavoritesForm::GridNames() const {
    QStringList names;
    const int name = FTable.FieldIndex("Name");
    for (int r = 0; name >= 0 && r < FFilter->rowCount(); ++r)
        names.append(
            vcl::FromAnsi(FTable.Text(FFilter->mapToSource(FFilter->index(r, 0)).row(), name)));
    return names;
}

QByteArray TFavoritesForm::CurrentText(const char *field) const {
    const int column = FTable.FieldIndex(field);
    // No current record or no such field gives an empty text, so ShowCurrentRecord empties the
    // edits when a folder has no records.
    if (FCurrent < 0 || column < 0)
        return {};
    return FTable.Text(FCurrent, column);
}

void TFavoritesForm::SetPicture(const QImage &picture) {
    // The full image is kept beside the label, because MBut4Click writes it to disk for a new
    // record.
    FPicture = picture;
    Image2->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TFavoritesForm::ShowCurrentRecord() {
    // While a record is being added, clicks in the tree or grid must not overwrite what the edits
    // hold.
    if (FAddMode)
        return;
    // Emptied first, so a record without a picture file does not keep showing the one before it.
    SetPicture(QImage());
    const QByteArray img = CurrentText("Img");
    if (favorites::IsPlainFileName(img)) {
        const QString path = ProgramPath("Favorites\\Images\\" + QString::fromLatin1(img));
        if (QFileInfo(path).isFile())
            SetPicture(QImage(path));
    }
    Edit1->setText(vcl::FromAnsi(CurrentText("Name")));
    Edit2->setText(vcl::FromAnsi(CurrentText("URL")));
    Memo1->setPlainText(vcl::FromAnsi(CurrentText("Descr")));
}

void TFavoritesForm::FGridMouseUp() {
    const QModelIndex index = FGrid->currentIndex();
    // A click that leaves the grid without a current cell keeps the record chosen before.
    if (index.isValid())
        FCurrent = FFilter->mapToSource(index).row();
    ShowCurrentRecord();
}

void TFavoritesForm::MBut3Click() {
    if (FAddMode) {
        MBut4Click();
        return;
    }
    // An address without a scheme ("www.example.com") gets one (NormalizeUrl), one that has an
    // openable scheme (https too, which NormalizeUrl does not know) is kept; one that still
    // cannot be opened (a blank inside it, another scheme) is said so rather than dropped.
    const QByteArray typed = vcl::ToAnsi(Edit2->text()).trimmed();
    if (typed.isEmpty() || !DM)
        return;
    const bool openable = vcl::IsOpenableScheme(QUrl(vcl::FromAnsi(typed), QUrl::StrictMode));
    const QByteArray address = openable ? typed : NormalizeUrl(typed);
    if (!DM->OpenUrl(address))
        vcl::ShowError(
            QStringLiteral("Can't open the address \"%1\"!").arg(vcl::FromAnsi(address)));
}

void TFavoritesForm::MBut4Click() {
    const QByteArray name = vcl::ToAnsi(Edit1->text());
    const QByteArray address = vcl::ToAnsi(Edit2->text());
    if (name.isEmpty() || address.isEmpty())
        return;
    // An unchanged name means that the edits still show the current record, and a second copy is
    // not made. Only that record is compared; others may have the same name.
    if (FCurrent >= 0 && name == CurrentText("Name"))
        return;
    SelectRootWhenNone();
    // Read before the filter goes off, and used twice: as the new record's ID and to set the
    // filter again afterwards.
    const QByteArray folder = FolderName(SelectedFolder());
    SetFilter(false);
    // The number is chosen before the record is added, since the count is part of it: with three
    // records and 4.jpg free, the new one gets 4.jpg.
    const int k = favorites::ThumbnailNumber(FTable);
    const QByteArray img = QByteArray::number(k) + ".jpg";
    FTable.AppendRecord({name, address, vcl::ToAnsi(Memo1->toPlainText()), img, folder});
    const bool saved = SaveBase();
    SetFilter(true, folder);
    bool pictureSaved = true;
    // Writes the picture on show, whether it was captured or belongs to the record shown before.
    // Without one the record still keeps the name, and ShowCurrentRecord finds no file for it.
    if (!FPicture.isNull())
        pictureSaved = WriteFileBytes(ProgramPath("Favorites\\Images\\" + QString::fromLatin1(img)),
                                      favorites::JpegBytes(FPicture, 90));
    // The mode is ended before the box opens, so that the button does not add a second record
    // while the box is up.
    FAddMode = false;
    MBut3->SetCaption(QStringLiteral("GO"));
    if (!saved || !pictureSaved)
        vcl::ShowError(QStringLiteral("Can't save the favorites!"));
}

void TFavoritesForm::MBut6Click() {
    if (FCurrent < 0)
        return;
    // Remembered because clicks can still arrive while the box is open. If another record is
    // current afterwards, nothing is deleted.
    const int record = FCurrent;
    QPointer<TFavoritesForm> self(this);
    const bool yes =
        vcl::AskConfirmation(QStringLiteral("Delete: ") + vcl::FromAnsi(CurrentText("Name")) + "?");
    if (!self || !yes || FCurrent != record)
        return;
    const QByteArray img = CurrentText("Img");
    // Only a thumbnail the window wrote goes with its record, never a file the name reaches
    // elsewhere.
    if (favorites::IsThumbnailName(img))
        QFile::remove(ProgramPath("Favorites\\Images\\" + QString::fromLatin1(img)));
    // The grid row is taken before the deletion, as the record can no longer be mapped afterwards.
    int viewRow = FFilter->mapFromSource(FFilter->sourceModel()->index(record, 0)).row();
    FTable.MoveTo(record);
    FTable.Delete();
    // The record that moved up becomes current. If the last of three rows goes, row 2 is past the
    // two that remain and becomes 1; if it was the only one, the row becomes -1 and there is no
    // current record. The table file is not written here.
    if (viewRow >= FFilter->rowCount())
        viewRow = FFilter->rowCount() - 1;
    SetCurrent(viewRow);
}

void TFavoritesForm::MBut7Click() {
    if (FCurrent < 0)
        return;
    const int record = FCurrent;
    // SetAsString takes no row, so the table has to stand on the record first. Img and ID are left
    // alone: the record keeps its picture and its folder.
    FTable.MoveTo(record);
    FTable.SetAsString("Name", vcl::ToAnsi(Edit1->text()));
    FTable.SetAsString("URL", vcl::ToAnsi(Edit2->text()));
    FTable.SetAsString("Descr", vcl::ToAnsi(Memo1->toPlainText()));
    // The grid was reset by the change: the record stays the current one.
    const int viewRow = FFilter->mapFromSource(FFilter->sourceModel()->index(record, 0)).row();
    SetCurrent(viewRow);
}

// ---- Capture ----

void TFavoritesForm::CaptureBrowserPage() {
    MBut3->SetCaption(QStringLiteral("ADD"));
    screencap::ScreenSource &screen = screencap::CurrentScreen();
    const std::optional<screencap::TFrontWindow> front = screen.FrontWindow();
    if (front) {
        // A window whose pixels cannot be read leaves the picture as it was.
        const QImage shot = favorites::CaptureWindow(*front, screen);
        const QImage quarter = favorites::QuarterPicture(shot);
        if (!quarter.isNull())
            SetPicture(quarter);
        // No browser answers here: the window's title stands for the page's. Its address is not
        // known, so the one of the record shown last goes (the user types the page's own).
        if (!front->Title.isEmpty()) {
            Edit1->setText(front->Title);
            Edit2->clear();
        }
    }
    Memo1->setPlainText(QStringLiteral("Added: ") +
                        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    raise();
    activateWindow();
}
