// Asynchronous host-name lookup (WSAAsyncGetHostByName): getaddrinfo on a worker thread, the
// answer posted back to the thread of a context object. Each lookup has a handle; a cancelled
// lookup's late answer is dropped, and so is any answer whose context object is gone.
//
// Names that need no name server never reach one: dotted IPv4 literals are parsed
// (AI_NUMERICHOST), "localhost" (and names under ".localhost") is the loopback address, and
// names that cannot exist (ending in ".invalid", empty labels, characters outside letters,
// digits, '-' and '.') fail with WSAHOST_NOT_FOUND.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>

namespace winsock {

class HostLookup {
public:
    // error 0 with the IPv4 addresses (host byte order, possibly none), or a lookup error.
    using Callback = std::function<void(int error, const QList<quint32> &addresses)>;

    // Starts a lookup; the callback runs later on context's thread, never inside Start.
    // Returns the request handle (never 0).
    static quint64 Start(const QByteArray &name, QObject *context, Callback callback);
    // WSACancelAsyncRequest: 0, or SOCKET_ERROR with WSAEINVAL for a handle that is not pending.
    static int Cancel(quint64 handle);

    // How a name is answered, decided without any lookup.
    enum class Route { Literal, Loopback, Invalid, Resolver };
    static Route RouteOf(const QByteArray &name);
};

} // namespace winsock
