/*
 * Gives the program non-blocking client and server sockets that report through callbacks.
 * Readiness notices from the sink enter at SocketMessage and name lookups at AsyncLookup; both run
 * the socket's own step under Guarded, which raises an event that the component passes to its
 * On... handlers. Outgoing bytes go straight to the sink or wait in a send queue that FD_WRITE
 * drains. A handler may destroy the socket that called it, so code that goes on afterwards checks
 * a QPointer first, and m_depth delays the freeing of accepted connections. A recursive mutex lets
 * another thread send while the GUI thread handles events.
 */
#include "core/ScktComp.h"

#include "platform/winsock/HostLookup.h"

#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtDebug>

#include <exception>

using namespace winsock;

namespace {

// A function-local static is built on first use, so a report can be installed at any point of
// program start.
TSocketExceptionReport &exceptionReport() {
    static TSocketExceptionReport report;
    return report;
}

void reportException(const QString &message) {
    if (const TSocketExceptionReport &r = exceptionReport())
        r(message);
    else
        qWarning("socket event handler raised: %s", qPrintable(message));
}

// Translates the notification that failed into the error kind handlers see; a kind outside the
// five becomes eeGeneral.
TErrorEvent errorEventOf(int kind) {
    switch (kind) {
    case FD_READ:
        return eeReceive;
    case FD_WRITE:
        return eeSend;
    case FD_ACCEPT:
        return eeAccept;
    case FD_CONNECT:
        return eeConnect;
    case FD_CLOSE:
        return eeDisconnect;
    default:
        return eeGeneral;
    }
}

// The sum is 1 + 2 + 16 + 32. FD_ACCEPT is left out because Listen asks for it alone, on the
// listening socket.
constexpr int kClientMask = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE; // 51

} // namespace

// An empty report brings back the qWarning fallback of reportException.
void SetSocketExceptionReport(TSocketExceptionReport report) {
    exceptionReport() = std::move(report);
}

// Must run directly after the socket call it judges, because it reads the last error, which a
// later call may overwrite. Would-block is kept apart from failure so that callers can treat it as
// normal.
int CheckSocketResult(int result) {
    if (result != SOCKET_ERROR)
        return SocketCallSucceeded;
    return WSAGetLastError() == WSAEWOULDBLOCK ? SocketWouldBlock : SocketCallFailed;
}

// ---------------------------------------------------------------------------------------------
// TCustomWinSocket

TCustomWinSocket::TCustomWinSocket(TSocket ASocket, QObject *parent)
    : QObject(parent), m_lock(std::make_shared<std::recursive_mutex>()), m_socket(ASocket),
      m_connected(ASocket != INVALID_SOCKET) {
    // A handle adopted here counts as a new one, just as in SetSocketHandle.
    if (ASocket != INVALID_SOCKET)
        ++m_serial;
}

TCustomWinSocket::~TCustomWinSocket() {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    // Nothing is reported while the object goes.
    OnSocketEvent = nullptr;
    OnErrorEvent = nullptr;
    // The lookup's callback captures this object, so it is cancelled before the object goes.
    if (m_lookup) {
        HostLookup::cancel(m_lookup);
        m_lookup = 0;
    }
    if (m_sink)
        m_sink->select(INVALID_SOCKET, 0);
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    m_connected = false;
}

// Made on first use. Its handler leads every notification of this socket into SocketMessage.
AsyncSelect *TCustomWinSocket::Sink() {
    if (!m_sink) {
        m_sink = new AsyncSelect(this);
        m_sink->setHandler(
            [this](TSocket s, int kind, int error) { SocketMessage(s, kind, error); });
    }
    return m_sink;
}

TSocket TCustomWinSocket::SocketHandle() const {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_socket;
}

bool TCustomWinSocket::Connected() const {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_connected;
}

// Sent bytes stay at the front of the queue until it is drained, so they are subtracted: 5000
// queued with an offset of 1200 leaves 3800 waiting.
int TCustomWinSocket::SendQueueLength() const {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return int(m_sendQueue.size() - m_sendOffset);
}

// Does not close the previous handle; the caller does that first. The new serial tells this handle
// from an earlier one with the same number, and bytes meant for the old connection are dropped.
void TCustomWinSocket::SetSocketHandle(TSocket Socket) {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    m_socket = Socket;
    ++m_serial;
    ResetSendQueue();
}

void TCustomWinSocket::SetConnected(bool Value) {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    m_connected = Value;
}

void TCustomWinSocket::SetPeer(quint32 Address, quint16 Port) {
    m_peerAddress = Address;
    m_peerPort = Port;
}

void TCustomWinSocket::ResetSendQueue() {
    m_sendQueue.clear();
    m_sendOffset = 0;
    m_sendFailed = false;
}

// CloseHandle zeroes the peer, so a handler that wants the address of a lost connection must read
// it during seDisconnect.
QByteArray TCustomWinSocket::RemoteAddress() const {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return inet_ntoa(m_peerAddress);
}

int TCustomWinSocket::RemotePort() const {
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_peerPort;
}

// Keeps an exception from a handler out of Qt's event loop and turns it into a report. Because
// nothing is rethrown, the depth bookkeeping after the call still runs.
void TCustomWinSocket::Guarded(const std::function<void()> &call) {
    try {
        call();
    } catch (const std::exception &e) {
        reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportException(QStringLiteral("unknown exception"));
    }
}

// This object may be gone when the call returns, so a caller that touches members afterwards needs
// a QPointer check.
void TCustomWinSocket::Event(TSocketEvent SocketEvent) {
    // A copy: the handler may destroy this object.
    const TSocketEventEvent callback = OnSocketEvent;
    if (callback)
        callback(this, SocketEvent);
}

// The handler receives the code by reference, but SocketMessage and HardFailure pass a local copy
// and do not read it back.
void TCustomWinSocket::Error(TErrorEvent ErrorEvent, int &ErrorCode) {
    const TSocketErrorCallback callback = OnErrorEvent;
    if (callback)
        callback(this, ErrorEvent, ErrorCode);
}

void TCustomWinSocket::AsyncInitSocket(int Mask) { Sink()->select(m_socket, Mask); }

void TCustomWinSocket::ConnectTo(quint32 Address, quint16 Port) {
    CheckSocketResult(Sink()->connect(Endpoint{Address, Port}));
}

// One lookup at a time: a new name cancels the pending one, so an old answer cannot start a
// connection.
void TCustomWinSocket::AsyncLookup(const QByteArray &Name) {
    if (m_lookup)
        HostLookup::cancel(m_lookup);
    m_lookup = HostLookup::start(Name, this, [this](int error, const QList<quint32> &addresses) {
        // Cleared before LookupDone, which may disconnect; otherwise Disconnect would try to
        // cancel a lookup that has already finished.
        m_lookup = 0;
        QPointer<TCustomWinSocket> self(this);
        ++m_depth;
        Guarded([&] { LookupDone(error, addresses); });
        if (!self)
            return;
        if (--m_depth == 0)
            DispatchFinished();
    });
}

void TCustomWinSocket::LookupDone(int, const QList<quint32> &) {}

// Entry point for the sink's notifications. An error code is only reported and the normal step is
// skipped: a refused connect raises eeConnect, and the handle stays until it is closed or Open
// replaces it.
void TCustomWinSocket::SocketMessage(TSocket Socket, int Kind, int ErrorCode) {
    QPointer<TCustomWinSocket> self(this);
    ++m_depth;
    Guarded([&] {
        if (ErrorCode != 0) {
            int code = ErrorCode;
            Error(errorEventOf(Kind), code);
            return;
        }
        switch (Kind) {
        case FD_READ:
            Read(Socket);
            break;
        case FD_WRITE:
            Write(Socket);
            break;
        case FD_ACCEPT:
            Accept(Socket);
            break;
        case FD_CONNECT:
            Connect(Socket);
            break;
        case FD_CLOSE:
            Disconnect(Socket);
            break;
        default:
            break;
        }
    });
    // The depth counter lives in the object, so it must not be touched once a handler has
    // destroyed it.
    if (!self)
        return;
    // Only the outermost notification finishes the dispatch. If a handler runs a nested loop that
    // delivers another notice, the depth goes 1, 2, 1 and nothing is freed until the handler
    // itself returns.
    if (--m_depth == 0)
        DispatchFinished();
}

// Does nothing here; TServerWinSocket overrides it to take in connections, as TClientWinSocket
// overrides Connect.
void TCustomWinSocket::Accept(TSocket) {}

void TCustomWinSocket::Connect(TSocket) {}

void TCustomWinSocket::Read(TSocket Socket) {
    // A notice can arrive for a handle that has since been closed or replaced; the comparison
    // drops it.
    if (Socket != INVALID_SOCKET && Socket == m_socket)
        Event(seRead);
}

void TCustomWinSocket::Write(TSocket Socket) {
    if (Socket == INVALID_SOCKET || Socket != m_socket)
        return;
    FlushSendQueue();
}

// Sends the queue in order until it is empty or the system takes no more. With nothing queued the
// loop is skipped and seWrite is still raised, which tells the owner that it may send.
void TCustomWinSocket::FlushSendQueue() {
    // This copy keeps the mutex alive while the guard holds it: HardFailure below can run a
    // handler that destroys this object. The other locked methods that may reach a handler do the
    // same.
    auto lock = m_lock;
    {
        // The guard ends with this block, so the seWrite handler runs without this lock and does
        // not hold up a sender on another thread.
        std::lock_guard<std::recursive_mutex> guard(*lock);
        while (m_sendOffset < m_sendQueue.size()) {
            // At most 1 MiB a call, which also keeps the size within int. 3,000,000 bytes go as
            // 1,048,576, then 1,048,576, then 902,848.
            const int chunk = int(qMin<qsizetype>(m_sendQueue.size() - m_sendOffset, 1 << 20));
            const int n = Sink()->send(m_sendQueue.constData() + m_sendOffset, chunk);
            if (n == SOCKET_ERROR) {
                const int err = WSAGetLastError();
                if (err == WSAEWOULDBLOCK)
                    return; // the sink reports the next chance to write
                HardFailure(eeSend, err);
                return;
            }
            m_sendOffset += n;
            // A short write means the system's buffer is full; the offset marks where the next
            // FD_WRITE goes on.
            if (n < chunk)
                return;
        }
        m_sendQueue.clear();
        m_sendOffset = 0;
    }
    // Everything queued is on its way: the socket can take data again.
    Event(seWrite);
}

// Reports a send or receive error and then closes the socket. On the object's own thread this
// happens at once, so the object may be gone on return; from another thread it is queued. The
// callers hold m_lock.
void TCustomWinSocket::HardFailure(TErrorEvent ErrorEvent, int Code) {
    if (QThread::currentThread() == thread()) {
        // Remembered before the handler runs: if the handler closes the socket or opens another,
        // Disconnect finds a handle that no longer matches and leaves the new one alone.
        const TSocket socket = m_socket;
        QPointer<TCustomWinSocket> self(this);
        int code = Code;
        try {
            Error(ErrorEvent, code);
        } catch (...) {
            // A throwing handler does not keep the broken socket open; the exception travels on
            // after the close.
            if (self)
                Disconnect(socket);
            throw;
        }
        if (self)
            Disconnect(socket);
        return;
    }
    // On another thread (the voice link's): report it on the GUI thread, where the notifiers
    // live; until then further sends on this socket are refused.
    m_sendFailed = true;
    m_sendQueue.clear();
    m_sendOffset = 0;
    const TSocket socket = m_socket;
    // Handle numbers are reused by the system. If handle 12 fails with serial 3 and is reopened as
    // 12 with serial 4 before the queued call runs, the serial shows that the report is stale.
    const quint64 serial = m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, socket, serial, ErrorEvent, Code] {
            {
                std::lock_guard<std::recursive_mutex> guard(*m_lock);
                // Also drops the report when the handle was already closed or the failure flag was
                // reset meanwhile. The lock ends with this block, before the handlers run.
                if (socket != m_socket || serial != m_serial || !m_sendFailed)
                    return;
            }
            QPointer<TCustomWinSocket> self(this);
            // Counted like a notification, so that a connection closed by the error handler is not
            // freed while this call is still running.
            ++m_depth;
            Guarded([&] {
                int code = Code;
                Error(ErrorEvent, code);
                if (self)
                    Disconnect(socket);
            });
            if (!self)
                return;
            if (--m_depth == 0)
                DispatchFinished();
        },
        Qt::QueuedConnection);
}

int TCustomWinSocket::SendText(const QByteArray &Text) {
    return SendBuf(Text.constData(), int(Text.size()));
}

// Returns Count once the bytes are sent or queued, 0 when there is no connection or nothing to
// send, and -1 after a hard failure. Count therefore does not mean that the data has left. After
// -1 on the GUI thread the object may already be destroyed.
int TCustomWinSocket::SendBuf(const void *Buf, int Count) {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (!m_connected || m_socket == INVALID_SOCKET || Count <= 0 || !Buf)
        return 0;
    if (m_sendFailed)
        return -1;
    const char *data = static_cast<const char *>(Buf);
    if (m_sendOffset < m_sendQueue.size()) {
        // Earlier bytes still wait: these go after them, in order.
        m_sendQueue.append(data, Count);
        return Count;
    }
    m_sendQueue.clear();
    m_sendOffset = 0;
    const int n = Sink()->send(data, Count);
    if (n == Count)
        return Count;
    if (n >= 0) {
        // The tail waits for FD_WRITE: if the sink takes 400 of 1000 bytes, 600 are queued and the
        // caller still gets 1000.
        m_sendQueue.append(data + n, Count - n);
        return Count;
    }
    const int err = WSAGetLastError();
    if (err == WSAEWOULDBLOCK) {
        // Nothing was taken, so the whole buffer is queued and the caller need not retry.
        m_sendQueue.append(data, Count);
        return Count;
    }
    HardFailure(eeSend, err);
    return -1;
}

// Gives 0 for no data, no connection and a failed query alike, so 0 does not prove that the peer
// has closed.
int TCustomWinSocket::ReceiveLength() {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (!m_connected || m_socket == INVALID_SOCKET)
        return 0;
    int count = 0;
    if (bytesAvailable(m_socket, &count) == SOCKET_ERROR)
        return 0;
    return count;
}

// A Count of -1 only asks how much is waiting and needs no buffer. The result is SOCKET_ERROR both
// when nothing can be read yet and after a hard failure, but only the failure is reported and
// closes the socket.
int TCustomWinSocket::ReceiveBuf(void *Buf, int Count) {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (Count == -1)
        return ReceiveLength();
    if (!m_connected || m_socket == INVALID_SOCKET || Count < 0 || (!Buf && Count > 0))
        return 0;
    const int n = Sink()->recv(static_cast<char *>(Buf), Count);
    if (n == SOCKET_ERROR) {
        const int err = WSAGetLastError();
        if (err != WSAEWOULDBLOCK)
            HardFailure(eeReceive, err);
    }
    return n;
}

// Takes what is waiting at this moment; bytes that arrive after the length was read stay for a
// later read. A message may therefore come in pieces, and joining them is the caller's work.
QByteArray TCustomWinSocket::ReceiveText() {
    const int length = ReceiveLength();
    QByteArray text(length, '\0');
    const int n = ReceiveBuf(text.data(), length);
    if (n <= 0)
        return QByteArray();
    text.truncate(n);
    return text;
}

// Even without an open handle this cancels a pending lookup.
void TCustomWinSocket::Close() { Disconnect(SocketHandle()); }

// Raises seDisconnect before closing, so the handler can still read the handle and the peer. The
// lock is held throughout; being recursive, it lets the handler call back into this socket on the
// same thread.
void TCustomWinSocket::Disconnect(TSocket Socket) {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (m_lookup) {
        HostLookup::cancel(m_lookup);
        m_lookup = 0;
    }
    // A handler of the disconnect that disconnects again only ends up here once.
    if (Socket == INVALID_SOCKET || Socket != m_socket || m_disconnecting)
        return;
    QPointer<TCustomWinSocket> self(this);
    // Set around the event alone, so a nested call returns early and the outer one does the
    // closing.
    m_disconnecting = true;
    try {
        Event(seDisconnect);
    } catch (...) {
        // The socket still closes when the handler fails; the failure goes on to its report.
        if (self) {
            // Reset before closing, or later disconnects of this object would be ignored.
            m_disconnecting = false;
            CloseHandle(Socket);
        }
        throw;
    }
    if (!self)
        return;
    m_disconnecting = false;
    CloseHandle(Socket);
}

void TCustomWinSocket::CloseHandle(TSocket Socket) {
    // The disconnect handler may have put another handle in place; that one must stay open.
    if (Socket != m_socket)
        return;
    // The notifiers go before the descriptor, so none ever watches a closed or reused number.
    if (m_sink)
        m_sink->select(INVALID_SOCKET, 0);
    if (CheckSocketResult(closesocket(m_socket)) == SocketCallFailed)
        return;
    m_socket = INVALID_SOCKET;
    SetPeer(0, 0);
    m_connected = false;
    // Unsent bytes are discarded, and the failure flag is lifted so that the next connection can
    // send.
    ResetSendQueue();
}

QByteArray TCustomWinSocket::GetLocalAddress() {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (m_socket == INVALID_SOCKET)
        return QByteArray();
    Endpoint local;
    if (getsockname(m_socket, &local) == SOCKET_ERROR)
        return QByteArray();
    return inet_ntoa(local.address);
}

// ---------------------------------------------------------------------------------------------
// TClientWinSocket

TClientWinSocket::TClientWinSocket(TSocket ASocket, QObject *parent)
    : TCustomWinSocket(ASocket, parent) {}

// Starts a connection in steps: seLookup, the name lookup if there is a host, seConnecting, and
// later seConnect. Host wins over Address; with neither, the new handle stays unconnected. The
// call returns before the outcome is known.
void TClientWinSocket::Open(const QString &Host, const QString &Address, int Port) {
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        // A handle that exists but is not connected belongs to an attempt still under way. It is
        // closed directly, not through Disconnect, so no seDisconnect is raised for it.
        if (SocketHandle() != INVALID_SOCKET && !Connected()) {
            // An earlier attempt is still resolving or connecting: it is given up quietly, so
            // its socket neither leaks nor connects behind the new one's back.
            if (LookupPending())
                Disconnect(INVALID_SOCKET); // cancels the lookup only
            Sink()->select(INVALID_SOCKET, 0);
            closesocket(SocketHandle());
            SetSocketHandle(INVALID_SOCKET);
        }
        SetSocketHandle(winsock::socket());
    }
    QPointer<TClientWinSocket> self(this);
    Event(seLookup);
    if (!self)
        return;
    if (!Host.isEmpty()) {
        // Kept in a member because the lookup answers later, and with addresses only.
        m_lookupPort = Port;
        AsyncLookup(Host.toUtf8());
        return;
    }
    if (Address.isEmpty())
        return;
    m_lookupPort = Port;
    StartConnect(inet_addr(Address.toLatin1()));
}

// Shared by the direct route and the lookup route. The peer is set first so that the seConnecting
// handler can read it, and the notifications are requested before connecting so that the result is
// not missed.
void TClientWinSocket::StartConnect(quint32 Address) {
    SetPeer(Address, quint16(m_lookupPort));
    AsyncInitSocket(kClientMask);
    QPointer<TClientWinSocket> self(this);
    Event(seConnecting);
    if (!self)
        return;
    // The result is not looked at: a failure at once still arrives as a connect notification.
    ConnectTo(Address, quint16(m_lookupPort));
}

// A failed lookup raises no error event: the owner sees seDisconnect, although seConnect never
// came. Of several addresses the first is tried and the rest are ignored.
void TClientWinSocket::LookupDone(int Error, const QList<quint32> &Addresses) {
    if (Error != 0) {
        Disconnect(SocketHandle());
        return;
    }
    if (Addresses.isEmpty())
        return;
    StartConnect(Addresses.first());
}

void TClientWinSocket::Connect(TSocket) {
    // Set before the event, because SendBuf refuses data while unconnected and a handler may want
    // to send at once.
    SetConnected(true);
    Event(seConnect);
}

// ---------------------------------------------------------------------------------------------
// Components

TAbstractSocket::TAbstractSocket(QObject *parent) : QObject(parent) {}

// Does not change m_active itself; TCustomSocket::Event does when the socket reports. After
// SetActive(true) a client stays inactive until seConnect, and a second call in between makes Open
// replace the first attempt.
void TAbstractSocket::SetActive(bool Value) {
    if (Value == m_active)
        return;
    DoActivate(Value);
}

// A value that differs only in letter case is ignored and the old spelling stays. A change affects
// the next Open, not a running connection.
void TAbstractSocket::SetAddress(const QString &Value) {
    if (QString::compare(Value, m_address, Qt::CaseInsensitive) != 0)
        m_address = Value;
}

void TAbstractSocket::SetHost(const QString &Value) {
    if (QString::compare(Value, m_host, Qt::CaseInsensitive) != 0)
        m_host = Value;
}

void TAbstractSocket::SetPort(int Value) {
    if (Value != m_port)
        m_port = Value;
}

TCustomSocket::TCustomSocket(QObject *parent) : TAbstractSocket(parent) {}

// Turns the socket's event into the component's own handler call. The handler is copied into a
// local first, so it stays valid even if it reassigns itself or destroys the component.
void TCustomSocket::Event(TCustomWinSocket *Socket, TSocketEvent SocketEvent) {
    TSocketNotifyEvent handler;
    switch (SocketEvent) {
    case seLookup:
        handler = OnLookup;
        break;
    case seConnecting:
        handler = OnConnecting;
        break;
    case seConnect:
        m_active = true;
        handler = OnConnect;
        break;
    case seDisconnect:
        // Updated before the handler runs, so OnDisconnect already sees the component as inactive,
        // though the handle is still open.
        m_active = false;
        handler = OnDisconnect;
        break;
    case seListen:
        m_active = true;
        handler = OnListen;
        break;
    case seAccept:
        handler = OnAccept;
        break;
    case seWrite:
        handler = OnWrite;
        break;
    case seRead:
        handler = OnRead;
        break;
    }
    if (handler)
        handler(this, Socket);
}

void TCustomSocket::Error(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode) {
    const TSocketErrorEvent handler = OnError;
    if (handler)
        handler(this, Socket, ErrorEvent, ErrorCode);
}

// Both callbacks capture this component, and the socket object is kept for its whole life; each
// connection only changes the handle inside it.
TClientSocket::TClientSocket(QObject *parent) : TCustomSocket(parent) {
    m_socket = new TClientWinSocket(INVALID_SOCKET, this);
    m_socket->OnSocketEvent = [this](TCustomWinSocket *s, TSocketEvent e) { Event(s, e); };
    m_socket->OnErrorEvent = [this](TCustomWinSocket *s, TErrorEvent e, int &code) {
        Error(s, e, code);
    };
}

// Deleted here, while the component's members still exist; QObject's own child cleanup would run
// after they are gone.
TClientSocket::~TClientSocket() { delete m_socket; }

// While OnDisconnect runs for an established connection, the socket still counts as connected, so
// activating there opens nothing. Reconnect after the handler has returned.
void TClientSocket::DoActivate(bool Value) {
    if (Value) {
        if (!m_socket->Connected())
            m_socket->Open(m_host, m_address, m_port);
    } else if (m_socket->Connected()) {
        m_socket->Disconnect(m_socket->SocketHandle());
    }
}

// ---------------------------------------------------------------------------------------------
// Server side

TServerWinSocket::TServerWinSocket(TSocket ASocket, QObject *parent)
    : TCustomWinSocket(ASocket, parent) {}

// The callbacks are cleared first so that closing stays silent. Disconnect must run here, while
// the connection list still exists, because the clients remove themselves from it.
TServerWinSocket::~TServerWinSocket() {
    OnSocketEvent = nullptr;
    OnErrorEvent = nullptr;
    Disconnect(SocketHandle());
}

void TServerWinSocket::Listen(int Port) {
    SetSocketHandle(winsock::socket());
    QPointer<TServerWinSocket> self(this);
    Event(seLookup);
    if (!self)
        return;
    const TSocket s = SocketHandle();
    SetPeer(0, quint16(Port));
    CheckSocketResult(winsock::bind(s, Endpoint{0, quint16(Port)}));
    // Asked for before listening starts, so that the first connection is noticed.
    AsyncInitSocket(FD_ACCEPT);
    Event(seListen);
    if (!self)
        return;
    CheckSocketResult(winsock::listen(s, 5));
    // A seListen handler may have closed or replaced the handle; the state is set only if it is
    // still the one prepared here.
    if (s == SocketHandle())
        SetConnected(true);
}

int TServerWinSocket::ActiveConnections() const {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    return int(m_connections.size());
}

// An index out of range gives null, since the list may have shrunk after the caller read
// ActiveConnections.
TServerClientWinSocket *TServerWinSocket::Connections(int Index) const {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    return Index >= 0 && Index < m_connections.size() ? m_connections.at(Index) : nullptr;
}

void TServerWinSocket::AddClient(TServerClientWinSocket *Client) {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    if (!m_connections.contains(Client))
        m_connections.append(Client);
}

void TServerWinSocket::RemoveClient(TServerClientWinSocket *Client) {
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    m_connections.removeAll(Client);
}

// Takes in one connection per notification. The new socket lists itself in its constructor; then
// OnClientConnect is raised through ClientEvent, and seAccept goes to the server's own callback.
void TServerWinSocket::Accept(TSocket Socket) {
    if (Socket == INVALID_SOCKET || Socket != SocketHandle())
        return;
    Endpoint peer;
    const TSocket s = Sink()->accept(&peer);
    // The waiting connection may have vanished before it was taken; then there is nothing to
    // report.
    if (s == INVALID_SOCKET)
        return;
    auto *client = new TServerClientWinSocket(s, this);
    client->SetPeer(peer.address, peer.port);
    QPointer<TServerClientWinSocket> guard(client);
    QPointer<TServerWinSocket> self(this);
    // The connection's reports below belong to this notification: a handler that closes it and
    // runs a nested loop must still find it there, so it is freed only once they are done.
    ++client->m_depth;
    // Runs on each way out, including an exception from a handler, so the depth cannot stay raised
    // and block the freeing for good.
    auto done = qScopeGuard([&] {
        if (guard && --guard->m_depth == 0)
            guard->DispatchFinished();
    });
    client->AsyncInitSocket(kClientMask);
    client->Event(seConnect);
    if (!self || !guard)
        return;
    const TSocketEventEvent callback = OnSocketEvent;
    if (callback)
        callback(client, seAccept);
}

// Destroys the accepted connections first, newest to oldest and without OnClientDisconnect, then
// closes the listening handle through the base class, which raises seDisconnect for the server.
void TServerWinSocket::Disconnect(TSocket Socket) {
    auto lock = m_lock;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    for (;;) {
        TServerClientWinSocket *last = nullptr;
        {
            // The lock covers picking the connection but not deleting it, so the list is free
            // while the destructor works.
            std::lock_guard<std::recursive_mutex> list(m_listLock);
            if (m_connections.isEmpty())
                break;
            last = m_connections.last();
        }
        delete last; // leaves the list, closes without a report
    }
    TCustomWinSocket::Disconnect(Socket);
}

void TServerWinSocket::ClientEvent(TCustomWinSocket *Socket, TSocketEvent SocketEvent) {
    switch (SocketEvent) {
    case seConnect:
        ClientConnect(Socket);
        break;
    case seDisconnect: {
        // The handler may delete the connection itself. If it does not, freeing is queued, because
        // the connection's Disconnect still has to close the handle after this event returns.
        QPointer<TCustomWinSocket> guard(Socket);
        ClientDisconnect(Socket);
        if (guard)
            static_cast<TServerClientWinSocket *>(Socket)->DeferFree();
        break;
    }
    case seRead:
        ClientRead(Socket);
        break;
    case seWrite:
        ClientWrite(Socket);
        break;
    default:
        break;
    }
}

// The handler is copied before the call, as in the other client reports, so replacing it from
// inside is harmless. It gets the server socket as sender and the connection as the socket.
void TServerWinSocket::ClientConnect(TCustomWinSocket *Socket) {
    const TSocketNotifyEvent handler = OnClientConnect;
    if (handler)
        handler(this, Socket);
}

void TServerWinSocket::ClientDisconnect(TCustomWinSocket *Socket) {
    const TSocketNotifyEvent handler = OnClientDisconnect;
    if (handler)
        handler(this, Socket);
}

void TServerWinSocket::ClientRead(TCustomWinSocket *Socket) {
    const TSocketNotifyEvent handler = OnClientRead;
    if (handler)
        handler(this, Socket);
}

void TServerWinSocket::ClientWrite(TCustomWinSocket *Socket) {
    const TSocketNotifyEvent handler = OnClientWrite;
    if (handler)
        handler(this, Socket);
}

void TServerWinSocket::ClientErrorEvent(TCustomWinSocket *Socket, TErrorEvent ErrorEvent,
                                        int &ErrorCode) {
    const TSocketErrorEvent handler = OnClientError;
    if (handler)
        handler(this, Socket, ErrorEvent, ErrorCode);
}

// Joins the server's list at once and sends its events to the server, so accepted connections
// share the server's OnClient... handlers.
TServerClientWinSocket::TServerClientWinSocket(TSocket Socket, TServerWinSocket *ServerWinSocket)
    : TCustomWinSocket(Socket, ServerWinSocket), m_server(ServerWinSocket) {
    m_server->AddClient(this);
    OnSocketEvent = [server = m_server](TCustomWinSocket *s, TSocketEvent e) {
        server->ClientEvent(s, e);
    };
    OnErrorEvent = [server = m_server](TCustomWinSocket *s, TErrorEvent e, int &code) {
        server->ClientErrorEvent(s, e, code);
    };
}

TServerClientWinSocket::~TServerClientWinSocket() {
    OnSocketEvent = nullptr;
    OnErrorEvent = nullptr;
    // Leaving the list here is what lets the loop in TServerWinSocket::Disconnect come to an end.
    if (m_server)
        m_server->RemoveClient(this);
}

// Queued rather than immediate: the caller is still inside this object's disconnect.
void TServerClientWinSocket::DeferFree() {
    QMetaObject::invokeMethod(
        this, [this] { DeferFreeMessage(); }, Qt::QueuedConnection);
}

void TServerClientWinSocket::DeferFreeMessage() {
    // Still inside one of its own notifications (a handler running a nested loop): free it once
    // that notification has been handled.
    if (DispatchDepth() > 0) {
        m_freePending = true;
        return;
    }
    delete this;
}

// Posts the free again instead of deleting, because the notification that calls this is still on
// the stack.
void TServerClientWinSocket::DispatchFinished() {
    if (m_freePending) {
        m_freePending = false;
        DeferFree();
    }
}

TCustomServerSocket::TCustomServerSocket(QObject *parent) : TCustomSocket(parent) {
    m_serverSocket = new TServerWinSocket(INVALID_SOCKET, this);
    m_serverSocket->OnSocketEvent = [this](TCustomWinSocket *s, TSocketEvent e) { Event(s, e); };
    m_serverSocket->OnErrorEvent = [this](TCustomWinSocket *s, TErrorEvent e, int &code) {
        Error(s, e, code);
    };
}

TCustomServerSocket::~TCustomServerSocket() { delete m_serverSocket; }

// Goes by the listening state of the socket, which Listen sets last, and not by m_active, which
// turns true earlier, at seListen.
void TCustomServerSocket::DoActivate(bool Value) {
    if (Value == m_serverSocket->Connected())
        return;
    if (Value)
        m_serverSocket->Listen(m_port);
    else
        m_serverSocket->Disconnect(m_serverSocket->SocketHandle());
}

// These initialisers read m_serverSocket, which is valid because the base constructor has run
// first and made it.
TServerSocket::TServerSocket(QObject *parent)
    : TCustomServerSocket(parent), OnClientConnect(m_serverSocket->OnClientConnect),
      OnClientDisconnect(m_serverSocket->OnClientDisconnect),
      OnClientRead(m_serverSocket->OnClientRead), OnClientWrite(m_serverSocket->OnClientWrite),
      OnClientError(m_serverSocket->OnClientError) {}
