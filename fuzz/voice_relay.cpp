// Bytes of a voice link as the relay reads them, cut into reads by the first byte: the first
// message is taken as a hello, and a hello that reads as one is exactly the hello built from its
// room and name, which hold neither marker.
#include "core/net/BBClient.h"
#include "testserver/VoiceRelay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t step = data[0] % 64 + 1;
    TMediaLinkReader reader;
    bool first = true;
    const TMediaLinkReader::TMessage message = [&](const QByteArray &m) {
        if (!first)
            return true;
        first = false;
        QByteArray room, name;
        if (!testserver::ParseMediaHello(m, room, name))
            return false;
        if (room.isEmpty() || name.isEmpty() || room.contains('\xA6') || name.contains('\xA6') ||
            room.contains('\x9F') || name.contains('\x9F') ||
            testserver::MakeMediaHello(room, name) != m)
            std::abort();
        return true;
    };
    for (size_t at = 1; at < size; at += step) {
        reader.Append(QByteArray(reinterpret_cast<const char *>(data + at),
                                 qsizetype(std::min(step, size - at))));
        while (reader.Process({}, message)) {
        }
    }
    // The whole input as one message too.
    first = true;
    message(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}
