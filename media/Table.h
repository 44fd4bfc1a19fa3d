// The received-files window "Received Files": a grid over FileTable ("Data\Files.dat") whose
// popup runs ("Execute"), deletes ("Delete") or copies ("Copy") the current row's file. One at a
// time, under FormNames::RFilesForm, made by the main window's "Received Files" item and by a
// completed receive; Esc or closing frees it. Its rules are plain functions, tested without the
// window.
#pragma once

#include "core/client/DataWindows.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QTableView;
class TSKForm;
class TSKPopupMenu;
class MemTableModel;

namespace filetable {

// The grid's column fitting: whether the vertical scroll bar shows, and the "File Name"
// column's width.
struct TColumnFit {
    bool VerticalScrollBar = false;
    int FileNameWidth = 0;
};
TColumnFit FitFileNameColumn(int gridHeight, int visibleRowCount, int rowCount, int rowHeight,
                             int gridWidth, int scrollBarWidth, int otherColumnsWidth,
                             int visibleColumns);

// The file a row names: ProgramFolder + "Data\RFiles\" + FromName + "\" + FileName, when both
// are plain names (IsPlainPeerFileName) and the file, as it resolves, lies in that folder of
// "Data\RFiles"; empty otherwise (the row's actions refuse).
QString RowFilePath(const QByteArray &fromName, const QByteArray &fileName);

// Whether the desktop would run the file rather than show it: by its name (programs and
// scripts of this system and of Windows, ".desktop" files, AppImages, jars, batch files), by
// its first bytes (ELF, "MZ", "#!") or by the type the desktop gives its name and content.
bool IsRunnableFileName(const QString &name);
bool LooksRunnable(const QByteArray &firstBytes);
bool IsRunnableFile(const QString &path);

// The texts of the row actions.
QString RunRefusedText(const QByteArray &fileName);
QString OpenQuestionText(const QByteArray &fileName, const QByteArray &fromName);
QString NotPlainRowText();
QString OpenFailedText(const QByteArray &fileName);
QString CopyFailedText(const QString &target);

// Copies source over target under a progress dialog titled "Copying file..." standing over
// owner (which may close meanwhile); the target is written whole or not at all. False when the
// copy failed or was cancelled (cancelled says which).
bool CopyWithProgress(const QString &source, const QString &target, QWidget *owner,
                      bool *cancelled = nullptr);

} // namespace filetable

class TFileTableForm : public QWidget, public IFileTableWindow, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::RFilesForm; frees itself when closed.
    explicit TFileTableForm(QWidget *parent = nullptr);
    ~TFileTableForm() override;

    void FitColumns() override;
    void ApplySkin() override;

    // The popup's items, on the current row; nothing happens while FileTable is empty.
    void RunOpen1Click();
    void Delete1Click();
    void Copy1Click();

    // SaveDialog1, preset with a file name; answers the chosen target, empty when none. Tests
    // put their choice in its place.
    std::function<QString(const QString &preset)> SaveDialog1;

    TSKForm *Frame = nullptr;
    QTableView *TableGrid = nullptr;
    TSKPopupMenu *PopupMenu1 = nullptr;
    QAction *RunOpen1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *Copy1 = nullptr;

    // The grid's columns as the table lays them out (FromName, FileName, DTime, FSize).
    enum TColumn { FromColumn, FileNameColumn, DateColumn, SizeColumn };
    static constexpr int kSizeColumnWidth = 49;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // What the texts of a column and its title need.
    int ColumnTextWidth(int column) const;
    // The table's cursor on the grid's current row; false when the table is empty.
    bool TakeCurrentRow();
    // The current row's file path, or empty after telling the user the row is refused.
    QString CurrentRowPath();

    MemTableModel *FModel = nullptr;
};
