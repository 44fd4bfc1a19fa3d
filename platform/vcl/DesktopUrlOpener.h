// The desktop's handler of web and mail addresses, behind UrlOpener.
#pragma once

#include "platform/vcl/UrlOpener.h"

namespace vcl {

class DesktopUrlOpener : public UrlOpener {
public:
    bool Open(const QUrl &url) override;
};

// Installs one desktop opener for the rest of the run.
void InstallDesktopUrlOpener();

} // namespace vcl
