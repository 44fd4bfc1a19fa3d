/*
 * Turns what a user typed into the HTML of a chat line and keeps the list of lines shown.
 * ComposerTextToChat yields the 8-bit text that PrepareOutgoingText sanitises, cuts and optionally
 * links; FormatChatLine wraps text in its style elements. Link detection walks the markup with a
 * small tag scanner, so addresses already inside elements are left alone. The formatting functions
 * share no state; only TChatLines holds data.
 */
#include "core/client/ChatFormat.h"

#include "core/wire/ChatHtml.h"
#include "core/client/PMLine.h"
#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

namespace {

constexpr qsizetype kMaxOutgoingText = 51200;

QByteArray FontElement(const TChatStyle &style, uint32_t color) {
    return "<font face=\"" + style.FontName + "\" size=\"" + QByteArray::number(style.HtmlSize) +
           "\" color=\"" + ChatColorHtml(color) + "\">";
}

// Where an element's tag begins: "<" before a letter, "/" or "!".
bool TagStartsAt(const QByteArray &text, qsizetype at) {
    // The length test comes before the next character is read, so a "<" at the very end counts as
    // plain text.
    if (text[at] != '<' || at + 1 >= text.size())
        return false;
    // A "<" before anything else is ordinary text: "<3" opens no tag.
    const char next = text[at + 1];
    return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' ||
           next == '!';
}

// The tag's name in lower case ("a", "/a", "img").
QByteArray TagName(const QByteArray &tag) {
    // Starts past the "<", so "<A HREF=x>" gives "a" and "</A>" gives "/a".
    qsizetype end = 1;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '\t' &&
           tag[end] != '\r' && tag[end] != '\n')
        ++end;
    return tag.mid(1, end - 1).toLower();
}

} // namespace

qsizetype FirstPlainUrl(const QByteArray &text) {
    int openLinks = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        if (TagStartsAt(text, at)) {
            const qsizetype close = text.indexOf('>', at);
            if (close < 0)
                return -1; // the rest is inside a tag that never ends
            const QByteArray name = TagName(text.mid(at, close + 1 - at));
            // Counts links still open; a stray "</a>" must not take the count below zero, or later
            // plain addresses would be missed.
            if (name == "a")
                ++openLinks;
            else if (name == "/a" && openLinks > 0)
                --openLinks;
            at = close + 1;
            continue;
        }
        if (openLinks == 0 && text.at(at) == 'h' &&
            QByteArrayView(text).sliced(at).startsWith("http://"))
            return at;
        ++at;
    }
    return -1;
}

QByteArray ChatColorHtml(uint32_t colorWord) {
    static const char kHex[] = "0123456789abcdef";
    QByteArray out = "#";
    // Red sits in the lowest byte, so it is written first: 0x00FF8000 gives "#0080ff".
    for (const int shift : {0, 8, 16}) {
        const int b = int(colorWord >> shift) & 0xFF;
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

QByteArray FormatChatLine(const QByteArray &text, const TChatStyle &style,
                          const QByteArray &ownName, bool withName) {
    if (text.isEmpty())
        return QByteArray();
    QByteArray html;
    if (style.Bold)
        html += "<b>";
    if (style.Italic)
        html += "<i>";
    if (withName)
        html += FontElement(style, style.NameColor) + ownName + ": </font>";
    html += FontElement(style, style.TextColor) + text;
    // Runs over everything built so far, the name element included.
    html.replace("\r\n", "<br>");
    html += "</font>";
    if (style.Italic)
        html += "</i>";
    if (style.Bold)
        html += "</b>";
    return html;
}

QByteArray AutoLinkFirstUrl(const QByteArray &text) {
    const qsizetype at = FirstPlainUrl(text);
    if (at < 0)
        return text;
    const QByteArray prefix = text.left(at);
    const QByteArray rest = text.mid(at);
    qsizetype end = rest.indexOf(' ');
    if (end < 0)
        end = rest.indexOf("\r\n");
    if (end < 0)
        end = rest.size();
    // The word never runs into an element that follows it.
    for (qsizetype i = 0; i < end; ++i) {
        if (TagStartsAt(rest, i)) {
            end = i;
            break;
        }
    }
    const QByteArray word = rest.left(end);
    return prefix + "<a href=\"" + EscapeHtmlText(word) + "\" target=\"blank\">" + word + "</a>" +
           rest.mid(end);
}

bool IsBlankComposerText(const QByteArray &text) {
    return text.isEmpty() || text == "\r\n" || text == "\r\n\r\n" || text == "\r\n\r\n\r\n";
}

QByteArray ComposerTextToChat(const QString &text) {
    QString out;
    out.reserve(text.size());
    // Both markers are replaced while the text is still Unicode, before the conversion turns them
    // into single bytes.
    for (const QChar c : text) {
        if (c == QChar(0x0178))
            out += QStringLiteral("&#376;");
        else if (c == QChar(0x00A6))
            out += QStringLiteral("&#166;");
        else if (c == QChar('\n'))
            out += QStringLiteral("\r\n");
        else if (c == QChar('\r'))
            continue; // a CR LF typed or pasted stays one line break
        else
            out += c;
    }
    return vcl::ToAnsi(out);
}

QByteArray PrepareOutgoingText(const QByteArray &composerText, bool autoLink) {
    QByteArray text = SanitizeChatHtml(KeepLinksAndImages(composerText));
    if (text.isEmpty())
        return text;
    // The cut comes before linking, so it cannot split the added link, and the result may exceed
    // the limit by that markup.
    if (text.size() > kMaxOutgoingText)
        text.truncate(kMaxOutgoingText);
    return autoLink ? AutoLinkFirstUrl(text) : text;
}

bool TChatLines::Append(const QByteArray &line) {
    FLines.append(line);
    // The 1001st line pushes out the first, leaving 1000.
    if (FLines.size() <= kMaxLines)
        return false;
    FLines.removeFirst();
    return true;
}

QByteArray TChatLines::Document() const {
    QByteArray out;
    for (const QByteArray &line : FLines)
        out += line + "\r\n";
    return out;
}
