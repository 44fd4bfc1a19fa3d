/*
 * Turns smiley codes into image tags and decides which folder address those tags may carry. The
 * address check and the replacement use the same table, because an address containing a code would
 * be rewritten by a later row.
 */
#include "core/wire/Smileys.h"

QByteArray SmileyTag(const QByteArray &baseUrl, const char *file) {
    return "<img src=\"" + baseUrl + file + "\">";
}

QByteArray ReplaceSmileys(const QByteArray &html, const QByteArray &baseUrl) {
    QByteArray out = html;
    for (const TSmiley &s : SmileyTable)
        if (out.contains(s.Code))
            out.replace(s.Code, SmileyTag(baseUrl, s.File));
    return out;
}

bool IsUsableSmileyBaseUrl(const QByteArray &url) {
    if (!url.toLower().startsWith("http://") || url.size() <= 8 || !url.endsWith('/') ||
        url.size() > 1024)
        return false;
    for (const char c : url) {
        // As a signed char, bytes from 0x80 up would be negative and fail the control character
        // test.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>')
            return false;
    }
    for (const TSmiley &s : SmileyTable)
        if (url.contains(s.Code))
            return false;
    return true;
}

QByteArray DefaultSmileyBaseUrl(const QString &serverAddress) {
    return "http://" + serverAddress.toLatin1() + "/smileys/";
}

QByteArray SmileyBaseUrlFor(const QByteArray &configured, const QString &serverAddress) {
    if (IsUsableSmileyBaseUrl(configured))
        return configured;
    const QByteArray fallback = DefaultSmileyBaseUrl(serverAddress);
    // An address such as "::3" holds the code ":3", so the local host's folder is used instead.
    return IsUsableSmileyBaseUrl(fallback) ? fallback : QByteArray("http://127.0.0.1/smileys/");
}
