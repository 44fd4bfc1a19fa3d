// Windows Sockets 1.1 as the socket components use it, over POSIX sockets: IPv4 stream sockets
// that never block, the platform's error codes, readiness notifications delivered on the GUI
// thread, and host-name lookups answered on the GUI thread.
//
// Every call returns SOCKET_ERROR (-1) on failure and leaves the error in WSAGetLastError(), as a
// Windows Sockets code (10035 would-block, 10061 refused, ...). The last error is per thread.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

struct sockaddr_in;

namespace winsock {

using TSocket = int;
constexpr TSocket INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Error codes (the ones the program looks at; others map from errno as 10000 + errno).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Readiness kinds of the notification set.
constexpr int FD_READ = 1;
constexpr int FD_WRITE = 2;
constexpr int FD_OOB = 4;
constexpr int FD_ACCEPT = 8;
constexpr int FD_CONNECT = 16;
constexpr int FD_CLOSE = 32;

// An IPv4 endpoint; port and address in host byte order.
struct Endpoint {
    quint32 address = 0;
    quint16 port = 0;
};

int WSAGetLastError();
void WSASetLastError(int code);
// Windows Sockets code for a POSIX errno value.
int ErrorFromErrno(int err);

// A new IPv4 stream socket, non-blocking and closed on exec; INVALID_SOCKET on failure.
TSocket socket();
// Non-blocking connect: normally SOCKET_ERROR with WSAEWOULDBLOCK.
int connect(TSocket s, const Endpoint &peer);
// Binds with SO_REUSEADDR, so a port whose old connections linger in TIME_WAIT can be reused.
int bind(TSocket s, const Endpoint &local);
int listen(TSocket s, int backlog);
// The accepted socket is non-blocking and closed on exec too.
TSocket accept(TSocket s, Endpoint *peer);
// Never raises SIGPIPE (a reset peer gives WSAECONNRESET or WSAECONNABORTED).
int send(TSocket s, const char *buf, int len);
int recv(TSocket s, char *buf, int len);
// Bytes waiting to be read (FIONREAD).
int bytesAvailable(TSocket s, int *count);
int getsockname(TSocket s, Endpoint *local);
int getpeername(TSocket s, Endpoint *peer);
int closesocket(TSocket s);

// Dotted IPv4 text and back; inet_addr gives 0xFFFFFFFF (INADDR_NONE) for a text that does not
// parse, as the Windows call does.
quint32 inet_addr(const QByteArray &dotted);
QByteArray inet_ntoa(quint32 address);

} // namespace winsock
