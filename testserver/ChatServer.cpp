// The chat server's connections: a listening socket on the loopback address, one session per
// accepted connection (or bot), frames in and out.
#include "testserver/ChatServer.h"

#include "core/net/ComClient.h"
#include "core/net/ScktComp.h"
#include "core/wire/pubEnvelope.h"
#include "testserver/LoopbackListener.h"

#include <QPointer>

namespace testserver {

namespace {

// Every command of a command text, with its fields up to the last one that is not empty.
QList<ReceivedCommand> ParseAll(int session, QByteArray buffer) {
    QList<ReceivedCommand> out;
    QByteArray word;
    TCommandFields fields;
    while (ParseNextCommand(buffer, word, fields)) {
        ReceivedCommand c;
        c.Session = session;
        c.Word = word;
        // Empty fields between filled ones are kept, only the tail is cut: "a", "", "b" and then
        // nothing but empty fields stops at last = 2 and gives three fields. With all of them
        // empty, last ends at -1 and the command has no fields.
        int last = MaxCommandFields - 1;
        while (last >= 0 && fields[last].isEmpty())
            --last;
        for (int i = 0; i <= last; ++i)
            c.Fields.append(fields[i]);
        out.append(c);
    }
    return out;
}

} // namespace

ChatServer::ChatServer(QObject *parent) : QObject(parent) {
    // The ids are a copy of the map's keys, so each one is looked up again before use. Bots have
    // no socket and are passed over; otherwise their inboxes would fill with keep-alives.
    connect(&FKeepAlive, &QTimer::timeout, this, [this] {
        for (int id : Sessions())
            if (FSessions.value(id) && FSessions.value(id)->Socket)
                SendKeepAlive(id);
    });
    // An interval of 0 fires once per pass of the event loop, so reads and other events get their
    // turn between two batches.
    FFlood.setInterval(0);
    connect(&FFlood, &QTimer::timeout, this, &ChatServer::FloodTurn);
}

ChatServer::~ChatServer() {
    // The hook's owner may already be gone: the floors freed at the end use the server's rooms.
    RoomMembers = nullptr;
    // Runs while the members are still alive, since ending the connections' sessions uses the
    // session map and emits SessionClosed.
    Close();
}

bool ChatServer::Listen(const TServerSettings &settings) {
    // A second Listen drops the earlier listener and its connections first. Bots, session numbers
    // and the payload count carry on.
    Close();
    FEnvelope = settings.Envelope;
    LoopbackHandlers handlers;
    handlers.Connect = [this](TCustomWinSocket *s) { OnClientConnect(s); };
    handlers.Read = [this](TCustomWinSocket *s) { OnClientRead(s); };
    handlers.Disconnect = [this](TCustomWinSocket *s) { OnClientDisconnect(s); };
    FListener = ListenOnLoopback(this, settings.ChatPort, std::move(handlers), FPort);
    return FListener != nullptr;
}

void ChatServer::Close() {
    // Listen comes through here too, so a keep-alive interval has to be set after Listen; one set
    // before it is stopped again.
    FKeepAlive.stop();
    CloseLoopbackListener(FListener);
    // The connections went with the listener; bots stay.
    const QList<int> ids = Sessions();
    for (int id : ids)
        if (FSessions.value(id)->Socket.isNull() && !FSessions.value(id)->IsBot) {
            ReleaseFloorOf(id);
            FSessions.remove(id);
            emit SessionClosed(id);
        }
    FPort = 0;
}

QByteArray ChatServer::SessionName(int session) const {
    const auto s = FSessions.value(session);
    return s ? s->Name : QByteArray();
}

void ChatServer::SetSessionUser(int session, const QByteArray &name, const QByteArray &lobby) {
    if (auto s = FSessions.value(session)) {
        s->Name = name;
        s->Lobby = lobby;
    }
}

// Session numbers start at 1, which leaves 0 free to mean that no session has this socket.
int ChatServer::SessionOf(TCustomWinSocket *socket) const {
    for (auto it = FSessions.cbegin(); it != FSessions.cend(); ++it)
        if (it.value()->Socket == socket)
            return it.key();
    return 0;
}

void ChatServer::OnClientConnect(TCustomWinSocket *socket) {
    auto s = std::make_shared<Session>();
    s->Socket = socket;
    // Numbers only go up and are not given out again. As the map is sorted by key, Sessions()
    // therefore lists them in order of arrival.
    const int id = FNextSession++;
    FSessions.insert(id, s);
    emit SessionOpened(id);
}

void ChatServer::OnClientRead(TCustomWinSocket *socket) {
    const int id = SessionOf(socket);
    // This shared pointer keeps the session and its reader alive if a command handled below closes
    // the session; the IsOpen test then ends the loop before another payload is taken.
    auto s = FSessions.value(id);
    if (!s)
        return;
    s->Reader.Append(socket->ReceiveText());
    QByteArray payload;
    while (IsOpen(id) && s->Reader.Next(payload))
        HandlePayload(id, payload);
}

void ChatServer::OnClientDisconnect(TCustomWinSocket *socket) {
    const int id = SessionOf(socket);
    if (id == 0)
        return;
    // The floor and the lobby are left while the session is still in the map, because both calls
    // are given only its number. SessionClosed comes last, when IsOpen already answers false.
    ReleaseFloorOf(id);
    LeaveLobby(id);
    FSessions.remove(id);
    emit SessionClosed(id);
}

void ChatServer::CloseSession(int session) {
    auto s = FSessions.value(session);
    if (!s)
        return;
    if (s->Socket && s->Socket->Connected()) {
        // Bytes left unread would make the close a reset, which the client reports as an
        // error: read them first, so that closing a session is an orderly close.
        s->Socket->ReceiveText();
        s->Socket->Close(); // reaches OnClientDisconnect, which forgets the session
        return;
    }
    // Reached by bots and by sessions whose socket is gone or no longer connected: no disconnect
    // event is awaited for them, so the same steps are done here.
    ReleaseFloorOf(session);
    LeaveLobby(session);
    FSessions.remove(session);
    emit SessionClosed(session);
}

void ChatServer::HandlePayload(int session, const QByteArray &payload) {
    // A payload of three bytes or fewer is taken as plain command text; only longer ones are
    // decoded.
    const QByteArray text = payload.size() > 3 ? DecodePayload(payload, FEnvelope) : payload;
    // Counted before parsing, so a payload without any command still uses up a number.
    const int number = ++FPayloads;
    // A command may close its own session. If the first of three does, the other two are dropped.
    for (ReceivedCommand &c : ParseAll(session, text)) {
        if (!IsOpen(session))
            return;
        c.Payload = number;
        Handle(session, c);
    }
}

void ChatServer::Answer(int session, const QByteArray &commandText) { Send(session, commandText); }

void ChatServer::Send(int session, const QByteArray &commandText) {
    auto s = FSessions.value(session);
    if (!s)
        return;
    if (s->IsBot) {
        // A bot gets the parsed commands without an envelope. Their Payload stays 0, as that
        // number counts only what the server receives.
        s->Inbox.append(ParseAll(session, commandText));
        return;
    }
    if (!s->Socket)
        return;
    s->Socket->SendText(EncodeCommand(commandText, FEnvelope, {}));
}

void ChatServer::SendRaw(int session, const QByteArray &bytes) {
    auto s = FSessions.value(session);
    if (s && !s->IsBot && s->Socket)
        s->Socket->SendText(bytes);
}

void ChatServer::SendKeepAlive(int session) { Send(session, MakeCommand("p", {})); }

void ChatServer::Flood(int session, const QList<QByteArray> &commandTexts, int perTurn) {
    auto s = FSessions.value(session);
    if (!s || commandTexts.isEmpty())
        return;
    // A second call while a flood is running queues behind it, and its perTurn then applies to the
    // whole queue.
    s->FloodQueue.append(commandTexts);
    // With 0 a turn the queue would never empty and the timer would never stop.
    s->FloodPerTurn = qMax(1, perTurn);
    FFlood.start();
}

bool ChatServer::Flooding(int session) const {
    const auto s = FSessions.value(session);
    return s && !s->FloodQueue.isEmpty();
}

void ChatServer::FloodTurn() {
    bool more = false;
    for (int id : Sessions()) {
        const auto s = FSessions.value(id);
        // Ten texts at four a turn go out as 4, 4 and 2; the third turn leaves the queue empty
        // and, if no other session has any left, stops the timer.
        for (int n = 0; s && n < s->FloodPerTurn && !s->FloodQueue.isEmpty(); ++n)
            Send(id, s->FloodQueue.takeFirst());
        more = more || (s && !s->FloodQueue.isEmpty());
    }
    if (!more)
        FFlood.stop();
}

void ChatServer::Disconnect(int session) { CloseSession(session); }

void ChatServer::SetKeepAliveInterval(int milliseconds) {
    if (milliseconds > 0)
        FKeepAlive.start(milliseconds);
    else
        FKeepAlive.stop();
}

int ChatServer::AddBot(const QByteArray &name, const QByteArray &lobby) {
    if (!Data.FindAccount(name)) {
        Account a;
        a.Name = name;
        a.Password = name + "-pass";
        Data.Accounts.append(a);
    }
    auto s = std::make_shared<Session>();
    // Looked up afresh because the append above may have moved the accounts in memory. The session
    // takes the name as the account has it.
    s->Name = Data.FindAccount(name)->Name;
    s->Lobby = lobby;
    s->IsBot = true;
    const int id = FNextSession++;
    FSessions.insert(id, s);
    emit SessionOpened(id);
    // Needs the session in the map already, since it is given only the number.
    ArriveInLobby(id);
    return id;
}

void ChatServer::BotSends(int bot, const QByteArray &commandText) {
    auto s = FSessions.value(bot);
    if (!s || !s->IsBot)
        return;
    // Shares the counter with the real connections, so payload numbers give one order over bots
    // and clients.
    const int number = ++FPayloads;
    for (ReceivedCommand &c : ParseAll(bot, commandText)) {
        if (!IsOpen(bot))
            return;
        c.Payload = number;
        Handle(bot, c);
    }
}

void ChatServer::ScheduleBot(int bot, int delayMs, const QByteArray &commandText) {
    // With the server as context object, the call is dropped if the server is destroyed first. A
    // bot that has gone by then is caught by the check in BotSends.
    QTimer::singleShot(delayMs, this, [this, bot, commandText] { BotSends(bot, commandText); });
}

QList<ReceivedCommand> ChatServer::BotInbox(int bot) const {
    const auto s = FSessions.value(bot);
    return s ? s->Inbox : QList<ReceivedCommand>();
}

int ChatServer::SessionNamed(const QByteArray &name) const {
    // Sessions that have not logged on have an empty name, so an empty search would find one of
    // them.
    if (name.isEmpty())
        return 0;
    for (auto it = FSessions.cbegin(); it != FSessions.cend(); ++it)
        if (it.value()->Name.compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return 0;
}

bool ChatServer::IsBotSession(int session) const {
    const auto s = FSessions.value(session);
    return s && s->IsBot;
}

// Changes the session's name only; its lobby stays, unlike in SetSessionUser, and the account is
// not touched here.
void ChatServer::RenameSession(int session, const QByteArray &name) {
    if (auto s = FSessions.value(session))
        s->Name = name;
}

} // namespace testserver
