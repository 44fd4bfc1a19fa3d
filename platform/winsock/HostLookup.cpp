/*
 * Turns a host name into IPv4 addresses without blocking the caller. Start files the callback
 * under a fresh handle, chooses a route from the text alone and passes the result to Answer, at
 * once for literals, loopback and invalid names, or from a worker after getaddrinfo. Answer queues
 * a call on the hub's thread, which takes the entry out of the shared table and runs the callback.
 * Cancel removes the same entry, so whichever gets to it first under the mutex decides whether the
 * callback runs.
 */
#include "platform/winsock/HostLookup.h"

#include "platform/winsock/WinSock.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <arpa/inet.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace winsock {

namespace {

struct PendingLookup {
    QPointer<QObject> Context;
    HostLookup::Callback Callback;
};

// The pending lookups, by handle; an answer whose handle is gone (cancelled) is dropped.
// They live for the whole run (never destroyed), so that a worker still waiting for a name
// server when the program ends finds them in place.
struct LookupState {
    std::mutex Mutex;
    QHash<quint64, PendingLookup> Pending;
    quint64 NextHandle = 0;
};
LookupState &State() {
    static LookupState *state = new LookupState;
    return *state;
}

// Workers of their own, so that a slow name server never holds up the end of the program.
QThreadPool *Workers() {
    // Held by pointer and not deleted, because QThreadPool's destructor waits for running tasks, a
    // stuck getaddrinfo included. Four names are resolved at once; further ones wait in the pool's
    // queue.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return pool;
}

// Receives the answers on the GUI thread. It lives for the whole run.
QObject *Hub() {
    static QObject *h = [] {
        auto *o = new QObject;
        // The first caller may be on another thread, so the object is moved to the application's
        // thread, where its queued calls then run.
        if (QCoreApplication *app = QCoreApplication::instance())
            o->moveToThread(app->thread());
        return o;
    }();
    return h;
}

void Answer(quint64 handle, int error, QList<quint32> addresses) {
    // Queued even when called on the hub's own thread, so Start returns the handle before the
    // callback can run, and a Cancel made in between still counts.
    QMetaObject::invokeMethod(
        Hub(),
        [handle, error, addresses] {
            PendingLookup p;
            {
                std::lock_guard<std::mutex> lock(State().Mutex);
                auto it = State().Pending.find(handle);
                if (it == State().Pending.end())
                    return;
                // Taken out under the lock but called after it is released: a callback that calls
                // Start or Cancel would otherwise deadlock on the same mutex.
                p = it.value();
                State().Pending.erase(it);
            }
            if (p.Context && p.Callback)
                p.Callback(error, addresses);
        },
        Qt::QueuedConnection);
}

int ErrorFromGai(int rc) {
    switch (rc) {
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return WSANO_DATA;
#endif
    default:
        return WSANO_RECOVERY;
    }
}

// getaddrinfo for IPv4 stream addresses; flags AI_NUMERICHOST keeps it off the name server.
void Resolve(const QByteArray &name, int flags, int *error, QList<quint32> *addresses) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo may list each address once per type; the contains check
    // below drops duplicates that still occur.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *res = nullptr;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &res);
    if (rc != 0) {
        *error = ErrorFromGai(rc);
        return;
    }
    *error = 0;
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr)
            continue;
        const quint32 a = ntohl(reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr);
        if (!addresses->contains(a))
            addresses->append(a);
    }
    ::freeaddrinfo(res);
}

} // namespace

HostLookup::Route HostLookup::RouteOf(const QByteArray &name) {
    QByteArray n = name.toLower();
    if (n.endsWith('.'))
        n.chop(1);
    if (n.isEmpty() || n.size() > 253)
        return Route::Invalid;
    bool numeric = true;
    for (char c : n) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!ok)
            return Route::Invalid;
        if (!(c >= '0' && c <= '9') && c != '.')
            numeric = false;
    }
    if (numeric) {
        in_addr a{};
        return ::inet_pton(AF_INET, n.constData(), &a) == 1 ? Route::Literal : Route::Invalid;
    }
    for (const QByteArray &label : n.split('.'))
        if (label.isEmpty() || label.size() > 63)
            return Route::Invalid;
    if (n == "localhost" || n.endsWith(".localhost"))
        return Route::Loopback;
    if (n == "invalid" || n.endsWith(".invalid"))
        return Route::Invalid;
    return Route::Resolver;
}

quint64 HostLookup::Start(const QByteArray &name, QObject *context, Callback callback) {
    Hub();
    quint64 handle;
    {
        // The entry must be in the table before an answer is queued, or the answer would find
        // nothing and be dropped. Pre-increment makes the first handle 1.
        std::lock_guard<std::mutex> lock(State().Mutex);
        handle = ++State().NextHandle;
        State().Pending.insert(handle, PendingLookup{context, std::move(callback)});
    }
    const Route r = RouteOf(name);
    switch (r) {
    case Route::Literal: {
        // Parsed as RouteOf read it: without the root's trailing dot.
        QByteArray literal = name;
        if (literal.endsWith('.'))
            literal.chop(1);
        int error = 0;
        QList<quint32> addresses;
        Resolve(literal, AI_NUMERICHOST, &error, &addresses);
        Answer(handle, error, addresses);
        break;
    }
    case Route::Loopback:
        Answer(handle, 0, {0x7F000001u});
        break;
    case Route::Invalid:
        Answer(handle, WSAHOST_NOT_FOUND, {});
        break;
    case Route::Resolver:
        // The name goes out as given; a trailing dot is kept because it tells the resolver not to
        // try search domains.
        Workers()->start([handle, name] {
            int error = 0;
            QList<quint32> addresses;
            Resolve(name, 0, &error, &addresses);
            Answer(handle, error, addresses);
        });
        break;
    }
    return handle;
}

int HostLookup::Cancel(quint64 handle) {
    std::lock_guard<std::mutex> lock(State().Mutex);
    // Nothing is removed for an unknown, answered or already cancelled handle. A running worker is
    // not interrupted; its answer just finds no entry.
    if (State().Pending.remove(handle) == 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return 0;
}

} // namespace winsock
