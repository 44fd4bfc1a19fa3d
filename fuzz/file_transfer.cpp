// The peer file-transfer stream from outside: the receiving side's parser over markers and file
// data, fed in reads whose sizes the input chooses, and the sending side's marker parser over the
// same bytes. Whatever arrives, the file gets at most the announced bytes, of a size the agreed
// size check takes, under a plain name whose stored form fits the received-files list, and the
// parsers never read past their buffer.
#include "core/wire/PeerFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the read size (1 to 256 bytes, or everything at once).
    const qsizetype chunk = data[0] == 0 ? qsizetype(size) : qsizetype(data[0]);
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // Every third input agrees to sizes below 4096 only.
    const bool bounded = size % 3 == 0;
    TPeerFileReceiver receiver(size % 2 ? QByteArray("a.txt") : QByteArray(),
                               bounded ? TPeerFileReceiver::TSizeCheck(
                                             [](qint64 s) { return s < 4096; })
                                       : TPeerFileReceiver::TSizeCheck());
    qint64 written = 0;
    qint64 announced = -1;
    bool created = false, committed = false, ended = false;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        receiver.Feed(stream.mid(at, chunk));
        TPeerFileAction a;
        while (receiver.Next(a)) {
            if (ended)
                abort(); // nothing follows the last action
            switch (a.kind) {
            case TPeerFileAction::Create:
                if (created || !IsPlainPeerFileName(a.Name) || a.Size < 0 ||
                    (bounded && a.Size >= 4096))
                    abort();
                for (int copy : {0, 1, 9999}) {
                    const QByteArray stored = StoredFileName(a.Name, copy);
                    if (stored.size() > kMaxPeerFileNameLength || !IsPlainPeerFileName(stored))
                        abort();
                }
                created = true;
                announced = a.Size;
                break;
            case TPeerFileAction::Write:
                if (!created || committed)
                    abort();
                written += a.Bytes.size();
                if (written > announced)
                    abort();
                break;
            case TPeerFileAction::Commit:
                if (!created || written != announced)
                    abort();
                committed = true;
                break;
            case TPeerFileAction::Progress:
                if (a.Percent > 100 || a.Received > a.Size)
                    abort();
                break;
            case TPeerFileAction::Finished:
                if (!committed)
                    abort();
                ended = true;
                break;
            case TPeerFileAction::Refuse:
                if (created)
                    abort();
                ended = true;
                break;
            case TPeerFileAction::Send:
                break;
            }
        }
    }

    // The sender's side: markers kept across reads, the buffer only ever shrinking to what
    // follows.
    QByteArray buffer;
    QByteArray keyword;
    QList<QByteArray> fields;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        buffer += stream.mid(at, chunk);
        while (ParseFileMarker(buffer, keyword, fields))
            if (fields.size() > kMaxMarkerFields)
                abort();
        if (buffer.size() >= kMaxMarkerLength)
            abort();
    }
    return 0;
}
