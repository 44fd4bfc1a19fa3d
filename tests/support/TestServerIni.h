// The loopback test server for tests that run the real program parts: it listens on an
// ephemeral port of 127.0.0.1, and the program folder's "Data\server.ini" points at it.
#pragma once

#include "core/wire/ServerIni.h"
#include "core/client/pub.h"
#include "testserver/ChatServer.h"

#include <QString>

#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port of 127.0.0.1 that nothing listens on (the system's choice, released again): a media
// link pointed there fails at once instead of reaching whatever runs on the fixed ports.
inline quint16 UnusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Ports left at their defaults are replaced by unused ones: the program of the test opens its
// voice and video links, fetches icons and pictures, and none of it may reach a server that runs
// on the machine's fixed ports (the run command's test server, for one).
inline bool ListenForProgram(testserver::ChatServer &server, const QString &programFolder,
                             TServerSettings settings = {}) {
    const TServerSettings defaults;
    for (auto [port, fixed] : {std::pair{&settings.VoicePort, defaults.VoicePort},
                               std::pair{&settings.VideoPort, defaults.VideoPort},
                               std::pair{&settings.UserIconPort, defaults.UserIconPort},
                               std::pair{&settings.RoomIconPort, defaults.RoomIconPort},
                               std::pair{&settings.FilePort, defaults.FilePort},
                               std::pair{&settings.HttpPort, defaults.HttpPort}})
        if (*port == fixed)
            *port = UnusedLoopbackPort();
    settings.ChatPort = 0;
    if (!server.Listen(settings))
        return false;
    settings.ChatPort = server.Port();
    return SaveServerIni(ResolveUnder(programFolder, "Data\\server.ini"), settings);
}
