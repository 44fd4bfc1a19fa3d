#include "testserver/VideoRelay.h"

#include "core/net/ScktComp.h"
#include "testserver/VoiceRelay.h"

#include <algorithm>

namespace testserver {

namespace {

bool SameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

VideoRelay::VideoRelay(QObject *parent) : QObject(parent) {}

VideoRelay::~VideoRelay() { Close(); }

bool VideoRelay::Listen(quint16 port) {
    Close();
    // The loopback address only: a test server must never be reachable from the network.
    FListener = new TServerSocket(this);
    FListener->SetBindAddress("127.0.0.1");
    FListener->SetPort(port);
    FListener->OnClientConnect = [this](QObject *, TCustomWinSocket *s) {
        auto link = std::make_shared<Link>();
        link->Socket = s;
        FLinks.insert(s, link);
    };
    FListener->OnClientRead = [this](QObject *, TCustomWinSocket *s) { OnRead(s); };
    FListener->OnClientDisconnect = [this](QObject *, TCustomWinSocket *s) { OnDisconnect(s); };
    FListener->OnClientError = [](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
        code = 0;
        if (s)
            s->Close();
    };
    FListener->SetActive(true);
    winsock::Endpoint bound;
    if (!FListener->Active() ||
        winsock::getsockname(FListener->Socket()->SocketHandle(), &bound) != 0) {
        delete FListener;
        FListener = nullptr;
        return false;
    }
    FPort = bound.port;
    return true;
}

void VideoRelay::Close() {
    if (FListener) {
        // Closing the listener destroys its connections without reports.
        FListener->OnClientDisconnect = nullptr;
        FListener->OnClientRead = nullptr;
        FListener->SetActive(false);
        delete FListener;
        FListener = nullptr;
    }
    FLinks.clear();
    FPort = 0;
}

QList<QByteArray> VideoRelay::Members(const QByteArray &room) const {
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

void VideoRelay::OnRead(TCustomWinSocket *socket) {
    const QByteArray bytes = socket->ReceiveText();
    // The link is kept alive here: a handler may close it, which forgets it in FLinks.
    const std::shared_ptr<Link> link = FLinks.value(socket);
    if (!link)
        return;
    link->Reader.Append(bytes);
    const TMediaLinkReader::TMessage onMessage = [&](const QByteArray &message) {
        return OnMessage(link, message);
    };
    while (link->Reader.Process({}, onMessage) && link->Socket && link->Socket->Connected()) {
    }
}

bool VideoRelay::OnMessage(const std::shared_ptr<Link> &link, const QByteArray &message) {
    if (!link->Greeted) {
        QByteArray room, name;
        if (!ParseMediaHello(message, room, name)) {
            if (link->Socket) {
                // Bytes left unread would make the close a reset: read them first.
                link->Socket->ReceiveText();
                link->Socket->Close();
            }
            return false;
        }
        link->Greeted = true;
        link->Room = room;
        link->Name = name;
        link->Order = ++FGreetings;
        emit MemberJoined(room, name);
        return link->Socket && link->Socket->Connected();
    }
    ++FFramesReceived;
    emit FrameReceived(link->Name);
    const QByteArray frame = FrameMediaLinkMessage(message);
    // A send that fails closes that link at once, which changes FLinks: go over a copy.
    const QList<std::shared_ptr<Link>> links = FLinks.values();
    for (const auto &other : links) {
        if (other == link || !other->Greeted || !SameName(other->Room, link->Room) ||
            !other->Socket || !other->Socket->Connected())
            continue;
        if (!Watches || !Watches(other->Name, link->Name))
            continue;
        other->Socket->SendText(frame);
        ++FFramesForwarded;
    }
    return link->Socket && link->Socket->Connected();
}

void VideoRelay::OnDisconnect(TCustomWinSocket *socket) {
    const std::shared_ptr<Link> link = FLinks.take(socket);
    if (link && link->Greeted)
        emit MemberLeft(link->Room, link->Name);
}

} // namespace testserver
