// The test server's video relay: a listening port on the loopback address where each room
// window's video link connects. A link's first message is its MediaHello (the same as the voice
// link's); every later message is a video frame, passed on unchanged, as one framed message, to
// each other link of the same room whose user chose the sender (the link's own name) in one of
// its viewer slots. A first message that is not a hello closes the link.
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

class VideoRelay : public QObject {
    Q_OBJECT
public:
    explicit VideoRelay(QObject *parent = nullptr);
    ~VideoRelay() override;

    // Listens on 127.0.0.1 at the port (0: a free one); false when it cannot be taken.
    bool Listen(quint16 port);
    quint16 Port() const { return FPort; }
    void Close();

    // Whether the watcher chose the sender (the chat server's VideoRoster::Watches); unset:
    // nobody watches anybody.
    std::function<bool(const QByteArray &watcher, const QByteArray &sender)> Watches;

    // The names whose links said the room (without regard to case), in order of their hellos.
    QList<QByteArray> Members(const QByteArray &room) const;
    // Frames received after the hellos, and frames handed on.
    qint64 FramesReceived() const { return FFramesReceived; }
    qint64 FramesForwarded() const { return FFramesForwarded; }

signals:
    void MemberJoined(const QByteArray &room, const QByteArray &name);
    void MemberLeft(const QByteArray &room, const QByteArray &name);
    void FrameReceived(const QByteArray &sender);

private:
    struct Link {
        QPointer<TCustomWinSocket> Socket;
        TMediaLinkReader Reader;
        bool Greeted = false;
        QByteArray Room;
        QByteArray Name;
        qint64 Order = 0;
    };

    void OnRead(TCustomWinSocket *socket);
    void OnDisconnect(TCustomWinSocket *socket);
    bool OnMessage(const std::shared_ptr<Link> &link, const QByteArray &message);

    TServerSocket *FListener = nullptr; // owned (child)
    quint16 FPort = 0;
    QMap<TCustomWinSocket *, std::shared_ptr<Link>> FLinks;
    qint64 FGreetings = 0;
    qint64 FFramesReceived = 0;
    qint64 FFramesForwarded = 0;
};

} // namespace testserver
