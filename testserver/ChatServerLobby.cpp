// The chat server's lobbies and rooms: who is where, what the members are told when somebody
// arrives or leaves, the chat lines of a lobby or a room, the room previews and announcements,
// and the seeded bots that keep "General Chat" alive.
#include "testserver/ChatServer.h"
#include "testserver/CommandFields.h"

#include "core/net/ComClient.h"
#include "core/wire/pubEnvelope.h"

namespace testserver {

namespace {

// The seeded bots: name, country code, sex, age, user type, name colour, and what they say.
struct SeededBot {
    const char *Name, *Country, *Sex, *Age, *Type, *Color;
    QList<QByteArray> Lines;
};

const QList<SeededBot> &SeededBots() {
    static const QList<SeededBot> bots = {
        {"robin",
         "2",
         "M",
         "28",
         "1",
         "65535",
         {"Hello everyone!", "Anyone up for a game of chess in Games?",
          "The Lounge has music tonight."}},
        {"tessa",
         "5",
         "F",
         "33",
         "0",
         "16776960",
         {"Hi robin :)", "I am testing the voice in the Music room.", "Back in a minute."}},
    };
    return bots;
}

// A lobby chat line as a client's composer writes it: the name, then the text.
QByteArray BotLine(const QByteArray &name, const QByteArray &text) {
    return "<font face=\"Tahoma\" size=\"3\" color=\"#00ff00\">" + name +
           ": </font><font face=\"Tahoma\" size=\"3\" color=\"#ffffff\">" + text + "</font>";
}

} // namespace

QByteArray ChatServer::SessionLobby(int session) const {
    const auto s = FSessions.value(session);
    return s ? s->Lobby : QByteArray();
}

QByteArray ChatServer::SessionRoom(int session) const {
    const auto s = FSessions.value(session);
    return s ? s->Room : QByteArray();
}

bool ChatServer::IsBot(int session) const {
    const auto s = FSessions.value(session);
    return s && s->IsBot;
}

QList<int> ChatServer::LobbySessions(const QByteArray &lobby) const {
    QList<int> out;
    if (lobby.isEmpty())
        return out;
    for (auto it = FSessions.cbegin(); it != FSessions.cend(); ++it)
        if (!it.value()->Name.isEmpty() && SameName(it.value()->Lobby, lobby))
            out << it.key();
    return out;
}

QList<int> ChatServer::RoomSessions(const QByteArray &lobby, const QByteArray &room) const {
    QList<int> out;
    if (room.isEmpty())
        return out;
    for (int id : LobbySessions(lobby))
        if (SameName(FSessions.value(id)->Room, room))
            out << id;
    return out;
}

void ChatServer::SendToAll(const QList<int> &sessions, const QByteArray &commandText) {
    for (int id : sessions)
        Send(id, commandText);
}

// Who is where goes to the client connections only: a bot's inbox keeps what tests script it
// with and the lines it hears.
void ChatServer::TellClients(const QList<int> &sessions, const QByteArray &commandText) {
    for (int id : sessions)
        if (!IsBot(id))
            Send(id, commandText);
}

QByteArray ChatServer::OnLineOf(int session) {
    const auto s = FSessions.value(session);
    Account none;
    const Account *a = s ? Data.FindAccount(s->Name) : nullptr;
    if (!a)
        a = &none;
    const QByteArray address = s && s->Socket ? s->Socket->RemoteAddress() : QByteArray();
    return MakeCommand("OnLine", {s ? s->Name : QByteArray(), a->Country, a->Sex, a->Age, a->Type,
                                  "", "", a->Color, a->Icon, address, a->BoxColor, ""});
}

QByteArray ChatServer::ChatOnLineOf(int session) {
    const auto s = FSessions.value(session);
    Account none;
    const Account *a = s ? Data.FindAccount(s->Name) : nullptr;
    if (!a)
        a = &none;
    return MakeCommand("ChatOnLine",
                       {s ? s->Name : QByteArray(), s ? s->Room : QByteArray(), "", a->Type, "",
                        a->Color, a->Icon, a->BoxColor, s && s->Away ? "afk" : "", ""});
}

// The newcomer is announced to the lobby's other members and is told who is in the lobby
// (users inside a room are not in the lobby's list).
void ChatServer::ArriveInLobby(int session) {
    const auto s = FSessions.value(session);
    if (!s || s->Name.isEmpty() || s->Lobby.isEmpty())
        return;
    QList<int> others = LobbySessions(s->Lobby);
    others.removeAll(session);
    TellClients(others, OnLineOf(session));
    QByteArray present;
    for (int id : others)
        if (FSessions.value(id)->Room.isEmpty())
            present += OnLineOf(id);
    if (!present.isEmpty() && !IsBot(session))
        Send(session, present);
}

void ChatServer::LeaveLobby(int session) {
    const auto s = FSessions.value(session);
    if (!s || s->Name.isEmpty() || s->Lobby.isEmpty())
        return;
    if (!s->Room.isEmpty())
        LeaveRoom(session, false);
    QList<int> others = LobbySessions(s->Lobby);
    others.removeAll(session);
    TellClients(others, MakeCommand("OffLine", {s->Name, "1"}));
    s->Lobby.clear();
}

// ChatOffLine to the room's members (the leaver's own client puts it back in its lobby list
// with it); back in the lobby, the lobby's other members list the user again.
void ChatServer::LeaveRoom(int session, bool backToLobby) {
    const auto s = FSessions.value(session);
    if (!s || s->Room.isEmpty())
        return;
    QList<int> members = RoomSessions(s->Lobby, s->Room);
    if (!backToLobby)
        members.removeAll(session); // it is leaving the lobby too
    const QByteArray room = s->Room;
    EndCamera(session);
    // A talker who leaves the room gives its floor back; the others are told.
    if (Floor.Release(room, s->Name))
        TellTalker(room, QByteArray(), 0, session);
    s->Room.clear();
    // A former name of a renamed room is free again once nobody is in the room under it.
    if (Lobby *l = Data.FindLobby(s->Lobby))
        for (Room &r : l->Rooms)
            r.FormerNames.removeIf(
                [&](const QByteArray &n) { return RoomSessions(l->Name, n).isEmpty(); });
    TellClients(members, MakeCommand("ChatOffLine", {s->Name, room}));
    if (!backToLobby)
        return;
    QList<int> others = LobbySessions(s->Lobby);
    others.removeAll(session);
    TellClients(others, OnLineOf(session));
}

bool ChatServer::HandleLobbyCommand(int session, const ReceivedCommand &c) {
    const auto s = FSessions.value(session);
    if (!s || s->Name.isEmpty())
        return false; // before logon: recorded only
    if (c.Word == "EntLob")
        OnEntLob(session, c);
    else if (c.Word == "GCL")
        OnGCL(session, c);
    else if (c.Word == "GetBInfo")
        OnGetBInfo(session, c);
    else if (c.Word == "ChatMsg")
        OnChatMsg(session, c);
    else if (c.Word == "JoinRoom")
        OnJoinRoom(session, c);
    else if (c.Word == "ExitRoom")
        OnExitRoom(session, c);
    else
        return HandleUserCommand(session, c); // ChatServerUsers.cpp
    return true;
}

void ChatServer::OnEntLob(int session, const ReceivedCommand &c) {
    const Lobby *l = Data.FindLobby(Field(c, 0));
    if (!l || (!l->Password.isEmpty() && l->Password != Field(c, 1)))
        return;
    const QByteArray lobby = l->Name;
    LeaveLobby(session);
    FSessions.value(session)->Lobby = lobby;
    ArriveInLobby(session);
}

void ChatServer::OnGCL(int session, const ReceivedCommand &c) {
    QByteArray text;
    for (int id : RoomSessions(Field(c, 0), Field(c, 1)))
        text += MakeCommand("RCL", {FSessions.value(id)->Name});
    Answer(session, text + MakeCommand("EndRCL", {}));
}

void ChatServer::OnGetBInfo(int session, const ReceivedCommand &) {
    QByteArray text;
    for (const QByteArray &line : Data.Announcements)
        text += MakeCommand("RGetBInfo", {line});
    if (!text.isEmpty())
        Answer(session, text);
}

// The line goes out under the sender's logged-on name, whatever the name field says, and only
// into the lobby or the room the sender is in.
void ChatServer::OnChatMsg(int session, const ReceivedCommand &c) {
    const auto s = FSessions.value(session);
    const QByteArray target = Field(c, 0);
    if (target == "LOBBY") {
        SendToAll(LobbySessions(s->Lobby), MakeCommand("ChatMsg", {"LOBBY", s->Name, Field(c, 2)}));
        return;
    }
    if (s->Room.isEmpty() || !SameName(s->Room, target))
        return;
    SendToAll(RoomSessions(s->Lobby, s->Room),
              MakeCommand("ChatMsg", {s->Room, s->Name, Field(c, 2)}));
}

void ChatServer::OnJoinRoom(int session, const ReceivedCommand &c) {
    const auto s = FSessions.value(session);
    Lobby *l = Data.FindLobby(Field(c, 1));
    const Room *room = nullptr;
    if (l && SameName(l->Name, s->Lobby))
        for (const Room &r : l->Rooms)
            if (SameName(r.Name, Field(c, 2)))
                room = &r;
    if (!room || (!room->Password.isEmpty() && room->Password != Field(c, 3))) {
        Answer(session, MakeCommand("RJoinRNO", {}));
        return;
    }
    const Account *a = Data.FindAccount(s->Name);
    const QByteArray type = a ? a->Type : QByteArray("0");
    const QByteArray joined =
        MakeCommand("RJoinRoom", {room->Name, "", l->Name, type, "", room->Codec, "", room->Url});
    if (SameName(s->Room, room->Name)) {
        Answer(session, joined);
        return;
    }
    if (!s->Room.isEmpty())
        LeaveRoom(session, true);
    const QList<int> before = RoomSessions(l->Name, room->Name);
    s->Room = room->Name;
    QByteArray welcome = joined;
    for (int id : before)
        welcome += ChatOnLineOf(id);
    Answer(session, welcome);
    QList<int> lobbyOthers = LobbySessions(l->Name);
    lobbyOthers.removeAll(session);
    TellClients(lobbyOthers, MakeCommand("ERoom", {s->Name}));
    TellClients(RoomSessions(l->Name, room->Name), ChatOnLineOf(session));
}

void ChatServer::OnExitRoom(int session, const ReceivedCommand &c) {
    const auto s = FSessions.value(session);
    if (!s->Room.isEmpty() && SameName(s->Room, Field(c, 2)))
        LeaveRoom(session, true);
}

// ---- Seeded bots ----

QList<int> ChatServer::AddSeededBots() {
    for (const SeededBot &b : SeededBots()) {
        if (!Data.FindAccount(b.Name)) {
            Account a;
            a.Name = b.Name;
            a.Password = QByteArray(b.Name) + "-pass";
            a.Country = b.Country;
            a.Sex = b.Sex;
            a.Age = b.Age;
            a.Type = b.Type;
            a.Color = b.Color;
            Data.Accounts.append(a);
        }
        FSeededBots << AddBot(b.Name, "General Chat");
    }
    return FSeededBots;
}

void ChatServer::BotChatTick() {
    const QList<SeededBot> &bots = SeededBots();
    QList<int> open;
    for (int id : FSeededBots)
        if (IsOpen(id))
            open << id;
    if (open.isEmpty())
        return;
    const int turn = FBotTurn++;
    const int bot = open[turn % open.size()];
    const QByteArray name = SessionName(bot);
    for (const SeededBot &b : bots)
        if (name == b.Name) {
            const QByteArray &text = b.Lines[(turn / int(open.size())) % b.Lines.size()];
            BotSends(bot, MakeCommand("ChatMsg", {"LOBBY", name, BotLine(name, text)}));
            return;
        }
}

void ChatServer::SetBotChatInterval(int milliseconds) {
    connect(&FBotChat, &QTimer::timeout, this, &ChatServer::BotChatTick, Qt::UniqueConnection);
    if (milliseconds > 0)
        FBotChat.start(milliseconds);
    else
        FBotChat.stop();
}

} // namespace testserver
