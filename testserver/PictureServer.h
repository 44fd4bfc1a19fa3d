// The test server's web port: plain files of one folder over HTTP/1.x (the smiley pictures,
// "none.gif" and the chat pictures of the run command). A GET of a path whose last part names a
// plain file of the folder is answered with the file; anything else with 404. One request per
// connection; the server closes it after the answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class TCustomWinSocket;
class TServerWinSocket;

namespace testserver {

// A request read from the bytes received so far.
struct THttpRequest {
    bool Complete = false; // the header has ended
    bool Bad = false;      // too long or not a request line: answered 400 and closed
    QByteArray Method;
    QByteArray Path;
};
// Reads the request line once the header has ended (a blank line); at most kMaxRequest bytes.
THttpRequest ReadHttpRequest(const QByteArray &received);
inline constexpr int kMaxRequest = 8192;

// The file name a path asks for: its last part after the query is cut off and "%XX" decoded;
// empty when that is no plain file name (empty, "." or "..", a separator or control byte).
QByteArray RequestedFileName(const QByteArray &path);

class PictureServer : public QObject {
    Q_OBJECT
public:
    explicit PictureServer(QObject *parent = nullptr);
    ~PictureServer() override;

    // The folder whose files are served (nothing is served while it is empty).
    QString Folder;
    // Names whose requests get no answer at all: the connection stays open, silent.
    QSet<QByteArray> Silent;
    // Bytes sent instead of the answer for a name (broken answers for tests).
    QMap<QByteArray, QByteArray> RawReplies;
    // Bytes sent for a name, after which the connection stays open and silent (an answer that
    // stops half-way).
    QMap<QByteArray, QByteArray> Stalled;

    // Listens on 127.0.0.1 at the port (0: a free one); false when it cannot be taken.
    bool Listen(quint16 port);
    quint16 Port() const { return FPort; }
    void Close();

    // The paths asked for, in order.
    const QList<QByteArray> &Requests() const { return FRequests; }

signals:
    void RequestReceived(const QByteArray &path);

private:
    void OnRead(TCustomWinSocket *socket);
    void Answer(TCustomWinSocket *socket, const THttpRequest &request);

    TServerWinSocket *FListener = nullptr; // owned (child)
    quint16 FPort = 0;
    QMap<TCustomWinSocket *, QByteArray> FBuffers;
    QSet<TCustomWinSocket *> FAnswered;
    QList<QByteArray> FRequests;
};

} // namespace testserver
