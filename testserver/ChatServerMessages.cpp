// The chat server's private messages, new rooms, user information and administrators'
// messages. A command acts for the user its session logged on as: the name a client writes
// into a field is never taken for the sender.
#include "testserver/ChatServer.h"
#include "testserver/CommandFields.h"

#include "core/wire/pubEnvelope.h"

namespace testserver {

namespace {

// The window name a bot's private replies carry.
constexpr const char *kBotWindow = "botmsg";

} // namespace

bool ChatServer::HandleMessages(int session, const ReceivedCommand &c) {
    using Handler = void (ChatServer::*)(int, const ReceivedCommand &);
    static const QList<std::pair<const char *, Handler>> kHandlers = {
        {"PrivMsg", &ChatServer::OnPrivMsg}, {"RRPrivMsg", &ChatServer::OnRRPrivMsg},
        {"NewRoom", &ChatServer::OnNewRoom}, {"GetInfo", &ChatServer::OnGetInfo},
        {"SetInfo", &ChatServer::OnSetInfo}, {"AdmMsg", &ChatServer::OnAdmMsg},
    };
    for (const auto &[word, handler] : kHandlers)
        if (c.Word == word) {
            (this->*handler)(session, c);
            return true;
        }
    return false;
}

QByteArray ChatServer::BotReply(const QByteArray &botName) {
    return "<font face=\"Tahoma\" size=\"3\" color=\"#00ff00\">Hi! " + botName +
           " here, a test bot: I got your message.</font>";
}

// PrivMsg (partner, own name, HTML, own window name): the partner's session gets PrivMsg
// (sender, HTML, window name) and the sender RPrivMsg with its window name in field 2. A bot
// partner answers as a client would: RRPrivMsg, then a short private reply.
void ChatServer::OnPrivMsg(int session, const ReceivedCommand &c) {
    const QByteArray sender = SessionName(session);
    const int partner = SessionNamed(Field(c, 0));
    if (sender.isEmpty() || partner == 0)
        return;
    const QByteArray partnerName = SessionName(partner), window = Field(c, 3);
    Send(partner, MakeCommand("PrivMsg", {sender, Field(c, 2), window}));
    Send(session, MakeCommand("RPrivMsg", {partnerName, sender, window}));
    if (IsBotSession(partner) && !IsBotSession(session)) {
        BotSends(partner, MakeCommand("RRPrivMsg", {sender, window}));
        BotSends(partner,
                 MakeCommand("PrivMsg", {sender, partnerName, BotReply(partnerName), kBotWindow}));
    }
}

// RRPrivMsg (the message's sender, its window name): relayed to that sender.
void ChatServer::OnRRPrivMsg(int session, const ReceivedCommand &c) {
    const QByteArray receiver = SessionName(session);
    const int sender = SessionNamed(Field(c, 0));
    if (receiver.isEmpty() || sender == 0)
        return;
    Send(sender, MakeCommand("RRPrivMsg", {receiver, Field(c, 1)}));
}

// NewRoom (lobby, room, room password, own name, web address): the room joins the lobby for
// the rest of the run, or the name is refused ("1") when the lobby holds it already.
void ChatServer::OnNewRoom(int session, const ReceivedCommand &c) {
    if (SessionName(session).isEmpty())
        return;
    Lobby *lobby = Data.FindLobby(Field(c, 0));
    const QByteArray name = Field(c, 1);
    // A renamed room's former name is taken while its members still use it.
    if (!lobby || name.isEmpty() || lobby->RoomNameTaken(name)) {
        Send(session, MakeCommand("RNewRoom", {"NO", "1"}));
        return;
    }
    const QByteArray password = Field(c, 2), url = Field(c, 4);
    lobby->Rooms.append(Room{name, password, url, ""});
    Send(session, MakeCommand("RNewRoom", {"OK", name, password.isEmpty() ? "0" : "1", url}));
}

// GetInfo (user): RGetInfo (name, country code, sex, age, about text) of a known account.
void ChatServer::OnGetInfo(int session, const ReceivedCommand &c) {
    if (SessionName(session).isEmpty())
        return;
    if (const Account *a = Data.FindAccount(Field(c, 0)))
        Send(session, MakeCommand("RGetInfo", {a->Name, a->Country, a->Sex, a->Age, a->About}));
}

// SetInfo (own name, new name, country code, sex, age, password, about text): changes the
// session's own account, kept for the run; a new name that another account has is refused
// (no answer).
void ChatServer::OnSetInfo(int session, const ReceivedCommand &c) {
    const QByteArray own = SessionName(session);
    const QByteArray newName = Field(c, 1);
    Account *a = Data.FindAccount(own);
    if (!a || !SameName(Field(c, 0), own) || newName.isEmpty())
        return;
    if (const Account *other = Data.FindAccount(newName); other && other != a)
        return;
    a->Name = newName;
    a->Country = Field(c, 2);
    a->Sex = Field(c, 3).left(1);
    a->Age = Field(c, 4);
    a->Password = Field(c, 5);
    a->PassSalt.clear(); // the stored form was the old password's
    a->PassHash.clear();
    a->About = Field(c, 6);
    RenameSession(session, newName);
    if (a->Registered)
        SaveAccounts();
    Send(session, MakeCommand("RSetInfo", {a->Name, a->Country, a->Sex, a->Age, a->Password}));
}

// AdmMsg (own name, message text): from an administrator (user type "3"), RAdmMsg to all.
void ChatServer::OnAdmMsg(int session, const ReceivedCommand &c) {
    const Account *a = Data.FindAccount(SessionName(session));
    if (!a || a->Type != "3")
        return;
    const QByteArray text = MakeCommand("RAdmMsg", {a->Name, Field(c, 1)});
    for (int id : Sessions())
        if (!SessionName(id).isEmpty())
            Send(id, text);
}

void ChatServer::PushAdminMessage(const QByteArray &text) {
    const QByteArray command = MakeCommand("RAdmMsg", {"admin", text});
    for (int id : Sessions())
        if (!SessionName(id).isEmpty())
            Send(id, command);
}

} // namespace testserver
