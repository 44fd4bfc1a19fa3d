// The peer file-transfer protocol between TSFileClient and TSFileServer: markers (0xAE, the
// keyword, 0xA9, then each field followed by 0xA9), the raw file bytes between "SRReady" and
// "EndOK", and the receiving side's state as a pure stream parser. Pure functions over bytes;
// the components in media/ only carry them over their sockets and files.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <utility>

inline constexpr char kMarkerStart = char(0xAE);
inline constexpr char kFieldEnd = char(0xA9);
// One block of file data; the receiver acknowledges each full one with "POK".
inline constexpr int kPeerFileBlockSize = 32768;
// Fields a marker can carry (numbered 0 to 100); further ones are dropped.
inline constexpr int kMaxMarkerFields = 101;
// A marker still incomplete at this length is handled as it stands.
inline constexpr int kMaxMarkerLength = 4096;
// The longest name a received file is stored under: the width of FileTable's FileName.
inline constexpr int kMaxPeerFileNameLength = 32;
// The longest name an offer or a marker may announce (a file name of the system).
inline constexpr int kMaxAnnouncedNameLength = 255;

// A marker: 0xAE keyword 0xA9, then each field and 0xA9.
QByteArray PeerFileMarker(const QByteArray &keyword, const QList<QByteArray> &fields);
QByteArray BeginMarker();
QByteArray FromMarker(const QByteArray &name);
QByteArray FileMarker(const QByteArray &name, qint64 size);
QByteArray SRReadyMarker();
QByteArray POKMarker();
QByteArray EndOKMarker();

// Takes the first marker off the front of buffer. Bytes before the first 0xAE are dropped. A
// marker of a known keyword ends after its last field ("File" has two, the others one); one of
// another keyword ends before the next 0xAE or with the buffer; a 0xAE also ends a marker whose
// fields are not all there. Answers true with the keyword and fields of a marker taken; false
// when none is whole yet: an incomplete marker stays in the buffer for the bytes of the next
// read (up to kMaxMarkerLength, past which it is taken as it stands); the bytes after a marker
// stay in the buffer.
bool ParseFileMarker(QByteArray &buffer, QByteArray &keyword, QList<QByteArray> &fields);
// The same from position pos of a buffer left as it is: pos moves past what was taken (to the
// start of an incomplete marker, or to the end when no marker is left).
bool TakeFileMarker(const QByteArray &buffer, qsizetype &pos, QByteArray &keyword,
                    QList<QByteArray> &fields);

// A plain name from a peer: 1 to kMaxAnnouncedNameLength bytes, not "." or "..", without "\",
// "/", control characters (NUL included), DEL or the marker bytes.
bool IsPlainPeerFileName(const QByteArray &name);
// The text after the last "\" or "/" of a name a peer announces; the whole text without either.
QByteArray LastPathComponent(const QByteArray &name);
// The name a received file is stored under: a plain name cut to kMaxPeerFileNameLength bytes
// with its extension kept; copy 1, 2, ... put " (copy)" before the extension, for a name that
// is taken already. The result is a plain name of at most kMaxPeerFileNameLength bytes.
QByteArray StoredFileName(const QByteArray &name, int copy = 0);
// A size field: 1 to 19 decimal digits whose value fits a non-negative 64-bit number.
bool ParsePeerFileSize(const QByteArray &text, qint64 &size);
// Dotted IPv4 text "a.b.c.d" (each part 1 to 3 decimal digits, at most 255) as a number with
// a in the high byte. Anything else answers false.
bool ParseIPv4(const QByteArray &text, quint32 &address);
// done * 100 / size rounded to the nearest integer, in 64 bits and more (no overflow for any
// size); 100 for a size of 0.
quint8 PacketPercent(qint64 done, qint64 size);

// What the receiving side of one connection does next.
struct TPeerFileAction {
    enum Kind {
        Create,   // create the file Name (Size bytes announced); on failure, drop the connection
        Send,     // send Bytes (one marker) on the connection
        Write,    // append Bytes to the file
        Commit,   // the file is whole: close it and give it its name
        Progress, // report Percent, Size and Received
        Finished, // report the file received (From, Name); the last action
        Refuse,   // close the connection; Reason says why; the last action
    };
    Kind kind = Send;
    QByteArray Bytes;
    QByteArray From;
    QByteArray Name;
    QByteArray Reason;
    qint64 Size = 0;
    qint64 Received = 0;
    quint8 Percent = 0;
};

// The receiving side of one transfer connection: markers until an accepted "File", then
// exactly the announced number of bytes. Bytes are fed as they arrive, in any split; the
// actions come out one at a time, so that a caller whose handlers run a nested loop can feed
// more meanwhile. The name written is the one accepted: the last path components of the "From"
// and "File" names must be the same plain name, and equal AcceptedName when one is given; the
// size must be one that AcceptsSize (when given) takes: the size the user agreed to.
class TPeerFileReceiver {
public:
    using TSizeCheck = std::function<bool(qint64 size)>;
    explicit TPeerFileReceiver(const QByteArray &acceptedName = QByteArray(),
                               TSizeCheck acceptsSize = {})
        : FAcceptedName(acceptedName), FAcceptsSize(std::move(acceptsSize)) {}

    void Feed(const QByteArray &bytes);
    // The next action; false when the bytes fed so far call for none.
    bool Next(TPeerFileAction &action);

    enum State { Announcing, Receiving, Done, Refused };
    State CurrentState() const { return FState; }
    qint64 Size() const { return FSize; }
    qint64 Received() const { return FReceived; }
    // Bytes fed and not yet handled.
    qsizetype Pending() const { return FBuffer.size(); }

private:
    void Pump();
    void OnMarker(const QByteArray &keyword, const QList<QByteArray> &fields);
    void Refuse(const QByteArray &reason);
    void Complete();

    QByteArray FAcceptedName;
    TSizeCheck FAcceptsSize;
    QByteArray FBuffer;
    QList<TPeerFileAction> FQueue;
    State FState = Announcing;
    QByteArray FFrom;
    QByteArray FName;
    qint64 FSize = 0;
    qint64 FReceived = 0;
    qint64 FSinceAck = 0;
};
