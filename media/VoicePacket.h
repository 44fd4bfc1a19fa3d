// The voice packet codecs: a captured buffer of 16-bit mono PCM becomes one voice packet of
// Speex narrowband frames (each a 4-byte little-endian count and the codec's bytes), and a
// received packet becomes PCM again. The encoder runs on the capture thread, the decoder on the
// GUI thread: each has its own codec state.
#pragma once

#include <QByteArray>

#include <speex/speex_bits.h>

// The most codec bytes one frame may carry.
inline constexpr int kMaxVoiceFrameBytes = 2000;
// The most sound one packet may carry: a captured buffer (40 ms here; other senders capture up to
// 100 ms a buffer) and a margin. Frames beyond it are dropped before decoding, so a hostile
// packet (921,600 bytes of empty frames would be 73.7 MB of sound) costs no more than a real one.
inline constexpr int kMaxVoicePacketMs = 200;

class TVoiceEncoder {
public:
    TVoiceEncoder() = default;
    ~TVoiceEncoder() { Done(); }
    TVoiceEncoder(const TVoiceEncoder &) = delete;
    TVoiceEncoder &operator=(const TVoiceEncoder &) = delete;

    // Narrowband mode at the rate (8000, 16000 or 32000) and quality (0 to 10).
    void Init(int rate, int quality);
    void Done();
    bool Started() const { return FState != nullptr; }
    int FrameSize() const { return FFrameSize; }
    // One frame per 2 x FrameSize bytes of PCM, the last completed with silence; a trailing odd
    // byte is ignored. Empty PCM gives an empty packet.
    QByteArray EncodeVoicePacket(const QByteArray &pcm);

private:
    void *FState = nullptr;
    SpeexBits FBits{};
    int FFrameSize = 160;
};

class TVoiceDecoder {
public:
    TVoiceDecoder() = default;
    ~TVoiceDecoder() { Done(); }
    TVoiceDecoder(const TVoiceDecoder &) = delete;
    TVoiceDecoder &operator=(const TVoiceDecoder &) = delete;

    // A packet plays at most maxPacketMs of sound at the rate (whole frames, at least one).
    void Init(int rate, int maxPacketMs = kMaxVoicePacketMs);
    void Done();
    bool Started() const { return FState != nullptr; }
    int FrameSize() const { return FFrameSize; }
    int MaxFrames() const { return FMaxFrames; }
    // The PCM of the packet's frames up to the first frame that is cut short or whose count is
    // negative or over kMaxVoiceFrameBytes, and at most MaxFrames of them; samples are clamped
    // to 16 bits.
    QByteArray DecodeVoicePacket(const QByteArray &packet);

private:
    void *FState = nullptr;
    SpeexBits FBits{};
    int FFrameSize = 160;
    int FMaxFrames = 10;
};
