#include "testserver/LoopbackListener.h"

#include "core/net/ScktComp.h"

namespace testserver {

TServerSocket *ListenOnLoopback(QObject *owner, quint16 port, LoopbackHandlers handlers,
                                quint16 &boundPort) {
    // The loopback address only: a test server must never be reachable from the network.
    auto *listener = new TServerSocket(owner);
    listener->SetBindAddress("127.0.0.1");
    listener->SetPort(port);
    listener->OnClientConnect = [connect = std::move(handlers.Connect)](QObject *,
                                                                        TCustomWinSocket *s) {
        connect(s);
    };
    listener->OnClientRead = [read = std::move(handlers.Read)](QObject *, TCustomWinSocket *s) {
        read(s);
    };
    listener->OnClientDisconnect = [disconnect = std::move(handlers.Disconnect)](
                                       QObject *, TCustomWinSocket *s) { disconnect(s); };
    listener->OnClientError = [](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
        code = 0;
        if (s)
            s->Close();
    };
    listener->SetActive(true);
    winsock::Endpoint bound;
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
    listener = nullptr;
}

} // namespace testserver
