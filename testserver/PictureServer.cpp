/*
 * Gathers what each connection sends until a blank line ends the HTTP header, answers that one
 * request and, unless a test override holds it open, closes the connection. ReadHttpRequest looks
 * at the whole buffer again after each read, and RequestedFileName turns the path into the key for
 * both the overrides and the folder lookup. A connection is marked answered before its reply goes
 * out, so later bytes are dropped. CloseWhenSent waits by timer, which leaves the event loop free
 * to send.
 */
#include "testserver/PictureServer.h"

#include "core/net/ScktComp.h"
#include "testserver/LoopbackListener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace testserver {

namespace {

// Files above this are not served (a fetch keeps no more).
constexpr qint64 kMaxFile = 4 * 1024 * 1024;

QByteArray ContentType(const QByteArray &name) {
    const QByteArray lower = name.toLower();
    if (lower.endsWith(".gif"))
        return "image/gif";
    if (lower.endsWith(".jpg") || lower.endsWith(".jpeg"))
        return "image/jpeg";
    if (lower.endsWith(".bmp"))
        return "image/bmp";
    if (lower.endsWith(".png"))
        return "image/png";
    return "application/octet-stream";
}

QByteArray Reply(const char *status, const QByteArray &type, const QByteArray &body) {
    QByteArray out = QByteArray("HTTP/1.1 ") + status + "\r\n";
    if (!type.isEmpty())
        out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + body;
}

// Closes the connection once what was sent has left (a large file waits in the send queue).
void CloseWhenSent(TCustomWinSocket *socket) {
    // A lost connection is closed even with bytes still queued, or the 5 ms timer would keep
    // repeating for a queue that cannot drain.
    if (socket->SendQueueLength() == 0 || !socket->Connected()) {
        socket->Close();
        return;
    }
    QPointer<TCustomWinSocket> target(socket);
    QTimer::singleShot(5, socket, [target] {
        if (target)
            CloseWhenSent(target);
    });
}

} // namespace

THttpRequest ReadHttpRequest(const QByteArray &received) {
    THttpRequest request;
    qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        end = received.indexOf("\n\n");
    if (end < 0) {
        // Complete stays false here, so a header of 8193 bytes without its blank line is Bad but
        // not Complete; callers must test Bad first.
        request.Bad = received.size() > kMaxRequest;
        return request;
    }
    request.Complete = true;
    if (end > kMaxRequest) {
        request.Bad = true;
        return request;
    }
    QByteArray line = received.left(end);
    const qsizetype lineEnd = line.indexOf('\n');
    if (lineEnd >= 0)
        line.truncate(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    // "GET /a.gif HTTP/1.1" gives three parts; a doubled space adds an empty one and makes the
    // request Bad. The method is left to Answer, which gives 404 for anything but GET.
    if (parts.size() != 3 || parts[0].isEmpty() || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/1.")) {
        request.Bad = true;
        return request;
    }
    request.Method = parts[0];
    request.Path = parts[1];
    return request;
}

QByteArray RequestedFileName(const QByteArray &path) {
    QByteArray p = path;
    const qsizetype query = p.indexOf('?');
    if (query >= 0)
        p.truncate(query);
    // The path is split before decoding: "/pics/none.gif?x=1" gives "none.gif", while "/a%2Fb.gif"
    // decodes to "a/b.gif" and is refused by the loop below.
    const QByteArray name = QByteArray::fromPercentEncoding(p.mid(p.lastIndexOf('/') + 1));
    if (name.isEmpty() || name == "." || name == ".." || name.size() > 255)
        return QByteArray();
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // the cast lets non-ASCII names through.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\')
            return QByteArray();
    }
    return name;
}

PictureServer::PictureServer(QObject *parent) : QObject(parent) {}

PictureServer::~PictureServer() { Close(); }

bool PictureServer::Listen(quint16 port) {
    Close();
    LoopbackHandlers handlers;
    handlers.Read = [this](TCustomWinSocket *s) { OnRead(s); };
    handlers.Disconnect = [this](TCustomWinSocket *s) {
        FBuffers.remove(s);
        FAnswered.remove(s);
    };
    FListener = ListenWinSocketOnLoopback(this, port, std::move(handlers), FPort);
    return FListener != nullptr;
}

void PictureServer::Close() {
    // The listener closes without calling the Disconnect handler, so the per-socket entries have
    // to be cleared here. The list of requests is kept.
    CloseLoopbackWinSocket(FListener);
    FBuffers.clear();
    FAnswered.clear();
    FPort = 0;
}

void PictureServer::OnRead(TCustomWinSocket *socket) {
    QByteArray &buffer = FBuffers[socket];
    buffer += socket->ReceiveText();
    if (FAnswered.contains(socket)) {
        buffer.clear();
        return;
    }
    const THttpRequest request = ReadHttpRequest(buffer);
    if (request.Bad) {
        FAnswered.insert(socket);
        socket->SendText(Reply("400 Bad Request", QByteArray(), QByteArray()));
        CloseWhenSent(socket);
        return;
    }
    if (!request.Complete)
        return;
    FAnswered.insert(socket);
    // Done before answering: a close during Answer removes the map entry that this reference
    // points to.
    buffer.clear();
    FRequests.append(request.Path);
    emit RequestReceived(request.Path);
    Answer(socket, request);
}

void PictureServer::Answer(TCustomWinSocket *socket, const THttpRequest &request) {
    const QByteArray name = RequestedFileName(request.Path);
    // The overrides come before the method and file checks, so they work for names the folder
    // lacks. The order decides when a name is in several: Silent, then Stalled, then RawReplies.
    if (Silent.contains(name))
        return;
    if (Stalled.contains(name)) {
        socket->SendText(Stalled.value(name));
        return;
    }
    if (RawReplies.contains(name)) {
        socket->SendText(RawReplies.value(name));
        CloseWhenSent(socket);
        return;
    }
    QByteArray body;
    // Kept apart from body so that an empty file is answered 200 with length 0, not 404.
    bool found = false;
    if (request.Method == "GET" && !name.isEmpty() && !Folder.isEmpty()) {
        const QFileInfo info(QDir(Folder).filePath(QFile::decodeName(name)));
        if (info.isFile() && !info.isSymLink() && info.size() <= kMaxFile) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly)) {
                body = file.readAll();
                found = true;
            }
        }
    }
    if (found)
        socket->SendText(Reply("200 OK", ContentType(name), body));
    else
        socket->SendText(Reply("404 Not Found", QByteArray(), QByteArray()));
    CloseWhenSent(socket);
}

} // namespace testserver
