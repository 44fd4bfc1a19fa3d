// The dispatcher of the server's commands: the command as its handlers see it, the handlers of
// the connection, the logged-on user and the logon, and the fixed order of the tests.
#pragma once

#include "core/pubEnvelope.h"

#include <QByteArray>

class TDM;
class TCustomWinSocket;

// The version this client announces in GetLob.
inline constexpr const char *kClientVersion = "8.55";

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

} // namespace dispatch
