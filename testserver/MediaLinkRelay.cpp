#include "testserver/MediaLinkRelay.h"
#include "testserver/CommandFields.h"

#include "core/net/ScktComp.h"
#include "testserver/LoopbackListener.h"
#include "testserver/VoiceRelay.h"

#include <algorithm>

namespace testserver {

MediaLinkRelay::MediaLinkRelay(QObject *parent) : QObject(parent) {}

MediaLinkRelay::~MediaLinkRelay() { Close(); }

bool MediaLinkRelay::Listen(quint16 port) {
    Close();
    LoopbackHandlers handlers;
    handlers.Connect = [this](TCustomWinSocket *s) {
        auto link = std::make_shared<Link>();
        link->Socket = s;
        FLinks.insert(s, link);
    };
    handlers.Read = [this](TCustomWinSocket *s) { OnRead(s); };
    handlers.Disconnect = [this](TCustomWinSocket *s) { OnDisconnect(s); };
    FListener = ListenOnLoopback(this, port, std::move(handlers), FPort);
    return FListener != nullptr;
}

void MediaLinkRelay::Close() {
    CloseLoopbackListener(FListener);
    FLinks.clear();
    FPort = 0;
}

QList<QByteArray> MediaLinkRelay::Members(const QByteArray &room) const {
    QList<std::shared_ptr<Link>> inRoom;
    for (const auto &link : FLinks)
        if (link->Greeted && SameName(link->Room, room))
            inRoom.append(link);
    std::sort(inRoom.begin(), inRoom.end(),
              [](const auto &a, const auto &b) { return a->Order < b->Order; });
    QList<QByteArray> names;
    for (const auto &link : inRoom)
        names.append(link->Name);
    return names;
}

void MediaLinkRelay::OnRead(TCustomWinSocket *socket) {
    const QByteArray bytes = socket->ReceiveText();
    FBytesReceived += bytes.size();
    // The link is kept alive here: a handler may close it, which forgets it in FLinks.
    const std::shared_ptr<Link> link = FLinks.value(socket);
    if (!link)
        return;
    link->Reader.Append(bytes);
    const TMediaLinkReader::TMessage onMessage = [&](const QByteArray &message) {
        return OnMessage(link, message);
    };
    // A read the pass limit cut short goes on at once: the next read may be a long time away.
    while (link->Reader.Process({}, onMessage) && link->Socket && link->Socket->Connected()) {
    }
}

bool MediaLinkRelay::OnMessage(const std::shared_ptr<Link> &link, const QByteArray &message) {
    if (!link->Greeted) {
        QByteArray room, name;
        if (!ParseMediaHello(message, room, name)) {
            Refuse(link);
            return false;
        }
        link->Greeted = true;
        link->Room = room;
        link->Name = name;
        link->Order = ++FGreetings;
        emit MemberJoined(room, name);
        return link->Socket && link->Socket->Connected();
    }
    OnMediaMessage(link, message);
    return link->Socket && link->Socket->Connected();
}

int MediaLinkRelay::SendToRoom(const std::shared_ptr<Link> &sender, const QByteArray &message,
                               const std::function<bool(const Link &)> &accept) {
    const QByteArray frame = FrameMediaLinkMessage(message);
    // A send that fails closes that link at once, which changes FLinks: go over a copy.
    const QList<std::shared_ptr<Link>> links = FLinks.values();
    int sent = 0;
    for (const auto &other : links) {
        if (other == sender || !other->Greeted || !SameName(other->Room, sender->Room) ||
            !other->Socket || !other->Socket->Connected())
            continue;
        if (accept && !accept(*other))
            continue;
        other->Socket->SendText(frame);
        ++sent;
    }
    return sent;
}

void MediaLinkRelay::Refuse(const std::shared_ptr<Link> &link) {
    if (!link->Socket)
        return;
    // Bytes left unread would make the close a reset: read them first.
    link->Socket->ReceiveText();
    link->Socket->Close(); // reaches OnDisconnect, which forgets the link
    emit LinkRefused();
}

void MediaLinkRelay::OnDisconnect(TCustomWinSocket *socket) {
    const std::shared_ptr<Link> link = FLinks.take(socket);
    if (link && link->Greeted)
        emit MemberLeft(link->Room, link->Name);
}

} // namespace testserver
