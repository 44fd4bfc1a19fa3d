// Voice packets from the relay through the decoder: any bytes give whole frames of PCM (2 bytes
// a sample, one frame size a frame), never more frames than the packet bound, and never a read
// past the packet.
#include "media/VoicePacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TVoiceDecoder *decoder = [] {
        auto *d = new TVoiceDecoder;
        d->Init(8000);
        return d;
    }();
    const QByteArray packet(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray pcm = decoder->DecodeVoicePacket(packet);
    const qsizetype frameBytes = 2 * qsizetype(decoder->FrameSize());
    if (pcm.size() % frameBytes != 0 || pcm.size() > decoder->MaxFrames() * frameBytes)
        std::abort();
    return 0;
}
