// The browser kind and the bad-word list of the data module, as pure functions.
#pragma once

#include <QByteArray>
#include <QList>

// The browser conversation's service name for the default browser's open command: "IExplore"
// when it contains "iexplore", else "Netscape" when it contains "netsc", else "None" (both
// tests case-sensitive). An empty command (no such setting on this desktop) gives "None".
QByteArray BrowserKindFromCommand(const QByteArray &openCommand);

// Lower case of an 8-bit text, letter by letter as the Windows-1252 character set has them.
QByteArray AnsiLowerCase(const QByteArray &text);

// Adds a word of the server's list, lower-cased, unless the list already holds it.
void AddBadWord(QList<QByteArray> &words, const QByteArray &word);

// The first word of the list (in list order) that occurs anywhere in the lower-cased text, or
// -1 when none does. An empty word matches nothing.
int FindBadWord(const QList<QByteArray> &words, const QByteArray &text);
