// The dispatcher of the server's commands: the command as its handlers see it, the handlers of
// the connection, the logged-on user and the logon, and the fixed order of the tests.
#pragma once

#include "core/wire/pubEnvelope.h"

#include <QByteArray>

class TDM;
class TCustomWinSocket;
class IRoomWindow;

namespace dispatch {

// One received command: its word and fields 0 to 50 (a field not sent is empty), and the
// socket every reply goes to.
struct TCommand {
    QByteArray Word;
    TCommandFields F;
    TCustomWinSocket *Socket = nullptr;
};

using THandler = void (*)(TDM &dm, const TCommand &command);

// The words in the order of the tests, with their handler (null for a word that is not handled
// yet: it is ignored like an unknown word).
struct TTest {
    const char *Word;
    THandler Handler;
    // A row of a list that comes as one row per command: a run of such commands in one payload
    // reaches the views once, at its end (the handler runs no loop and opens no box).
    bool ListRow = false;
};
const TTest *Tests(int *count);

// Sends a reply on the socket the command came from.
void Reply(const TCommand &command, const QByteArray &commandText);

// Handlers of the connection, the logged-on user and the logon.
void VINV(TDM &dm, const TCommand &c);
void RLob(TDM &dm, const TCommand &c);
void RLogin(TDM &dm, const TCommand &c);
void RNewUser(TDM &dm, const TCommand &c);
void KeepAlive(TDM &dm, const TCommand &c); // p
void WKick(TDM &dm, const TCommand &c);
void TechMsg(TDM &dm, const TCommand &c);
void RSetInfo(TDM &dm, const TCommand &c);
void RGetInfo(TDM &dm, const TCommand &c);

// Only http and https download addresses go to the browser.
bool IsDownloadAddress(const QByteArray &address);

// The open room window: the one named in the current row of ChatFormTable, while it exists.
IRoomWindow *OpenRoomWindow(TDM &dm);

// Handlers of the lobby, room and user commands (core/DataLobby.cpp).
void OnLine(TDM &dm, const TCommand &c);
void OffLine(TDM &dm, const TCommand &c);
void ERoom(TDM &dm, const TCommand &c);
void UpIcon(TDM &dm, const TCommand &c);
void IList(TDM &dm, const TCommand &c);
void SetUserType(TDM &dm, const TCommand &c);
void SAFK(TDM &dm, const TCommand &c);
void RAFK(TDM &dm, const TCommand &c);
void RGS(TDM &dm, const TCommand &c);
void ChatMsg(TDM &dm, const TCommand &c);
void CLATC(TDM &dm, const TCommand &c);
void RCL(TDM &dm, const TCommand &c);
void EndRCL(TDM &dm, const TCommand &c);
void RGetBInfo(TDM &dm, const TCommand &c);
void RGetRooms(TDM &dm, const TCommand &c);
void RoomDeleted(TDM &dm, const TCommand &c);
void ChRN(TDM &dm, const TCommand &c);
void RLock(TDM &dm, const TCommand &c);
void RUnlock(TDM &dm, const TCommand &c);
void RNewRoom(TDM &dm, const TCommand &c);
void RJoinRNO(TDM &dm, const TCommand &c);
void RJoinRoom(TDM &dm, const TCommand &c);
void CloseChat(TDM &dm, const TCommand &c);
void ChatOnLine(TDM &dm, const TCommand &c);
void ChatOffLine(TDM &dm, const TCommand &c);
void UMR(TDM &dm, const TCommand &c);
void SHAND(TDM &dm, const TCommand &c);
void RHAND(TDM &dm, const TCommand &c);

} // namespace dispatch
