// "Favorites\tree.dat", the favorites window's folder tree as text: one line per folder in
// depth-first order (a folder, then its subfolders), each line as many tab characters as the
// folder's depth (the top folder has depth 0), the folder name, then CR LF. Names are the
// window's 8-bit texts.
#pragma once

#include <QByteArray>
#include <QList>

struct TFolderLine {
    int Level = 0; // 0 for a top folder, one more for each folder above it
    QByteArray Name;
    bool operator==(const TFolderLine &) const = default;
};

struct TFolderTree {
    QList<TFolderLine> Folders;
    // Loading stopped at a line more than one level deeper than the line before: its depth (the
    // tabs and blanks at its start) and its name. The folders before it are in Folders.
    bool Invalid = false;
    int BadDepth = 0;
    QByteArray BadName;
};

// Lines end at CR LF, LF or CR. At the start of a line, tabs and blanks together count as its
// depth and the rest is the name. The first line is a top folder; a later line of the same
// depth as the line before is its sibling, one deeper its child, shallower the sibling of its
// ancestor at that depth (a top folder when there is none).
TFolderTree ParseFolderTree(const QByteArray &bytes);

// The file's text for folders in depth-first order.
QByteArray BuildFolderTree(const QList<TFolderLine> &folders);
