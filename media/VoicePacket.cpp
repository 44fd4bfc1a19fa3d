/*
 * Packs PCM into count-prefixed Speex frames and unpacks such packets again. Each object holds a
 * codec state and a bit buffer from Init to Done; outside that span both directions return an
 * empty array. The bit buffer is reset for each frame, while the codec state runs on from frame to
 * frame and from packet to packet, so packets should be coded in stream order.
 */
#include "media/VoicePacket.h"

#include <QtEndian>

#include <speex/speex.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Done comes first so that a second Init releases the earlier state and starts a fresh stream.
void TVoiceEncoder::Init(int rate, int quality) {
    Done();
    speex_bits_init(&FBits);
    FState = speex_encoder_init(&speex_nb_mode);
    speex_encoder_ctl(FState, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_encoder_ctl(FState, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(FState, SPEEX_GET_FRAME_SIZE, &FFrameSize);
    if (FFrameSize <= 0)
        FFrameSize = 160;
}

void TVoiceEncoder::Done() {
    if (!FState)
        return;
    // FBits is initialised only together with FState, so the null test on FState above guards both
    // and makes repeated calls harmless.
    speex_bits_destroy(&FBits);
    speex_encoder_destroy(FState);
    FState = nullptr;
}

QByteArray TVoiceEncoder::EncodeVoicePacket(const QByteArray &pcm) {
    QByteArray packet;
    if (!FState || pcm.isEmpty())
        return packet;
    const qsizetype frameBytes = 2 * qsizetype(FFrameSize);
    std::vector<float> samples(static_cast<size_t>(FFrameSize));
    char coded[kMaxVoiceFrameBytes];
    for (qsizetype offset = 0;; offset += frameBytes) {
        // With 160-sample frames (320 bytes), 640 bytes end at offset 320 with no extra silent
        // frame, while 700 bytes add a third frame of 30 samples and 130 zeros.
        const bool last = offset + frameBytes >= pcm.size();
        const qsizetype chunk = last ? pcm.size() - offset : frameBytes;
        std::fill(samples.begin(), samples.end(), 0.0f);
        const auto *bytes = reinterpret_cast<const uchar *>(pcm.constData() + offset);
        for (qsizetype i = 0; i + 1 < chunk; i += 2)
            samples[size_t(i / 2)] = float(qFromLittleEndian<qint16>(bytes + i));
        speex_bits_reset(&FBits);
        speex_encode(FState, samples.data(), &FBits);
        const int count = speex_bits_write(&FBits, coded, kMaxVoiceFrameBytes);
        char head[4];
        qToLittleEndian<qint32>(count, head);
        packet.append(head, 4);
        packet.append(coded, count);
        if (last)
            break;
    }
    return packet;
}

void TVoiceDecoder::Init(int rate, int maxPacketMs) {
    Done();
    speex_bits_init(&FBits);
    FState = speex_decoder_init(&speex_nb_mode);
    speex_decoder_ctl(FState, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_decoder_ctl(FState, SPEEX_GET_FRAME_SIZE, &FFrameSize);
    if (FFrameSize <= 0)
        FFrameSize = 160;
    const qint64 samples = qint64(std::max(rate, 0)) * std::max(maxPacketMs, 0) / 1000;
    // Rounds up to whole frames: 8000 Hz and 200 ms give 1600 samples, so 10 frames of 160. The
    // product is taken in 64 bits to avoid overflow.
    FMaxFrames = int(std::clamp<qint64>((samples + FFrameSize - 1) / FFrameSize, 1, 1 << 16));
}

void TVoiceDecoder::Done() {
    if (!FState)
        return;
    speex_bits_destroy(&FBits);
    speex_decoder_destroy(FState);
    FState = nullptr;
}

QByteArray TVoiceDecoder::DecodeVoicePacket(const QByteArray &packet) {
    QByteArray pcm;
    if (!FState)
        return pcm;
    std::vector<float> samples(static_cast<size_t>(FFrameSize));
    qsizetype at = 0;
    for (int frames = 0; frames < FMaxFrames && packet.size() - at >= 4; ++frames) {
        const qint32 count =
            qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(packet.constData() + at));
        at += 4;
        // The count comes from the packet, so it is checked before any byte is read; frames
        // already decoded are kept.
        if (count < 0 || count > kMaxVoiceFrameBytes || count > packet.size() - at)
            break;
        speex_bits_reset(&FBits);
        speex_bits_read_from(&FBits, const_cast<char *>(packet.constData() + at), count);
        at += count;
        // A frame the codec cannot read leaves the samples as they are: start from silence.
        std::fill(samples.begin(), samples.end(), 0.0f);
        speex_decode(FState, &FBits, samples.data());
        const qsizetype base = pcm.size();
        pcm.resize(base + 2 * FFrameSize);
        auto *out = reinterpret_cast<uchar *>(pcm.data() + base);
        for (int i = 0; i < FFrameSize; ++i) {
            const float v = std::nearbyint(samples[size_t(i)]);
            // Clamping must precede the cast, since converting an out-of-range float to an integer
            // is undefined.
            const qint16 s = qint16(std::clamp(v, -32768.0f, 32767.0f));
            qToLittleEndian<qint16>(s, out + 2 * i);
        }
    }
    return pcm;
}
