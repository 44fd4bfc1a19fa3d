// The notification sink of one socket: readiness of a non-blocking socket turned into the
// notifications that Windows Sockets posts to a window (WSAAsyncSelect), delivered one at a time
// on the thread that owns the sink (the GUI thread).
//
// The rules the socket components rely on:
// - FD_CONNECT once when a connect completes, with the error when it failed; a connect that
//   fails at once is still reported, later, as FD_CONNECT with its error.
// - FD_WRITE once when the connection is up, then once after each send that would block.
// - FD_READ when data waits; the next one only after the next recv (re-armed by receiving).
// - FD_CLOSE once when the peer has closed (after its data has been read), with WSAECONNRESET
//   when it reset the connection.
// - FD_ACCEPT when a connection waits; the next one only after the next accept.
// Notifications of an earlier subscription (an earlier Select, or a socket since closed whose
// descriptor number has been reused) are never delivered.
//
// Recv, Send and Accept go through the sink so that it can re-arm its notifications; they may
// be called from any thread: the sink's notifiers are only ever touched on its own thread.
#pragma once

#include "platform/winsock/WinSock.h"

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;

namespace winsock {

class AsyncSelect : public QObject {
    Q_OBJECT
public:
    // A notification: the socket it is about, its kind (FD_*) and an error code (0 = none).
    using Handler = std::function<void(TSocket socket, int kind, int error)>;

    explicit AsyncSelect(QObject *parent = nullptr);
    ~AsyncSelect() override;

    void SetHandler(Handler handler);

    // Subscribes socket s to the kinds in mask; mask 0 (or INVALID_SOCKET) ends the
    // subscription. Drops every notification of the earlier subscription that is still queued.
    // Call on the sink's thread only. Returns 0, or SOCKET_ERROR with WSAENOTSOCK.
    int Select(TSocket s, int mask);
    TSocket Socket() const { return FSocket.load(); }
    int Mask() const { return FMask; }

    // The socket calls, with the re-arming described above.
    int Connect(const Endpoint &peer);
    int Send(const char *buf, int len);
    int Recv(char *buf, int len);
    TSocket Accept(Endpoint *peer);

    // Queues a notification for the current subscription, to be delivered later on the sink's
    // thread (safe from any thread). Used for failures found outside the sink, e.g. a send
    // that failed on a streaming thread.
    void Post(int kind, int error);

    // Asks for one FD_WRITE once the socket can take data (safe from any thread).
    void RequestWrite();

private:
    void OnReadable();
    void OnWritable();
    void Rearm(int kind, quint64 generation);
    void Deliver(quint64 generation, int kind, int error);
    void StopNotifiers();

    Handler FHandler;
    std::atomic<TSocket> FSocket{INVALID_SOCKET};
    std::atomic<quint64> FGeneration{0};
    int FMask = 0;
    bool FConnecting = false;
    bool FClosed = false;
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
};

} // namespace winsock
