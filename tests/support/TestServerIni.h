// The loopback test server for tests that run the real program parts: it listens on an
// ephemeral port of 127.0.0.1, and the program folder's "Data\server.ini" points at it.
#pragma once

#include "core/wire/ServerIni.h"
#include "core/client/pub.h"
#include "testserver/ChatServer.h"

#include <QString>

inline bool ListenForProgram(testserver::ChatServer &server, const QString &programFolder,
                             TServerSettings settings = {}) {
    settings.ChatPort = 0;
    if (!server.Listen(settings))
        return false;
    settings.ChatPort = server.Port();
    return SaveServerIni(ResolveUnder(programFolder, "Data\\server.ini"), settings);
}
