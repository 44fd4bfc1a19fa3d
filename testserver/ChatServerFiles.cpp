// The chat server's part in a file transfer: it relays the offer SFile to the receiver and the
// answer RFile to the sender; the file itself goes from client to client. The names are the
// sessions' own, and the addresses the ones the server sees for their connections, whatever the
// clients wrote (a client knows only its side of its connection).
#include "testserver/ChatServer.h"
#include "testserver/CommandFields.h"

#include "core/net/ScktComp.h"
#include "core/wire/pubEnvelope.h"

namespace testserver {

bool ChatServer::HandleFiles(int session, const ReceivedCommand &c) {
    if (c.Word == "SFile")
        OnSFile(session, c);
    else if (c.Word == "RFile")
        OnRFile(session, c);
    else
        return false;
    return true;
}

QByteArray ChatServer::SessionAddress(int session) const {
    const auto s = FSessions.value(session);
    return s && s->Socket ? s->Socket->RemoteAddress() : QByteArray();
}

// SFile (own name, receiver, own address, receiver's address, file name, size text): to the
// receiver as SFile (sender, receiver, sender's address, receiver's address, file name, size).
void ChatServer::OnSFile(int session, const ReceivedCommand &c) {
    const QByteArray sender = SessionName(session);
    const int receiver = SessionNamed(Field(c, 1));
    if (sender.isEmpty() || receiver == 0 || receiver == session)
        return;
    Send(receiver, MakeCommand("SFile", {sender, SessionName(receiver), SessionAddress(session),
                                         SessionAddress(receiver), Field(c, 4), Field(c, 5)}));
}

// RFile ("YES" or "NO", the offer's sender, own name, ...): to the offer's sender, a "YES" with
// both addresses, "NO" with the two names only.
void ChatServer::OnRFile(int session, const ReceivedCommand &c) {
    const QByteArray receiver = SessionName(session);
    const int sender = SessionNamed(Field(c, 1));
    if (receiver.isEmpty() || sender == 0 || sender == session)
        return;
    const QByteArray senderName = SessionName(sender);
    if (Field(c, 0) == "NO")
        Send(sender, MakeCommand("RFile", {"NO", senderName, receiver}));
    else
        Send(sender, MakeCommand("RFile", {Field(c, 0), senderName, receiver, SessionAddress(sender),
                                           SessionAddress(session)}));
}

} // namespace testserver
