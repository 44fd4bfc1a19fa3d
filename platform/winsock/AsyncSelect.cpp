#include "platform/winsock/AsyncSelect.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <sys/socket.h>

namespace winsock {

AsyncSelect::AsyncSelect(QObject *parent) : QObject(parent) {}

AsyncSelect::~AsyncSelect() { stopNotifiers(); }

void AsyncSelect::setHandler(Handler handler) { m_handler = std::move(handler); }

void AsyncSelect::stopNotifiers() {
    // Deleted before the socket is closed, so that no notifier ever watches a stale descriptor.
    delete m_read;
    m_read = nullptr;
    delete m_write;
    m_write = nullptr;
}

int AsyncSelect::select(TSocket s, int mask) {
    stopNotifiers();
    ++m_generation;
    m_connecting = false;
    m_closed = false;
    if (s == INVALID_SOCKET || mask == 0) {
        m_socket = INVALID_SOCKET;
        m_mask = 0;
        if (s == INVALID_SOCKET && mask != 0) {
            WSASetLastError(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
        return 0;
    }
    m_socket = s;
    m_mask = mask;
    m_read = new QSocketNotifier(s, QSocketNotifier::Read, this);
    m_read->setEnabled(false);
    QObject::connect(m_read, &QSocketNotifier::activated, this, &AsyncSelect::onReadable);
    m_write = new QSocketNotifier(s, QSocketNotifier::Write, this);
    m_write->setEnabled(false);
    QObject::connect(m_write, &QSocketNotifier::activated, this, &AsyncSelect::onWritable);

    if (mask & FD_ACCEPT) {
        m_read->setEnabled(true);
        return 0;
    }
    Endpoint peer, local;
    const int saved = WSAGetLastError();
    if (getpeername(s, &peer) == 0) {
        // Already connected (an accepted connection): data may wait, and it can take data.
        if (mask & (FD_READ | FD_CLOSE))
            m_read->setEnabled(true);
        if (mask & FD_WRITE)
            post(FD_WRITE, 0);
    } else if (getsockname(s, &local) == 0 && local.port != 0) {
        // Bound but without a peer: a connection that the peer reset before it was accepted.
        // Its close still has to be reported, or the connection would never end.
        if (mask & FD_CLOSE)
            m_read->setEnabled(true);
    }
    WSASetLastError(saved);
    return 0;
}

int AsyncSelect::connect(const Endpoint &peer) {
    const TSocket s = m_socket;
    if (s == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    const int r = winsock::connect(s, peer);
    const int err = WSAGetLastError();
    if (r == 0) {
        post(FD_CONNECT, 0);
    } else if (err == WSAEWOULDBLOCK) {
        m_connecting = true;
        // Until the connect completes only the write side tells its outcome.
        if (m_read)
            m_read->setEnabled(false);
        if (m_write)
            m_write->setEnabled(true);
    } else {
        // Failed at once (unreachable, refused, bad address): the owner still hears of it, later.
        post(FD_CONNECT, err);
    }
    WSASetLastError(err);
    return r;
}

int AsyncSelect::send(const char *buf, int len) {
    const TSocket s = m_socket;
    const int r = winsock::send(s, buf, len);
    const int err = WSAGetLastError();
    if ((r == SOCKET_ERROR && err == WSAEWOULDBLOCK) || (r >= 0 && r < len))
        requestWrite();
    WSASetLastError(err);
    return r;
}

int AsyncSelect::recv(char *buf, int len) {
    const quint64 g = m_generation;
    const int r = winsock::recv(m_socket, buf, len);
    const int err = WSAGetLastError();
    rearm(FD_READ, g);
    WSASetLastError(err);
    return r;
}

TSocket AsyncSelect::accept(Endpoint *peer) {
    const quint64 g = m_generation;
    const TSocket r = winsock::accept(m_socket, peer);
    const int err = WSAGetLastError();
    // A socket that is not listening (its listen failed) would report itself readable for
    // ever: no further FD_ACCEPT then.
    if (r != INVALID_SOCKET || (err != WSAEINVAL && err != WSAENOTSOCK && err != WSAEBADF))
        rearm(FD_ACCEPT, g);
    WSASetLastError(err);
    return r;
}

void AsyncSelect::requestWrite() { rearm(FD_WRITE, m_generation); }

void AsyncSelect::rearm(int kind, quint64 generation) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, kind, generation] { rearm(kind, generation); }, Qt::QueuedConnection);
        return;
    }
    if (generation != m_generation)
        return;
    switch (kind) {
    case FD_READ:
        if (m_read && !m_closed && (m_mask & (FD_READ | FD_CLOSE)))
            m_read->setEnabled(true);
        break;
    case FD_ACCEPT:
        if (m_read && (m_mask & FD_ACCEPT))
            m_read->setEnabled(true);
        break;
    case FD_WRITE:
        if (m_write && !m_connecting && (m_mask & FD_WRITE))
            m_write->setEnabled(true);
        break;
    default:
        break;
    }
}

void AsyncSelect::post(int kind, int error) {
    const quint64 g = m_generation;
    QMetaObject::invokeMethod(
        this, [this, g, kind, error] { deliver(g, kind, error); }, Qt::QueuedConnection);
}

void AsyncSelect::onReadable() {
    m_read->setEnabled(false);
    if (m_mask & FD_ACCEPT) {
        post(FD_ACCEPT, 0);
        return;
    }
    char c;
    const ssize_t r = ::recv(m_socket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0) {
        if (m_mask & FD_READ)
            post(FD_READ, 0);
    } else if (r == 0) {
        m_closed = true;
        if (m_mask & FD_CLOSE)
            post(FD_CLOSE, 0);
    } else if (errno == EAGAIN || errno == EINTR) {
        m_read->setEnabled(true);
    } else {
        m_closed = true;
        if (m_mask & FD_CLOSE)
            post(FD_CLOSE, ErrorFromErrno(errno));
    }
}

void AsyncSelect::onWritable() {
    m_write->setEnabled(false);
    if (!m_connecting) {
        post(FD_WRITE, 0);
        return;
    }
    m_connecting = false;
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &soError, &len) < 0)
        soError = errno;
    post(FD_CONNECT, ErrorFromErrno(soError));
}

void AsyncSelect::deliver(quint64 generation, int kind, int error) {
    if (generation != m_generation)
        return;
    if (kind == FD_CONNECT && error == 0) {
        // The connection is up: data may come, and it can take data now.
        if (m_read && (m_mask & (FD_READ | FD_CLOSE)))
            m_read->setEnabled(true);
        if (m_mask & FD_WRITE)
            post(FD_WRITE, 0);
    }
    if (!(m_mask & kind))
        return;
    // A copy: the handler may destroy the sink.
    const Handler handler = m_handler;
    if (handler)
        handler(m_socket, kind, error);
}

} // namespace winsock
