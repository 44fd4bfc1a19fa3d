/*
 * Hands addresses to QDesktopServices through one static opener, which outlives the call that
 * installs it.
 */
#include "platform/vcl/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace vcl {

bool DesktopUrlOpener::Open(const QUrl &url) { return QDesktopServices::openUrl(url); }

void InstallDesktopUrlOpener() {
    static DesktopUrlOpener desktop;
    InstallUrlOpener(&desktop);
}

} // namespace vcl
