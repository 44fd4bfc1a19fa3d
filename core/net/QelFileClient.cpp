#include "core/net/QelFileClient.h"

#include <QPointer>
#include <QtEndian>

bool IsPlainFileName(const QByteArray &name) {
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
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
    // A child of the component, so that requests still open go with it.
    auto *request = new TClientSocket(this);
    request->OnConnect = [this](QObject *, TCustomWinSocket *s) { SocketConnect(s); };
    request->OnRead = [this, request](QObject *, TCustomWinSocket *s) { SocketRead(request, s); };
    request->OnError = [this, request](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
        SocketError(request, s, code);
    };
    // The peer's close after "CLOSE##", a close before the whole file, a failed lookup.
    request->OnDisconnect = [request](QObject *, TCustomWinSocket *) { Release(request); };
    TClientWinSocket *socket = request->Socket();
    socket->RequestId = id;
    socket->RequestFileName = fnam;
    socket->RequestName = name;
    socket->ReplyLength = 0;
    socket->ReplyStream.clear();
    request->SetHost(Host);
    request->SetPort(Port);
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
        Socket->Close();
        return;
    }
    if (!read.Stored)
        return;
    if (const TGetPacketEvent handler = OnGetPacket) {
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
    if (Socket->Connected())
        Socket->Disconnect(Socket->SocketHandle());
    Release(Request);
    if (const TTCPErrorEvent handler = OnTCPError)
        handler();
}

void TQelFileClient::Release(TClientSocket *Request) { Request->deleteLater(); }
