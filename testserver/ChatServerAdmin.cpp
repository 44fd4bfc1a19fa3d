// The chat server's administration: what the administrators' console asks for. Only an
// administrator (user type "3") may give these commands; a low administrator ("4") may kick and
// set red dots, as the room and lobby menus offer them. Anybody else's command is refused
// without an answer. Every change is kept for the run and told to the sessions concerned the way
// the clients expect it: SetRDot to that user, SetUserType, UpIcon, RoomDeleted, ChRN and CLATC
// to every client, ChCodec to the room, WKick to a user kicked out of the system.
#include "testserver/ChatServer.h"
#include "testserver/CommandFields.h"

#include "core/wire/pubEnvelope.h"

namespace testserver {

namespace {

// Exactly one digit from 0 to 4 passes: "3" does, while "", "5" and "33" do not. The size test
// comes first, so type[0] is never read from an empty array.
bool IsUserType(const QByteArray &type) {
    return type.size() == 1 && type[0] >= '0' && type[0] <= '4';
}

// Exactly four characters, each "0" or "1": "0100" passes, "010" fails on its length and "0120" on
// its third character.
bool IsFlags(const QByteArray &flags) {
    if (flags.size() != 4)
        return false;
    for (char ch : flags)
        if (ch != '0' && ch != '1')
            return false;
    return true;
}

// A null lobby gives null, so callers can pass on the result of FindLobby untested. The pointer
// returned points into lobby->Rooms and holds only until that list is changed.
Room *FindRoom(Lobby *lobby, const QByteArray &name) {
    if (!lobby)
        return nullptr;
    for (Room &r : lobby->Rooms)
        if (SameName(r.Name, name))
            return &r;
    return nullptr;
}

enum class TRight { Admin, Staff }; // type "3"; types "3" and "4"

} // namespace

// The command has to go out before the session is closed, because afterwards there is no
// connection left to carry it.
void ChatServer::KickOut(int session) {
    Send(session, MakeCommand("WKick", {}));
    CloseSession(session);
}

// Callers change the account first: the three look fields are read here as they stand now. One
// UpIcon carries all of them, so a change of one field sends the other two again.
void ChatServer::AnnounceLook(const Account &a) {
    QList<int> everybody;
    for (int id : Sessions())
        if (!SessionName(id).isEmpty())
            everybody << id;
    TellClients(everybody, MakeCommand("UpIcon", {a.Name, a.Color, a.Icon, a.BoxColor}));
}

bool ChatServer::HandleAdmin(int session, const ReceivedCommand &c) {
    static const QList<std::pair<const char *, TRight>> kWords = {
        {"GetAInfo", TRight::Admin},    {"DelUser", TRight::Admin},
        {"KikUser", TRight::Staff},     {"SetRDot", TRight::Staff},
        {"SetUserType", TRight::Admin}, {"DelGroup", TRight::Admin},
        {"DelRoom", TRight::Admin},     {"ChRoomIcon", TRight::Admin},
        {"ChRN", TRight::Admin},        {"ChColor", TRight::Admin},
        {"ChBoxColor", TRight::Admin},  {"ChangeIcon", TRight::Admin},
        {"RESETCI", TRight::Admin},     {"CLATC", TRight::Admin},
        {"SetCodec", TRight::Admin},    {"GetBlack", TRight::Admin},
        {"AddBlack", TRight::Admin},    {"DelBlack", TRight::Admin},
        {"GetInfoList", TRight::Admin}, {"AddInfoList", TRight::Admin},
        {"DelInfoList", TRight::Admin}, {"GetOnLineCount", TRight::Admin},
    };
    const TRight *needed = nullptr;
    for (const auto &[word, right] : kWords)
        if (c.Word == word)
            needed = &right;
    if (!needed)
        return false;
    const Account *sender = Data.FindAccount(SessionName(session));
    const bool allowed =
        sender && (sender->Type == "3" || (*needed == TRight::Staff && sender->Type == "4"));
    if (!allowed)
        return false;

    QList<int> clients; // every logged-on session
    for (int id : Sessions())
        if (!SessionName(id).isEmpty())
            clients << id;

    const QByteArray &word = c.Word;
    if (word == "GetOnLineCount") {
        Send(session, MakeCommand("RGetOnLineCount", {QByteArray::number(clients.size())}));
        return true;
    }
    if (word == "CLATC") {
        TellClients(clients, MakeCommand("CLATC", {}));
        return true;
    }

    // ---- Accounts ----
    if (word == "GetAInfo" || word == "DelUser" || word == "KikUser" || word == "SetRDot" ||
        word == "SetUserType" || word == "ChColor" || word == "ChBoxColor" ||
        word == "ChangeIcon" || word == "RESETCI") {
        Account *a = Data.FindAccount(Field(c, 0));
        if (!a)
            return true;
        const int target = SessionNamed(a->Name);
        if (word == "GetAInfo") {
            Send(session,
                 MakeCommand("RGetAInfo",
                             {a->Name, a->Country, a->Sex, a->Age, a->Type, a->Expiry, a->RedDot,
                              target ? "OnLine" : "OffLine", a->Color, a->Icon, a->BoxColor}));
        } else if (word == "DelUser") {
            if (a == sender)
                return true; // an administrator keeps the account it works from
            const QByteArray name = a->Name;
            Data.Accounts.removeIf([&](const Account &x) { return SameName(x.Name, name); });
            if (target)
                KickOut(target);
        } else if (word == "KikUser") {
            if (!target || target == session)
                return true;
            if (Field(c, 1) == "1")
                KickOut(target);
            else
                LeaveRoom(target, true); // out of the room, back in the lobby
        } else if (word == "SetRDot") {
            const QByteArray flags = Field(c, 1);
            if (!IsFlags(flags))
                return true;
            a->RedDot = flags;
            if (target)
                Send(target, MakeCommand("SetRDot", {a->Name, flags}));
        } else if (word == "SetUserType") {
            const QByteArray type = Field(c, 1), expiry = Field(c, 2);
            if (!IsUserType(type) || (!expiry.isEmpty() && expiry.size() != 8))
                return true;
            a->Type = type;
            a->Expiry = expiry;
            TellClients(clients, MakeCommand("SetUserType", {a->Name, type}));
        } else {
            if (word == "ChColor" || word == "ChBoxColor") {
                const QByteArray colour = Field(c, 1);
                if (!IsColourText(colour))
                    return true;
                (word == "ChColor" ? a->Color : a->BoxColor) = colour;
            } else if (word == "ChangeIcon") {
                const QByteArray icon = Field(c, 1);
                // The clients take icon names as plain file names.
                if (icon.isEmpty() || icon.contains('/') || icon.contains('\\') || icon == "." ||
                    icon == "..")
                    return true;
                a->Icon = icon;
            } else { // RESETCI
                a->Color.clear();
                a->Icon.clear();
                a->BoxColor.clear();
            }
            AnnounceLook(*a);
        }
        return true;
    }

    // ---- Lobbies and rooms ----
    if (word == "DelGroup") {
        Lobby *l = Data.FindLobby(Field(c, 0));
        if (!l)
            return true;
        const Lobby gone = *l;
        Data.Lobbies.removeIf([&](const Lobby &x) { return SameName(x.Name, gone.Name); });
        for (const Room &r : gone.Rooms) {
            for (const QByteArray &known : QList<QByteArray>{r.Name} + r.FormerNames)
                for (int id : RoomSessions(gone.Name, known))
                    LeaveRoom(id, true);
            TellClients(clients, MakeCommand("RoomDeleted", {r.Name}));
        }
        return true;
    }
    if (word == "DelRoom" || word == "ChRoomIcon" || word == "ChRN" || word == "SetCodec") {
        const bool codec = word == "SetCodec";
        Lobby *l = Data.FindLobby(Field(c, codec ? 1 : 0));
        Room *r = FindRoom(l, Field(c, codec ? 2 : 1));
        if (!r)
            return true;
        if (word == "DelRoom") {
            const QByteArray name = r->Name;
            for (const QByteArray &known : QList<QByteArray>{name} + r->FormerNames)
                for (int id : RoomSessions(l->Name, known))
                    LeaveRoom(id, true);
            l->Rooms.removeIf([&](const Room &x) { return SameName(x.Name, name); });
            TellClients(clients, MakeCommand("RoomDeleted", {name}));
        } else if (word == "ChRoomIcon") {
            r->Icon = Field(c, 2);
        } else if (word == "ChRN") {
            // The members' open room windows keep the name they joined under: they stay in
            // the room under that name until they leave (Room::FormerNames); newcomers join
            // under the new one. Renamed back to a former name, its users are under the room's
            // name again.
            const QByteArray newName = Field(c, 2);
            const bool ownFormer = r->FormerNames.removeIf([&](const QByteArray &n) {
                return SameName(n, newName);
            }) > 0;
            if (newName.isEmpty() || (!ownFormer && l->RoomNameTaken(newName)))
                return true;
            const QByteArray oldName = r->Name;
            if (!RoomSessions(l->Name, oldName).isEmpty())
                r->FormerNames.append(oldName);
            r->Name = newName;
            for (int id : RoomSessions(l->Name, newName))
                FSessions.value(id)->Room = newName; // the former name in another case
            TellClients(clients, MakeCommand("ChRN", {oldName, newName}));
        } else { // SetCodec
            const QByteArray number = Field(c, 0);
            bool ok = false;
            const int index = number.toInt(&ok);
            if (!ok || index < 0 || index > 32)
                return true;
            r->Codec = QByteArray::number(index);
            for (const QByteArray &known : QList<QByteArray>{r->Name} + r->FormerNames)
                TellClients(RoomSessions(l->Name, known), MakeCommand("ChCodec", {}));
        }
        return true;
    }

    // ---- The black list ----
    if (word == "GetBlack") {
        QByteArray text;
        for (const BlackEntry &e : Data.BlackList)
            text +=
                MakeCommand("RGetBlack", {e.Name, e.Address, e.Expiry, e.Lobby, e.Room, e.Global});
        if (!text.isEmpty())
            Send(session, text);
        return true;
    }
    if (word == "AddBlack") {
        BlackEntry e{Field(c, 0), Field(c, 4), Field(c, 1), Field(c, 2), Field(c, 3), Field(c, 5)};
        if (e.Name.isEmpty() && e.Address.isEmpty())
            return true;
        if (e.Global == "1")
            e.Lobby.clear(), e.Room.clear();
        else
            e.Global = "0";
        for (const BlackEntry &held : Data.BlackList)
            if (e.Name.isEmpty() ? SameName(held.Address, e.Address) : SameName(held.Name, e.Name))
                return true;
        Data.BlackList.append(e);
        Send(session,
             MakeCommand("RAddBlack", {e.Name, e.Expiry, e.Lobby, e.Room, e.Address, e.Global}));
        return true;
    }
    if (word == "DelBlack") {
        const QByteArray name = Field(c, 0), address = Field(c, 1);
        const qsizetype removed = Data.BlackList.removeIf([&](const BlackEntry &e) {
            return name.isEmpty() ? !address.isEmpty() && SameName(e.Address, address)
                                  : SameName(e.Name, name);
        });
        if (removed > 0)
            Send(session, MakeCommand("RDelBlack", {name, address}));
        return true;
    }

    // ---- The announcements ----
    const QByteArray text = Field(c, 0);
    auto held = [&] {
        for (const QByteArray &line : Data.Announcements)
            if (line == text)
                return true;
        return false;
    };
    if (word == "GetInfoList") {
        QByteArray rows;
        for (const QByteArray &line : Data.Announcements)
            rows += MakeCommand("RGetInfoList", {line});
        if (!rows.isEmpty())
            Send(session, rows);
    } else if (word == "AddInfoList") {
        if (text.isEmpty() || held())
            return true;
        Data.Announcements.append(text);
        Send(session, MakeCommand("RAddInfoList", {text}));
    } else if (word == "DelInfoList") {
        if (!held())
            return true;
        Data.Announcements.removeAll(text);
        Send(session, MakeCommand("RDelInfoList", {text}));
    }
    return true;
}

} // namespace testserver
