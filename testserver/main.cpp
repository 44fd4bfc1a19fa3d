// trelwyn-testserver: the loopback chat server for trying the program out.
//   trelwyn-testserver --settings FILE [--accounts FILE] [--keepalive MS] [--botchat MS]
//                      [--talking-bot [--bot-speech WAV]] [--pictures DIR]
// FILE is a "server.ini" (written with the defaults when missing); the server listens on
// 127.0.0.1 at its chat port with its envelope constants, and prints every command it
// receives (passwords masked) until it is stopped (SIGINT or SIGTERM). It also serves a few
// user icons and room icons on the icon ports of the settings, and relays room voice on the
// voice port. With --talking-bot a bot user talks in the room "Music" in turns: the speech of
// the wave file (16-bit mono PCM at 8000 Hz), or a short tune without one. Two bots sit in
// "General Chat" and say a line there every --botchat milliseconds (0: they stay quiet). Room
// video is relayed on the video port, and the bot "webcam" in "Lounge" sends a moving picture
// from its camera once a second. The files of --pictures (the smileys and chat pictures drawn at
// build time, in "pictures" beside the program when not given) are served over HTTP on the http
// port of the settings. The accounts users register are kept in the --accounts file, so that the
// server knows them again after a restart (without it, for the run only).
#include "testserver/AccountFile.h"
#include "testserver/ChatServer.h"
#include "testserver/IconServer.h"
#include "testserver/PictureServer.h"
#include "testserver/TalkingBot.h"
#include "testserver/VideoBot.h"
#include "testserver/VideoRelay.h"
#include "testserver/VoiceRelay.h"

#include <QFile>

#include <algorithm>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

int SignalPipe[2] = {-1, -1};

// Names from a voice link's hello, fit for the terminal: control bytes become dots.
QByteArray Printable(QByteArray text) {
    for (char &c : text)
        if (uchar(c) < 0x20 || c == '\x7F')
            c = '.';
    return text;
}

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
    QCommandLineOption botChatOption("botchat", "Interval of the bots' lobby lines (0: none).",
                                     "MS", "20000");
    QCommandLineOption botOption("talking-bot", "A bot talks in the room \"Music\".");
    QCommandLineOption speechOption("bot-speech", "The bot's speech (8000 Hz mono 16-bit WAV).",
                                    "WAV");
    parser.addOption(settingsOption);
    parser.addOption(keepAliveOption);
    parser.addOption(botChatOption);
    parser.addOption(botOption);
    parser.addOption(speechOption);
    QCommandLineOption picturesOption("pictures", "The folder served over HTTP.", "DIR");
    parser.addOption(picturesOption);
    QCommandLineOption accountsOption("accounts", "The file of the registered accounts.", "FILE");
    parser.addOption(accountsOption);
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
    if (parser.isSet(accountsOption)) {
        server.AccountsPath = parser.value(accountsOption);
        QString message;
        if (!testserver::LoadAccountFile(server.Data, server.AccountsPath, &message))
            std::fprintf(stderr, "trelwyn-testserver: %s\n", qPrintable(message));
    }
    server.SetKeepAliveInterval(parser.value(keepAliveOption).toInt());
    // A user standing in for another client: it answers private messages, so that one user
    // can try them.
    server.AddBot("robot");
    server.AddSeededBots();
    server.SetBotChatInterval(parser.value(botChatOption).toInt());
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
    testserver::PictureServer pictures;
    pictures.Folder = parser.isSet(picturesOption)
                          ? parser.value(picturesOption)
                          : QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    if (pictures.Listen(settings.HttpPort))
        std::printf("trelwyn-testserver: pictures of %s on http://127.0.0.1:%u/\n",
                    qPrintable(pictures.Folder), unsigned(pictures.Port()));
    else
        std::fprintf(stderr, "trelwyn-testserver: cannot serve pictures on 127.0.0.1:%u\n",
                     unsigned(settings.HttpPort));
    testserver::VoiceRelay voice;
    if (voice.Listen(settings.VoicePort))
        std::printf("trelwyn-testserver: voice on 127.0.0.1:%u\n", unsigned(voice.Port()));
    else
        std::fprintf(stderr, "trelwyn-testserver: cannot relay voice on 127.0.0.1:%u\n",
                     unsigned(settings.VoicePort));
    // The floor's MicStat goes to the chat server's own members of the room (no membership hook).
    QObject::connect(&voice, &testserver::VoiceRelay::MemberJoined,
                     [](const QByteArray &room, const QByteArray &name) {
                         std::printf("[voice] %s joined %s\n", Printable(name).constData(),
                                     Printable(room).constData());
                         std::fflush(stdout);
                     });
    QObject::connect(&voice, &testserver::VoiceRelay::MemberLeft,
                     [](const QByteArray &room, const QByteArray &name) {
                         std::printf("[voice] %s left %s\n", Printable(name).constData(),
                                     Printable(room).constData());
                         std::fflush(stdout);
                     });
    testserver::VideoRelay video;
    video.Watches = [&server](const QByteArray &watcher, const QByteArray &sender) {
        return server.Video.Watches(watcher, sender);
    };
    std::unique_ptr<testserver::VideoBot> camera;
    if (video.Listen(settings.VideoPort)) {
        std::printf("trelwyn-testserver: video on 127.0.0.1:%u\n", unsigned(video.Port()));
        if (testserver::Lobby *general = server.Data.FindLobby("General Chat")) {
            const bool listed = std::any_of(general->Rooms.cbegin(), general->Rooms.cend(),
                                            [](const auto &r) { return r.Name == "Lounge"; });
            if (!listed)
                general->Rooms.append(testserver::Room{"Lounge", "", "", "", ""});
            camera = std::make_unique<testserver::VideoBot>(server, "General Chat", "Lounge",
                                                            "webcam");
            camera->Start(video.Port());
            camera->Run();
            std::printf("trelwyn-testserver: webcam shows its camera in Lounge\n");
        }
    } else {
        std::fprintf(stderr, "trelwyn-testserver: cannot relay video on 127.0.0.1:%u\n",
                     unsigned(settings.VideoPort));
    }
    std::unique_ptr<testserver::TalkingBot> bot;
    if (parser.isSet(botOption) && voice.Port() != 0) {
        QByteArray speech;
        if (parser.isSet(speechOption)) {
            // The speech file is small; anything much larger is not one.
            constexpr qint64 kMaxSpeechFile = 32 * 1024 * 1024;
            QFile file(parser.value(speechOption));
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxSpeechFile)
                speech = testserver::ReadSpeechWave(file.readAll()).value_or(QByteArray());
            if (speech.isEmpty())
                std::fprintf(stderr,
                             "trelwyn-testserver: %s is not 8000 Hz mono 16-bit PCM; the bot "
                             "plays a tune\n",
                             qPrintable(parser.value(speechOption)));
        }
        if (speech.isEmpty())
            speech = testserver::MakeToneSpeech();
        bot = std::make_unique<testserver::TalkingBot>(server, "Music", "deejay", speech);
        bot->Start(voice.Port());
        bot->Run();
        std::printf("trelwyn-testserver: deejay talks in Music\n");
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
    bot.reset();
    camera.reset();
    video.Close();
    voice.Close();
    server.Close();
    std::printf("trelwyn-testserver: stopped\n");
    return rc;
}
