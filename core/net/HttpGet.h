// The HTTP image getter: one fetch at a time over plain HTTP (GET with HTTP/1.1 to the web port
// of the address's host) into memory, handed to the owner when the connection closes, and only
// when the body came whole: a picture cut short must never reach the image cache. The reply
// reader is a pure function of the bytes received; the component is thin over it.
#pragma once

#include "core/net/ScktComp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

// The content length of a reply that gave none.
inline constexpr qint32 kHttpUnknownLength = 999999999;
// The largest body a fetch keeps; a reply that announces or sends more is refused.
inline constexpr qsizetype kMaxHttpBody = 4 * 1024 * 1024;
// The largest reply header; a longer one is refused.
inline constexpr qsizetype kMaxHttpHeader = 64 * 1024;
// At most this much is received per read notification.
inline constexpr int kHttpReadSize = 0x8000;

struct THttpStatusRow {
    int Code;
    const char *Found; // " 404 "
    const char *Rus;   // UTF-8
    const char *Eng;
};
// The status table in the order in which it is searched.
const THttpStatusRow *HttpStatusTable(int *count);

// Host and path of a url: the text after its first "http://" (any case) is cut at its first "/".
// HostOk is false for a host that may not be used: empty, or holding anything but letters,
// digits, "-" and "." (a port, blanks, CR or LF); such a fetch never connects.
struct THttpTarget {
    QByteArray Host;
    QByteArray Path;
    bool HostOk = false;
};
THttpTarget SplitHttpUrl(const QByteArray &url);
// The path as it goes on the request line: blanks, control characters and bytes above 0x7E are
// percent-encoded, so nothing in it can end the line.
QByteArray EncodeHttpPath(const QByteArray &path);
// The whole request text for a host and a path (the path is encoded here).
QByteArray HttpRequestText(const QByteArray &host, const QByteArray &path);
// "GIF", "BMP" or "JPG" from the lower-cased path (a later match wins); previous when none.
QByteArray HttpImageType(const QByteArray &path, const QByteArray &previous);
// The name of a picture's file in the image cache: the text of the address after its last "/"
// or "\". Empty (not cached, not looked up) when that is empty, made of dots only, or holds a
// control character. Saving and looking up both go through this one rule.
QByteArray ImageCacheName(const QByteArray &url);

// The reply of one fetch, fed read by read. The status line and header fields may come over
// several reads: they are joined before anything is decided. The body is taken by its
// Content-Length (bytes beyond it are dropped), in chunked transfer coding (decoded), or up to
// the close.
class THttpReplyReader {
public:
    enum class TState { Get, Continue, Error, Ready };

    struct TStep {
        const THttpStatusRow *Status = nullptr; // the status found, when the header ended here
        bool NotFound = false;                  // an error status (400-415, 500-505)
        bool Progress = false;                  // Counted changed while the length is known
        bool Complete = false;                  // the body is whole: close the connection
        bool Refused = false;                   // too long or malformed: close, deliver nothing
    };

    TStep Read(QByteArrayView data);

    TState State() const { return FState; }
    void SetReady() { FState = TState::Ready; }
    const QByteArray &Body() const { return FBody; }
    // Whether the body is whole if the connection closes now: a success reply whose
    // Content-Length was reached, whose last chunk came, or that gave no length at all (such a
    // body ends with the close). A body short of its length, a chunked body without its last
    // chunk, a header that never ended and a refused reply are not.
    bool WholeAtClose() const;
    qint32 ContentLength() const { return FContentLength; }
    qint32 Counted() const { return qint32(FBody.size()); }
    bool Chunked() const { return FChunked; }

private:
    enum class TPhase { Header, Body, Done };
    enum class TChunk { Size, Data, DataEnd };
    TStep Header(TStep step);
    void Body(QByteArrayView data, TStep &step);
    void Chunks(QByteArrayView data, TStep &step);
    void Refuse(TStep &step);

    TState FState = TState::Get;
    TPhase FPhase = TPhase::Header;
    QByteArray FHeader;
    QByteArray FBody;
    qint32 FContentLength = kHttpUnknownLength;
    bool FChunked = false;
    bool FComplete = false; // the body reached its end as the reply itself marks it
    TChunk FChunk = TChunk::Size;
    qsizetype FChunkLeft = 0;
    QByteArray FChunkLine;
};

using THttpGetEvent =
    std::function<void(const QByteArray &ms, const QByteArray &typ, const QByteArray &url)>;
using THttpNotFound = std::function<void(const QByteArray &typ, const QByteArray &url)>;
using THttpStatus = std::function<void(const QString &stat_rus, const QString &stat_eng)>;
using THttpProgress = std::function<void(int lmax, int lcurr)>;

class THttpGet : public QObject {
    Q_OBJECT
public:
    explicit THttpGet(QObject *parent = nullptr);
    ~THttpGet() override;

    // Starts a fetch of the url; an empty url does nothing. A fetch still under way is given up
    // first: it is closed and delivers nothing.
    void Get(const QByteArray &url);
    // Gives up the fetch under way, if any: its connection is closed and nothing is delivered.
    void Abort();

    // The web port (http_port of "Data\server.ini"; 80 unless set).
    void SetPort(int port);
    int Port() const;
    // The program folder, under which "WebPages" and "WebPages\Images" are made after each
    // delivered fetch; none are made while it is empty.
    QString CacheRoot;

    // "get", "continue", "error" or "ready".
    QByteArray FetchState() const;
    QByteArray Type() const { return FType; }
    QByteArray Url() const { return FUrl; }
    TClientSocket *ClientSocket() const { return FSocket; }

    THttpGetEvent OnHttpGet;
    THttpNotFound OnNotFound;
    THttpStatus OnHttpStatus;
    THttpProgress OnImgProgress;

private:
    void SocketConnect(TCustomWinSocket *Socket);
    void SocketRead(TCustomWinSocket *Socket);
    void SocketDisconnect();
    void SocketError(TCustomWinSocket *Socket, int &ErrorCode);
    void Status(const QString &rus, const QString &eng);
    void MakeCacheFolders();

    TClientSocket *FSocket = nullptr; // owned (child)
    QByteArray FUrl;
    QByteArray FHost;
    QByteArray FPath;
    QByteArray FType;
    THttpReplyReader FReader;
    bool FBodyOpen = false; // from the connection's opening to its close or its giving up
};
