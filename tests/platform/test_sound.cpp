// The program's sounds: WAV and AU files written here byte by byte decode to the samples they
// hold; the real player, without a sound server, neither crashes nor holds the program up.
#include "platform/sound/SoundPlayer.h"
#include "tests/support/Timeout.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray Le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray Le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray Be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A canonical RIFF WAVE file of PCM data; dataSize overrides the data chunk's declared length.
QByteArray Wav(int rate, int channels, int bits, const QByteArray &data, qint64 dataSize = -1) {
    const int blockAlign = channels * bits / 8;
    QByteArray fmt = Le16(1) + Le16(quint16(channels)) + Le32(quint32(rate)) +
                     Le32(quint32(rate * blockAlign)) + Le16(quint16(blockAlign)) +
                     Le16(quint16(bits));
    const quint32 declared = dataSize < 0 ? quint32(data.size()) : quint32(dataSize);
    QByteArray body = "WAVE" + QByteArray("fmt ") + Le32(quint32(fmt.size())) + fmt + "data" +
                      Le32(declared) + data;
    return "RIFF" + Le32(quint32(body.size())) + body;
}

// A Sun/NeXT AU file: ".snd", header size 24, data size (0xFFFFFFFF: to the end), encoding
// (1 u-law, 3 16-bit linear, big-endian), rate, channels.
QByteArray Au(quint32 encoding, int rate, int channels, const QByteArray &data,
              quint32 dataSize = 0xFFFFFFFF) {
    return ".snd" + Be32(24) + Be32(dataSize) + Be32(encoding) + Be32(quint32(rate)) +
           Be32(quint32(channels)) + data;
}

QByteArray Pcm16Le(std::initializer_list<qint16> samples) {
    QByteArray out;
    for (qint16 s : samples)
        out += Le16(quint16(s));
    return out;
}

struct DecodeCase {
    const char *name;
    QByteArray file;
    bool decodes;
    int rate, channels;
    std::vector<qint16> samples;
};

class DecodeSound : public ::testing::TestWithParam<DecodeCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(DecodeSound, GivesTheSamplesOfTheFile) {
    const DecodeCase &c = GetParam();
    const QString path = dir.filePath("sound.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.file);
    f.close();
    const std::optional<sound::DecodedSound> s = sound::DecodeSoundFile(path);
    ASSERT_EQ(s.has_value(), c.decodes);
    if (!s)
        return;
    EXPECT_EQ(s->SampleRate, c.rate);
    EXPECT_EQ(s->Channels, c.channels);
    EXPECT_EQ(s->Samples, c.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeSound,
    ::testing::Values(
        DecodeCase{"Wav16Stereo",
                   Wav(22050, 2, 16, Pcm16Le({0, -1, 32767, -32768, 1234, -4321})),
                   true,
                   22050,
                   2,
                   {0, -1, 32767, -32768, 1234, -4321}},
        // 8-bit WAV data is unsigned, centred on 0x80.
        DecodeCase{"Wav8Mono",
                   Wav(8000, 1, 8, QByteArray("\x80\xFF\x00\x81", 4)),
                   true,
                   8000,
                   1,
                   {0, 32512, -32768, 256}},
        // A data chunk that declares far more than the file holds gives what is there.
        DecodeCase{"WavLyingLength",
                   Wav(11025, 1, 16, Pcm16Le({7, -7}), 0x7FFFFFF0),
                   true,
                   11025,
                   1,
                   {7, -7}},
        // 16-bit AU data is big-endian.
        DecodeCase{"Au16Mono",
                   Au(3, 8000, 1, QByteArray("\x7F\xFF\x80\x00\x00\x01", 6), 6),
                   true,
                   8000,
                   1,
                   {32767, -32768, 1}},
        DecodeCase{"AuUlawToTheEnd",
                   Au(1, 8000, 1, QByteArray("\xFF\x80\x00\x7F", 4)),
                   true,
                   8000,
                   1,
                   {0, 32124, -32124, 0}},
        DecodeCase{"AuUlawStereo",
                   Au(1, 44100, 2, QByteArray("\x80\x00", 2)),
                   true,
                   44100,
                   2,
                   {32124, -32124}},
        DecodeCase{"WavWithoutSamples", Wav(8000, 1, 16, {}), false, 0, 0, {}},
        DecodeCase{"Empty", {}, false, 0, 0, {}},
        DecodeCase{"Text", "not a sound at all, just some words", false, 0, 0, {}},
        DecodeCase{"CutHeader", Wav(8000, 1, 16, Pcm16Le({1, 2})).left(20), false, 0, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DecodeSound, MissingFileGivesNothing) {
    QTemporaryDir dir;
    EXPECT_FALSE(sound::DecodeSoundFile(dir.filePath("none.wav")).has_value());
    EXPECT_FALSE(sound::DecodeSoundFile(dir.path()).has_value()) << "a folder";
}

// The test program runs without a sound server (its runtime folder is private): playing returns
// at once, the program goes on handling events, and playing again, or a file that is no sound,
// changes nothing.
TEST(RealPlayer, WithoutASoundServerNeitherCrashesNorBlocks) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("room.wav");
    const QString bad = dir.filePath("smsg.wav");
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray samples;
        for (int i = 0; i < 8000; ++i)
            samples += Le16(quint16(qint16((i % 40) * 800 - 16000)));
        f.write(Wav(8000, 1, 16, samples));
        QFile g(bad);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("RIFF garbage");
    }
    sound::SoundPlayer &player = sound::CurrentPlayer();
    for (const QString &path : {wav, wav, bad, dir.filePath("missing.au"), wav}) {
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        player.Play(path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return turned; }, kTimeout)) << path.toStdString();
    }
}

TEST(RecordingPlayer, StandsInWhileItLives) {
    {
        sound::RecordingPlayer recorder;
        EXPECT_EQ(&sound::CurrentPlayer(), &recorder);
        sound::CurrentPlayer().Play("/x/room.wav");
        EXPECT_EQ(recorder.played, QList<QString>{"/x/room.wav"});
    }
    EXPECT_EQ(dynamic_cast<sound::RecordingPlayer *>(&sound::CurrentPlayer()), nullptr);
}

} // namespace
