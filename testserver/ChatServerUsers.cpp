// The chat server's answers to the users' own commands: the away mark (SAFK, RAFK) echoed to the
// lobby, buddy queries (GS, answered by RGS), a moderator's kick out of a room (KikUser "0"; the
// administrators' kicks are ChatServerAdmin.cpp's), and the icon and name colour that a paid
// member (user type "1") chooses for itself (ChangeIcon, ChColor), announced to every client by
// UpIcon. A command acts for the user its session logged on as; one that user may not give is
// dropped.
#include "testserver/ChatServer.h"
#include "testserver/CommandFields.h"

#include "core/wire/pubEnvelope.h"

namespace testserver {

namespace {

// The clients take icon names as plain file names.
bool IsPlainName(const QByteArray &name) {
    return !name.isEmpty() && name.size() <= 30 && !name.contains('/') && !name.contains('\\') &&
           name != "." && name != "..";
}

} // namespace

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
        // The administrators' kicks are ChatServerAdmin.cpp's; a moderator kicks out of a room.
        const int target = SessionNamed(Field(c, 0));
        if (sender && sender->Type == "2" && Field(c, 1) == "0" && target != 0 &&
            target != session)
            LeaveRoom(target, true); // back in the lobby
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
        AnnounceLook(*sender);
        return true;
    }
    return false;
}

} // namespace testserver
