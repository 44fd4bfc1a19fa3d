/*
 * Builds one line of HTML for a message window, escaping the name on the way; the message part
 * goes in unescaped, so callers must pass HTML that is ready to show.
 */
#include "core/client/PMLine.h"

QByteArray EscapeHtmlText(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray FormatPMLine(const QByteArray &name, const QByteArray &shownHtml,
                        const QByteArray &ownName, int htmlSize) {
    // The comparison is byte for byte, so a name that differs only in case gets the other colour.
    const QByteArray color = name == ownName ? "#f0f000" : "#f00000";
    return "<font size=\"" + QByteArray::number(htmlSize) + "\" color=\"" + color + "\">" +
           EscapeHtmlText(name) + "</font>: " + shownHtml + "<br> ";
}
