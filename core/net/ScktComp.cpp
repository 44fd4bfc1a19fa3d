/*
 * Runs non-blocking client and listening sockets and turns their notifications into component
 * events. The AsyncSelect sink calls SocketMessage, which passes each notice to Connect, Read,
 * Write, Accept or Disconnect; these raise Event, which reaches the owner's handler through
 * OnSocketEvent. Outgoing bytes go straight to the socket or wait in FSendQueue for the next write
 * notice. FLock guards the handle, the queue and the flags, since other threads may send; it is
 * let go before handlers are called. A failed send or receive is noted once, reported on the
 * object's thread, and then closes the socket.
 */
#include "core/net/ScktComp.h"

#include "core/wire/Guard.h"
#include "platform/winsock/HostLookup.h"

#include <QScopeGuard>
#include <QThread>

using namespace winsock;

namespace {

// The notice that carried the error decides how it is reported: a refused connection arrives with
// FD_CONNECT and becomes eeConnect.
TErrorEvent ErrorEventOf(int kind) {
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

// 1 + 2 + 16 + 32. FD_ACCEPT is left to the listening socket, which selects it alone.
constexpr int kClientMask = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE; // 51

} // namespace

int CheckSocketResult(int result) {
    if (result != SOCKET_ERROR)
        return kSocketCallSucceeded;
    // Would-block is kept apart from failure, as it is an ordinary answer of a non-blocking
    // socket. The last error must be read before another socket call can replace it.
    return WSAGetLastError() == WSAEWOULDBLOCK ? kSocketWouldBlock : SocketCallFailed;
}

// ---------------------------------------------------------------------------------------------
// TCustomWinSocket

TCustomWinSocket::TDispatchScope::TDispatchScope(TCustomWinSocket *Socket) : FSocket(Socket) {
    // Counts the handlers running on a socket, nested ones included. If a read handler runs a loop
    // in which a close is delivered, the depth goes 1, 2, 1, 0, and only the step to 0 calls
    // DispatchFinished.
    if (Socket)
        ++Socket->FDispatchDepth;
}

TCustomWinSocket::TDispatchScope::~TDispatchScope() {
    if (FSocket && --FSocket->FDispatchDepth == 0)
        FSocket->DispatchFinished();
}

TCustomWinSocket::TCustomWinSocket(TSocket ASocket, QObject *parent)
    : QObject(parent), FSocket(ASocket), FConnected(ASocket != INVALID_SOCKET) {
    if (ASocket != INVALID_SOCKET)
        ++FSerial;
}

TCustomWinSocket::~TCustomWinSocket() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Nothing is reported while the object goes.
    OnSocketEvent = nullptr;
    OnErrorEvent = nullptr;
    // The lookup's callback holds a pointer to this object, so it must be cancelled before the
    // object is gone.
    if (FLookup) {
        HostLookup::Cancel(FLookup);
        FLookup = 0;
    }
    if (FSink)
        FSink->Select(INVALID_SOCKET, 0);
    if (FSocket != INVALID_SOCKET) {
        closesocket(FSocket);
        FSocket = INVALID_SOCKET;
    }
    FConnected = false;
}

// Made on first use. StartConnect and Accept bring this about through AsyncInitSocket before they
// raise their next event, so the sink is there by the time a connect handler sends.
AsyncSelect *TCustomWinSocket::Sink() {
    if (!FSink) {
        FSink = new AsyncSelect(this);
        FSink->SetHandler(
            [this](TSocket socket, int kind, int error) { SocketMessage(socket, kind, error); });
    }
    return FSink;
}

// The lock is recursive, so accessors like this one may also be called by methods that already
// hold it, as Open does.
TSocket TCustomWinSocket::SocketHandle() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FSocket;
}

bool TCustomWinSocket::Connected() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FConnected;
}

bool TCustomWinSocket::LookupPending() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FLookup != 0;
}

int TCustomWinSocket::SendQueueLength() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // With 1000 bytes queued and 300 of them sent, 700 still wait.
    return int(FSendQueue.size() - FSendOffset);
}

// Takes over a new handle without closing the former one; Open closes an unfinished attempt's
// handle before it calls this.
void TCustomWinSocket::SetSocketHandle(TSocket Socket) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FSocket = Socket;
    // Numbers the sockets this object has held, because the system may give a new socket the
    // descriptor number of a closed one. NoteFailure's queued report compares it.
    ++FSerial;
    ResetSendQueue();
}

void TCustomWinSocket::SetConnected(bool Value) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FConnected = Value;
}

void TCustomWinSocket::SetPeer(quint32 Address, quint16 Port) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FPeerAddress = Address;
    FPeerPort = Port;
}

// The caller holds the lock. Clearing FFailed lets sends and receives through again, so this
// belongs to a close or a new handle and not to the middle of a failure.
void TCustomWinSocket::ResetSendQueue() {
    FSendQueue.clear();
    FSendOffset = 0;
    FFailed = false;
}

QByteArray TCustomWinSocket::RemoteAddress() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return inet_ntoa(FPeerAddress);
}

int TCustomWinSocket::RemotePort() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FPeerPort;
}

void TCustomWinSocket::Event(TSocketEvent SocketEvent) {
    // A copy: the handler may destroy this object.
    const TSocketEventEvent callback = OnSocketEvent;
    if (!callback)
        return;
    // While the handler runs, the depth is above 0, which keeps DeferFreeMessage from freeing the
    // object under it.
    TDispatchScope scope(this);
    callback(this, SocketEvent);
}

void TCustomWinSocket::Error(TErrorEvent ErrorEvent, int &ErrorCode) {
    const TSocketErrorCallback callback = OnErrorEvent;
    if (!callback)
        return;
    TDispatchScope scope(this);
    callback(this, ErrorEvent, ErrorCode);
}

void TCustomWinSocket::AsyncInitSocket(int Mask) { Sink()->Select(SocketHandle(), Mask); }

void TCustomWinSocket::ConnectTo(quint32 Address, quint16 Port) {
    CheckSocketResult(Sink()->Connect(Endpoint{Address, Port}));
}

void TCustomWinSocket::AsyncLookup(const QByteArray &Name) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FLookup)
        HostLookup::Cancel(FLookup);
    // The callback clears FLookup before LookupDone runs, since LookupDone may call Disconnect,
    // which would otherwise cancel a lookup that has already finished. The lock is let go in
    // between, as LookupDone raises events.
    FLookup = HostLookup::Start(Name, this, [this](int error, const QList<quint32> &addresses) {
        {
            std::lock_guard<std::recursive_mutex> done(FLock);
            FLookup = 0;
        }
        TDispatchScope scope(this);
        GuardHandler("socket lookup", [&] { LookupDone(error, addresses); });
    });
}

void TCustomWinSocket::LookupDone(int, const QList<quint32> &) {}

void TCustomWinSocket::SocketMessage(TSocket Socket, int Kind, int ErrorCode) {
    {
        // A failed send or receive is being reported: the sink's word on the same fault (the
        // read notifier seeing the reset) must not close the socket under a running OnError;
        // the report closes it once OnError has returned.
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (FFailed)
            return;
    }
    TDispatchScope scope(this);
    GuardHandler("socket notification", [&] {
        // A notice with an error goes to OnError alone. Unlike ReportFailure, this path does not
        // close the socket afterwards; closing is left to the handler, as
        // TQelFileClient::SocketError does.
        if (ErrorCode != 0) {
            int code = ErrorCode;
            Error(ErrorEventOf(Kind), code);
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
}

// Plain sockets do nothing on an accept or a connect: TServerWinSocket supplies the first, and
// TClientWinSocket the second together with LookupDone.
void TCustomWinSocket::Accept(TSocket) {}

void TCustomWinSocket::Connect(TSocket) {}

void TCustomWinSocket::Read(TSocket Socket) {
    // A notice may still arrive for a handle that has since been closed or replaced; it must not
    // be taken for data on the present one.
    if (Socket != INVALID_SOCKET && Socket == SocketHandle())
        Event(seRead);
}

void TCustomWinSocket::Write(TSocket Socket) {
    if (Socket == INVALID_SOCKET || Socket != SocketHandle())
        return;
    FlushSendQueue();
}

// Sends what waits from FSendOffset on, moving the offset instead of cutting the front off the
// queue after each piece. With nothing queued the loop is passed over and only seWrite is raised,
// which tells the owner that it may send.
void TCustomWinSocket::FlushSendQueue() {
    TFailure failure;
    bool failed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (FFailed)
            return; // its report closes the socket
        while (FSendOffset < FSendQueue.size()) {
            // At most 1 MiB per call: 2500000 waiting bytes go as 1048576, 1048576 and 402848.
            const int chunk = int(qMin<qsizetype>(FSendQueue.size() - FSendOffset, 1 << 20));
            const int sent = Sink()->Send(FSendQueue.constData() + FSendOffset, chunk);
            if (sent == SOCKET_ERROR) {
                const int error = WSAGetLastError();
                if (error == WSAEWOULDBLOCK)
                    return; // the sink reports the next chance to write
                failure = NoteFailure(eeSend, error);
                failed = true;
                break;
            }
            FSendOffset += sent;
            // A short send means the socket takes no more for now. The offset already stands
            // behind the sent part, so the next write notice goes on from there, and seWrite waits
            // until the queue is empty.
            if (sent < chunk)
                return;
        }
        if (!failed) {
            FSendQueue.clear();
            FSendOffset = 0;
        }
    }
    // Reported only here, after the lock is released, because OnError may take its time or call
    // back into this object.
    if (failed) {
        if (failure.Due)
            ReportFailure(failure);
        return;
    }
    // Everything queued is on its way: the socket can take data again.
    Event(seWrite);
}

// On the object's own thread the failure comes back with Due set, and the caller reports it once
// it has released the lock. On another thread the report is queued, and the caller gets an empty
// failure, so it reports nothing itself.
TCustomWinSocket::TFailure TCustomWinSocket::NoteFailure(TErrorEvent ErrorEvent, int Code) {
    // Under the lock. Until the report has closed the socket every send and receive is refused,
    // so a failure is reported once whichever thread meets it first.
    FFailed = true;
    // Bytes still waiting are dropped: the connection is about to close and they can no longer be
    // sent.
    FSendQueue.clear();
    FSendOffset = 0;
    TFailure failure;
    failure.ErrorEvent = ErrorEvent;
    failure.Code = Code;
    failure.Socket = FSocket;
    if (QThread::currentThread() == thread()) {
        failure.Due = true;
        return failure;
    }
    // On another thread (the voice link's): reported on the GUI thread, where the notifiers
    // live.
    const quint64 serial = FSerial;
    QMetaObject::invokeMethod(
        this,
        [this, failure, serial] {
            {
                std::lock_guard<std::recursive_mutex> guard(FLock);
                // By the time the queued report runs, the socket may have been closed or replaced.
                // The handle alone does not show this when its number was reused, hence the
                // serial; a cleared FFailed means the fault has been dealt with.
                if (failure.Socket != FSocket || serial != FSerial || !FFailed)
                    return;
            }
            TDispatchScope scope(this);
            GuardHandler("socket failure report", [&] { ReportFailure(failure); });
        },
        Qt::QueuedConnection);
    return TFailure();
}

void TCustomWinSocket::ReportFailure(const TFailure &Failure) {
    // Without the lock, on the GUI thread: OnError, then the close (also when OnError raised).
    QPointer<TCustomWinSocket> self(this);
    int code = Failure.Code;
    try {
        Error(Failure.ErrorEvent, code);
    } catch (...) {
        if (self)
            Disconnect(Failure.Socket);
        throw;
    }
    if (self)
        Disconnect(Failure.Socket);
}

int TCustomWinSocket::SendText(const QByteArray &Text) {
    return SendBuf(Text.constData(), int(Text.size()));
}

// Returns Count once all the bytes are sent or queued, so Count does not mean they have left. It
// returns 0 when there is no connection or nothing to send, and -1 after a failure. It may be
// called from another thread, in which case NoteFailure moves the report to the object's thread.
int TCustomWinSocket::SendBuf(const void *Buf, int Count) {
    TFailure failure;
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (!FConnected || FSocket == INVALID_SOCKET || Count <= 0 || !Buf)
            return 0;
        if (FFailed)
            return -1;
        const char *data = static_cast<const char *>(Buf);
        if (FSendOffset < FSendQueue.size()) {
            // Earlier bytes still wait: these go after them, in order.
            FSendQueue.append(data, Count);
            return Count;
        }
        FSendQueue.clear();
        FSendOffset = 0;
        const int sent = Sink()->Send(data, Count);
        if (sent == Count)
            return Count;
        // If 300 of 1000 bytes were taken, the other 700 are queued and the caller still gets
        // 1000: it must not send the rest again.
        if (sent >= 0) {
            FSendQueue.append(data + sent, Count - sent);
            return Count;
        }
        const int error = WSAGetLastError();
        // Nothing was taken at all, so the whole text waits for the next write notice.
        if (error == WSAEWOULDBLOCK) {
            FSendQueue.append(data, Count);
            return Count;
        }
        failure = NoteFailure(eeSend, error);
    }
    if (failure.Due)
        ReportFailure(failure);
    return -1;
}

// A result of 0 can mean that nothing waits, that there is no connection, or that the query
// failed.
int TCustomWinSocket::ReceiveLength() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!FConnected || FSocket == INVALID_SOCKET)
        return 0;
    int count = 0;
    if (bytesAvailable(FSocket, &count) == SOCKET_ERROR)
        return 0;
    return count;
}

// A Count of -1 only asks how many bytes wait and reads nothing. Otherwise the result is the
// number of bytes read, 0 without a connection, or an error value. Would-block gives that value
// too, but only a real failure is noted and reported.
int TCustomWinSocket::ReceiveBuf(void *Buf, int Count) {
    TFailure failure;
    int received = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (Count == -1)
            return ReceiveLength();
        if (!FConnected || FSocket == INVALID_SOCKET || Count < 0 || (!Buf && Count > 0))
            return 0;
        if (FFailed)
            return -1;
        received = Sink()->Recv(static_cast<char *>(Buf), Count);
        if (received == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK)
                failure = NoteFailure(eeReceive, error);
        }
    }
    if (failure.Due)
        ReportFailure(failure);
    return received;
}

QByteArray TCustomWinSocket::ReceiveText() {
    const int length = ReceiveLength();
    QByteArray text(length, '\0');
    const int received = ReceiveBuf(text.data(), length);
    if (received <= 0)
        return QByteArray();
    // The read may bring fewer bytes than were counted; the zero bytes the text was filled with
    // must not pass for data.
    text.truncate(received);
    return text;
}

void TCustomWinSocket::Close() { Disconnect(SocketHandle()); }

// The common way to close: a pending lookup is cancelled whatever handle is given, then the handle
// must be the current one. A late notice for an older socket therefore cannot close its successor,
// and closing a closed socket does nothing.
void TCustomWinSocket::Disconnect(TSocket Socket) {
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (FLookup) {
            HostLookup::Cancel(FLookup);
            FLookup = 0;
        }
        // A handler of the disconnect that disconnects again only ends up here once.
        if (Socket == INVALID_SOCKET || Socket != FSocket || FDisconnecting)
            return;
        FDisconnecting = true;
    }
    // Declared before the guard below and so destroyed after it: the handle is closed before
    // DispatchFinished can set off the freeing of an accepted connection.
    TDispatchScope scope(this);
    // The socket closes also when the handler raises; the exception goes on to the caller.
    auto close = qScopeGuard([&] {
        // The handler deleted this object; its destructor has closed the handle, and no member may
        // be touched any more.
        if (!scope.Alive())
            return;
        std::lock_guard<std::recursive_mutex> guard(FLock);
        FDisconnecting = false;
        CloseHandle(Socket);
    });
    // OnDisconnect runs while the socket is still open, without the lock.
    Event(seDisconnect);
}

// The caller holds the lock. The fields are reset only after the close has gone through, with a
// would-block answer counted as done.
void TCustomWinSocket::CloseHandle(TSocket Socket) {
    if (Socket != FSocket)
        return;
    // The notifiers go before the descriptor, so none ever watches a closed or reused number.
    if (FSink)
        FSink->Select(INVALID_SOCKET, 0);
    if (CheckSocketResult(closesocket(FSocket)) == SocketCallFailed)
        return;
    FSocket = INVALID_SOCKET;
    SetPeer(0, 0);
    FConnected = false;
    ResetSendQueue();
}

// Closes without raising an event, for sockets whose owner was never told of a connection: a
// given-up attempt in Open and a failed Listen. It does not cancel a lookup; Open does that first.
void TCustomWinSocket::CloseQuietly() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FSink)
        FSink->Select(INVALID_SOCKET, 0);
    if (FSocket != INVALID_SOCKET)
        closesocket(FSocket);
    FSocket = INVALID_SOCKET;
    SetPeer(0, 0);
    FConnected = false;
    ResetSendQueue();
}

QByteArray TCustomWinSocket::GetLocalAddress() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FSocket == INVALID_SOCKET)
        return QByteArray();
    Endpoint local;
    if (getsockname(FSocket, &local) == SOCKET_ERROR)
        return QByteArray();
    return inet_ntoa(local.address);
}

// ---------------------------------------------------------------------------------------------
// TClientWinSocket

TClientWinSocket::TClientWinSocket(TSocket ASocket, QObject *parent)
    : TCustomWinSocket(ASocket, parent) {}

// Returns before the connection stands; the outcome comes as an event. Host wins over Address:
// with Host set, Address is not looked at. seLookup is raised in both cases.
void TClientWinSocket::Open(const QString &Host, const QString &Address, int Port) {
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (SocketHandle() != INVALID_SOCKET && !Connected()) {
            // An earlier attempt is still resolving or connecting: it is given up quietly, so
            // its socket neither leaks nor connects behind the new one's back.
            if (LookupPending())
                Disconnect(INVALID_SOCKET); // cancels the lookup only
            CloseQuietly();
        }
        SetSocketHandle(winsock::socket());
    }
    // Handlers of seLookup may delete this object, and the code below still needs its members.
    QPointer<TClientWinSocket> self(this);
    Event(seLookup);
    if (!self)
        return;
    if (!Host.isEmpty()) {
        // Kept in a field because the lookup ends after this call has returned; LookupDone hands
        // only the address to StartConnect.
        FLookupPort = Port;
        AsyncLookup(Host.toUtf8());
        return;
    }
    if (Address.isEmpty())
        return;
    FLookupPort = Port;
    StartConnect(inet_addr(Address.toLatin1()));
}

void TClientWinSocket::StartConnect(quint32 Address) {
    SetPeer(Address, quint16(FLookupPort));
    // The notices are selected before the connect begins, so that its outcome finds someone
    // listening for it.
    AsyncInitSocket(kClientMask);
    QPointer<TClientWinSocket> self(this);
    Event(seConnecting);
    if (!self)
        return;
    // The result is not looked at: a failure at once still arrives as a connect notification.
    ConnectTo(Address, quint16(FLookupPort));
}

void TClientWinSocket::LookupDone(int Error, const QList<quint32> &Addresses) {
    // A failed lookup shows up as OnDisconnect, not as OnError, and its code is not passed on.
    // TQelFileClient relies on this to release a request whose host was not found.
    if (Error != 0) {
        Disconnect(SocketHandle());
        return;
    }
    if (Addresses.isEmpty())
        return;
    // Only the first address is tried, even when the lookup brings several.
    StartConnect(Addresses.first());
}

void TClientWinSocket::Connect(TSocket) {
    // Set before the event, since SendBuf takes nothing while FConnected is false: a handler that
    // sends from OnConnect, as TQelFileClient does, would lose its request.
    SetConnected(true);
    Event(seConnect);
}

// ---------------------------------------------------------------------------------------------
// Components

TAbstractSocket::TAbstractSocket(QObject *parent) : QObject(parent) {}

// FActive is not changed here but in TCustomSocket::Event, once the connection stands or ends.
// While a client is still connecting it stays false, so SetActive(false) returns at once; an
// attempt is given up through the socket's Close, as TQelFileClient::TimedOut does.
void TAbstractSocket::SetActive(bool Value) {
    if (Value == FActive)
        return;
    DoActivate(Value);
}

void TAbstractSocket::SetAddress(const QString &Value) {
    if (QString::compare(Value, FAddress, Qt::CaseInsensitive) != 0)
        FAddress = Value;
}

void TAbstractSocket::SetHost(const QString &Value) {
    // Host names do not depend on case, so a value that differs only in case leaves the stored one
    // as it was.
    if (QString::compare(Value, FHost, Qt::CaseInsensitive) != 0)
        FHost = Value;
}

void TAbstractSocket::SetPort(int Value) {
    if (Value != FPort)
        FPort = Value;
}

TCustomSocket::TCustomSocket(QObject *parent) : TAbstractSocket(parent) {}

void TCustomSocket::Event(TCustomWinSocket *Socket, TSocketEvent SocketEvent) {
    // A copy, so the handler may replace itself or delete the component while it runs. FActive is
    // set before the call: in OnConnect it is already true, and in OnDisconnect already false
    // although the socket is still open.
    TSocketNotifyEvent handler;
    switch (SocketEvent) {
    case seLookup:
        handler = OnLookup;
        break;
    case seConnecting:
        handler = OnConnecting;
        break;
    case seConnect:
        FActive = true;
        handler = OnConnect;
        break;
    case seDisconnect:
        FActive = false;
        handler = OnDisconnect;
        break;
    case seListen:
        FActive = true;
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

TClientSocket::TClientSocket(QObject *parent) : TCustomSocket(parent) {
    // The socket has no handle yet; Open creates one. Its callbacks lead back to this component,
    // which puts itself in front as the sender.
    FSocket = new TClientWinSocket(INVALID_SOCKET, this);
    FSocket->OnSocketEvent = [this](TCustomWinSocket *socket, TSocketEvent event) {
        Event(socket, event);
    };
    FSocket->OnErrorEvent = [this](TCustomWinSocket *socket, TErrorEvent event, int &code) {
        Error(socket, event, code);
    };
}

// Deleted here and not left to QObject's child clean-up, which would run only after this
// component's own members are gone.
TClientSocket::~TClientSocket() { delete FSocket; }

void TClientSocket::DoActivate(bool Value) {
    if (Value) {
        if (!FSocket->Connected())
            FSocket->Open(FHost, FAddress, FPort);
    } else if (FSocket->Connected()) {
        FSocket->Disconnect(FSocket->SocketHandle());
    }
}

// ---------------------------------------------------------------------------------------------
// Server side

TServerWinSocket::TServerWinSocket(TSocket ASocket, QObject *parent)
    : TCustomWinSocket(ASocket, parent) {}

// With the callbacks cleared, the close below is not reported. It must happen here, while the
// connection list and its lock exist, because each connection takes itself off that list as it is
// deleted.
TServerWinSocket::~TServerWinSocket() {
    OnSocketEvent = nullptr;
    OnErrorEvent = nullptr;
    Disconnect(SocketHandle());
}

void TServerWinSocket::Listen(int Port, const QString &BindAddress) {
    SetSocketHandle(winsock::socket());
    QPointer<TServerWinSocket> self(this);
    Event(seLookup);
    if (!self)
        return;
    const TSocket socket = SocketHandle();
    // An empty text gives 0, which binds to all local interfaces. A text that does not parse gives
    // 0xFFFFFFFF, which is caught below.
    const quint32 address = BindAddress.isEmpty() ? 0 : inet_addr(BindAddress.toLatin1());
    SetPeer(address, quint16(Port));
    // Listening before OnListen: a failure is known before Active is set, and a socket that is
    // not listening never reports itself listening on some port the system picked.
    int code = 0;
    if (address == 0xFFFFFFFFu)
        code = WSAEADDRNOTAVAIL; // a text that does not parse: no address to listen on
    else if (winsock::bind(socket, Endpoint{address, quint16(Port)}) == SOCKET_ERROR ||
             winsock::listen(socket, 5) == SOCKET_ERROR)
        code = WSAGetLastError();
    if (code != 0) {
        // Closed before the report, so that the handler finds a socket it can open again. The code
        // was saved first, as closing may change the last error.
        CloseQuietly();
        Error(eeGeneral, code);
        return;
    }
    AsyncInitSocket(FD_ACCEPT);
    SetConnected(true);
    Event(seListen);
}

int TServerWinSocket::ActiveConnections() const {
    std::lock_guard<std::recursive_mutex> guard(FListLock);
    return int(FConnections.size());
}

TServerClientWinSocket *TServerWinSocket::Connections(int Index) const {
    std::lock_guard<std::recursive_mutex> guard(FListLock);
    // An index out of range gives null. The lock covers the list only, not the life of the
    // connection returned.
    return Index >= 0 && Index < FConnections.size() ? FConnections.at(Index) : nullptr;
}

void TServerWinSocket::AddClient(TServerClientWinSocket *Client) {
    std::lock_guard<std::recursive_mutex> guard(FListLock);
    if (!FConnections.contains(Client))
        FConnections.append(Client);
}

void TServerWinSocket::RemoveClient(TServerClientWinSocket *Client) {
    std::lock_guard<std::recursive_mutex> guard(FListLock);
    FConnections.removeAll(Client);
}

void TServerWinSocket::Accept(TSocket Socket) {
    if (Socket == INVALID_SOCKET || Socket != SocketHandle())
        return;
    Endpoint peer;
    // Takes one connection per notice. If the peer has already gone, there is nothing to accept
    // and nothing is reported.
    const TSocket accepted = Sink()->Accept(&peer);
    if (accepted == INVALID_SOCKET)
        return;
    auto *client = new TServerClientWinSocket(accepted, this);
    client->SetPeer(peer.address, peer.port);
    // The connection's reports below belong to this notification: a handler that closes it and
    // runs a nested loop must still find it there, so it is freed only once they are done.
    TDispatchScope clientScope(client);
    QPointer<TServerWinSocket> self(this);
    client->AsyncInitSocket(kClientMask);
    // The new connection is reported twice: first as seConnect through its own callback, which
    // ends in OnClientConnect, then as seAccept through the listening socket's callback. Notices
    // are selected before either, so the first handler may already send.
    client->Event(seConnect);
    // The first handler may have deleted the server or the connection; the second report needs
    // both.
    if (!self || !clientScope.Alive())
        return;
    const TSocketEventEvent callback = OnSocketEvent;
    if (!callback)
        return;
    TDispatchScope scope(this);
    callback(client, seAccept);
}

void TServerWinSocket::Disconnect(TSocket Socket) {
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        // The list is read afresh each round because deleting a connection removes it through
        // RemoveClient: three connections take three rounds, and the fourth finds the list empty.
        // They go whatever handle was passed, and the listening socket is closed after them.
        for (;;) {
            TServerClientWinSocket *last = nullptr;
            {
                std::lock_guard<std::recursive_mutex> list(FListLock);
                if (FConnections.isEmpty())
                    break;
                last = FConnections.last();
            }
            delete last; // leaves the list, closes without a report
        }
    }
    TCustomWinSocket::Disconnect(Socket);
}

// Receives the events of the accepted connections, whose callbacks all lead here; the listening
// socket's own events go to the component instead.
void TServerWinSocket::ClientEvent(TCustomWinSocket *Socket, TSocketEvent SocketEvent) {
    switch (SocketEvent) {
    case seConnect:
        ClientConnect(Socket);
        break;
    case seDisconnect: {
        // Freed later also when the handler raises, or it would stay until the server closes.
        QPointer<TCustomWinSocket> connection(Socket);
        auto freeLater = qScopeGuard([&] {
            // The cast holds because only TServerClientWinSocket's callback calls ClientEvent. The
            // freeing is merely queued: the connection's Disconnect is still running further up
            // and has yet to close the handle.
            if (connection)
                static_cast<TServerClientWinSocket *>(connection.data())->DeferFree();
        });
        ClientDisconnect(Socket);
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

void TServerWinSocket::ClientConnect(TCustomWinSocket *Socket) {
    // The sender passed to the client handlers is this listening socket, not the component that
    // owns it.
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

TServerClientWinSocket::TServerClientWinSocket(TSocket Socket, TServerWinSocket *ServerWinSocket)
    : TCustomWinSocket(Socket, ServerWinSocket), FServerWinSocket(ServerWinSocket) {
    // Listed from construction on, so a connect handler already finds it in Connections. The
    // callbacks keep a plain way back to the server, which deletes its connections before it goes
    // itself.
    FServerWinSocket->AddClient(this);
    OnSocketEvent = [server = FServerWinSocket](TCustomWinSocket *socket, TSocketEvent event) {
        server->ClientEvent(socket, event);
    };
    OnErrorEvent = [server = FServerWinSocket](TCustomWinSocket *socket, TErrorEvent event,
                                               int &code) {
        server->ClientErrorEvent(socket, event, code);
    };
}

TServerClientWinSocket::~TServerClientWinSocket() {
    OnSocketEvent = nullptr;
    OnErrorEvent = nullptr;
    if (FServerWinSocket)
        FServerWinSocket->RemoveClient(this);
}

// Posted to the event loop so that the deletion happens outside the calls now running. If the
// server deletes the connection first, Qt drops the posted call along with its receiver.
void TServerClientWinSocket::DeferFree() {
    QMetaObject::invokeMethod(
        this, [this] { DeferFreeMessage(); }, Qt::QueuedConnection);
}

void TServerClientWinSocket::DeferFreeMessage() {
    // Still inside one of its own handlers (one running a nested loop): freed once that handler
    // has returned.
    if (DispatchDepth() > 0) {
        // Remembered for DispatchFinished, which the outermost scope calls when the last running
        // handler returns.
        FFreePending = true;
        return;
    }
    delete this;
}

void TServerClientWinSocket::DispatchFinished() {
    // Queued again and not deleted on the spot, because the scope that calls this is still
    // unwinding inside the object's own methods. The flag is cleared first, so one request leads
    // to one posted call.
    if (FFreePending) {
        FFreePending = false;
        DeferFree();
    }
}

TCustomServerSocket::TCustomServerSocket(QObject *parent) : TCustomSocket(parent) {
    FServerSocket = new TServerWinSocket(INVALID_SOCKET, this);
    FServerSocket->OnSocketEvent = [this](TCustomWinSocket *socket, TSocketEvent event) {
        Event(socket, event);
    };
    FServerSocket->OnErrorEvent = [this](TCustomWinSocket *socket, TErrorEvent event, int &code) {
        Error(socket, event, code);
    };
}

TCustomServerSocket::~TCustomServerSocket() { delete FServerSocket; }

void TCustomServerSocket::DoActivate(bool Value) {
    // Compared with the socket's state, as a listening socket counts as connected from Listen on.
    // Asking for the state it already has does nothing, so the port is not bound twice.
    if (Value == FServerSocket->Connected())
        return;
    if (Value)
        FServerSocket->Listen(FPort, FBindAddress);
    else
        FServerSocket->Disconnect(FServerSocket->SocketHandle());
}

// The base constructor has already made FServerSocket when these initialisers name its callbacks;
// that order is needed, since without the socket there would be nothing to refer to.
TServerSocket::TServerSocket(QObject *parent)
    : TCustomServerSocket(parent), OnClientConnect(FServerSocket->OnClientConnect),
      OnClientDisconnect(FServerSocket->OnClientDisconnect),
      OnClientRead(FServerSocket->OnClientRead), OnClientWrite(FServerSocket->OnClientWrite),
      OnClientError(FServerSocket->OnClientError) {}
