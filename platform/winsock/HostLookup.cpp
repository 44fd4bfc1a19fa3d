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

struct Pending {
    QPointer<QObject> context;
    HostLookup::Callback callback;
};

// The pending lookups, by handle; an answer whose handle is gone (cancelled) is dropped.
// They live for the whole run (never destroyed), so that a worker still waiting for a name
// server when the program ends finds them in place.
struct State {
    std::mutex mutex;
    QHash<quint64, Pending> pending;
    quint64 nextHandle = 0;
};
State &state() {
    static State *s = new State;
    return *s;
}

// Workers of their own, so that a slow name server never holds up the end of the program.
QThreadPool *workers() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return pool;
}

// Receives the answers on the GUI thread. It lives for the whole run.
QObject *hub() {
    static QObject *h = [] {
        auto *o = new QObject;
        if (QCoreApplication *app = QCoreApplication::instance())
            o->moveToThread(app->thread());
        return o;
    }();
    return h;
}

void answer(quint64 handle, int error, QList<quint32> addresses) {
    QMetaObject::invokeMethod(
        hub(),
        [handle, error, addresses] {
            Pending p;
            {
                std::lock_guard<std::mutex> lock(state().mutex);
                auto it = state().pending.find(handle);
                if (it == state().pending.end())
                    return;
                p = it.value();
                state().pending.erase(it);
            }
            if (p.context && p.callback)
                p.callback(error, addresses);
        },
        Qt::QueuedConnection);
}

int errorFromGai(int rc) {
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
void resolve(const QByteArray &name, int flags, int *error, QList<quint32> *addresses) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *res = nullptr;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &res);
    if (rc != 0) {
        *error = errorFromGai(rc);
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

HostLookup::Route HostLookup::route(const QByteArray &name) {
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

quint64 HostLookup::start(const QByteArray &name, QObject *context, Callback callback) {
    hub();
    quint64 handle;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        handle = ++state().nextHandle;
        state().pending.insert(handle, Pending{context, std::move(callback)});
    }
    const Route r = route(name);
    switch (r) {
    case Route::Literal: {
        // Parsed as route() read it: without the root's trailing dot.
        QByteArray literal = name;
        if (literal.endsWith('.'))
            literal.chop(1);
        int error = 0;
        QList<quint32> addresses;
        resolve(literal, AI_NUMERICHOST, &error, &addresses);
        answer(handle, error, addresses);
        break;
    }
    case Route::Loopback:
        answer(handle, 0, {0x7F000001u});
        break;
    case Route::Invalid:
        answer(handle, WSAHOST_NOT_FOUND, {});
        break;
    case Route::Resolver:
        workers()->start([handle, name] {
            int error = 0;
            QList<quint32> addresses;
            resolve(name, 0, &error, &addresses);
            answer(handle, error, addresses);
        });
        break;
    }
    return handle;
}

int HostLookup::cancel(quint64 handle) {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().pending.remove(handle) == 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return 0;
}

} // namespace winsock
