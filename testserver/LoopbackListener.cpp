/*
 * Opens and closes listening sockets of two kinds, the TServerSocket component and the bare
 * TServerWinSocket, with one template setting the same handlers on either. Both opening functions
 * set the handlers before listening starts, then read back the port really bound; on failure they
 * delete the listener and leave boundPort as it was. The pointer they return goes to the matching
 * close function, which silences the read and disconnect handlers before it closes.
 */
#include "testserver/LoopbackListener.h"

#include "core/net/ScktComp.h"

namespace testserver {

namespace {

// Sets the listener's connection handlers; ServerSocket is a TServerSocket or TServerWinSocket.
template <typename ServerSocket>
void SetHandlers(ServerSocket &listener, LoopbackHandlers handlers) {
    // Calling an empty std::function throws, so an adapter is installed only for a handler that is
    // set.
    if (handlers.Connect)
        listener.OnClientConnect =
            [connect = std::move(handlers.Connect)](QObject *, TCustomWinSocket *s) { connect(s); };
    if (handlers.Read)
        listener.OnClientRead = [read = std::move(handlers.Read)](QObject *, TCustomWinSocket *s) {
            read(s);
        };
    if (handlers.Disconnect)
        listener.OnClientDisconnect = [disconnect = std::move(handlers.Disconnect)](
                                          QObject *, TCustomWinSocket *s) { disconnect(s); };
    listener.OnClientError = [](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
        // By the ScktComp convention a code set to zero marks the error as handled, so no
        // exception is raised for it.
        code = 0;
        if (s)
            s->Close();
    };
}

// A listening socket object bound to the loopback address only.
class LoopbackWinSocket : public TServerWinSocket {
public:
    using TServerWinSocket::TServerWinSocket;

    // Returns the port really bound, or 0 on failure; a bound socket has no port 0, so the two
    // can't be confused.
    quint16 ListenOnLoopback(quint16 port) {
        const winsock::TSocket s = winsock::socket();
        if (s == winsock::INVALID_SOCKET)
            return 0;
        winsock::Endpoint local;
        local.address = 0x7F000001;
        local.port = port;
        winsock::Endpoint bound;
        // The first step that fails skips the rest. The object doesn't hold the handle yet, so it
        // is closed here by hand.
        if (winsock::bind(s, local) != 0 || winsock::listen(s, 16) != 0 ||
            winsock::getsockname(s, &bound) != 0) {
            winsock::closesocket(s);
            return 0;
        }
        // The object must own the handle before accept notifications are requested for it.
        SetSocketHandle(s);
        AsyncInitSocket(winsock::FD_ACCEPT);
        SetConnected(true);
        return bound.port;
    }
};

} // namespace

TServerSocket *ListenOnLoopback(QObject *owner, quint16 port, LoopbackHandlers handlers,
                                quint16 &boundPort) {
    // The loopback address only: a test server must never be reachable from the network.
    auto *listener = new TServerSocket(owner);
    listener->SetBindAddress("127.0.0.1");
    listener->SetPort(port);
    SetHandlers(*listener, std::move(handlers));
    listener->SetActive(true);
    winsock::Endpoint bound;
    // Active is tested first, so the handle is read only from a listener that did open. With port
    // 0, getsockname tells which port was picked.
    if (!listener->Active() ||
        winsock::getsockname(listener->Socket()->SocketHandle(), &bound) != 0) {
        delete listener;
        return nullptr;
    }
    boundPort = bound.port;
    return listener;
}

void CloseLoopbackListener(TServerSocket *&listener) {
    if (!listener)
        return;
    // Closing the listener destroys its connections without reports.
    listener->OnClientDisconnect = nullptr;
    listener->OnClientRead = nullptr;
    listener->SetActive(false);
    delete listener;
    // Clearing the caller's pointer makes a second close do nothing, as when a destructor follows
    // an explicit Close.
    listener = nullptr;
}

TServerWinSocket *ListenWinSocketOnLoopback(QObject *owner, quint16 port, LoopbackHandlers handlers,
                                            quint16 &boundPort) {
    auto *listener = new LoopbackWinSocket(winsock::INVALID_SOCKET, owner);
    // Set before the socket listens, so that the first connection already finds its handlers.
    SetHandlers(*listener, std::move(handlers));
    const quint16 bound = listener->ListenOnLoopback(port);
    if (bound == 0) {
        delete listener;
        return nullptr;
    }
    boundPort = bound;
    return listener;
}

void CloseLoopbackWinSocket(TServerWinSocket *&listener) {
    if (!listener)
        return;
    // Emptied before Close: IconServer, for one, would otherwise emit ConnectionClosed for
    // connections that its own Close ends.
    listener->OnClientDisconnect = nullptr;
    listener->OnClientRead = nullptr;
    listener->Close();
    delete listener;
    listener = nullptr;
}

} // namespace testserver
