// The chat server's side of the room voice: the floor, asked for with WTM and given back with
// EndTalk, answered with RWTM, and MicStat telling a room who talks. The user is always the one
// the session logged on as, never the name a command carries.
#include "testserver/ChatServer.h"

#include "core/wire/pubEnvelope.h"

#include <algorithm>

namespace testserver {

namespace {

QByteArray RoomField(const ReceivedCommand &c) { return c.Fields.value(0); }

} // namespace

void ChatServer::OnWTM(int session, const ReceivedCommand &c) {
    const QByteArray user = SessionName(session);
    const QByteArray room = RoomField(c);
    if (user.isEmpty() || room.isEmpty())
        return;
    switch (Floor.Ask(room, user)) {
    case VoiceFloor::AskResult::Granted:
        Answer(session, MakeCommand("RWTM", {room, "1"}));
        TellTalker(room, user, session);
        break;
    case VoiceFloor::AskResult::AlreadyHeld:
        Answer(session, MakeCommand("RWTM", {room, "1"}));
        break;
    case VoiceFloor::AskResult::Refused:
        Answer(session, MakeCommand("RWTM", {room, "0"}));
        break;
    }
}

void ChatServer::OnEndTalk(int session, const ReceivedCommand &c) {
    const QByteArray room = RoomField(c);
    if (Floor.Release(room, SessionName(session)))
        TellTalker(room, QByteArray(), session);
}

void ChatServer::ReleaseFloorOf(int session) {
    const QByteArray user = SessionName(session);
    // The session is going: only the others are told.
    for (const QByteArray &room : Floor.ReleaseAll(user))
        TellTalker(room, QByteArray(), 0, session);
}

void ChatServer::TellTalker(const QByteArray &room, const QByteArray &talker, int session,
                            int leaving) {
    // The room's members: as the hook names them, else the chat server's own members of that
    // room in the lobby of the user whose floor changed.
    QList<QByteArray> members;
    if (RoomMembers) {
        members = RoomMembers(room);
    } else {
        const int who = session ? session : leaving;
        for (int id : RoomSessions(SessionLobby(who), room))
            members << SessionName(id);
    }
    const QByteArray text = MakeCommand("MicStat", {room, talker});
    // A send that fails closes that session at once: go over the ids, not the sessions.
    for (int id : Sessions()) {
        const QByteArray name = SessionName(id);
        const bool member = std::any_of(members.cbegin(), members.cend(), [&](const auto &m) {
            return !name.isEmpty() && m.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (id != leaving && (id == session || member))
            Send(id, text);
    }
}

} // namespace testserver
