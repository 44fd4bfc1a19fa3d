// HTTP replies from outside, cut into reads where the input says: the reader never keeps more
// than its cap, never reads past a read, never calls a body whole that is short of its length,
// and a url never puts a line break on the request line.
#include "core/net/HttpGet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes are the sizes of the reads (1 to 256 bytes each, alternating).
    const size_t cuts[2] = {size_t(data[0]) + 1, size_t(data[1]) + 1};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    THttpReplyReader reader;
    qsizetype at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        const qsizetype n = qMin<qsizetype>(qsizetype(cuts[i % 2]), bytes.size() - at);
        const THttpReplyReader::TStep step = reader.Read(QByteArrayView(bytes).sliced(at, n));
        at += n;
        if (reader.Body().size() > kMaxHttpBody)
            std::abort();
        if (step.Refused && !reader.Body().isEmpty())
            std::abort();
        if (reader.ContentLength() > 0 && reader.ContentLength() != kHttpUnknownLength &&
            !reader.Chunked() && reader.Body().size() > reader.ContentLength())
            std::abort();
        // A body handed on at a close is never short of the length its reply announced.
        if (reader.WholeAtClose() && reader.ContentLength() > 0 &&
            reader.ContentLength() != kHttpUnknownLength && !reader.Chunked() &&
            reader.Body().size() != reader.ContentLength())
            std::abort();
        if (reader.WholeAtClose() &&
            (step.Refused || reader.State() != THttpReplyReader::TState::Continue))
            std::abort();
    }

    const THttpTarget target = SplitHttpUrl(bytes);
    const QByteArray request = HttpRequestText(target.HostOk ? target.Host : "h", target.Path);
    if (request.count("\r\n") != 7 || request.count('\n') != 7)
        std::abort();
    const QByteArray name = ImageCacheName(bytes);
    if (name.contains('/') || name.contains('\\') || name == "." || name == "..")
        std::abort();
    return 0;
}
