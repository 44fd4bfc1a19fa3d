/*
 * Wraps POSIX socket calls so that callers see Windows Sockets results. A wrapper converts
 * endpoints between host and network byte order, makes the call and, on failure, passes errno to
 * Fail, which stores the translated code in a per-thread variable. Success leaves that variable
 * untouched, so it says something only straight after a failure. Because sockets are created and
 * accepted non-blocking, would-block is an ordinary result that callers must expect.
 */
#include "platform/winsock/WinSock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace winsock {

namespace {

thread_local int threadLastError = 0;

// Returns SOCKET_ERROR so that a wrapper can fail in one expression; socket and accept ignore the
// result and return INVALID_SOCKET themselves.
int Fail(int err) {
    threadLastError = ErrorFromErrno(err);
    return SOCKET_ERROR;
}

sockaddr_in ToSockaddr(const Endpoint &e) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(e.port);
    sa.sin_addr.s_addr = htonl(e.address);
    return sa;
}

Endpoint FromSockaddr(const sockaddr_in &sa) {
    return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

} // namespace

int WSAGetLastError() { return threadLastError; }
void WSASetLastError(int code) { threadLastError = code; }

int ErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case EAGAIN:
    // A non-blocking connect that has started reports EINPROGRESS here but WSAEWOULDBLOCK on
    // Windows, so both would-block cases share one code.
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAEBADF;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
    // With SIGPIPE suppressed in send, writing to a broken connection arrives as EPIPE, which has
    // no Windows Sockets code of its own.
    case EPIPE:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        // Uses the platform's own errno number: ENOPROTOOPT, 92 on Linux, becomes 10092.
        return 10000 + err;
    }
}

TSocket socket() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    return s;
}

int connect(TSocket s, const Endpoint &peer) {
    const sockaddr_in sa = ToSockaddr(peer);
    int r;
    do
        r = ::connect(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    while (r < 0 && errno == EINTR);
    return r < 0 ? Fail(errno) : 0;
}

int bind(TSocket s, const Endpoint &local) {
    const int one = 1;
    // Must come before ::bind, which is where the option is consulted.
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0)
        return Fail(errno);
    const sockaddr_in sa = ToSockaddr(local);
    return ::bind(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) < 0 ? Fail(errno) : 0;
}

int listen(TSocket s, int backlog) { return ::listen(s, backlog) < 0 ? Fail(errno) : 0; }

TSocket accept(TSocket s, Endpoint *peer) {
    sockaddr_in sa{};
    // Read and written by the call: it must hold the buffer size beforehand.
    socklen_t len = sizeof sa;
    int r;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    do
        r = ::accept4(s, reinterpret_cast<sockaddr *>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    if (peer)
        *peer = FromSockaddr(sa);
    return r;
}

int send(TSocket s, const char *buf, int len) {
    // Checked before the cast to size_t, where -1 would turn into a huge length.
    if (len < 0)
        return Fail(EINVAL);
    ssize_t r;
    do
        r = ::send(s, buf, size_t(len), MSG_NOSIGNAL);
    while (r < 0 && errno == EINTR);
    // May be less than len when the socket's buffer fills; the caller has to send the rest. The
    // count fits an int because len does.
    return r < 0 ? Fail(errno) : int(r);
}

int recv(TSocket s, char *buf, int len) {
    if (len < 0)
        return Fail(EINVAL);
    ssize_t r;
    do
        r = ::recv(s, buf, size_t(len), 0);
    while (r < 0 && errno == EINTR);
    // With len above 0, a result of 0 means the peer has finished sending; it is not an error and
    // sets no code.
    return r < 0 ? Fail(errno) : int(r);
}

int bytesAvailable(TSocket s, int *count) {
    int n = 0;
    if (::ioctl(s, FIONREAD, &n) < 0)
        return Fail(errno);
    *count = n;
    return 0;
}

int getsockname(TSocket s, Endpoint *local) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(s, reinterpret_cast<sockaddr *>(&sa), &len) < 0)
        return Fail(errno);
    // The bytes of another address family would be misread as an IPv4 address and port.
    if (sa.sin_family != AF_INET)
        return Fail(EAFNOSUPPORT);
    *local = FromSockaddr(sa);
    return 0;
}

int getpeername(TSocket s, Endpoint *peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(s, reinterpret_cast<sockaddr *>(&sa), &len) < 0)
        return Fail(errno);
    *peer = FromSockaddr(sa);
    return 0;
}

int closesocket(TSocket s) {
    // INVALID_SOCKET ends here with WSAEBADF, without a system call.
    if (s < 0)
        return Fail(EBADF);
    // close() releases the descriptor even when it reports EINTR; never retry it.
    if (::close(s) < 0 && errno != EINTR)
        return Fail(errno);
    return 0;
}

quint32 inet_addr(const QByteArray &dotted) {
    in_addr a{};
    if (dotted.contains('\0') || ::inet_pton(AF_INET, dotted.constData(), &a) != 1)
        return 0xFFFFFFFFu;
    return ntohl(a.s_addr);
}

QByteArray inet_ntoa(quint32 address) {
    return QByteArray::number((address >> 24) & 0xFF) + '.' +
           QByteArray::number((address >> 16) & 0xFF) + '.' +
           QByteArray::number((address >> 8) & 0xFF) + '.' + QByteArray::number(address & 0xFF);
}

} // namespace winsock
