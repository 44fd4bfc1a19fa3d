// The icon servers' replies, cut into reads where the input says: a finished file holds exactly
// its announced length, and nothing over the icon limit is ever kept.
#include "core/net/QelFileClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const qsizetype cut = qsizetype(data[0] % 16) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    qint32 length = 0;
    QByteArray stream;
    for (qsizetype at = 0; at < bytes.size(); at += cut) {
        const qint32 before = length;
        const TIconRead read = ReadIconReply(
            length, stream, QByteArrayView(bytes).sliced(at, qMin(cut, bytes.size() - at)));
        if (stream.size() > kMaxIconBytes)
            std::abort();
        if (read.Finished && (stream.isEmpty() || (before > 0 && stream.size() != before)))
            std::abort();
        if ((read.Refused || read.Finished) && length >= 0)
            std::abort();
    }
    (void)IsPlainFileName(bytes);
    return 0;
}
