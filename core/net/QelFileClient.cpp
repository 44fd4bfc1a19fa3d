/*
 * Fetches files over one connection each, running a few requests side by side while the others
 * queue. RequestFile checks and queues a request, StartWaiting moves it from FWaiting to FRunning
 * while a place is free, and Start gives it a socket, a timer and handlers. From there events
 * drive it: the connect sends the name, and reads pass through ReadIconReply, whose state lives in
 * the socket's ReplyLength and ReplyStream. An error, a close or the timeout ends in Release,
 * which frees the place for the next.
 */
#include "core/net/QelFileClient.h"

#include "core/wire/Guard.h"

#include <QPointer>
#include <QTimer>
#include <QtEndian>

bool IsPlainFileName(const QByteArray &name) {
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Unsigned, so that a byte such as 0xE0 counts as 224 and passes; as a negative char it
        // would fall under the control character test.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '\\' || c == '/')
            return false;
    }
    return true;
}

TIconRead ReadIconReply(qint32 &replyLength, QByteArray &replyStream, QByteArrayView data) {
    TIconRead result;
    if (replyLength < 0 || data.isEmpty())
        return result;
    if (replyLength == 0) {
        // The length may come in parts: its first bytes wait in the stream.
        replyStream.append(data);
        if (replyStream.size() < 4)
            return result;
        // The bytes 10 27 00 00 give 10000. What follows them is copied out before the stream is
        // cleared to hold the file itself.
        const qint32 length = qFromLittleEndian<qint32>(replyStream.constData());
        const QByteArray rest = replyStream.mid(4);
        replyStream.clear();
        if (length == 0)
            return result;
        if (length < 0) {
            replyLength = length;
            return result;
        }
        if (length > kMaxIconBytes) {
            replyLength = -1;
            result.Refused = true;
            return result;
        }
        replyLength = length;
        data = rest;
        if (data.isEmpty())
            return result;
        replyStream.reserve(length);
        replyStream.append(data.first(qMin<qsizetype>(data.size(), length)));
    } else {
        // With a length of 5 and 2 bytes stored, 3 are missing: a read of 8 bytes adds 3 and drops
        // 5.
        const qsizetype missing = replyLength - replyStream.size();
        replyStream.append(data.first(qMin(data.size(), missing)));
    }
    result.Stored = true;
    if (replyStream.size() == replyLength) {
        result.Finished = true;
        replyLength = -1;
    }
    return result;
}

TQelFileClient::TQelFileClient(QObject *parent) : QObject(parent) {}

void TQelFileClient::RequestFile(const QByteArray &id, const QByteArray &fnam,
                                 const QByteArray &name) {
    if (!IsPlainFileName(fnam) || !IsPlainFileName(name) || Host.isEmpty() || Port <= 0)
        return;
    if (Pending(name))
        return;
    FWaiting.append({id, fnam, name, Host, Port});
    StartWaiting();
}

bool TQelFileClient::Pending(const QByteArray &name) const {
    const QByteArray lower = name.toLower();
    for (const TWaitingRequest &w : FWaiting)
        if (w.Name.toLower() == lower)
            return true;
    for (const TClientSocket *r : FRunning)
        if (r->Socket()->RequestName.toLower() == lower)
            return true;
    return false;
}

void TQelFileClient::StartWaiting() {
    // A request that fails while it starts releases its place at once: the loop goes on here
    // instead of inside that release.
    if (FStarting)
        return;
    FStarting = true;
    while (FRunning.size() < kMaxRunningIconRequests && !FWaiting.isEmpty())
        Start(FWaiting.takeFirst());
    FStarting = false;
}

void TQelFileClient::Start(const TWaitingRequest &waiting) {
    // A child of the component, so that requests still open go with it.
    auto *request = new TClientSocket(this);
    // Listed before the socket is activated: Release frees a place only for a request it finds in
    // FRunning.
    FRunning.append(request);
    request->OnConnect = [this](QObject *, TCustomWinSocket *s) { SocketConnect(s); };
    request->OnRead = [this, request](QObject *, TCustomWinSocket *s) { SocketRead(request, s); };
    request->OnError = [this, request](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
        SocketError(request, s, code);
    };
    // The peer's close after "CLOSE##", a close before the whole file, a failed lookup.
    request->OnDisconnect = [this, request](QObject *, TCustomWinSocket *) { Release(request); };
    auto *timer = new QTimer(request);
    timer->setObjectName("RequestTimer");
    timer->setSingleShot(true);
    timer->setInterval(kIconRequestTimeoutMs);
    connect(timer, &QTimer::timeout, this, [this, request] {
        GuardHandler("TQelFileClient request timer", [&] { TimedOut(request); });
    });
    timer->start();
    TClientWinSocket *socket = request->Socket();
    socket->RequestId = waiting.Id;
    socket->RequestFileName = waiting.FileName;
    socket->RequestName = waiting.Name;
    socket->ReplyLength = 0;
    socket->ReplyStream.clear();
    request->SetHost(waiting.Host);
    request->SetPort(waiting.Port);
    // Last, because handlers may run inside this call: by then the callbacks, the timer and the
    // request's name and address must be in place.
    request->SetActive(true);
}

void TQelFileClient::SocketConnect(TCustomWinSocket *Socket) {
    Socket->SendText("GET#" + Socket->RequestName);
    if (const TTCPConnectEvent handler = OnTCPConnect)
        handler();
}

void TQelFileClient::SocketRead(TClientSocket *Request, TCustomWinSocket *Socket) {
    const QByteArray bytes = Socket->ReceiveText();
    const TIconRead read = ReadIconReply(Socket->ReplyLength, Socket->ReplyStream, bytes);
    if (read.Refused) {
        // The handler may delete the component and with it this request. The socket is the
        // request's child, so this one pointer answers for both.
        QPointer<TClientSocket> alive(Request);
        if (const TRefuseFileEvent handler = OnRefuseFile)
            handler(Socket->RequestId, Socket->RequestFileName);
        if (alive)
            Socket->Close();
        return;
    }
    if (!read.Stored)
        return;
    if (const TGetPacketEvent handler = OnGetPacket) {
        // A finished read has already set ReplyLength to -1, so the total then comes from the
        // stream's size.
        const int all = read.Finished ? int(Socket->ReplyStream.size()) : Socket->ReplyLength;
        handler(all, int(Socket->ReplyStream.size()), Socket->RequestId);
    }
    if (!read.Finished)
        return;
    // The stream stays the request's: a copy goes to the handler, which may close it.
    const QByteArray file = Socket->ReplyStream;
    QPointer<TClientSocket> alive(Request);
    if (const TGetFileEvent handler = OnGetFile)
        handler(Socket->RequestId, Socket->RequestFileName, file);
    if (alive)
        Socket->SendText("CLOSE##");
}

void TQelFileClient::SocketError(TClientSocket *Request, TCustomWinSocket *Socket, int &ErrorCode) {
    ErrorCode = 0;
    // On an open connection this raises OnDisconnect, which already releases the request; the
    // Release below then finds nothing to remove. A failed connect is not yet Connected, and that
    // Release does the work.
    if (Socket->Connected())
        Socket->Disconnect(Socket->SocketHandle());
    Release(Request);
    if (const TTCPErrorEvent handler = OnTCPError)
        handler();
}

void TQelFileClient::TimedOut(TClientSocket *Request) {
    Request->Socket()->Close();
    Release(Request); // also when the close reported nothing (a lookup or connect under way)
}

void TQelFileClient::Release(TClientSocket *Request) {
    // Deleted later because this runs inside the request's own handlers. A second call for the
    // same request is harmless: removeOne finds nothing, so no further place is given away.
    Request->deleteLater();
    if (FRunning.removeOne(Request))
        StartWaiting();
}
