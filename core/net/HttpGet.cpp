#include "core/net/HttpGet.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// Header searches the reply header for the Found text. The spaces around each code keep it from
// matching inside a longer number: " 404 " is not found in "14040". Row order matters, since the
// last matching row is taken.
const THttpStatusRow kStatusRows[] = {
    {100, " 100 ", "Продолжать", "Continue"},
    {101, " 101 ", "Переключение протоколов", "Switching Protocols"},
    {200, " 200 ", "OK", "OK"},
    {201, " 201 ", "Создан", "Created"},
    {202, " 202 ", "Принято", "Accepted"},
    {203, " 203 ", "Не авторская информация", "Non-Authoritative Information"},
    {204, " 204 ", "Нет содержимого", "No Content"},
    {205, " 205 ", "Сбросить содержимое", "Reset Content"},
    {206, " 206 ", "Частичное содержимое", "Partial Content"},
    {300, " 300 ", "Множественный выбор", "Multiple Choices"},
    {301, " 301 ", "Постоянно перенесен", "Moved Permanently"},
    {302, " 302 ", "Временно перемещен", "Moved Temporarily"},
    {303, " 303 ", "Смотреть другой", "See Other"},
    {304, " 304 ", "Не модифицирован", "Not Modified"},
    {305, " 305 ", "Используйте прокси-сервер", "Use Proxy"},
    {400, " 400 ", "Испорченный Запрос", "Bad Request"},
    {401, " 401 ", "Несанкционированно", "Unauthorized"},
    {402, " 402 ", "Требуется оплата", "Payment Required"},
    {403, " 403 ", "Запрещено", "Forbidden"},
    {404, " 404 ", "Не найден", "Not Found"},
    {405, " 405 ", "Метод не дозволен", "Method Not Allowed"},
    {406, " 406 ", "Не приемлем", "Not Acceptable"},
    {407, " 407 ", "Требуется установление подлинности через прокси-сервер",
     "Proxy Authentication Required"},
    {408, " 408 ", "Истекло время ожидания запроса", "Request Timeout"},
    {409, " 409 ", "Конфликт", "Conflict"},
    {410, " 410 ", "Удален", "Gone"},
    {411, " 411 ", "Требуется длина", "Length Required"},
    {412, " 412 ", "Предусловие неверно", "Precondition Failed"},
    {413, " 413 ", "Объект запроса слишком большой", "Request Entity Too Large"},
    {414, " 414 ", "URI запроса слишком длинный", "Request-URI Too Long"},
    {415, " 415 ", "Неподдерживаемый медиа тип", "Unsupported Media Type"},
    {500, " 500 ", "Внутренняя ошибка сервера", "Internal Server Error"},
    {501, " 501 ", "Не реализовано", "Not Implemented"},
    {502, " 502 ", "Ошибка шлюза", "Bad Gateway"},
    {503, " 503 ", "Сервис недоступен", "Service Unavailable"},
    {504, " 504 ", "Истекло время ожидания от шлюза", "Gateway Timeout"},
    {505, " 505 ", "Не поддерживаемая версия HTTP", "HTTP Version Not Supported"},
};

// The two ranges cover the 4xx and 5xx rows of the table. These codes are reported as NotFound;
// other codes outside 200 to 206 put the reader into the Error state instead.
bool IsErrorStatus(int code) {
    return (code >= 400 && code <= 415) || (code >= 500 && code <= 505);
}

// A colon is not accepted, so a host written with a port fails the check; the port comes from
// SetPort. Spaces and line breaks fail too, which matters because HttpRequestText puts the host
// into the header lines unescaped.
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// The value of the header field (name lower case, with its colon) on a line of its own; the
// first such line wins. Null when the header has none.
QByteArray FieldValue(const QByteArray &lowerHeader, const QByteArray &name) {
    qsizetype at = 0;
    while (at < lowerHeader.size()) {
        qsizetype end = lowerHeader.indexOf("\r\n", at);
        // The caller cuts the header before its blank line, so the last field has no CR LF and
        // runs to the end.
        if (end < 0)
            end = lowerHeader.size();
        const QByteArray line = lowerHeader.mid(at, end - at);
        // The name must begin the line: "x-transfer-encoding: chunked" does not answer for
        // "transfer-encoding:".
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed();
        at = end + 2;
    }
    return QByteArray();
}

// Finds a folder entry without regard to case, else makes it; false when it cannot be made.
bool EnsureFolder(QDir &dir, const QString &name) {
    // On success dir itself has moved into the folder, so a following call works inside it. The
    // existing spelling is kept: with "webpages" on disk, asking for "WebPages" enters "webpages".
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.cd(entry);
    return dir.mkdir(name) && dir.cd(name);
}

} // namespace

// The table is static, so the pointer stays valid while the program runs; count may be null.
const THttpStatusRow *HttpStatusTable(int *count) {
    if (count)
        *count = int(std::size(kStatusRows));
    return kStatusRows;
}

THttpTarget SplitHttpUrl(const QByteArray &url) {
    THttpTarget target;
    QByteArray rest = url;
    const qsizetype scheme = url.toLower().indexOf("http://");
    if (scheme >= 0)
        rest = url.mid(scheme + 7);
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) {
        target.Path = rest;
        return target;
    }
    target.Host = rest.left(slash);
    target.Path = rest.mid(slash);
    target.HostOk = !target.Host.isEmpty() && target.Host.size() <= 253 &&
                    std::all_of(target.Host.cbegin(), target.Host.cend(), IsHostChar);
    return target;
}

// A space becomes "%20" and the byte D0 becomes "%D0". The percent sign itself passes unchanged,
// so a path that is already escaped is not escaped twice. Line breaks are escaped as well and
// cannot end the request line early.
QByteArray EncodeHttpPath(const QByteArray &path) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (const char c : path) {
        // Plain char may be signed; without the cast a byte above 7F would be negative and index
        // kHex out of range.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The Range field asks for the whole document, but a server may answer it with 206, which is why
// the reader must accept that code like 200. The request does not ask the server to close, so the
// reader has to find the end of the body itself where the header allows it.
QByteArray HttpRequestText(const QByteArray &host, const QByteArray &path) {
    return "GET " + EncodeHttpPath(path) +
           " HTTP/1.1\r\n"
           "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)\r\n"
           "Accept: */*\r\n"
           "Range: bytes=0-\r\n"
           "Referer: http://" +
           host + "/\r\nHost: " + host + "\r\n\r\n";
}

// The words are looked for anywhere in the path and a later test overrides an earlier one:
// "/gif/a.jpg" gives JPG. When none occurs the previous type stays, so "/a.png" after a GIF still
// gives GIF.
QByteArray HttpImageType(const QByteArray &path, const QByteArray &previous) {
    const QByteArray lower = path.toLower();
    QByteArray type = previous;
    if (lower.contains("gif"))
        type = "GIF";
    if (lower.contains("bmp"))
        type = "BMP";
    if (lower.contains("jpg"))
        type = "JPG";
    return type;
}

QByteArray ImageCacheName(const QByteArray &url) {
    // With no separator both searches give -1, and the cut + 1 below then keeps the whole url as
    // the name.
    const qsizetype cut = qMax(url.lastIndexOf('/'), url.lastIndexOf('\\'));
    const QByteArray name = url.mid(cut + 1);
    // This also holds for an empty name, so a url ending in a slash gives no cache name, just as
    // "." and ".." give none.
    if (std::all_of(name.cbegin(), name.cend(), [](char c) { return c == '.'; }))
        return QByteArray();
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return QByteArray();
    }
    return name;
}

// ---------------------------------------------------------------------------------------------
// THttpReplyReader

bool THttpReplyReader::WholeAtClose() const {
    if (FState != TState::Continue)
        return false;
    if (FComplete)
        return true;
    return FPhase == TPhase::Body && !FChunked && FContentLength == kHttpUnknownLength;
}

void THttpReplyReader::Refuse(TStep &step) {
    // The Error state keeps the disconnect handling from delivering a body, and the Done phase
    // makes later reads have no effect.
    FState = TState::Error;
    FPhase = TPhase::Done;
    FBody.clear();
    step.Refused = true;
}

// May be fed pieces cut at any point; the phase and the partial data are kept between calls. The
// returned step describes only what this call brought about.
THttpReplyReader::TStep THttpReplyReader::Read(QByteArrayView data) {
    TStep step;
    if (data.isEmpty())
        return step;
    switch (FPhase) {
    case TPhase::Header: {
        const qsizetype before = FHeader.size();
        FHeader.append(data);
        // The blank line may straddle the reads: look again from just before the new bytes.
        const qsizetype end = FHeader.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
        if (end < 0) {
            if (FHeader.size() > kMaxHttpHeader)
                Refuse(step);
            return step;
        }
        // The blank line can arrive in the same read that takes the header past the limit, so the
        // length is checked here as well.
        if (end > kMaxHttpHeader) {
            Refuse(step);
            return step;
        }
        // The body bytes are copied out before the truncation below discards them.
        const QByteArray body = FHeader.mid(end + 4);
        FHeader.truncate(end);
        step = Header(step);
        // Body is called even when no body bytes came along: with a content length of 0 this call
        // completes the reply, since Read ignores empty data later.
        if (FPhase == TPhase::Body)
            Body(body, step);
        return step;
    }
    case TPhase::Body:
        Body(data, step);
        return step;
    case TPhase::Done:
        return step;
    }
    return step;
}

THttpReplyReader::TStep THttpReplyReader::Header(TStep step) {
    // The later row of the table wins.
    for (const THttpStatusRow &row : kStatusRows)
        if (FHeader.contains(row.Found))
            step.Status = &row;
    // With no row found the code is 0, which ends in the Error state below.
    const int code = step.Status ? step.Status->Code : 0;
    // Done is the default for the early returns; only a reply whose body is wanted moves on to the
    // Body phase at the end.
    FPhase = TPhase::Done;
    if (IsErrorStatus(code)) {
        step.NotFound = true;
        return step;
    }
    if (code < 200 || code > 206) {
        FState = TState::Error;
        return step;
    }
    FState = TState::Continue;
    const QByteArray lower = FHeader.toLower();
    // Chunked framing takes precedence over any content length, which is then not read.
    FChunked = FieldValue(lower, "transfer-encoding:").contains("chunked");
    if (FChunked) {
        FContentLength = kHttpUnknownLength;
    } else if (lower.contains("content-length: ")) {
        const qsizetype at = lower.indexOf("content-length: ") + 16;
        qsizetype end = lower.indexOf("\r\n", at);
        if (end < 0)
            end = lower.size();
        const QByteArray value = lower.mid(at, end - at).trimmed();
        const bool digits =
            !value.isEmpty() &&
            std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            FContentLength = 0;
        } else {
            // Leading zeros aside, more digits than the cap has means more than the cap.
            qsizetype first = 0;
            // Stops before the last digit, so "000" leaves "0" and "0005" leaves "5".
            while (first < value.size() - 1 && value[first] == '0')
                ++first;
            const QByteArray number = value.mid(first);
            // The digit count is tested first, so the conversion only sees numbers of up to ten
            // digits, which fit 64 bits.
            if (number.size() > 10 || number.toLongLong() > kMaxHttpBody) {
                Refuse(step);
                return step;
            }
            FContentLength = qint32(number.toLongLong());
        }
    } else {
        FContentLength = kHttpUnknownLength;
    }
    FPhase = TPhase::Body;
    return step;
}

void THttpReplyReader::Body(QByteArrayView data, TStep &step) {
    if (FChunked) {
        Chunks(data, step);
        return;
    }
    if (FContentLength == kHttpUnknownLength) {
        if (FBody.size() + data.size() > kMaxHttpBody) {
            Refuse(step);
            return;
        }
        FBody.append(data);
        return;
    }
    if (FContentLength == 0) {
        // A length of 0 (or one that is not a number) ends the fetch with what came with it.
        if (data.size() > kMaxHttpBody) {
            Refuse(step);
            return;
        }
        FBody.append(data);
        step.Complete = true;
        FComplete = true;
        FPhase = TPhase::Done;
        return;
    }
    const qsizetype missing = FContentLength - FBody.size();
    FBody.append(data.first(qMin(missing, data.size())));
    step.Progress = true;
    if (FBody.size() >= FContentLength) {
        step.Complete = true;
        FComplete = true;
        FPhase = TPhase::Done;
    }
}

void THttpReplyReader::Chunks(QByteArrayView data, TStep &step) {
    qsizetype at = 0;
    while (at < data.size()) {
        switch (FChunk) {
        case TChunk::Size: {
            const qsizetype lf = data.indexOf('\n', at);
            const qsizetype end = lf < 0 ? data.size() : lf;
            FChunkLine.append(data.sliced(at, end - at));
            if (FChunkLine.size() > 1024) {
                Refuse(step);
                return;
            }
            if (lf < 0)
                return;
            at = lf + 1;
            QByteArray line = FChunkLine;
            FChunkLine.clear();
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line.truncate(semicolon);
            line = line.trimmed();
            bool ok = false;
            const qint64 size = line.size() <= 8 && !line.isEmpty() && !line.startsWith('+') &&
                                        !line.startsWith('-')
                                    ? line.toLongLong(&ok, 16)
                                    : 0;
            if (!ok || size < 0) {
                Refuse(step);
                return;
            }
            if (size == 0) {
                // The last chunk: trailers are of no use here.
                step.Complete = true;
                FComplete = true;
                FPhase = TPhase::Done;
                return;
            }
            if (FBody.size() + size > kMaxHttpBody) {
                Refuse(step);
                return;
            }
            FChunkLeft = size;
            FChunk = TChunk::Data;
            break;
        }
        case TChunk::Data: {
            const qsizetype take = qMin(FChunkLeft, data.size() - at);
            FBody.append(data.sliced(at, take));
            at += take;
            FChunkLeft -= take;
            if (FChunkLeft == 0)
                FChunk = TChunk::DataEnd;
            break;
        }
        case TChunk::DataEnd: {
            // The CR LF after a chunk's data.
            const char c = data[at++];
            if (c == '\n') {
                FChunk = TChunk::Size;
            } else if (c != '\r') {
                Refuse(step);
                return;
            }
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// THttpGet

THttpGet::THttpGet(QObject *parent) : QObject(parent) {
    FSocket = new TClientSocket(this);
    FSocket->SetPort(80);
    FSocket->OnConnect = [this](QObject *, TCustomWinSocket *s) { SocketConnect(s); };
    FSocket->OnRead = [this](QObject *, TCustomWinSocket *s) { SocketRead(s); };
    FSocket->OnDisconnect = [this](QObject *, TCustomWinSocket *) { SocketDisconnect(); };
    FSocket->OnError = [this](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
        SocketError(s, code);
    };
}

// The socket is a child and is destroyed by the QObject base, after this class's own fields; a
// handler called then would reach fields that no longer exist.
THttpGet::~THttpGet() {
    // Nothing is reported while the component goes.
    FSocket->OnDisconnect = nullptr;
    FSocket->OnRead = nullptr;
    FSocket->OnConnect = nullptr;
    FSocket->OnError = nullptr;
}

void THttpGet::SetPort(int port) { FSocket->SetPort(port); }

int THttpGet::Port() const { return FSocket->Port(); }

// "ready" appears only once the connection has ended; a complete body still reads "continue" until
// then.
QByteArray THttpGet::FetchState() const {
    switch (FReader.State()) {
    case THttpReplyReader::TState::Get:
        return "get";
    case THttpReplyReader::TState::Continue:
        return "continue";
    case THttpReplyReader::TState::Error:
        return "error";
    case THttpReplyReader::TState::Ready:
        return "ready";
    }
    return "get";
}

void THttpGet::Get(const QByteArray &url) {
    if (url.isEmpty())
        return;
    // An earlier fetch still connected or connecting is given up: its owner has moved on to
    // this one.
    QPointer<THttpGet> self(this);
    Abort();
    if (!self)
        return;
    FUrl = url;
    const THttpTarget target = SplitHttpUrl(url);
    FType = HttpImageType(target.Path, FType);
    FHost = target.Host;
    FPath = target.Path;
    FReader = THttpReplyReader();
    if (!target.HostOk)
        return;
    FSocket->SetHost(QString::fromLatin1(FHost));
    FSocket->SetActive(true);
}

void THttpGet::Abort() {
    // Whatever the fetch holds is not whole, so its close delivers nothing.
    FBodyOpen = false;
    if (FSocket->Socket()->SocketHandle() != winsock::INVALID_SOCKET)
        FSocket->Socket()->Close();
}

void THttpGet::SocketConnect(TCustomWinSocket *Socket) {
    FReader = THttpReplyReader();
    // Arms one delivery for this connection; the disconnect handling clears it.
    FBodyOpen = true;
    Socket->SendText(HttpRequestText(FHost, FPath));
    // Comes last, since the handler may start another fetch or destroy the object.
    Status("Host Connected", "Host Connected");
}

void THttpGet::SocketRead(TCustomWinSocket *Socket) {
    QByteArray bytes(kHttpReadSize, '\0');
    const int count = Socket->ReceiveBuf(bytes.data(), kHttpReadSize);
    if (count <= 0)
        return;
    bytes.truncate(count);
    const THttpReplyReader::TStep step = FReader.Read(bytes);
    QPointer<THttpGet> self(this);
    if (step.Status) {
        Status(QString::fromUtf8(step.Status->Rus), QString::fromUtf8(step.Status->Eng));
        if (!self)
            return;
    }
    // The reader has not entered the Continue state here, so the disconnect handling later has no
    // body to deliver.
    if (step.NotFound) {
        if (const THttpNotFound handler = OnNotFound)
            handler(FType, FUrl);
        return;
    }
    // Progress is reported only against a known length; chunked replies and those without a length
    // report none.
    if (step.Progress && FReader.ContentLength() > 0 &&
        FReader.ContentLength() != kHttpUnknownLength) {
        if (const THttpProgress handler = OnImgProgress)
            handler(FReader.ContentLength(), FReader.Counted());
        if (!self)
            return;
    }
    // Both cases end the connection; only a complete reply is still in the Continue state and gets
    // delivered.
    if (step.Complete || step.Refused)
        Socket->Close();
}

void THttpGet::SocketDisconnect() {
    QPointer<THttpGet> self(this);
    // Only a whole body is handed on: one cut short by the peer (or by a reset) is dropped, so
    // that no partial picture reaches the cache.
    if (FBodyOpen && FReader.WholeAtClose()) {
        FBodyOpen = false;
        FReader.SetReady();
        // A copy: the handler may start the next fetch, which replaces the reader.
        const QByteArray body = FReader.Body();
        if (const THttpGetEvent handler = OnHttpGet)
            handler(body, FType, FUrl);
        if (!self)
            return;
        MakeCacheFolders();
    }
    FBodyOpen = false;
    Status("Disconnected", "Disconnected");
}

void THttpGet::SocketError(TCustomWinSocket *Socket, int &ErrorCode) {
    // Zero marks the error as handled here, so it goes no further.
    ErrorCode = 0;
    Socket->Disconnect(Socket->SocketHandle());
}

void THttpGet::Status(const QString &rus, const QString &eng) {
    // The handler is copied so that it may replace OnHttpStatus, or destroy the object, while it
    // runs.
    if (const THttpStatus handler = OnHttpStatus)
        handler(rus, eng);
}

// The root itself is not created: an empty or missing one means no cache folders.
void THttpGet::MakeCacheFolders() {
    if (CacheRoot.isEmpty())
        return;
    QDir dir(CacheRoot);
    if (!dir.exists())
        return;
    // The first call moves dir into WebPages, so the second makes WebPages/Images under the root.
    if (EnsureFolder(dir, "WebPages"))
        EnsureFolder(dir, "Images");
}
