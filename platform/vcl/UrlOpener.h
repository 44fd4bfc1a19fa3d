// Opening an address with the desktop's handler. Only http, https, ftp and mailto addresses are
// handed on; anything else (file:, scripts, custom schemes) is refused. The opener is installed:
// the desktop's (DesktopUrlOpener.h) by the program main, a recorder by tests; with none
// installed nothing opens.
#pragma once

#include <QString>
#include <QUrl>

namespace vcl {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool Open(const QUrl &url) = 0;
};

bool IsOpenableScheme(const QUrl &url);
// False when the address is refused, no opener is installed or the handler failed.
bool OpenUrl(const QString &address);
// Installs an opener (not owned; nullptr: none).
void InstallUrlOpener(UrlOpener *opener);

} // namespace vcl
