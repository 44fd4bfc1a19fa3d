// A user of the test server who talks in a room: a bot of the chat server with a voice link to
// the relay. In turns it asks for the room's floor, sends its speech as voice packets at real
// time (one packet per 40 ms of audio, each two 20 ms Speex frames, at the codec of the room
// "Music": 24, 8000 Hz, quality 8), gives the floor back and
// rests. Nothing of it runs unless it is made and started.
#pragma once

#include "core/net/BBClient.h"
#include "media/VoicePacket.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace testserver {

class ChatServer;

// The samples of a wave file holding 16-bit mono PCM at 8000 Hz; nothing for any other file.
std::optional<QByteArray> ReadSpeechWave(const QByteArray &file);
// A short tune of a few notes (16-bit mono PCM at 8000 Hz), spoken when no speech is at hand.
QByteArray MakeToneSpeech();

class TalkingBot : public QObject {
    Q_OBJECT
public:
    // Audio per packet, and how long the bot rests between two turns.
    static constexpr int kTickMs = 40;
    static constexpr int kRestTicks = 50;
    static constexpr int kRate = 8000;
    static constexpr int kQuality = 8;

    // pcm: 16-bit mono PCM at 8000 Hz.
    TalkingBot(ChatServer &chat, const QByteArray &room, const QByteArray &name,
               const QByteArray &pcm, QObject *parent = nullptr);
    ~TalkingBot() override;

    // Joins: a chat session of its own and a voice link to the relay's port on 127.0.0.1.
    void Start(quint16 voicePort);
    // Ticks at real time.
    void Run();
    // Gives the floor back when it holds it, leaves the chat and closes the link.
    void Stop();

    // One step, the timer's handler: while the link is up it rests, asks for the floor (and,
    // refused, rests again), or sends the next 40 ms of its speech; after the last it gives the
    // floor back.
    void Tick();

    bool LinkUp() const { return FLink.Active(); }
    bool Talking() const { return FTalking; }
    int Session() const { return FSession; }

private:
    QPointer<ChatServer> FChat;
    QByteArray FRoom;
    QByteArray FName;
    QByteArray FPcm;
    TBBClient FLink;
    TVoiceEncoder FEncoder;
    QTimer FTimer;
    int FSession = 0;
    bool FTalking = false;
    qsizetype FOffset = 0;
    int FRest = 0;
};

} // namespace testserver
