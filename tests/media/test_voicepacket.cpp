// The voice packet codecs with the real Speex codec: frame counts from buffer sizes, packets cut
// short, and a tone that survives the round trip.
#include "media/VoicePacket.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray Tone(int samples, double hz, int rate, double amplitude = 8000) {
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(amplitude * std::sin(2 * M_PI * hz * i / rate)),
                                pcm.data() + 2 * i);
    return pcm;
}

int FrameCount(const QByteArray &packet) {
    int frames = 0;
    for (qsizetype at = 0; at + 4 <= packet.size(); ++frames)
        at += 4 + qFromLittleEndian<qint32>(packet.constData() + at);
    return frames;
}

TEST(VoicePacket, FramesFromBufferSizes) {
    TVoiceEncoder encoder;
    encoder.Init(8000, 4);
    ASSERT_EQ(encoder.FrameSize(), 160);
    struct TCase {
        int Bytes;
        int Frames;
    };
    for (const TCase c : {TCase{3 * 320, 3}, TCase{3 * 320 + 100, 4}, TCase{1, 1}, TCase{320, 1},
                          TCase{321, 2}, TCase{0, 0}})
        EXPECT_EQ(
            FrameCount(encoder.EncodeVoicePacket(Tone(c.Bytes / 2 + 1, 440, 8000).left(c.Bytes))),
            c.Frames)
            << c.Bytes;
}

TEST(VoicePacket, ToneSurvivesTheRoundTrip) {
    for (const int rate : {8000, 16000, 32000}) {
        TVoiceEncoder encoder;
        TVoiceDecoder decoder;
        encoder.Init(rate, 8);
        decoder.Init(rate);
        QByteArray pcm;
        for (int i = 0; i < 10; ++i) // the codec needs a few frames to settle
            pcm = decoder.DecodeVoicePacket(encoder.EncodeVoicePacket(Tone(1600, 500, 8000)));
        ASSERT_EQ(pcm.size(), 3200) << rate;
        double energy = 0;
        for (int i = 0; i < 1600; ++i)
            energy += std::pow(qFromLittleEndian<qint16>(pcm.constData() + 2 * i), 2);
        EXPECT_GT(std::sqrt(energy / 1600), 2000) << rate; // the tone's rms is about 5650
    }
}

TEST(VoicePacket, CutPacketsPlayWhatCameBefore) {
    TVoiceEncoder encoder;
    TVoiceDecoder decoder;
    encoder.Init(8000, 4);
    decoder.Init(8000);
    const QByteArray packet = encoder.EncodeVoicePacket(Tone(480, 300, 8000));
    ASSERT_EQ(FrameCount(packet), 3);
    EXPECT_EQ(decoder.DecodeVoicePacket(packet).size(), 960);
    EXPECT_EQ(decoder.DecodeVoicePacket(packet.left(packet.size() - 1)).size(), 640);
    EXPECT_EQ(decoder.DecodeVoicePacket(packet.left(2)).size(), 0);
    QByteArray negative(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(-5, negative.data());
    EXPECT_EQ(decoder.DecodeVoicePacket(negative + "xxxxx").size(), 0);
    EXPECT_EQ(decoder.DecodeVoicePacket(QByteArray()).size(), 0);
}

TEST(VoicePacket, EmptyFrameDecodesToSilence) {
    TVoiceEncoder encoder;
    TVoiceDecoder decoder;
    encoder.Init(8000, 4);
    decoder.Init(8000);
    for (int i = 0; i < 5; ++i)
        decoder.DecodeVoicePacket(encoder.EncodeVoicePacket(Tone(160, 400, 8000, 20000)));
    const QByteArray pcm = decoder.DecodeVoicePacket(QByteArray(4, '\0')); // a frame of 0 bytes
    ASSERT_EQ(pcm.size(), 320);
    EXPECT_EQ(pcm, QByteArray(320, '\0'));
}

// A packet plays at most a capture buffer's worth of sound and a margin (200 ms at the room's
// rate); the frames beyond it are dropped before they are decoded.
TEST(VoicePacket, FramesBeyondThePacketBoundAreDroppedUndecoded) {
    struct TCase {
        const char *Name;
        int Rate;
        qsizetype Frames; // empty frames in the packet
        qsizetype Played; // frames decoded
    };
    const TCase cases[] = {
        {"a 100 ms packet at 8000 Hz", 8000, 5, 5},
        {"exactly the bound at 8000 Hz", 8000, 10, 10},
        {"one frame over at 8000 Hz", 8000, 11, 10},
        {"921,600 bytes of empty frames at 8000 Hz", 8000, 921600 / 4, 10},
        {"921,600 bytes of empty frames at 32000 Hz", 32000, 921600 / 4, 40},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TVoiceDecoder decoder;
        decoder.Init(c.Rate);
        EXPECT_EQ(decoder.DecodeVoicePacket(QByteArray(c.Frames * 4, '\0')).size(),
                  c.Played * 2 * decoder.FrameSize());
    }
}

} // namespace
