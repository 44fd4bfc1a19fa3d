// The test server's voice relay: a listening port on the loopback address where each room
// window's voice link connects. A link's first message is its MediaHello (0x9F, the room, 0xA6,
// the user's name, 0xA6); every later message is a voice packet, passed on unchanged, as one
// framed message, to every other link that named the same room. Anything else first closes the
// link; a link that closes leaves its room.
#pragma once

#include "core/net/BBClient.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

class TCustomWinSocket;
class TServerSocket;

namespace testserver {

// The hello a voice or video link opens with.
QByteArray MakeMediaHello(const QByteArray &room, const QByteArray &name);
// Reads a hello: true for 0x9F, a room, 0xA6, a name, 0xA6 and nothing after it, where the room
// and the name are not empty and hold neither marker.
bool ParseMediaHello(const QByteArray &message, QByteArray &room, QByteArray &name);

class VoiceRelay : public QObject {
    Q_OBJECT
public:
    explicit VoiceRelay(QObject *parent = nullptr);
    ~VoiceRelay() override;

    // Listens on 127.0.0.1 at the port (0: a free one); false when it cannot be taken.
    bool Listen(quint16 port);
    quint16 Port() const { return FPort; }
    void Close();

    // The names whose links said the room (without regard to case), in order of their hellos.
    QList<QByteArray> Members(const QByteArray &room) const;
    // Open links, greeted or not.
    int Links() const { return int(FLinks.size()); }
    // Bytes read from all links so far.
    qint64 BytesReceived() const { return FBytesReceived; }

signals:
    void MemberJoined(const QByteArray &room, const QByteArray &name);
    void MemberLeft(const QByteArray &room, const QByteArray &name);
    // A link closed because its first message was not a hello.
    void LinkRefused();

private:
    struct Link {
        QPointer<TCustomWinSocket> Socket;
        TMediaLinkReader Reader;
        bool Greeted = false;
        QByteArray Room;
        QByteArray Name;
        qint64 Order = 0; // when it greeted
    };

    void OnRead(TCustomWinSocket *socket);
    void OnDisconnect(TCustomWinSocket *socket);
    // One whole message of the link; false once the link has been closed.
    bool OnMessage(const std::shared_ptr<Link> &link, const QByteArray &message);
    void Refuse(const std::shared_ptr<Link> &link);

    TServerSocket *FListener = nullptr; // owned (child)
    quint16 FPort = 0;
    QMap<TCustomWinSocket *, std::shared_ptr<Link>> FLinks;
    qint64 FGreetings = 0;
    qint64 FBytesReceived = 0;
};

} // namespace testserver
