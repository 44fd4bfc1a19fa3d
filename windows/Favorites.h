// The favorites window: web favorites (a name, an address, a description and a thumbnail) filed
// in a tree of folders. The lobby window's Ctrl+F12 opens it in adding mode with a capture of
// the window in front as the thumbnail; "Go" opens a favorite's address. The store lies under the
// program folder: the folder tree "Favorites\tree.dat", the records "Favorites\base.dat" (a
// table file) and the thumbnails "Favorites\Images\<k>.jpg". One window at a time, registered
// under FormNames::FavoritesForm; closing it writes the store and frees it.
#pragma once

#include "core/wire/FavoritesTree.h"
#include "platform/memdata/MemTable.h"
#include "platform/screencap/ScreenCapture.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TMBut;
class TSKButton;
class TSKEdit;
class TSKForm;
class TSKMemo;
class TSKPopupMenu;

namespace favorites {

// FTable's fields: Name 100, URL 250, Descr 250, Img 250 (the thumbnail's file name inside
// "Favorites\Images\") and ID 100 (the name of the folder the record is filed in).
QList<FieldDef> FavoritesTableDesign();

// The thumbnail number of a new record: from the record count + 1 up, the first k for which no
// record's Img is k ".jpg".
int ThumbnailNumber(const MemTable &table);
// Whether a record's Img names a thumbnail the window wrote: decimal digits, then ".jpg". Only
// such a file is deleted with its record.
bool IsThumbnailName(const QByteArray &img);
// Whether a record's Img is a plain file name inside the thumbnail folder (the picture shown).
bool IsPlainFileName(const QByteArray &img);

// A folder name as its edit ends: the blanks and tabs at its start (tree.dat would read them as
// levels) and any line break (it would end the folder's line) are left out.
QString FolderNameFromEdit(const QString &text);

// The message of a tree.dat line too deep.
QString InvalidLevelMessage(int depth, const QString &name);

// The capture of the window in front: W its whole rectangle (screen coordinates, right and bottom
// exclusive), C its client rectangle from 0, 0; dx = (C.right - W.right) / 2 (truncated toward
// zero), dy = C.bottom - W.bottom - dx. A bitmap W.right by W.bottom, held to the screen's size,
// gets W.right + dx by W.bottom + dy pixels of the window from its point 0, 0, placed at (dx,
// dy). Source: the screen's pixels of that part of the window, within the window and the
// screen; At: where they land in the bitmap. None when the bitmap or the part would be empty.
struct TCapturePlan {
    QSize Bitmap;
    QRect Source;
    QPoint At;
    bool operator==(const TCapturePlan &) const = default;
};
std::optional<TCapturePlan> PlanCapture(const QRect &window, QSize client, QSize screen);
// The bitmap of the plan (black where no pixel was copied); null when the screen could not be
// read.
QImage CaptureWindow(const screencap::TFrontWindow &front, screencap::ScreenSource &screen);

// A picture as JPEG bytes (baseline); empty for a null picture.
QByteArray JpegBytes(const QImage &picture, int quality = 90);
// The picture written as a JPEG at quality 90 and read back at a quarter of its width and
// height (rounded up), decoded at the best quality: the thumbnail of a capture.
QImage QuarterPicture(const QImage &capture);

} // namespace favorites

class TFavoritesForm : public QWidget {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::FavoritesForm; frees itself when closed.
    explicit TFavoritesForm(QWidget *parent = nullptr);
    ~TFavoritesForm() override;

    // The lobby window's Ctrl+F12: it sets adding mode, calls this, then shows the window.
    void CaptureBrowserPage();
    void SetAddingMode(bool on) { FAddMode = on; }
    bool AddingMode() const { return FAddMode; }

    // ---- Handlers ----
    void MBut3Click(); // "Go", or "ADD" in adding mode
    void MBut4Click(); // "Add": files a record in the selected folder
    void MBut6Click(); // "Delete" the current record, after a question
    void MBut7Click(); // "Edit": the current record takes the three edits
    void AddTreeButClick();
    void Rename1Click();
    void DelTreeButClick();
    void FTreeMouseUp();
    void FGridMouseUp(); // also a key released in the grid
    // The start and the end of a folder-name edit in place.
    void FTreeEditing(QTreeWidgetItem *item);
    void FTreeEdited(QTreeWidgetItem *item, const QString &text);

    // ---- State ----
    MemTable &Table() { return FTable; }
    // The record (a row of Table) the grid shows as current; -1 when the grid shows none.
    int CurrentRecord() const { return FCurrent; }
    // The Names of the records the grid shows, in its order.
    QStringList GridNames() const;
    // The picture of Image2 (null when cleared).
    const QImage &Picture() const { return FPicture; }
    // The folders in depth-first order, as tree.dat holds them.
    QList<TFolderLine> Folders() const;
    QTreeWidgetItem *Root() const;
    // The folder of that path from a top folder (names), or null.
    QTreeWidgetItem *Folder(const QStringList &path) const;

    // ---- Controls ----
    TSKForm *Frame = nullptr;
    QLabel *Image2 = nullptr; // the thumbnail box, 200 by 150
    QLabel *Label5 = nullptr; // the folder's name
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    TSKEdit *Edit1 = nullptr; // name
    TSKEdit *Edit2 = nullptr; // address
    TSKMemo *Memo1 = nullptr; // description, one paragraph
    TSKButton *MBut3 = nullptr;
    TSKButton *MBut4 = nullptr, *MBut6 = nullptr, *MBut7 = nullptr;
    TMBut *AddTreeBut = nullptr, *DelTreeBut = nullptr;
    QTreeWidget *FTree = nullptr;
    QTableView *FGrid = nullptr;
    TSKPopupMenu *TreePopup = nullptr;
    QAction *Add1 = nullptr, *Rename1 = nullptr, *Delete1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class FolderFilter;
    void BuildControls();
    void PlaceControls();
    void FormShow();
    void FormClose();
    void ApplySkin();
    void GiveFolderImages();
    void LoadTree();
    bool SaveTree();
    bool SaveBase();
    void SelectRootWhenNone();
    QTreeWidgetItem *SelectedFolder() const;
    // The grid shows the records of that folder (exactly, case counts), or all; either way the
    // first record it shows becomes the current one.
    void SetFilter(bool on, const QByteArray &folder = {});
    void Refilter();
    void SetCurrent(int viewRow);
    void ShowCurrentRecord();
    void SetPicture(const QImage &picture);
    QByteArray CurrentText(const char *field) const;

    MemTable FTable;
    FolderFilter *FFilter = nullptr;
    int FCurrent = -1;
    QImage FPicture;
    QIcon FFolderImage;
    bool FAddMode = false;
    bool FFirstShow = true;
    bool FClosed = false;
    QString FEditedName; // the folder's name when its edit began
    // tree.dat stopped loading at a line too deep: kept as a copy before it is overwritten.
    bool FKeepInvalidTree = false;
};
