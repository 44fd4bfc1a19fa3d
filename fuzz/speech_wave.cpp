// Wave files for the talking bot: any bytes give either nothing or an even, non-empty run of
// the file's own bytes.
#include "testserver/TalkingBot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> pcm = testserver::ReadSpeechWave(file);
    if (pcm && (pcm->isEmpty() || pcm->size() % 2 != 0 || !file.contains(*pcm)))
        std::abort();
    return 0;
}
