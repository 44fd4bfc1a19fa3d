// The listening socket every port of the test server opens: on the loopback address only, each
// connection's errors closing that connection.
#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class TCustomWinSocket;
class TServerSocket;
class TServerWinSocket;

namespace testserver {

// What to do with each connection; an unset handler is not called.
struct LoopbackHandlers {
    std::function<void(TCustomWinSocket *)> Connect;
    std::function<void(TCustomWinSocket *)> Read;
    std::function<void(TCustomWinSocket *)> Disconnect;
};

// Listens on 127.0.0.1 at the port (0: a free one) and sets boundPort to the port taken. The
// listener is a child of owner; nullptr when the port cannot be taken.
TServerSocket *ListenOnLoopback(QObject *owner, quint16 port, LoopbackHandlers handlers,
                                quint16 &boundPort);
// Closes and deletes the listener, if any, and its connections without reports of their
// closing; listener becomes nullptr.
void CloseLoopbackListener(TServerSocket *&listener);

// The same for a bare listening socket object (the picture and icon ports): bound to 127.0.0.1
// with room for 16 waiting connections.
TServerWinSocket *ListenWinSocketOnLoopback(QObject *owner, quint16 port, LoopbackHandlers handlers,
                                            quint16 &boundPort);
// Closes and deletes the socket object, if any, and its connections without reports of their
// closing; listener becomes nullptr.
void CloseLoopbackWinSocket(TServerWinSocket *&listener);

} // namespace testserver
