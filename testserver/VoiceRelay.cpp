#include "testserver/VoiceRelay.h"

#include "core/net/ScktComp.h"

#include <algorithm>

namespace testserver {

namespace {

constexpr char kHelloStart = '\x9F';
constexpr char kHelloSeparator = '\xA6';

bool SameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray MakeMediaHello(const QByteArray &room, const QByteArray &name) {
    return kHelloStart + room + kHelloSeparator + name + kHelloSeparator;
}

bool ParseMediaHello(const QByteArray &message, QByteArray &room, QByteArray &name) {
    if (message.size() < 5 || message.front() != kHelloStart || message.back() != kHelloSeparator)
        return false;
    const qsizetype split = message.indexOf(kHelloSeparator, 1);
    if (split <= 1 || split >= message.size() - 2)
        return false; // no room, or no name
    const QByteArray r = message.mid(1, split - 1);
    const QByteArray n = message.mid(split + 1, message.size() - split - 2);
    if (r.contains(kHelloStart) || n.contains(kHelloStart) || n.contains(kHelloSeparator))
        return false;
    room = r;
    name = n;
    return true;
}

VoiceRelay::VoiceRelay(QObject *parent) : QObject(parent) {}

VoiceRelay::~VoiceRelay() { Close(); }

bool VoiceRelay::Listen(quint16 port) {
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

void VoiceRelay::Close() {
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

QList<QByteArray> VoiceRelay::Members(const QByteArray &room) const {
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

void VoiceRelay::OnRead(TCustomWinSocket *socket) {
    // The link is kept alive here: a handler may close it, which forgets it in FLinks.
    const QByteArray bytes = socket->ReceiveText();
    FBytesReceived += bytes.size();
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

bool VoiceRelay::OnMessage(const std::shared_ptr<Link> &link, const QByteArray &message) {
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
    const QByteArray frame = FrameMediaLinkMessage(message);
    // A send that fails closes that link at once, which changes FLinks: go over a copy.
    const QList<std::shared_ptr<Link>> links = FLinks.values();
    for (const auto &other : links)
        if (other != link && other->Greeted && SameName(other->Room, link->Room) && other->Socket &&
            other->Socket->Connected())
            other->Socket->SendText(frame);
    return link->Socket && link->Socket->Connected();
}

void VoiceRelay::Refuse(const std::shared_ptr<Link> &link) {
    if (!link->Socket)
        return;
    // Bytes left unread would make the close a reset: read them first.
    link->Socket->ReceiveText();
    link->Socket->Close(); // reaches OnDisconnect, which forgets the link
    emit LinkRefused();
}

void VoiceRelay::OnDisconnect(TCustomWinSocket *socket) {
    const std::shared_ptr<Link> link = FLinks.take(socket);
    if (link && link->Greeted)
        emit MemberLeft(link->Room, link->Name);
}

} // namespace testserver
