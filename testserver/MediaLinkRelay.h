// What the test server's voice and video relays share: a listening port on the loopback address
// where room windows' media links connect. A link's first message is its MediaHello (see
// VoiceRelay.h); a first message that is not a hello closes the link, and a link that closes
// leaves its room. Every later message is handed to the relay's OnMediaMessage.
#pragma once

#include "core/net/BBClient.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class TCustomWinSocket;
class TServerSocket;

namespace testserver {

class MediaLinkRelay : public QObject {
    Q_OBJECT
public:
    explicit MediaLinkRelay(QObject *parent = nullptr);
    ~MediaLinkRelay() override;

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

protected:
    struct Link {
        QPointer<TCustomWinSocket> Socket;
        TMediaLinkReader Reader;
        bool Greeted = false;
        QByteArray Room;
        QByteArray Name;
        qint64 Order = 0; // when it greeted
    };

    // A message of a greeted link after its hello.
    virtual void OnMediaMessage(const std::shared_ptr<Link> &link, const QByteArray &message) = 0;
    // Sends the message, framed, to every other connected link greeted in the sender's room that
    // accept takes; the number of links it went to.
    int SendToRoom(const std::shared_ptr<Link> &sender, const QByteArray &message,
                   const std::function<bool(const Link &)> &accept);

private:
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
