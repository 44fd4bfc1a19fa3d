// A lobby chat view as the lobby window carries it (each line ends in "<br> "), shown in a host
// of 800 by 500, for the benchmarks that feed it lines.
#pragma once

#include "windows/ChatView.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

struct TLobbyView {
    QWidget host;
    TChatView *chat;
    TLobbyView() {
        TChatViewRole role;
        role.LineSuffix = "<br> ";
        chat = new TChatView(&host, role);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(chat->ChMemoPanel);
        host.resize(800, 500);
        host.show();
        QCoreApplication::processEvents();
    }
};
