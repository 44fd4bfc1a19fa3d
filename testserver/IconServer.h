// The test server's icon file ports (user icons and room icons): each connection asks for one
// file with "GET#" and its name, is answered with the 4-byte little-endian length and the file,
// and is closed once the client says "CLOSE##". A name the server does not hold is answered by
// closing the connection.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>

class TCustomWinSocket;
class TServerWinSocket;

namespace testserver {

// A 24-bit Windows bitmap of the size, filled with the background colour, with a block of the
// foreground colour in its middle half (colours 0xRRGGBB).
QByteArray MakeBitmap(int width, int height, quint32 background, quint32 foreground);

class IconServer : public QObject {
    Q_OBJECT
public:
    explicit IconServer(QObject *parent = nullptr);
    ~IconServer() override;

    // The files served, by name (looked up without regard to case).
    QMap<QByteArray, QByteArray> Files;
    // Bytes sent instead of the whole answer for a name (broken answers for tests).
    QMap<QByteArray, QByteArray> RawReplies;
    // Sends each answer in pieces (the first ones of 3 bytes), one piece per turn of the event
    // loop.
    bool SendInPieces = false;

    // A few user icons ("bob.bmp" and others) and room icons ("lounge.bmp" and others).
    static QMap<QByteArray, QByteArray> SeededUserIcons();
    static QMap<QByteArray, QByteArray> SeededRoomIcons();

    // Listens on 127.0.0.1 at the port (0: a free one); false when it cannot be taken.
    bool Listen(quint16 port);
    quint16 Port() const { return FPort; }
    void Close();

    // The names asked for, in order, and how many "CLOSE##" came.
    const QList<QByteArray> &Requests() const { return FRequests; }
    int Closes() const { return FCloses; }
    int OpenConnections() const;

signals:
    void RequestReceived(const QByteArray &name);
    void ConnectionClosed();

private:
    void OnRead(TCustomWinSocket *socket);
    void Answer(TCustomWinSocket *socket, const QByteArray &name);
    void SendPieces(TCustomWinSocket *socket, QByteArray bytes, int sent);

    TServerWinSocket *FListener = nullptr; // owned (child)
    quint16 FPort = 0;
    QMap<TCustomWinSocket *, QByteArray> FBuffers;
    QMap<TCustomWinSocket *, bool> FAnswered;
    QList<QByteArray> FRequests;
    int FCloses = 0;
};

} // namespace testserver
