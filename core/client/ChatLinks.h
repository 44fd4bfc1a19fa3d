// The rules of the insert-link panel and the chat view's copy command: the address kinds and
// their prefixes, the markup OK puts into the composer, the shared address history
// ("Data\urledit.dat") and the text "Copy" puts on the clipboard. Pure functions.
#pragma once

#include <QString>
#include <QStringList>

namespace ChatLinks {

enum class TLinkKind { Web, Ftp, Email };

// The address text after its kind was chosen: a text that already begins with the kind's prefix
// is left; otherwise the other kinds' prefixes are taken off (in a fixed order, without regard
// to case) and the kind's own is put in front.
QString WithKindPrefix(const QString &text, TLinkKind kind);

// What OK puts into the composer for the text, and the address it adds to the history.
struct TLinkInsert {
    QString Markup;
    QString Address;
};
// A text naming a ".gif" or ".jpg" picture becomes an img element of its web address; any
// other a link (target "blank") to its web address, or for FTP and Email to the text as typed.
TLinkInsert LinkMarkup(const QString &text, TLinkKind kind);

// The history with the address put first, unless an item equals it exactly (case counts): then
// it stays as it was, and changed is false.
QStringList AddToHistory(const QStringList &history, const QString &address, bool *changed);

// "Data\urledit.dat": one address per line, newest first.
QStringList ReadHistory(const QByteArray &fileText);
QByteArray HistoryText(const QStringList &history);

// The text "Copy" puts on the clipboard for a selection whose line breaks are "\n": a break at
// its end and one at its start are left out (a selection of more than two characters).
QString CopiedText(const QString &selected);

} // namespace ChatLinks
