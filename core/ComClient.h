// The chat connection: one TCP connection to the chat server. It wraps a client socket of our
// own socket components, cuts the received byte stream into server frames and hands each frame's
// payload to OnRead. Senders write through Socket() (after EncodeCommand), only while Active.
#pragma once

#include "core/ScktComp.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// The frame reader: cuts a byte stream into server frames (a first byte, seven length digits,
// the payload) and hands out their payloads in stream order.
class TFrameReader {
public:
    // Appends received bytes to the unconsumed bytes.
    void Append(const QByteArray &Bytes);

    // Takes the next complete payload out of the unconsumed bytes. Answers false when the bytes
    // received so far complete no payload (a partial header or payload is kept for the next
    // read). A header whose seven digits are not all decimal digits, or whose value is 0, drops
    // itself and every unconsumed byte received with it.
    //
    // All state lives here, never in a caller: a payload is taken out before the caller handles
    // it, so a nested call (a read handled inside a message box opened by the handler of an
    // earlier payload) continues from where the stream stands and never sees a payload twice.
    bool Next(QByteArray &Payload);

    // Forgets the partial frame and the unconsumed bytes.
    void Reset();

    int ExpectedLength() const { return FExpected; }
    const QByteArray &Header() const { return FHeader; }
    const QByteArray &PartialPayload() const { return FPayload; }
    const QByteArray &Unconsumed() const { return FUnconsumed; }

private:
    int FExpected = 0; // 0 while a header is being read
    QByteArray FHeader;
    QByteArray FPayload;
    QByteArray FUnconsumed;
};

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
};
