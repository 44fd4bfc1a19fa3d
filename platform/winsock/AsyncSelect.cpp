#include "platform/winsock/AsyncSelect.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <sys/socket.h>

namespace winsock {

AsyncSelect::AsyncSelect(QObject *parent) : QObject(parent) {}

AsyncSelect::~AsyncSelect() { StopNotifiers(); }

void AsyncSelect::SetHandler(Handler handler) { FHandler = std::move(handler); }

void AsyncSelect::StopNotifiers() {
    // Deleted before the socket is closed, so that no notifier ever watches a stale descriptor.
    delete FReadNotifier;
    FReadNotifier = nullptr;
    delete FWriteNotifier;
    FWriteNotifier = nullptr;
}

int AsyncSelect::Select(TSocket s, int mask) {
    StopNotifiers();
    ++FGeneration;
    FConnecting = false;
    FClosed = false;
    if (s == INVALID_SOCKET || mask == 0) {
        FSocket = INVALID_SOCKET;
        FMask = 0;
        if (s == INVALID_SOCKET && mask != 0) {
            WSASetLastError(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
        return 0;
    }
    FSocket = s;
    FMask = mask;
    FReadNotifier = new QSocketNotifier(s, QSocketNotifier::Read, this);
    FReadNotifier->setEnabled(false);
    QObject::connect(FReadNotifier, &QSocketNotifier::activated, this, &AsyncSelect::OnReadable);
    FWriteNotifier = new QSocketNotifier(s, QSocketNotifier::Write, this);
    FWriteNotifier->setEnabled(false);
    QObject::connect(FWriteNotifier, &QSocketNotifier::activated, this, &AsyncSelect::OnWritable);

    if (mask & FD_ACCEPT) {
        FReadNotifier->setEnabled(true);
        return 0;
    }
    Endpoint peer, local;
    const int saved = WSAGetLastError();
    if (getpeername(s, &peer) == 0) {
        // Already connected (an accepted connection): data may wait, and it can take data.
        if (mask & (FD_READ | FD_CLOSE))
            FReadNotifier->setEnabled(true);
        if (mask & FD_WRITE)
            Post(FD_WRITE, 0);
    } else if (getsockname(s, &local) == 0 && local.port != 0) {
        // Bound but without a peer: a connection that the peer reset before it was accepted.
        // Its close still has to be reported, or the connection would never end.
        if (mask & FD_CLOSE)
            FReadNotifier->setEnabled(true);
    }
    WSASetLastError(saved);
    return 0;
}

int AsyncSelect::Connect(const Endpoint &peer) {
    const TSocket s = FSocket;
    if (s == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    const int r = winsock::connect(s, peer);
    const int err = WSAGetLastError();
    if (r == 0) {
        Post(FD_CONNECT, 0);
    } else if (err == WSAEWOULDBLOCK) {
        FConnecting = true;
        // Until the connect completes only the write side tells its outcome.
        if (FReadNotifier)
            FReadNotifier->setEnabled(false);
        if (FWriteNotifier)
            FWriteNotifier->setEnabled(true);
    } else {
        // Failed at once (unreachable, refused, bad address): the owner still hears of it, later.
        Post(FD_CONNECT, err);
    }
    WSASetLastError(err);
    return r;
}

int AsyncSelect::Send(const char *buf, int len) {
    const TSocket s = FSocket;
    const int r = winsock::send(s, buf, len);
    const int err = WSAGetLastError();
    if ((r == SOCKET_ERROR && err == WSAEWOULDBLOCK) || (r >= 0 && r < len))
        RequestWrite();
    WSASetLastError(err);
    return r;
}

int AsyncSelect::Recv(char *buf, int len) {
    const quint64 g = FGeneration;
    const int r = winsock::recv(FSocket, buf, len);
    const int err = WSAGetLastError();
    Rearm(FD_READ, g);
    WSASetLastError(err);
    return r;
}

TSocket AsyncSelect::Accept(Endpoint *peer) {
    const quint64 g = FGeneration;
    const TSocket r = winsock::accept(FSocket, peer);
    const int err = WSAGetLastError();
    // A socket that is not listening (its listen failed) would report itself readable for
    // ever: no further FD_ACCEPT then.
    if (r != INVALID_SOCKET || (err != WSAEINVAL && err != WSAENOTSOCK && err != WSAEBADF))
        Rearm(FD_ACCEPT, g);
    WSASetLastError(err);
    return r;
}

void AsyncSelect::RequestWrite() { Rearm(FD_WRITE, FGeneration); }

void AsyncSelect::Rearm(int kind, quint64 generation) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, kind, generation] { Rearm(kind, generation); }, Qt::QueuedConnection);
        return;
    }
    if (generation != FGeneration)
        return;
    switch (kind) {
    case FD_READ:
        if (FReadNotifier && !FClosed && (FMask & (FD_READ | FD_CLOSE)))
            FReadNotifier->setEnabled(true);
        break;
    case FD_ACCEPT:
        if (FReadNotifier && (FMask & FD_ACCEPT))
            FReadNotifier->setEnabled(true);
        break;
    case FD_WRITE:
        if (FWriteNotifier && !FConnecting && (FMask & FD_WRITE))
            FWriteNotifier->setEnabled(true);
        break;
    default:
        break;
    }
}

void AsyncSelect::Post(int kind, int error) {
    const quint64 g = FGeneration;
    QMetaObject::invokeMethod(
        this, [this, g, kind, error] { Deliver(g, kind, error); }, Qt::QueuedConnection);
}

void AsyncSelect::OnReadable() {
    FReadNotifier->setEnabled(false);
    if (FMask & FD_ACCEPT) {
        Post(FD_ACCEPT, 0);
        return;
    }
    char c;
    const ssize_t r = ::recv(FSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0) {
        if (FMask & FD_READ)
            Post(FD_READ, 0);
    } else if (r == 0) {
        FClosed = true;
        if (FMask & FD_CLOSE)
            Post(FD_CLOSE, 0);
    } else if (errno == EAGAIN || errno == EINTR) {
        FReadNotifier->setEnabled(true);
    } else {
        FClosed = true;
        if (FMask & FD_CLOSE)
            Post(FD_CLOSE, ErrorFromErrno(errno));
    }
}

void AsyncSelect::OnWritable() {
    FWriteNotifier->setEnabled(false);
    if (!FConnecting) {
        Post(FD_WRITE, 0);
        return;
    }
    FConnecting = false;
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &soError, &len) < 0)
        soError = errno;
    Post(FD_CONNECT, ErrorFromErrno(soError));
}

void AsyncSelect::Deliver(quint64 generation, int kind, int error) {
    if (generation != FGeneration)
        return;
    if (kind == FD_CONNECT && error == 0) {
        // The connection is up: data may come, and it can take data now.
        if (FReadNotifier && (FMask & (FD_READ | FD_CLOSE)))
            FReadNotifier->setEnabled(true);
        if (FMask & FD_WRITE)
            Post(FD_WRITE, 0);
    }
    if (!(FMask & kind))
        return;
    // A copy: the handler may destroy the sink.
    const Handler handler = FHandler;
    if (handler)
        handler(FSocket, kind, error);
}

} // namespace winsock
