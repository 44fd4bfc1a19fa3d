#include "platform/vcl/UrlOpener.h"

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

bool OpenUrl(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!IsOpenableScheme(url))
        return false;
    UrlOpener *opener = Installed();
    return opener && opener->Open(url);
}

void InstallUrlOpener(UrlOpener *opener) { Installed() = opener; }

} // namespace vcl
