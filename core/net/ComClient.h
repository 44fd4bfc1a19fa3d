// The chat connection: one TCP connection to the chat server. It wraps a client socket of our
// own socket components, cuts the received byte stream into server frames and hands each frame's
// payload to OnRead. Senders write through Socket() (after EncodeCommand), only while Active.
#pragma once

#include "core/net/ReadNesting.h"
#include "core/net/ScktComp.h"
#include "core/wire/pubEnvelope.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// Events of the connection. Sender is the inner TClientSocket, Socket its socket object.
using TComReadEvent =
    std::function<void(QObject *Sender, TCustomWinSocket *Socket, const QByteArray &comdata)>;
using TComConnectEvent = std::function<void(QObject *Sender, TCustomWinSocket *Socket)>;
using TComDisconnectEvent = std::function<void(QObject *Sender, TCustomWinSocket *Socket)>;
using TComErrorEvent = std::function<void(QObject *Sender, TCustomWinSocket *Socket)>;
using TCCEvent = std::function<void(QObject *Sender)>;

class TComClient : public QObject {
    Q_OBJECT
public:
    explicit TComClient(QObject *parent = nullptr);
    ~TComClient() override;

    // Reading: true from the socket's connect event until its disconnect event. Writing true
    // opens the socket (asynchronous lookup and connect), writing false closes it.
    bool Active() const { return FConnected; }
    void SetActive(bool Value);
    int Port() const;
    void SetPort(int Value);
    QString Host() const;
    void SetHost(const QString &Value);
    QString Address() const;
    void SetAddress(const QString &Value);

    // The socket object every sender writes to.
    TClientWinSocket *Socket() const { return FSocket; }
    TClientSocket *ClientSocket() const { return FClientSocket; }
    const TFrameReader &Reader() const { return FReader; }
    const TReadNesting &Nesting() const { return FNesting; }

    TComReadEvent OnRead;
    TComConnectEvent OnConnect;
    TComDisconnectEvent OnDisconnect;
    TComErrorEvent OnError;
    TCCEvent OnLookup;
    TCCEvent OnConnecting;

private:
    void SocketLookup(QObject *Sender, TCustomWinSocket *Socket);
    void SocketConnecting(QObject *Sender, TCustomWinSocket *Socket);
    void SocketConnect(QObject *Sender, TCustomWinSocket *Socket);
    void SocketDisconnect(QObject *Sender, TCustomWinSocket *Socket);
    void SocketRead(QObject *Sender, TCustomWinSocket *Socket);
    void SocketError(QObject *Sender, TCustomWinSocket *Socket, TErrorEvent ErrorEvent,
                     int &ErrorCode);

    TClientSocket *FClientSocket = nullptr; // owned (child)
    TClientWinSocket *FSocket = nullptr;
    bool FConnected = false;
    // Counts connects and disconnects, so that a read loop stops when the connection it was
    // reading from went away inside a handler.
    quint64 FGeneration = 0;
    TFrameReader FReader;
    // Bounds the nesting of OnRead calls; past it the read pauses (see core/ReadNesting.h).
    TReadNesting FNesting;
};
