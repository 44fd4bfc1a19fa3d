// The icon download client: one file per request from a file port of the chat server's host.
// Each request opens its own connection, sends "GET#" and the name, reads a 4-byte little-endian
// length and that many bytes, hands the bytes to its owner and answers "CLOSE##". A few requests
// run at once; the others wait in order.
#pragma once

#include "core/net/ScktComp2.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

// The largest file a request accepts; a longer announced length is refused.
inline constexpr qint32 kMaxIconBytes = 102400;
// How many requests have a connection at once; the others wait, in the order they were made.
inline constexpr int kMaxRunningIconRequests = 4;
// A request whose connection is still there after this long is given up, so that a server that
// never answers holds its place only so long.
inline constexpr int kIconRequestTimeoutMs = 30000;

// A name from outside that may be used as a file name inside its folder: not empty, not "." or
// "..", and without "\", "/", NUL or other control characters.
bool IsPlainFileName(const QByteArray &name);

// What one read did to a request.
struct TIconRead {
    bool Stored = false;   // bytes of the file were stored
    bool Finished = false; // the whole file is in the stream
    bool Refused = false;  // the announced length is over kMaxIconBytes
};

// The reply reader over a request's slots. replyLength is 0 while the length is awaited (the
// bytes of a length that came in part are held in replyStream until all four are there), the
// announced length while the file arrives, and below 0 once the request takes no more bytes
// (finished, refused, or a negative length). A length of 0 is skipped with the rest of its read.
// Bytes after the announced length are ignored; the finished stream holds exactly the file.
TIconRead ReadIconReply(qint32 &replyLength, QByteArray &replyStream, QByteArrayView data);

using TGetFileEvent =
    std::function<void(const QByteArray &id, const QByteArray &fnam, const QByteArray &mms)>;
using TGetPacketEvent = std::function<void(int All, int curr, const QByteArray &fnam)>;
using TTCPConnectEvent = std::function<void()>;
using TTCPErrorEvent = std::function<void()>;
using TRefuseFileEvent = std::function<void(const QByteArray &id, const QByteArray &fnam)>;

class TQelFileClient : public QObject {
    Q_OBJECT
public:
    explicit TQelFileClient(QObject *parent = nullptr);

    QString Host;
    int Port = 0;

    // Makes one request when fnam and name are plain file names, Host is set and Port is above
    // 0, and no request for that name (without regard to case) is waiting or running; otherwise
    // does nothing. Host and Port are taken now. Up to kMaxRunningIconRequests run side by side,
    // each on its own connection, from its start until the connection is gone; the others wait.
    void RequestFile(const QByteArray &id, const QByteArray &fnam, const QByteArray &name);
    int RunningRequests() const { return int(FRunning.size()); }
    int WaitingRequests() const { return int(FWaiting.size()); }

    TGetPacketEvent OnGetPacket;
    TTCPConnectEvent OnTCPConnect;
    TTCPErrorEvent OnTCPError;
    TGetFileEvent OnGetFile;
    // The server announced a file over kMaxIconBytes: the request ends without its file.
    TRefuseFileEvent OnRefuseFile;

private:
    struct TWaitingRequest {
        QByteArray Id, FileName, Name;
        QString Host;
        int Port = 0;
    };
    bool Pending(const QByteArray &name) const;
    void StartWaiting();
    void Start(const TWaitingRequest &waiting);
    void SocketConnect(TCustomWinSocket *Socket);
    void SocketRead(TClientSocket *Request, TCustomWinSocket *Socket);
    void SocketError(TClientSocket *Request, TCustomWinSocket *Socket, int &ErrorCode);
    void TimedOut(TClientSocket *Request);
    // A request's connection is released once nothing more can come of it; its place goes to
    // the next waiting request.
    void Release(TClientSocket *Request);

    QList<TWaitingRequest> FWaiting;
    QList<TClientSocket *> FRunning; // children of the component, until released
    bool FStarting = false;
};
