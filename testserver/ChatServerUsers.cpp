// The chat server's answers to the users' own commands: the away mark (SAFK, RAFK) echoed to the
// lobby, buddy queries (GS, answered by RGS), kicks out of a room or out of the system
// (KikUser, for the staff only), and the icon and name colour that a paid member (user type
// "1") chooses for itself (ChangeIcon, ChColor), announced to every client by UpIcon. A command
// acts for the user its session logged on as; one that user may not give is dropped.
#include "testserver/ChatServer.h"

#include "core/wire/pubEnvelope.h"

namespace testserver {

namespace {

QByteArray Field(const ReceivedCommand &c, int i) {
    return i < c.Fields.size() ? c.Fields[i] : QByteArray();
}

bool SameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A colour as the clients read it: 1 to 9 decimal digits.
bool IsColourText(const QByteArray &text) {
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

// The clients take icon names as plain file names.
bool IsPlainName(const QByteArray &name) {
    return !name.isEmpty() && name.size() <= 30 && !name.contains('/') && !name.contains('\\') &&
           name != "." && name != "..";
}

} // namespace

void ChatServer::TellLook(const Account &a) {
    QList<int> everybody;
    for (int id : Sessions())
        if (!SessionName(id).isEmpty())
            everybody << id;
    TellClients(everybody, MakeCommand("UpIcon", {a.Name, a.Color, a.Icon, a.BoxColor}));
}

bool ChatServer::HandleUserCommand(int session, const ReceivedCommand &c) {
    const auto s = FSessions.value(session);
    const QByteArray &word = c.Word;
    if (word == "SAFK" || word == "RAFK") {
        s->Away = word == "SAFK";
        // Everybody in the lobby, the user's own client and the users in rooms included: the
        // lobby list and the room list both show the mark.
        TellClients(LobbySessions(s->Lobby), MakeCommand(word, {s->Name}));
        return true;
    }
    if (word == "GS") {
        const QByteArray buddy = Field(c, 0);
        if (!buddy.isEmpty())
            Answer(session, MakeCommand("RGS", {buddy, SessionNamed(buddy) ? "1" : "0"}));
        return true;
    }
    Account *sender = Data.FindAccount(s->Name);
    if (word == "KikUser") {
        // Out of the system for administrators ("3", "4"), out of the room for moderators too.
        const bool outOfSystem = Field(c, 1) == "1";
        const QByteArray type = sender ? sender->Type : QByteArray();
        const bool allowed = type == "3" || type == "4" || (!outOfSystem && type == "2");
        const int target = SessionNamed(Field(c, 0));
        if (!allowed || target == 0 || target == session)
            return true;
        if (outOfSystem) {
            Send(target, MakeCommand("WKick", {}));
            CloseSession(target);
        } else {
            LeaveRoom(target, true);
        }
        return true;
    }
    if (word == "ChangeIcon" || word == "ChColor") {
        const QByteArray value = Field(c, 1);
        if (!sender || sender->Type != "1" || !SameName(Field(c, 0), sender->Name))
            return true;
        if (word == "ChangeIcon") {
            if (!IsPlainName(value))
                return true;
            sender->Icon = value;
        } else {
            if (!IsColourText(value))
                return true;
            sender->Color = value;
        }
        TellLook(*sender);
        return true;
    }
    return false;
}

} // namespace testserver
