/*
 * Converts the folder tree between indented text and a flat list in which each folder carries its
 * level. Parsing splits the bytes into lines, then keeps a stack of ancestor depths, so a folder's
 * level is its place in that stack and not its raw indent. Building writes one tab per level.
 */
#include "core/wire/FavoritesTree.h"

namespace {

QList<QByteArray> SplitLines(const QByteArray &bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The text after the last line break is a line when it is not empty.
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

} // namespace

TFolderTree ParseFolderTree(const QByteArray &bytes) {
    TFolderTree tree;
    // The depths of the folders from the current line's top folder down to it.
    QList<int> path;
    for (const QByteArray &line : SplitLines(bytes)) {
        qsizetype depth = 0;
        while (depth < line.size() && (line[depth] == '\t' || line[depth] == ' '))
            ++depth;
        // The cap keeps the depth within int and path.last() + 1 from overflowing.
        const int d = int(qMin<qsizetype>(depth, 1 << 30));
        const QByteArray name = line.mid(depth);
        if (!path.isEmpty() && d > path.last() + 1) {
            tree.Invalid = true;
            tree.BadDepth = d;
            tree.BadName = name;
            break;
        }
        // What stays on the stack is the new folder's ancestors. Indents 2, 3, 1 give levels 0, 1,
        // 0, because the 1 empties the stack.
        while (!path.isEmpty() && path.last() >= d)
            path.removeLast();
        path.append(d);
        tree.Folders.append({int(path.size()) - 1, name});
    }
    return tree;
}

QByteArray BuildFolderTree(const QList<TFolderLine> &folders) {
    QByteArray text;
    for (const TFolderLine &f : folders) {
        text.append(QByteArray(qMax(0, f.Level), '\t'));
        text.append(f.Name);
        text.append("\r\n");
    }
    return text;
}
