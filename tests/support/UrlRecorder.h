// Takes the program's place for opening addresses while it lives: each address the program
// would open is recorded instead, and counted as opened.
#pragma once

#include "platform/vcl/UrlOpener.h"

#include <QStringList>
#include <QUrl>

class UrlRecorder : public vcl::UrlOpener {
public:
    UrlRecorder() { vcl::InstallUrlOpener(this); }
    ~UrlRecorder() override { vcl::InstallUrlOpener(nullptr); }
    bool Open(const QUrl &url) override {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};
