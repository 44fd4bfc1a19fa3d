/*
 * Shows the rows of DM's FileTable, the list of received files, in a grid and lets the user open,
 * delete or copy the file a row names. The functions in filetable take plain values and make the
 * decisions: they turn a row's two names into a path, judge whether a file is a program, size the
 * columns and copy with a progress box. The menu handlers first call TakeCurrentRow, which puts
 * the table's cursor on the grid's row; the fields read afterwards belong to that row. RowFilePath
 * must then yield a path before a file is touched. Column widths are fitted again whenever the
 * rows, the skin or the size change, because the file name column gets what the others leave.
 */
#include "media/Table.h"

#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "core/wire/PeerFile.h"
#include "core/wire/TableFile.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/UrlOpener.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWindow>

#include <tuple>

using namespace dialogkit;

namespace filetable {

// Works on pixel measures alone. With a grid 520 wide and 320 high, 12 visible rows, 20 rows of
// 24, a 16 pixel scroll bar and four visible columns of which the other three take 240: 320 - 12 -
// 22 = 286 is less than 480, so the bar is needed, and the file name gets 520 - 16 - 240 - 4 - 16
// = 244. With 10 rows, 286 is not less than 240, so there is no bar and the name gets 260.
TColumnFit FitFileNameColumn(int gridHeight, int visibleRowCount, int rowCount, int rowHeight,
                             int gridWidth, int scrollBarWidth, int otherColumnsWidth,
                             int visibleColumns) {
    TColumnFit fit;
    fit.VerticalScrollBar = gridHeight - visibleRowCount - 22 < rowCount * rowHeight;
    const int w = fit.VerticalScrollBar ? gridWidth - scrollBarWidth : gridWidth;
    // Held at zero, since a grid narrower than its other columns would otherwise give a negative
    // width.
    fit.FileNameWidth = qMax(0, w - otherColumnsWidth - visibleColumns - 16);
    return fit;
}

// Returns an empty string when the row must not be used as a file, and callers have to stop on
// that. A path that is returned need not exist, so callers also check isFile before acting on it.
QString RowFilePath(const QByteArray &fromName, const QByteArray &fileName) {
    if (!IsPlainPeerFileName(fromName) || !IsPlainPeerFileName(fileName))
        return {};
    // Both names have passed the plain-name check by now, so they can be joined into the path as
    // single components.
    const QString files = ProgramPath("Data\\RFiles");
    const QString folder = ProgramPath("Data\\RFiles\\" + vcl::FromAnsi(fromName));
    const QString path =
        ProgramPath("Data\\RFiles\\" + vcl::FromAnsi(fromName) + "\\" + vcl::FromAnsi(fileName));
    // Neither the sender's folder nor the file may lead elsewhere through a link.
    const QString filesReal = QFileInfo(files).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist; without a real base there is
    // nothing to compare the sender's folder with.
    if (filesReal.isEmpty())
        return {};
    // A sender's folder that is absent passes, as nothing lies in it yet. One that exists must be
    // a real directory directly under the base: with the base at /a/RFiles, the folder "bob" has
    // to resolve to /a/RFiles/bob.
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() &&
        (folderInfo.isSymLink() || !folderInfo.isDir() ||
         folderInfo.canonicalFilePath() != filesReal + "/" + folderInfo.fileName()))
        return {};
    // The link test stands apart from exists(), which follows links and is false for one whose
    // target is gone; such a link is turned down as well.
    const QFileInfo fileInfo(path);
    if (fileInfo.isSymLink() || (fileInfo.exists() && !fileInfo.isFile()))
        return {};
    return path;
}

// Judges by the last suffix only, in any letter case: "photo.jpg.EXE" counts as runnable,
// "setup.exe.txt" does not. A name without a dot is left to the content checks in IsRunnableFile.
bool IsRunnableFileName(const QString &name) {
    static const QStringList kRunnable = {
        // Windows programs, installers, scripts and batch files.
        "exe", "com", "bat", "cmd", "msi", "msp", "scr", "pif", "cpl", "vbs", "vbe", "js", "jse",
        "wsf", "wsh", "ps1", "psm1", "hta", "reg", "lnk", "dll",
        // This system's programs, scripts, launchers and packages.
        "sh", "bash", "zsh", "csh", "ksh", "fish", "run", "bin", "desktop", "appimage", "jar",
        "py", "pyw", "pl", "rb", "php", "so", "out", "elf", "deb", "rpm", "flatpakref", "snap",
        "command", "x86_64", "x86"};
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return false;
    return kRunnable.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

bool LooksRunnable(const QByteArray &firstBytes) {
    // The literal is split after \x7F because E is a hexadecimal digit and would otherwise be read
    // as part of the escape. Content shorter than a marker does not match it, so an empty file is
    // not runnable by this test.
    return firstBytes.startsWith("\x7F"
                                 "ELF") ||
           firstBytes.startsWith("MZ") || firstBytes.startsWith("#!");
}

// Three tests in turn, by suffix, by first bytes and by MIME type; one match is enough. The type
// lookup comes last, after the two cheaper tests.
bool IsRunnableFile(const QString &path) {
    const QFileInfo info(path);
    if (IsRunnableFileName(info.fileName()))
        return true;
    QFile file(path);
    // Four bytes cover the longest marker LooksRunnable knows. A file that cannot be opened is not
    // cleared by that: it goes on to the type test, where its name still counts.
    if (file.open(QIODevice::ReadOnly) && LooksRunnable(file.read(4)))
        return true;
    // The type the desktop gives the file, from its name and its content.
    static const QStringList kRunnableTypes = {
        "application/x-executable",     "application/x-sharedlib",
        "application/x-shellscript",    "application/x-desktop",
        "application/x-ms-dos-executable", "application/x-msdownload",
        "application/x-msi",            "application/x-java-archive",
        "application/vnd.appimage",     "application/x-perl",
        "text/x-python",                "application/x-ruby",
        "application/x-executable-script", "application/x-ms-shortcut",
        "application/x-bat"};
    const QMimeDatabase types;
    // The default match weighs name and content together, the second looks at content alone, so a
    // misleading suffix cannot hide what the bytes show. inherits also accepts types derived from
    // a listed one, so the list needs only the base types.
    for (const QMimeType &type : {types.mimeTypeForFile(path, QMimeDatabase::MatchDefault),
                                  types.mimeTypeForFile(path, QMimeDatabase::MatchContent)})
        for (const QString &runnable : kRunnableTypes)
            if (type.inherits(runnable))
                return true;
    return false;
}

QString RunRefusedText(const QByteArray &fileName) {
    return "The file " + vcl::FromAnsi(fileName) +
           " is a program or a script: received files are not started.";
}

QString OpenQuestionText(const QByteArray &fileName, const QByteArray &fromName) {
    return "Open the file " + vcl::FromAnsi(fileName) + " that " + vcl::FromAnsi(fromName) +
           " sent you?";
}

QString NotPlainRowText() {
    return QStringLiteral("This entry does not name a file in the received files folder.");
}

QString OpenFailedText(const QByteArray &fileName) {
    return "The file " + vcl::FromAnsi(fileName) + " could not be opened.";
}

QString CopyFailedText(const QString &target) {
    return "The file could not be copied to " + target + ".";
}

// True only when the whole file is in place under the target name. Cancelling returns false too,
// and only *cancelled tells it from a failure, so that the caller can stay silent about it; the
// pointer may be null.
bool CopyWithProgress(const QString &source, const QString &target, QWidget *owner,
                      bool *cancelled) {
    if (cancelled)
        *cancelled = false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Written under a temporary name and renamed when whole.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The size is read once and bounds the loop. A source that shrinks meanwhile gives an empty
    // read and fails the copy; bytes appended meanwhile are not copied. For an empty file the loop
    // is skipped, which also avoids dividing by zero, and an empty target is committed.
    const qint64 size = in.size();
    constexpr int kSteps = 1000;
    // No parent: the owner may close during the copy (the box runs events) and would take the
    // box along; it only stands over the owner.
    QProgressDialog progress(QStringLiteral("Copying file..."), QStringLiteral("Cancel"), 0,
                             kSteps);
    if (owner && owner->window()->windowHandle()) {
        // Asking for winId creates the native window; before that windowHandle() would be null and
        // the box could not be tied to the owner's window.
        progress.winId();
        if (QWindow *handle = progress.windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    progress.setWindowTitle(QStringLiteral("Copying file..."));
    progress.setWindowModality(Qt::ApplicationModal);
    // Shows the box at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setValue(0);
    qint64 copied = 0;
    constexpr qint64 kChunk = 1 << 18;
    while (copied < size) {
        const QByteArray chunk = in.read(qMin(kChunk, size - copied));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            // Drops the temporary file, so a target that existed before keeps its old content.
            out.cancelWriting();
            return false;
        }
        copied += chunk.size();
        // Maps bytes to 0..1000 in 64-bit arithmetic. A 1 MiB file is read in four chunks of
        // 262144 bytes and steps through 250, 500, 750 and 1000. As the box is modal, setValue
        // also processes events, which is how a click on Cancel gets noticed by the check that
        // follows.
        progress.setValue(int(copied * kSteps / size));
        if (progress.wasCanceled()) {
            out.cancelWriting();
            if (cancelled)
                *cancelled = true;
            return false;
        }
    }
    progress.setValue(kSteps);
    // The rename happens here, and a write error held back until now also shows up as false.
    return out.commit();
}

} // namespace filetable

namespace {

// FileTable's fields under the grid's titles.
class TFileTableModel : public MemTableModel {
public:
    using MemTableModel::MemTableModel;
    // Answers for the horizontal display role alone. Sections are the model's own column numbers,
    // so the titles stay with their columns however the header orders them.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        switch (section) {
        case TFileTableForm::FromColumn:
            return QStringLiteral("From");
        case TFileTableForm::FileNameColumn:
            return QStringLiteral("File Name");
        case TFileTableForm::DateColumn:
            return QStringLiteral("Date");
        default:
            return QString(); // FSize has no title
        }
    }
};

// The grid, with the view's measure of a column's cells.
class TFileGrid : public QTableView {
public:
    using QTableView::QTableView;
    // QTableView keeps sizeHintForColumn protected; this opens it to ColumnTextWidth, which casts
    // TableGrid to this class. The grid must therefore stay a TFileGrid.
    int CellsWidth(int column) const { return sizeHintForColumn(column); }
};

// Starting widths, and also the least widths FitColumns allows.
constexpr int kDateWidth = 100, kFromWidth = 60;

} // namespace

TFileTableForm::TFileTableForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::RFilesForm);
    // The object is deleted after it closes, so code that runs a dialog has to check that the
    // window still exists before using it again.
    setAttribute(Qt::WA_DeleteOnClose);
    LoadWindowIcon(this);

    Frame = MakeFrame(this, QStringLiteral("Received Files"));
    Frame->SetFormResize(true);
    QWidget *body = Frame->Body();
    TableGrid = new TFileGrid(body);
    TableGrid->setObjectName("TableGrid");
    FModel = new TFileTableModel(DM ? DM->FileTable : nullptr, this);
    TableGrid->setModel(FModel);
    TableGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TableGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableGrid->setShowGrid(true);
    TableGrid->setWordWrap(false);
    TableGrid->verticalHeader()->hide();
    TableGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TableGrid->horizontalHeader()->setStretchLastSection(false);
    TableGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Columns in the order "Date", "From", "File Name", then the size.
    QHeaderView *header = TableGrid->horizontalHeader();
    // moveSection changes only the visual order. Model columns keep their numbers, so widths and
    // titles are still addressed by the column constants. Each move asks for the current visual
    // index because the move before it may have shifted it.
    header->moveSection(header->visualIndex(DateColumn), 0);
    header->moveSection(header->visualIndex(FromColumn), 1);
    header->moveSection(header->visualIndex(FileNameColumn), 2);
    TableGrid->setColumnWidth(DateColumn, kDateWidth);
    TableGrid->setColumnWidth(FromColumn, kFromWidth);
    TableGrid->setColumnWidth(SizeColumn, kSizeColumnWidth);
    TableGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns are refitted when the rows change (TDM::FileSourceDataChange) and when the
    // grid's size does.
    TableGrid->installEventFilter(this);
    // Resizing the body sets off a chain in eventFilter: the grid takes the body's rectangle, and
    // the grid's own resize then refits the columns.
    body->installEventFilter(this);
    // The columns that fit their texts are measured once the grid has taken a change of rows
    // (the data module's notice comes before it).
    connect(FModel, &QAbstractItemModel::modelReset, this,
            [this] { GuardHandler("received files: rows", [this] { FitColumns(); }); });

    PopupMenu1 = new TSKPopupMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    RunOpen1 = MakeAction(PopupMenu1, "RunOpen1", QStringLiteral("Execute"));
    Delete1 = MakeAction(PopupMenu1, "Delete1", QStringLiteral("Delete"));
    Copy1 = MakeAction(PopupMenu1, "Copy1", QStringLiteral("Copy"));
    PopupMenu1->InitItems();
    connect(RunOpen1, &QAction::triggered, this,
            GuardedSlot("received files: execute", this, &TFileTableForm::RunOpen1Click));
    connect(Delete1, &QAction::triggered, this,
            GuardedSlot("received files: delete", this, &TFileTableForm::Delete1Click));
    connect(Copy1, &QAction::triggered, this,
            GuardedSlot("received files: copy", this, &TFileTableForm::Copy1Click));
    connect(TableGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        GuardHandler("received files: popup", [&] {
            // A right click on a row makes it current, so the menu acts on the row under the
            // pointer. A click on empty space keeps the current row, and the menu still opens.
            const QModelIndex index = TableGrid->indexAt(at);
            if (index.isValid())
                TableGrid->setCurrentIndex(index);
            PopupMenu1->popup(TableGrid->viewport()->mapToGlobal(at));
        });
    });

    // No parent: the window may close while the dialog is up, and would take it along.
    SaveDialog1 = [](const QString &preset) {
        return QFileDialog::getSaveFileName(nullptr, QString(), preset);
    };

    // The starting size. FormShow keeps the width but takes the main window's height when there is
    // one.
    resize(520, 320);
}

TFileTableForm::~TFileTableForm() = default;

void TFileTableForm::ApplySkin() {
    const TWindowLook look = CurrentWindowLook();
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    SetColour(TableGrid, QPalette::Base, look.EditsColor);
    SetReadableText(TableGrid, look.EditsColor);
    SetFont(TableGrid, look.FontName, look.EditFontSize);
    // The titles on the window's colour, so that they read whatever the grid's colour.
    QHeaderView *header = TableGrid->horizontalHeader();
    SetFont(header, look.FontName, look.EditFontSize);
    SetColour(header, QPalette::Button, look.FormColor);
    SetColour(header, QPalette::Window, look.FormColor);
    SetReadableText(header, look.FormColor);
    SetColour(header, QPalette::ButtonText, ReadableTextColor(look.FormColor));
    // The popup in the lobby's style, on the grid's colour.
    if (DM)
        PopupMenu1->SetUIStyle(SkinStyleFromByte(DM->Skin.MainStyleCode));
    PopupMenu1->Look.Color = look.EditsColor;
    PopupMenu1->Look.BarColor = look.EditsColor;
    PopupMenu1->Look.FontColor = ReadableTextColor(look.EditsColor);
    // Comes after the fonts are set, because the column widths are measured from the texts in
    // those fonts.
    FitColumns();
    update();
}

// Order matters: the three text columns get their widths first, since the file name's share is
// worked out from them. Each width is held between two limits, so a date needing 90 pixels gets
// 100, one needing 180 gets 180 and one needing 300 gets 260.
void TFileTableForm::FitColumns() {
    // The date, sender and size columns take what their texts need (the size at least its 49
    // pixels); "File Name" takes the rest.
    for (const auto &[column, least, most] :
         {std::tuple{DateColumn, kDateWidth, 260}, std::tuple{FromColumn, kFromWidth, 160},
          std::tuple{SizeColumn, kSizeColumnWidth, 120}})
        TableGrid->setColumnWidth(column, qBound(least, ColumnTextWidth(column), most));
    // The vertical header is hidden but still holds the row height. A height of zero counts as no
    // visible rows instead of dividing by it.
    const int rowHeight = TableGrid->verticalHeader()->defaultSectionSize();
    const int visibleRows = rowHeight > 0 ? TableGrid->viewport()->height() / rowHeight : 0;
    int others = 0, visible = 0;
    for (int c = 0; c < FModel->columnCount(); ++c) {
        // Hidden columns take no width and are left out of the count, which FitFileNameColumn
        // subtracts as one pixel per column.
        if (TableGrid->isColumnHidden(c))
            continue;
        ++visible;
        if (c != FileNameColumn)
            others += TableGrid->columnWidth(c);
    }
    const filetable::TColumnFit fit = filetable::FitFileNameColumn(
        TableGrid->height(), visibleRows, FModel->rowCount(), rowHeight, TableGrid->width(),
        style()->pixelMetric(QStyle::PM_ScrollBarExtent), others, visible);
    // The bar is forced on or off to match the calculation. Left to the view, it could differ from
    // what the file name's width was computed for.
    TableGrid->setVerticalScrollBarPolicy(fit.VerticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
    TableGrid->setColumnWidth(FileNameColumn, fit.FileNameWidth);
}

// The larger of the two, so that neither the title nor the cells are cut short before FitColumns
// applies its limits.
int TFileTableForm::ColumnTextWidth(int column) const {
    // The view's own measure of the cells, and the title's.
    return qMax(static_cast<TFileGrid *>(TableGrid)->CellsWidth(column),
                TableGrid->horizontalHeader()->sectionSizeHint(column));
}

// Must succeed before a handler reads a field: the fields come from the table's cursor, not from
// the grid. True also means that DM and its table exist, which the handlers then rely on without
// checking. When the grid has no current row, the first one is taken.
bool TFileTableForm::TakeCurrentRow() {
    MemTable *table = DM ? DM->FileTable : nullptr;
    if (!table || table->IsEmpty())
        return false;
    const int row = TableGrid->currentIndex().isValid() ? TableGrid->currentIndex().row() : 0;
    return table->MoveTo(row);
}

// Call only after TakeCurrentRow has returned true. It shows the message for an unusable row
// itself, so callers just return on an empty path.
QString TFileTableForm::CurrentRowPath() {
    const QString path =
        filetable::RowFilePath(DM->FileTable->AsString("FromName"), DM->FileTable->AsString("FileName"));
    if (path.isEmpty())
        vcl::ShowError(filetable::NotPlainRowText());
    return path;
}

void TFileTableForm::RunOpen1Click() {
    if (!TakeCurrentRow())
        return;
    // Held in locals, so that the question and the error texts name the row taken here whatever
    // happens to the table's cursor while a box is open.
    const QByteArray from = DM->FileTable->AsString("FromName");
    const QByteArray name = DM->FileTable->AsString("FileName");
    const QString path = CurrentRowPath();
    // A row whose file is no longer there ends here without a message.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Received files are never started as programs; the rest open in the desktop's default
    // application for their type once the user agrees.
    if (filetable::IsRunnableFile(path)) {
        // The refusal comes before the question, so the user is not asked to agree to something
        // that will not be done.
        vcl::ShowError(filetable::RunRefusedText(name));
        return;
    }
    if (!vcl::AskConfirmation(filetable::OpenQuestionText(name, from)))
        return;
    if (!vcl::OpenLocalFile(path))
        vcl::ShowError(filetable::OpenFailedText(name));
}

void TFileTableForm::Delete1Click() {
    if (!TakeCurrentRow())
        return;
    // The row always goes; its file only when the row names one in the sender's folder of the
    // received files (a name that is not plain, or a sender folder leading elsewhere, names no
    // file of ours: nothing is removed for it).
    const QString path = filetable::RowFilePath(DM->FileTable->AsString("FromName"),
                                                DM->FileTable->AsString("FileName"));
    // Only a regular file is removed; a directory of that name is left alone.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
    // Deletes the row under the cursor that TakeCurrentRow placed. The list is written out
    // straight afterwards; if that fails the user is told, but the row stays gone from the table
    // in memory.
    DM->FileTable->Delete();
    if (!SaveTableFile(*DM->FileTable, ProgramPath("Data\\Files.dat")))
        ShowWriteFailure("Data\\Files.dat");
}

void TFileTableForm::Copy1Click() {
    if (!TakeCurrentRow())
        return;
    const QByteArray name = DM->FileTable->AsString("FileName");
    const QString source = CurrentRowPath();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return;
    // Calling an empty std::function would throw, so without a dialog the command does nothing.
    if (!SaveDialog1)
        return;
    // The window may close while the dialog is up; a copy of the member runs.
    const QPointer<TFileTableForm> self(this);
    const auto save = SaveDialog1;
    const QString target = save(vcl::FromAnsi(name));
    // The window is checked first: if it went while the dialog was up, no member may be used any
    // more. An empty target means the user cancelled the dialog.
    if (!self || target.isEmpty())
        return;
    // The main window is preferred as the one the progress box stands over, with this window as
    // the fallback. Events run during the copy, so the code after it uses locals only.
    QPointer<QWidget> owner = qobject_cast<QWidget *>(Windows().Find(FormNames::MainForm));
    if (!owner)
        owner = this;
    bool cancelled = false;
    // A copy the user cancelled ends quietly; only a real failure is reported.
    if (!filetable::CopyWithProgress(source, target, owner, &cancelled) && !cancelled)
        vcl::ShowError(filetable::CopyFailedText(target));
}

void TFileTableForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("received files: show", [this] { FormShow(); });
}

// Runs at each show, so a window shown again picks up the current skin and the main window's
// present height.
void TFileTableForm::FormShow() {
    ApplySkin();
    Windows().MoveTo(this, 0, 0);
    if (auto *main = qobject_cast<QWidget *>(Windows().Find(FormNames::MainForm)))
        resize(width(), main->height());
    // ApplySkin fitted the columns for the size before this resize, so they are fitted once more
    // for the new one.
    FitColumns();
}

void TFileTableForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    GuardHandler("received files: resize", [this] { FitColumns(); });
}

void TFileTableForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Key presses go to the focused grid before the window, so Escape is caught here as well as in
// keyPressEvent. Returning true keeps the key from the grid once the window is closing. Resize
// events are passed on, since the grid and the body still have to handle them.
bool TFileTableForm::eventFilter(QObject *watched, QEvent *event) {
    // The grid fills the window's body.
    if (watched == Frame->Body() && event->type() == QEvent::Resize)
        TableGrid->setGeometry(Frame->Body()->rect());
    if (watched == TableGrid) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (event->type() == QEvent::Resize)
            GuardHandler("received files: grid resize", [this] { FitColumns(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TFileTableForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // Deletion on close is deferred to the event loop, so the name is cleared now; until then the
    // closing window would still carry it.
    setObjectName(QString()); // clears the global reference
}
