// The program's own asynchronous TCP socket components: socket objects that turn readiness
// notifications and host-name lookups into events on the GUI thread, the client socket component
// and the server socket component with its per-connection socket objects.
//
// A socket call that fails never raises and never shows a message: it yields SocketCallFailed
// (555) and the operation carries on; failures reported later by a notification reach the owner
// as OnError. Events are std::function members; an unset one is simply not called.
//
// Sending never loses bytes: what the system does not take at once is kept, in order, in the
// socket object's send queue and sent when the socket can take data again. Sends may come from
// another thread (the voice link); a hard send failure there is reported (OnError, then
// OnDisconnect) later on the GUI thread.
//
// No handler runs under a socket object's lock: each operation decides under the lock what is to
// be reported, releases it, then raises the report. A send from another thread therefore never
// waits for a handler (a message box, a close that joins a media thread).
//
// What a handler raises inside a notification ends that notification's handling and is reported
// once, by GuardHandler; what it raises inside a user's call (writing Active, Close, SendBuf,
// ReceiveBuf) passes back to that caller, after the socket has been closed where the call closes
// it.
#pragma once

#include "platform/winsock/AsyncSelect.h"
#include "platform/winsock/WinSock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <mutex>

// Result codes of a socket call.
constexpr int kSocketCallSucceeded = 0;
constexpr int kSocketWouldBlock = winsock::WSAEWOULDBLOCK; // 10035
constexpr int SocketCallFailed = 555;

// 0 for a call that succeeded (result not SOCKET_ERROR), 10035 for would-block, else 555, taken
// from the calling thread's last error. Never raises, never shows anything.
int CheckSocketResult(int result);

enum TSocketEvent {
    seLookup = 0,
    seConnecting = 1,
    seConnect = 2,
    seDisconnect = 3,
    seListen = 4,
    seAccept = 5,
    seWrite = 6,
    seRead = 7,
};

enum TErrorEvent {
    eeGeneral = 0,
    eeSend = 1,
    eeReceive = 2,
    eeConnect = 3,
    eeDisconnect = 4,
    eeAccept = 5,
};

class TCustomWinSocket;
class TClientWinSocket;
class TServerWinSocket;
class TServerClientWinSocket;

// Handler types seen by users of the components.
using TSocketNotifyEvent = std::function<void(QObject *Sender, TCustomWinSocket *Socket)>;
using TSocketErrorEvent = std::function<void(QObject *Sender, TCustomWinSocket *Socket,
                                             TErrorEvent ErrorEvent, int &ErrorCode)>;
// Callbacks of a socket object, set by the component that owns it.
using TSocketEventEvent = std::function<void(TCustomWinSocket *Socket, TSocketEvent SocketEvent)>;
using TSocketErrorCallback =
    std::function<void(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode)>;

// The socket object: owns one TCP socket.
class TCustomWinSocket : public QObject {
    Q_OBJECT
public:
    explicit TCustomWinSocket(winsock::TSocket ASocket = winsock::INVALID_SOCKET,
                              QObject *parent = nullptr);
    ~TCustomWinSocket() override;

    // Sends the bytes; returns their count once they are sent or queued, 0 when not connected,
    // -1 after a hard failure (reported as OnError eeSend, then OnDisconnect) and for every send
    // after it until the socket has been closed.
    int SendText(const QByteArray &Text);
    int SendBuf(const void *Buf, int Count);
    // Bytes waiting to be read; 0 when not connected.
    int ReceiveLength();
    // Bytes read (0 when the peer has closed), or -1; Count -1 returns ReceiveLength. After a
    // hard failure (reported as OnError eeReceive, then OnDisconnect) -1 without a report.
    int ReceiveBuf(void *Buf, int Count);
    // Exactly the bytes read (any byte value, NUL included); empty when nothing came.
    QByteArray ReceiveText();
    // Disconnect(SocketHandle()).
    void Close();
    // Cancels a pending lookup; when Socket is this object's socket: OnDisconnect while it is
    // still open, then closes it.
    virtual void Disconnect(winsock::TSocket Socket);
    // Dotted IPv4 address of the local end; empty when there is no socket or the query fails.
    QByteArray GetLocalAddress();
    // Dotted IPv4 address and port of the peer; "0.0.0.0" and 0 when closed.
    QByteArray RemoteAddress() const;
    int RemotePort() const;

    winsock::TSocket SocketHandle() const;
    bool Connected() const;
    // Bytes kept for sending once the socket can take data again.
    int SendQueueLength() const;

    // Set by the owning component.
    TSocketEventEvent OnSocketEvent;
    TSocketErrorCallback OnErrorEvent;

    // Request slots of the icon download client; the socket object never touches them.
    QByteArray RequestId;
    QByteArray RequestFileName;
    QByteArray RequestName;
    QByteArray ReplyStream;
    qint32 ReplyLength = 0;

protected:
    // Marks the object as busy in a handler while it lives; when the outermost scope of an
    // object ends, DispatchFinished runs (a connection object whose free request came meanwhile
    // is freed then). It follows the object: one destroyed inside is left alone.
    class TDispatchScope {
    public:
        explicit TDispatchScope(TCustomWinSocket *Socket);
        ~TDispatchScope();
        TDispatchScope(const TDispatchScope &) = delete;
        TDispatchScope &operator=(const TDispatchScope &) = delete;
        // False once the object has been destroyed.
        bool Alive() const { return !FSocket.isNull(); }

    private:
        QPointer<TCustomWinSocket> FSocket;
    };

    // Notification handlers, each with the socket the notification carries.
    virtual void Accept(winsock::TSocket Socket);
    virtual void Connect(winsock::TSocket Socket);
    virtual void Read(winsock::TSocket Socket);
    virtual void Write(winsock::TSocket Socket);
    // Reports to the owner through OnSocketEvent / OnErrorEvent.
    virtual void Event(TSocketEvent SocketEvent);
    virtual void Error(TErrorEvent ErrorEvent, int &ErrorCode);

    // Subscribes the socket to the kinds (winsock::FD_*) of its notification set.
    void AsyncInitSocket(int Mask);
    // Starts a host-name lookup; LookupDone runs later on the GUI thread unless cancelled.
    void AsyncLookup(const QByteArray &Name);
    virtual void LookupDone(int Error, const QList<quint32> &Addresses);
    bool LookupPending() const;
    void SetSocketHandle(winsock::TSocket Socket);
    void SetConnected(bool Value);
    void SetPeer(quint32 Address, quint16 Port);
    // The connect call through the notification sink (immediate failures arrive later as a
    // connect notification).
    void ConnectTo(quint32 Address, quint16 Port);
    // The notification sink, created on first use.
    winsock::AsyncSelect *Sink();

    // Closes the socket without any report (a listening socket that could not listen).
    void CloseQuietly();

    // Held by sending, receiving, closing and the local-address query; never while a handler
    // runs.
    mutable std::recursive_mutex FLock;

    int DispatchDepth() const { return FDispatchDepth; }
    virtual void DispatchFinished() {}

private:
    friend class TServerWinSocket;
    // A hard send or receive failure, found under the lock and reported once it is released.
    struct TFailure {
        bool Due = false; // to be reported by the caller, on the GUI thread
        TErrorEvent ErrorEvent = eeGeneral;
        int Code = 0;
        winsock::TSocket Socket = winsock::INVALID_SOCKET;
    };

    void SocketMessage(winsock::TSocket Socket, int Kind, int ErrorCode);
    void FlushSendQueue();
    TFailure NoteFailure(TErrorEvent ErrorEvent, int Code);
    void ReportFailure(const TFailure &Failure);
    void ResetSendQueue();
    void CloseHandle(winsock::TSocket Socket);

    winsock::TSocket FSocket = winsock::INVALID_SOCKET;
    bool FConnected = false;
    quint32 FPeerAddress = 0;
    quint16 FPeerPort = 0;
    winsock::AsyncSelect *FSink = nullptr;
    quint64 FLookup = 0;
    // Bytes not yet taken by the system, from FSendOffset on.
    QByteArray FSendQueue;
    qsizetype FSendOffset = 0;
    // A hard failure waits for its report and the close: sends and receives are refused.
    bool FFailed = false;
    bool FDisconnecting = false;
    // Counts the sockets this object has held, to tell a late report of an earlier one.
    quint64 FSerial = 0;
    // Handlers of this object running now (TDispatchScope).
    int FDispatchDepth = 0;
};

// The client side: a socket object that connects to Host or Address on Port.
class TClientWinSocket : public TCustomWinSocket {
    Q_OBJECT
public:
    explicit TClientWinSocket(winsock::TSocket ASocket = winsock::INVALID_SOCKET,
                              QObject *parent = nullptr);
    // Opens a connection: a host name is looked up first, else the dotted Address is used.
    void Open(const QString &Host, const QString &Address, int Port);

protected:
    void Connect(winsock::TSocket Socket) override;
    void LookupDone(int Error, const QList<quint32> &Addresses) override;

private:
    void StartConnect(quint32 Address);
    int FLookupPort = 0;
};

// The component base: Active, Address, Host, Port.
class TAbstractSocket : public QObject {
    Q_OBJECT
public:
    explicit TAbstractSocket(QObject *parent = nullptr);

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    QString Address() const { return FAddress; }
    void SetAddress(const QString &Value);
    QString Host() const { return FHost; }
    void SetHost(const QString &Value);
    int Port() const { return FPort; }
    void SetPort(int Value);

protected:
    virtual void Event(TCustomWinSocket *Socket, TSocketEvent SocketEvent) = 0;
    virtual void Error(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode) = 0;
    virtual void DoActivate(bool Value) = 0;

    bool FActive = false;
    QString FAddress;
    QString FHost;
    int FPort = 0;
};

// Holds the event handlers and turns a socket object's reports into them.
class TCustomSocket : public TAbstractSocket {
    Q_OBJECT
public:
    explicit TCustomSocket(QObject *parent = nullptr);

    TSocketNotifyEvent OnLookup;
    TSocketNotifyEvent OnConnecting;
    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnListen;
    TSocketNotifyEvent OnAccept;
    TSocketNotifyEvent OnRead;
    TSocketNotifyEvent OnWrite;
    TSocketErrorEvent OnError;

protected:
    void Event(TCustomWinSocket *Socket, TSocketEvent SocketEvent) override;
    void Error(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode) override;
};

// The client socket component; its socket object is reached with Socket() to send, receive and
// close.
class TClientSocket : public TCustomSocket {
    Q_OBJECT
public:
    explicit TClientSocket(QObject *parent = nullptr);
    ~TClientSocket() override;

    TClientWinSocket *Socket() const { return FSocket; }

protected:
    void DoActivate(bool Value) override;

private:
    TClientWinSocket *FSocket = nullptr;
};

// The listening socket object with its connections.
class TServerWinSocket : public TCustomWinSocket {
    Q_OBJECT
public:
    explicit TServerWinSocket(winsock::TSocket ASocket = winsock::INVALID_SOCKET,
                              QObject *parent = nullptr);
    ~TServerWinSocket() override;

    // Binds to BindAddress (dotted IPv4; empty: every local address) on Port and listens
    // (backlog 5), then reports seListen. When the bind or the listen fails (the port is taken,
    // the address is not this machine's) the socket is closed again without seListen or
    // seDisconnect and the failure is reported as an error (eeGeneral, the platform's code).
    void Listen(int Port, const QString &BindAddress = QString());
    // Destroys every connection without reports, then closes the listening socket.
    void Disconnect(winsock::TSocket Socket) override;

    int ActiveConnections() const;
    TServerClientWinSocket *Connections(int Index) const;

    TSocketNotifyEvent OnClientConnect;
    TSocketNotifyEvent OnClientDisconnect;
    TSocketNotifyEvent OnClientRead;
    TSocketNotifyEvent OnClientWrite;
    TSocketErrorEvent OnClientError;

protected:
    void Accept(winsock::TSocket Socket) override;
    virtual void ClientConnect(TCustomWinSocket *Socket);
    virtual void ClientDisconnect(TCustomWinSocket *Socket);
    virtual void ClientRead(TCustomWinSocket *Socket);
    virtual void ClientWrite(TCustomWinSocket *Socket);
    virtual void ClientErrorEvent(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode);

private:
    friend class TServerClientWinSocket;
    void AddClient(TServerClientWinSocket *Client);
    void RemoveClient(TServerClientWinSocket *Client);
    void ClientEvent(TCustomWinSocket *Socket, TSocketEvent SocketEvent);

    QList<TServerClientWinSocket *> FConnections;
    mutable std::recursive_mutex FListLock;
};

// One accepted connection. After its OnClientDisconnect it frees itself later, once the current
// notification has been handled; it must not be used after that.
class TServerClientWinSocket : public TCustomWinSocket {
    Q_OBJECT
public:
    TServerClientWinSocket(winsock::TSocket Socket, TServerWinSocket *ServerWinSocket);
    ~TServerClientWinSocket() override;

    TServerWinSocket *ServerWinSocket() const { return FServerWinSocket; }

protected:
    void DispatchFinished() override;

private:
    friend class TServerWinSocket;
    void DeferFree();
    void DeferFreeMessage();
    TServerWinSocket *FServerWinSocket = nullptr;
    bool FFreePending = false;
};

// The server socket component: listens on Port, on BindAddress (every local address when it is
// empty, the default).
class TCustomServerSocket : public TCustomSocket {
    Q_OBJECT
public:
    explicit TCustomServerSocket(QObject *parent = nullptr);
    ~TCustomServerSocket() override;

    TServerWinSocket *Socket() const { return FServerSocket; }

    // The dotted IPv4 address to listen on; empty for every local address. A change takes
    // effect at the next activation. When the bind fails, OnError reports it (eeGeneral, the
    // platform's code) and Active stays false.
    QString BindAddress() const { return FBindAddress; }
    void SetBindAddress(const QString &Value) { FBindAddress = Value; }

protected:
    void DoActivate(bool Value) override;

    TServerWinSocket *FServerSocket = nullptr;
    QString FBindAddress;
};

class TServerSocket : public TCustomServerSocket {
    Q_OBJECT
public:
    explicit TServerSocket(QObject *parent = nullptr);

    // The listening object's client handlers (Sender is the listening object).
    TSocketNotifyEvent &OnClientConnect;
    TSocketNotifyEvent &OnClientDisconnect;
    TSocketNotifyEvent &OnClientRead;
    TSocketNotifyEvent &OnClientWrite;
    TSocketErrorEvent &OnClientError;
};
