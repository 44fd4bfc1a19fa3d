// The chat server's side of the room video: VCapON and VCapOFF announced to the room (the
// sender's own client included, which marks its camera in its list), GetVideoUsers answered with
// one VCapON for each camera on in the room, and VCapFrom recorded for the video relay. The user
// is always the one the session logged on as, and the room the one it is in.
#include "testserver/ChatServer.h"
#include "testserver/CommandFields.h"

#include "core/wire/pubEnvelope.h"

namespace testserver {

bool ChatServer::HandleVideo(int session, const ReceivedCommand &c) {
    const QByteArray &word = c.Word;
    if (word != "VCapON" && word != "VCapOFF" && word != "GetVideoUsers" && word != "VCapFrom")
        return false;
    const QByteArray user = SessionName(session);
    const QByteArray room = SessionRoom(session);
    if (user.isEmpty())
        return true;
    const QByteArray lobby = SessionLobby(session);
    if (word == "VCapFrom") {
        bool ok = false;
        const int slot = c.Fields.value(2).toInt(&ok);
        if (ok)
            Video.Choose(user, slot, c.Fields.value(1));
        return true;
    }
    // VCapON and VCapOFF name the room (field 1), GetVideoUsers too (field 0): only the
    // session's own room counts.
    const QByteArray named = c.Fields.value(word == "GetVideoUsers" ? 0 : 1);
    if (room.isEmpty() || !SameName(named, room))
        return true;
    if (word == "GetVideoUsers") {
        QByteArray text;
        for (const QByteArray &camera : Video.Cameras(room))
            text += MakeCommand("VCapON", {camera, room});
        if (!text.isEmpty())
            Answer(session, text);
    } else if (word == "VCapON") {
        if (Video.CameraOn(room, user))
            TellClients(RoomSessions(lobby, room), MakeCommand("VCapON", {user, room}));
    } else if (Video.CameraOff(room, user)) {
        TellClients(RoomSessions(lobby, room), MakeCommand("VCapOFF", {user, room}));
    }
    return true;
}

void ChatServer::EndCamera(int session) {
    const QByteArray user = SessionName(session);
    const QByteArray room = SessionRoom(session);
    Video.ForgetChoices(user);
    if (room.isEmpty() || !Video.CameraOff(room, user))
        return;
    QList<int> others = RoomSessions(SessionLobby(session), room);
    others.removeAll(session);
    TellClients(others, MakeCommand("VCapOFF", {user, room}));
}

} // namespace testserver
