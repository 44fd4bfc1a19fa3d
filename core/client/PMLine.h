// The line a private-message window shows for one message, sent or received.
#pragma once

#include <QByteArray>

// The name element (a font element of the window's HTML size, #f0f000 for the own name, exactly
// as it is written, #f00000 for any other, holding the name with its HTML characters escaped),
// ": ", the message's HTML as the window shows it (sanitised, smileys replaced) and "<br> ".
QByteArray FormatPMLine(const QByteArray &name, const QByteArray &shownHtml,
                        const QByteArray &ownName, int htmlSize);

// The text with &, <, >, " and ' written as character references (also safe inside an
// attribute value).
QByteArray EscapeHtmlText(const QByteArray &text);
