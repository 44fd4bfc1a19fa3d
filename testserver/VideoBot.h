// A user of the test server whose camera is on in a room: a bot of the chat server (a member of
// the room, its camera announced with VCapON) with a video link to the relay, which sends a
// generated moving picture once a second as the program's own frames travel: a 320 x 240 frame
// halved into a JPEG image followed by the 16-byte name. Nothing of it runs unless it is made and
// started.
#pragma once

#include "core/net/BBClient.h"
#include "media/VideoFrame.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace testserver {

class ChatServer;

// Frame number n of the bot's picture: a colour wash that drifts, a bright ball that crosses and
// bounces, and a bar that fills once a minute (320 x 240 at one frame a second).
videoframe::TRgbImage MakeBotPicture(int n, int width = 320, int height = 240);

class VideoBot : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    VideoBot(ChatServer &chat, const QByteArray &lobby, const QByteArray &room,
             const QByteArray &name, QObject *parent = nullptr);
    ~VideoBot() override;

    // Joins: a chat session of its own in the room with its camera on, and a video link to the
    // relay's port on 127.0.0.1.
    void Start(quint16 videoPort);
    // Sends a frame each second.
    void Run();
    // Its camera goes off, it leaves the chat and closes the link.
    void Stop();
    // One step, the timer's handler: the next frame, while the link is up.
    void Tick();

    bool LinkUp() const { return FLink.Active(); }
    int FramesSent() const { return FFrame; }
    int Session() const { return FSession; }

private:
    QPointer<ChatServer> FChat;
    QByteArray FLobby, FRoom, FName;
    TBBClient FLink;
    QTimer FTimer;
    int FSession = 0;
    int FFrame = 0;
};

} // namespace testserver
