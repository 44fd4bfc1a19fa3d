// Opening an address with the desktop's handler. Only http, https, ftp and mailto addresses are
// handed on (a mailto address with its addresses and subject only); anything else (file:,
// scripts, custom schemes) is refused. The opener is installed: the desktop's
// (DesktopUrlOpener.h) by the program main, a recorder by tests; with none installed nothing
// opens.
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
// A mail address keeps only its addresses and its subject: other fields of its query (an
// "attach" names a local file to some mail programs, "body" or "cc" add what the user did not
// see) are dropped, as is its fragment. Any other address is answered as it is.
QUrl MailAddressOnly(const QUrl &url);
// False when the address is refused, no opener is installed or the handler failed.
bool OpenUrl(const QString &address);
// Opens a local file with the desktop's default application for its type, through the same
// opener. Only for a file the caller has checked is no program (the received-files list's
// "Execute"). False when no opener is installed or the handler failed.
bool OpenLocalFile(const QString &path);
// Installs an opener (not owned; nullptr: none).
void InstallUrlOpener(UrlOpener *opener);

} // namespace vcl
