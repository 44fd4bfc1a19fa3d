/*
 * Answers one file name per connection from maps held in memory, and draws the small bitmaps those
 * maps can be seeded with. Listen ties the listener's events to OnRead, which gathers each
 * socket's bytes, takes the request and hands the name to Answer; the reply then goes out whole or
 * through SendPieces. FBuffers and FAnswered are keyed by the socket pointer, so their entries
 * must go when a connection or the listener ends.
 */
#include "testserver/IconServer.h"

#include "core/net/ScktComp.h"
#include "testserver/LoopbackListener.h"

#include <QPointer>
#include <QTimer>
#include <QtEndian>

namespace testserver {

namespace {

void PutLe32(QByteArray &out, quint32 value) {
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

void PutLe16(QByteArray &out, quint16 value) {
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

} // namespace

QByteArray MakeBitmap(int width, int height, quint32 background, quint32 foreground) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 30 needs 90 bytes, and (90 +
    // 3) & ~3 gives 92.
    const int stride = (width * 3 + 3) & ~3;
    const quint32 pixels = quint32(stride * height);
    QByteArray out;
    out.append("BM");
    // 54 is the 14-byte file header plus the 40-byte info header; a 32 by 32 bitmap has 3072 pixel
    // bytes, so 3126 in all.
    PutLe32(out, 54 + pixels);
    PutLe32(out, 0);
    PutLe32(out, 54);
    PutLe32(out, 40);
    PutLe32(out, quint32(width));
    PutLe32(out, quint32(height)); // bottom-up rows
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, 0); // no compression
    PutLe32(out, pixels);
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, 0);
    PutLe32(out, 0);
    for (int row = height - 1; row >= 0; --row) {
        QByteArray line;
        for (int x = 0; x < width; ++x) {
            // For 30 by 20 the block covers x 7 to 22 and rows 5 to 14, since the quarters are
            // rounded down.
            const bool inner = x >= width / 4 && x < width - width / 4 && row >= height / 4 &&
                               row < height - height / 4;
            const quint32 c = inner ? foreground : background;
            // Pixels are stored blue, green, red: 0x2040C0 becomes the bytes C0 40 20.
            line.append(char(c & 0xFF));
            line.append(char((c >> 8) & 0xFF));
            line.append(char((c >> 16) & 0xFF));
        }
        line.append(stride - line.size(), '\0');
        out.append(line);
    }
    return out;
}

QMap<QByteArray, QByteArray> IconServer::SeededUserIcons() {
    return {{"bob.bmp", MakeBitmap(32, 32, 0xFFFFFF, 0x2040C0)},
            {"star.bmp", MakeBitmap(24, 24, 0x000000, 0xF0D020)}};
}

QMap<QByteArray, QByteArray> IconServer::SeededRoomIcons() {
    return {{"lounge.bmp", MakeBitmap(60, 50, 0xFFFFFF, 0x30A050)},
            {"music.bmp", MakeBitmap(30, 20, 0x000000, 0xC03030)}};
}

IconServer::IconServer(QObject *parent) : QObject(parent) {}

IconServer::~IconServer() { Close(); }

bool IconServer::Listen(quint16 port) {
    Close();
    LoopbackHandlers handlers;
    handlers.Read = [this](TCustomWinSocket *s) { OnRead(s); };
    handlers.Disconnect = [this](TCustomWinSocket *s) {
        // A later socket may get the same address; a stale FAnswered entry would make its request
        // count as already answered.
        FBuffers.remove(s);
        FAnswered.remove(s);
        emit ConnectionClosed();
    };
    FListener = ListenWinSocketOnLoopback(this, port, std::move(handlers), FPort);
    return FListener != nullptr;
}

void IconServer::Close() {
    CloseLoopbackWinSocket(FListener);
    // The listener closes without disconnect reports, so the entries are dropped here. The request
    // list and close count stay.
    FBuffers.clear();
    FAnswered.clear();
    FPort = 0;
}

int IconServer::OpenConnections() const { return FListener ? FListener->ActiveConnections() : 0; }

void IconServer::OnRead(TCustomWinSocket *socket) {
    // This reference points into the map, and closing the socket can remove its entry: buffer is
    // not touched after Answer or Close.
    QByteArray &buffer = FBuffers[socket];
    buffer += socket->ReceiveText();
    if (!FAnswered.value(socket)) {
        // The name has no terminator: it is what came after "GET#" in the first read.
        if (buffer.size() <= 4 || !buffer.startsWith("GET#"))
            return;
        const QByteArray name = buffer.mid(4);
        buffer.clear();
        // Set before Answer, which may close the socket; setting it afterwards would put back an
        // entry the disconnect had removed.
        FAnswered[socket] = true;
        FRequests.append(name);
        emit RequestReceived(name);
        Answer(socket, name);
        return;
    }
    // Bytes add up over reads, so a "CLOSE##" that arrives split is still found.
    if (buffer.contains("CLOSE##")) {
        ++FCloses;
        buffer.clear();
        socket->Close();
    }
}

void IconServer::Answer(TCustomWinSocket *socket, const QByteArray &name) {
    QByteArray reply;
    bool found = false;
    // QMap's own lookup minds case, hence the walk over the keys. A raw reply wins over a file of
    // the same name and gets no length in front.
    for (auto it = RawReplies.cbegin(); it != RawReplies.cend() && !found; ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            reply = it.value();
            found = true;
        }
    for (auto it = Files.cbegin(); it != Files.cend() && !found; ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            // A file of 3126 bytes is preceded by 36 0C 00 00.
            PutLe32(reply, quint32(it.value().size()));
            reply += it.value();
            found = true;
        }
    // Tested by the flag and not by an empty reply, so an empty raw reply still counts as an
    // answer.
    if (!found) {
        socket->Close();
        return;
    }
    if (SendInPieces)
        SendPieces(socket, reply, 0);
    else
        socket->SendText(reply);
}

void IconServer::SendPieces(TCustomWinSocket *socket, QByteArray bytes, int sent) {
    // Small pieces first, so that the length itself comes apart; then larger ones.
    QPointer<TCustomWinSocket> target(socket);
    // Pieces start at 0, 3, 6 and 9, then grow to 512 bytes: a 3130-byte reply takes four small
    // pieces and seven larger ones.
    const QByteArray piece = bytes.left(sent < 12 ? 3 : 512);
    bytes.remove(0, piece.size());
    socket->SendText(piece);
    if (bytes.isEmpty())
        return;
    // The rest travels by value in the timer's lambda. The timer dies with this object, and the
    // QPointer turns null if the socket is deleted meanwhile.
    QTimer::singleShot(1, this, [this, target, bytes, sent, n = int(piece.size())] {
        if (target && target->Connected())
            SendPieces(target, bytes, sent + n);
    });
}

} // namespace testserver
