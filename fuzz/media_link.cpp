// Bytes from the voice or video relay through the media link's message reader, cut into reads
// by the first byte: every message handed over has the length its prefix announced and never
// more than the reader accepts.
#include "core/net/BBClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t step = data[0] % 64 + 1;
    TMediaLinkReader reader;
    uint32_t announced = 0;
    const TMediaLinkReader::TProgress progress = [&](uint32_t all, uint32_t cur,
                                                     const QByteArray &) {
        if (cur > all || all > TMediaLinkReader::kMaxMessage)
            std::abort();
        announced = all;
    };
    const TMediaLinkReader::TMessage message = [&](const QByteArray &m) {
        if (uint32_t(m.size()) != announced || m.isEmpty())
            std::abort();
        return true;
    };
    for (size_t at = 1; at < size; at += step) {
        reader.Append(QByteArray(reinterpret_cast<const char *>(data + at),
                                 qsizetype(std::min(step, size - at))));
        while (reader.Process(progress, message)) {
        }
    }
    return 0;
}
