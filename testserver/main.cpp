// trelwyn-testserver: the loopback chat server for trying the program out.
//   trelwyn-testserver --settings FILE [--keepalive MS]
// FILE is a "server.ini" (written with the defaults when missing); the server listens on
// 127.0.0.1 at its chat port with its envelope constants, and prints every command it
// receives (passwords masked) until it is stopped (SIGINT or SIGTERM). It also serves a few
// user icons and room icons on the icon ports of the settings.
#include "testserver/ChatServer.h"
#include "testserver/IconServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("trelwyn-testserver");
    QCommandLineParser parser;
    parser.setApplicationDescription("Loopback chat server for Trelwyn");
    parser.addHelpOption();
    QCommandLineOption settingsOption("settings", "The server.ini to use.", "FILE");
    QCommandLineOption keepAliveOption("keepalive", "Keep-alive interval (0: none).", "MS",
                                       "30000");
    parser.addOption(settingsOption);
    parser.addOption(keepAliveOption);
    parser.process(app);
    if (!parser.isSet(settingsOption)) {
        std::fprintf(stderr, "trelwyn-testserver: --settings FILE is required\n");
        return 2;
    }

    const TServerSettings settings = LoadServerIni(parser.value(settingsOption));
    testserver::ChatServer server;
    if (!server.Listen(settings)) {
        std::fprintf(stderr, "trelwyn-testserver: cannot listen on 127.0.0.1:%u\n",
                     unsigned(settings.ChatPort));
        return 1;
    }
    server.SetKeepAliveInterval(parser.value(keepAliveOption).toInt());
    // A user standing in for another client: it answers private messages, so that one user
    // can try them.
    server.AddBot("robot");
    testserver::IconServer userIcons, roomIcons;
    userIcons.Files = testserver::IconServer::SeededUserIcons();
    roomIcons.Files = testserver::IconServer::SeededRoomIcons();
    for (auto [icons, port] : {std::pair{&userIcons, settings.UserIconPort},
                               std::pair{&roomIcons, settings.RoomIconPort}}) {
        if (icons->Listen(port))
            std::printf("trelwyn-testserver: icons on 127.0.0.1:%u\n", unsigned(icons->Port()));
        else
            std::fprintf(stderr, "trelwyn-testserver: cannot serve icons on 127.0.0.1:%u\n",
                         unsigned(port));
    }
    std::printf("trelwyn-testserver: listening on 127.0.0.1:%u\n", unsigned(server.Port()));
    std::fflush(stdout);

    QObject::connect(&server, &testserver::ChatServer::SessionOpened, [](int id) {
        std::printf("[%d] connected\n", id);
        std::fflush(stdout);
    });
    QObject::connect(&server, &testserver::ChatServer::SessionClosed, [](int id) {
        std::printf("[%d] disconnected\n", id);
        std::fflush(stdout);
    });
    QObject::connect(
        &server, &testserver::ChatServer::CommandReceived, [&server](int id, const QByteArray &) {
            std::printf("[%d] %s\n", id,
                        testserver::ChatServer::Describe(server.Received().last()).constData());
            std::fflush(stdout);
        });

    if (::pipe(SignalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    const int rc = app.exec();
    server.Close();
    std::printf("trelwyn-testserver: stopped\n");
    return rc;
}
