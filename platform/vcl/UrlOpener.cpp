/*
 * Filters an address before the installed opener sees it: the text is parsed, its scheme checked,
 * and a mail address rebuilt from its permitted parts. With no opener installed, both opening
 * functions answer false.
 */
#include "platform/vcl/UrlOpener.h"

#include <QUrlQuery>

namespace vcl {
namespace {

UrlOpener *&Installed() {
    static UrlOpener *installed = nullptr;
    return installed;
}

} // namespace

bool IsOpenableScheme(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

QUrl MailAddressOnly(const QUrl &url) {
    if (url.scheme().compare("mailto", Qt::CaseInsensitive) != 0)
        return url;
    QUrl plain;
    plain.setScheme("mailto");
    plain.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    // Header names are compared without regard to case; the first subject is the one kept.
    const QUrlQuery query(url);
    // Values stay percent-encoded from reading to writing. A subject of "a%26b" remains one value;
    // decoded, its "&" would start another query field.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (name.compare("subject", Qt::CaseInsensitive) == 0) {
            QUrlQuery subject;
            subject.addQueryItem("subject", value);
            plain.setQuery(subject.query(QUrl::FullyEncoded), QUrl::TolerantMode);
            break;
        }
    }
    return plain;
}

bool OpenUrl(const QString &address) {
    // Strict parsing makes a malformed address invalid, which the scheme check then refuses.
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!IsOpenableScheme(url))
        return false;
    url = MailAddressOnly(url);
    UrlOpener *opener = Installed();
    return opener && opener->Open(url);
}

// Bypasses OpenUrl, whose scheme check would refuse a file: address.
bool OpenLocalFile(const QString &path) {
    UrlOpener *opener = Installed();
    return !path.isEmpty() && opener && opener->Open(QUrl::fromLocalFile(path));
}

void InstallUrlOpener(UrlOpener *opener) { Installed() = opener; }

} // namespace vcl
