// The length-prefixed stream client of the media links: each message travels as a 4-byte
// little-endian length and its bytes. The voice link and the video link of a room are each one
// TBBClient connected to the chat server's host.
#pragma once

#include "core/net/ScktComp.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// The message reader: reassembles messages from the bytes as they arrive. Pure.
class TMediaLinkReader {
public:
    // The largest length a receiver accepts.
    static constexpr uint32_t kMaxMessage = 921600;
    // A read handles at most this many passes (a length or a piece of a message each); what is
    // left waits for the next call of Process.
    static constexpr int kMaxPasses = 999;

    // Progress of the message being assembled (announced length, bytes so far).
    using TProgress =
        std::function<void(uint32_t allSize, uint32_t curSize, const QByteArray &message)>;
    // One whole message. Answer false to stop processing: the owner (and this reader with it)
    // may be gone, so nothing of the reader is touched after a false answer.
    using TMessage = std::function<bool(const QByteArray &message)>;

    void Append(const QByteArray &bytes) { FPending.append(bytes); }
    // Runs up to kMaxPasses passes over the pending bytes. A length above kMaxMessage drops the
    // rest of what is pending (the next read is taken to begin with a length). Answers whether
    // bytes are still pending that the pass limit left.
    bool Process(const TProgress &onProgress, const TMessage &onMessage);
    void Reset();

    uint32_t Expected() const { return FExpected; }
    const QByteArray &Message() const { return FMessage; }
    qsizetype Pending() const { return FPending.size(); }

private:
    QByteArray FPending;
    QByteArray FMessage;
    uint32_t FExpected = 0; // 0: a length prefix is awaited
};

// A message framed for the link: its length (little-endian) and its bytes; empty for an empty
// message (nothing is sent).
QByteArray FrameMediaLinkMessage(const QByteArray &message);

class TBBClient : public QObject {
    Q_OBJECT
public:
    using TProg = std::function<void(QObject *Sender, uint32_t allsize, uint32_t cursize,
                                     const QByteArray &ms)>;
    using TReadEvent = std::function<void(TCustomWinSocket *Socket, const QByteArray &bdata)>;
    using TSocketEvent = std::function<void(TCustomWinSocket *Socket)>;
    using TCCEvent = std::function<void(QObject *Sender)>;

    explicit TBBClient(QObject *parent = nullptr);
    ~TBBClient() override;

    // True from the connect handling to the disconnect handling; read from any thread.
    bool Active() const { return FActive.load(); }
    void SetActive(bool Value);
    int Port() const;
    void SetPort(int Value);
    QString Host() const;
    void SetHost(const QString &Value);
    QString Address() const;
    void SetAddress(const QString &Value);

    // Sends the whole message as one framed message; nothing when the link is down or the
    // message is empty. Safe from a media thread. While the far end does not keep up, messages
    // wait here, whole, behind what the socket already holds; past the bound the oldest waiting
    // ones go, so a peer that stops reading costs a second of voice, not memory without end.
    void SendStream(const QByteArray &ms);

    // Messages waiting beyond the socket's own queue: at most kMaxWaitingMessages, and at most
    // kMaxWaitingBytes unless a single message is larger.
    static constexpr int kMaxWaitingMessages = 25; // a second of 40 ms voice packets
    static constexpr qsizetype kMaxWaitingBytes = 1 << 20;
    int WaitingMessages() const;
    qsizetype WaitingBytes() const;
    // Messages dropped for the bound since the link came up.
    qint64 DroppedMessages() const;

    TClientWinSocket *Socket() const { return FSocket; }

    TProg OnProgress;
    TReadEvent OnRead;
    TSocketEvent OnConnect;
    TSocketEvent OnDisconnect;
    TSocketEvent OnError;
    TCCEvent OnConnecting;
    TCCEvent OnLookup;

private:
    void SocketConnect(TCustomWinSocket *Socket);
    void SocketDisconnect(TCustomWinSocket *Socket);
    void SocketError(TCustomWinSocket *Socket, int &ErrorCode);
    void SocketRead(TCustomWinSocket *Socket);
    void ProcessPending(TCustomWinSocket *Socket);
    // Hands waiting messages to the socket while it holds nothing back; from any thread.
    void Drain();
    void ClearWaiting();

    TClientSocket *FClientSocket = nullptr; // owned (child)
    TClientWinSocket *FSocket = nullptr;
    std::atomic<bool> FActive{false};
    TMediaLinkReader FReader;
    bool FContinuePosted = false;

    // Framed messages that wait for the socket, oldest first; FDraining: one thread is handing
    // them over (without the lock, so that no socket report runs under it).
    mutable std::mutex FSendLock;
    std::deque<QByteArray> FWaiting;
    qsizetype FWaitingBytes = 0;
    qint64 FDropped = 0;
    bool FDraining = false;
};
