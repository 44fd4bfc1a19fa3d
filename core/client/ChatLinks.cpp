/*
 * Builds link and image markup for the composer, keeps the address history in order and trims
 * copied text. WithKindPrefix settles the address text, LinkMarkup turns a text into markup plus
 * the address to remember, and AddToHistory puts such an address first. ReadHistory and
 * HistoryText carry the list between strings and 8-bit lines. No state is kept here: callers hold
 * the history and pass it in.
 */
#include "core/client/ChatLinks.h"

#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

namespace ChatLinks {

namespace {

constexpr QStringView kHttp = u"http://";
constexpr QStringView kFtp = u"ftp://";
constexpr QStringView kMailto = u"mailto:";

void TakeOff(QString &text, QStringView prefix) {
    if (text.startsWith(prefix, Qt::CaseInsensitive))
        text.remove(0, prefix.size());
}

QString Normalized(const QString &text) {
    return vcl::FromAnsi(NormalizeUrl(vcl::ToAnsi(text)));
}

QString LinkElement(const QString &address) {
    return QStringLiteral("<a href=\"") + address + QStringLiteral("\" target=\"blank\">") +
           address + QStringLiteral("</a>");
}

} // namespace

QString WithKindPrefix(const QString &text, TLinkKind kind) {
    QString out = text;
    switch (kind) {
    case TLinkKind::Web:
        if (out.startsWith(kHttp, Qt::CaseInsensitive))
            return out;
        TakeOff(out, kFtp);
        TakeOff(out, kMailto);
        return kHttp.toString() + out;
    case TLinkKind::Ftp:
        if (out.startsWith(kFtp, Qt::CaseInsensitive))
            return out;
        TakeOff(out, kHttp);
        TakeOff(out, kMailto);
        return kFtp.toString() + out;
    case TLinkKind::Email:
        if (out.startsWith(kMailto, Qt::CaseInsensitive))
            return out;
        TakeOff(out, kHttp);
        TakeOff(out, kFtp);
        return kMailto.toString() + out;
    }
    return out;
}

TLinkInsert LinkMarkup(const QString &text, TLinkKind kind) {
    const QString lower = text.toLower();
    // Tested before the kind and anywhere in the text, on a lower-cased copy: "a.GIF?x" becomes an
    // image even for Ftp or Email, while the address is made from the text as typed.
    if (lower.contains(u".gif") || lower.contains(u".jpg")) {
        const QString address = Normalized(text);
        return {QStringLiteral("<img src=\"") + address + QStringLiteral("\">"), address};
    }
    const QString address = kind == TLinkKind::Web ? Normalized(text) : text;
    return {LinkElement(address), address};
}

QStringList AddToHistory(const QStringList &history, const QString &address, bool *changed) {
    // An address already listed keeps its place rather than moving to the front.
    const bool present = history.contains(address, Qt::CaseSensitive);
    // The caller may pass null when it need not know.
    if (changed)
        *changed = !present;
    if (present)
        return history;
    QStringList out = history;
    out.prepend(address);
    return out;
}

QStringList ReadHistory(const QByteArray &fileText) {
    QStringList out;
    for (const QByteArray &line : SplitLines(fileText))
        out << vcl::FromAnsi(line);
    // A last line break leaves no empty item.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QByteArray HistoryText(const QStringList &history) {
    QList<QByteArray> lines;
    for (const QString &item : history)
        lines << vcl::ToAnsi(item);
    return JoinLines(lines);
}

QString CopiedText(const QString &selected) {
    // The view's breaks are single "\n"; the rule counts a break as CR LF.
    QString t = selected;
    t.replace(u'\n', QStringLiteral("\r\n"));
    // Counted after each break became two characters: "a\n" then has three and gives "a", while a
    // lone "\n" has two and is kept.
    if (t.size() > 2) {
        if (t.at(t.size() - 2) == u'\r')
            t.chop(2);
        if (t.startsWith(u'\r'))
            t.remove(0, 1);
        if (t.startsWith(u'\n'))
            t.remove(0, 1);
    }
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace ChatLinks
