// The talking bot: its speech file reader, and a turn in its room heard through a voice link of
// our own: the floor taken and given back (MicStat to the members), one packet per 40 ms of
// speech, which decodes to audible sound; a bot refused the floor sends nothing.
#include "tests/support/Timeout.h"
#include "tests/support/VoiceLinkPeer.h"
#include "testserver/ChatServer.h"
#include "testserver/TalkingBot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

using testserver::ChatServer;
using testserver::MakeToneSpeech;
using testserver::ReadSpeechWave;
using testserver::TalkingBot;
using testserver::VoiceRelay;
using voicetest::JoinRoom;

namespace {

// The buffer starts uninitialised because all four bytes are overwritten. 8000 (0x1F40) becomes 40
// 1F 00 00.
QByteArray Le32(quint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray Le16(quint16 v) {
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// Builds one RIFF chunk: id, size, body. A size of 0 or more replaces the true one, to make files
// that lie about their length. An odd body gets a pad byte that the size does not count: "abc" is
// announced as 3 and takes 8 + 4 = 12 bytes.
QByteArray Chunk(const QByteArray &id, const QByteArray &body, qint64 size = -1) {
    QByteArray c = id + Le32(quint32(size < 0 ? body.size() : size)) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

// The derived fields follow from the arguments: 8000 Hz, one channel and 16 bits give 16000 bytes
// a second and 2 bytes a sample frame. The body is 16 bytes long.
QByteArray Format(quint16 tag, quint16 channels, quint32 rate, quint16 bits) {
    return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) +
                             Le32(rate * channels * bits / 8) + Le16(channels * bits / 8) +
                             Le16(bits));
}

// The RIFF size leaves out its own 8 bytes but counts "WAVE". The plain case has 24 bytes of
// format and 14 of data, so it announces 4 + 38 = 42.
QByteArray Wave(const QByteArray &chunks) {
    return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks;
}

// Three 16-bit samples. No two bytes are equal, so a shifted or swapped read would show.
const QByteArray kSamples("\x01\x02\x03\x04\x05\x06", 6);

struct WaveCase {
    const char *name;
    QByteArray file;
    QByteArray samples; // empty: refused
};

class SpeechWaveCases : public ::testing::TestWithParam<WaveCase> {};

TEST_P(SpeechWaveCases, Read) {
    const std::optional<QByteArray> got = ReadSpeechWave(GetParam().file);
    EXPECT_EQ(got.value_or(QByteArray()), GetParam().samples);
    // The line above cannot tell a refusal from an accepted but empty result; this one requires
    // that refused files give no value at all.
    EXPECT_EQ(got.has_value(), !GetParam().samples.isEmpty());
}

// The reader forgives a data chunk: a size past the end is cut to the bytes there are, and an odd
// seventh byte is dropped as half a sample. Another chunk that runs past the end is refused, since
// nothing behind it can be found. FormatCut keeps 14 bytes: the 8 of the chunk header, then tag,
// channels and half of the rate. The first member of each row becomes part of the test's name, so
// it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Wave, SpeechWaveCases,
    ::testing::Values(
        WaveCase{"Plain", Wave(Format(1, 1, 8000, 16) + Chunk("data", kSamples)), kSamples},
        WaveCase{"OddChunkBeforeFormat",
                 Wave(Chunk("LIST", "abc") + Format(1, 1, 8000, 16) + Chunk("data", kSamples)),
                 kSamples},
        // A writer that could not seek back leaves a size larger than the file.
        WaveCase{"DataSizeTooLarge",
                 Wave(Format(1, 1, 8000, 16) + Chunk("data", kSamples, 0x7FFFF000)), kSamples},
        WaveCase{"OddDataSize", Wave(Format(1, 1, 8000, 16) + Chunk("data", kSamples + "\x07")),
                 kSamples},
        WaveCase{"OtherRate", Wave(Format(1, 1, 22050, 16) + Chunk("data", kSamples)), ""},
        WaveCase{"Stereo", Wave(Format(1, 2, 8000, 16) + Chunk("data", kSamples)), ""},
        WaveCase{"EightBit", Wave(Format(1, 1, 8000, 8) + Chunk("data", kSamples)), ""},
        WaveCase{"NotPcm", Wave(Format(3, 1, 8000, 16) + Chunk("data", kSamples)), ""},
        WaveCase{"DataBeforeFormat", Wave(Chunk("data", kSamples) + Format(1, 1, 8000, 16)), ""},
        WaveCase{"NoData", Wave(Format(1, 1, 8000, 16)), ""},
        WaveCase{"EmptyData", Wave(Format(1, 1, 8000, 16) + Chunk("data", "")), ""},
        WaveCase{"ChunkPastTheEnd",
                 Wave(Chunk("LIST", "ab", 1000) + Format(1, 1, 8000, 16) + Chunk("data", kSamples)),
                 ""},
        WaveCase{"FormatCut", Wave(Format(1, 1, 8000, 16).left(14)), ""},
        WaveCase{"NotRiff", "RIFX" + Wave(Format(1, 1, 8000, 16)).mid(4), ""},
        WaveCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The bot's speech: a sentence from espeak-ng at 8000 Hz when it and sox are installed, else the
// tune.
QByteArray SpeechFixture(const QString &folder) {
    // findExecutable returns an empty string for a program that is not on the path.
    const QString espeak = QStandardPaths::findExecutable("espeak-ng");
    const QString sox = QStandardPaths::findExecutable("sox");
    if (!espeak.isEmpty() && !sox.isEmpty()) {
        const QString raw = folder + "/spoken.wav", speech = folder + "/speech.wav";
        // Each call blocks until its program ends, and sox runs only if espeak-ng succeeded. It
        // converts to 8000 Hz, mono and 16 bits because ReadSpeechWave refuses other formats.
        if (QProcess::execute(espeak, {"-w", raw, "Welcome to the music room."}) == 0 &&
            QProcess::execute(sox, {raw, "-r", "8000", "-c", "1", "-b", "16", speech}) == 0) {
            QFile f(speech);
            if (f.open(QIODevice::ReadOnly))
                if (const auto pcm = ReadSpeechWave(f.readAll()))
                    return *pcm;
        }
        // Reached when a program fails or its file cannot be opened or read as speech. ADD_FAILURE
        // marks the test as failed but does not return, so the caller still gets the tune to work
        // with.
        ADD_FAILURE() << "espeak-ng and sox are installed, yet no speech came of them";
    }
    return MakeToneSpeech();
}

// Root mean square of 16-bit samples.
double Loudness(const QByteArray &pcm) {
    double sum = 0;
    // An odd last byte is left out, and no samples at all give 0 instead of a division by zero.
    // The samples 300 and -300 give 300.
    const qsizetype n = pcm.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        sum += v * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}

// alice is there twice: as a chat bot, whose inbox shows the MicStat commands, and as a voice
// link, which hears the packets.
class TalkingBotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(relay.Listen(0));
        // The chat server takes the room's members from the relay, so MicStat goes to those with a
        // voice link in the room.
        chat.RoomMembers = [this](const QByteArray &room) { return relay.Members(room); };
        aliceBot = chat.AddBot("alice");
        alice = JoinRoom(relay, "Music", "alice");
        ASSERT_TRUE(alice);
    }
    // Waits until the bot's hello has made it a member of the room.
    void StartBot(TalkingBot &bot) {
        bot.Start(relay.Port());
        // A link that is up is not enough, since the relay may not have handled the hello yet. If
        // the wait fails, the assertion leaves only this helper and the test goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bot.LinkUp() && relay.Members("Music").contains("deejay"); }, kTimeout));
    }
    // Gives the whole history, not just what is new: "Music|deejay" when the floor is taken,
    // "Music" alone when it is given back.
    QList<QByteArray> MicStats() const {
        QList<QByteArray> out;
        for (const auto &c : chat.BotInbox(aliceBot))
            if (c.Word == "MicStat")
                out << c.Fields.join("|");
        return out;
    }

    QTemporaryDir tmp;
    ChatServer chat;
    VoiceRelay relay;
    int aliceBot = 0;
    // Declared last and so destroyed first, while the relay still exists.
    std::unique_ptr<voicetest::VoiceLinkPeer> alice;
};

TEST_F(TalkingBotTest, TurnIsHeardAsSoundAndHoldsTheFloor) {
    const QByteArray speech = SpeechFixture(tmp.path());
    ASSERT_GT(speech.size(), 8000) << "at least half a second";
    TalkingBot bot(chat, "Music", "deejay", speech);
    StartBot(bot);

    // A packet carries 40 ms, which is 320 samples or 640 bytes. Rounding up counts a short last
    // packet: 8001 bytes make 13 packets.
    const qsizetype packets = (speech.size() + 639) / 640;
    bot.Tick();
    EXPECT_TRUE(bot.Talking());
    EXPECT_EQ(chat.Floor.Holder("Music"), "deejay");
    EXPECT_EQ(MicStats(), (QList<QByteArray>{"Music|deejay"}));
    // The first tick took the floor and sent a packet as well, so packets - 1 ticks are left. The
    // last of them also ends the turn.
    for (qsizetype i = 1; i < packets; ++i)
        bot.Tick();
    EXPECT_FALSE(bot.Talking()) << "the turn ends with the speech";
    EXPECT_EQ(chat.Floor.Holder("Music"), "");
    EXPECT_EQ(MicStats(), (QList<QByteArray>{"Music|deejay", "Music"}));

    ASSERT_TRUE(alice->Received(packets));
    // One decoder takes all the packets in order, set to the rate the bot encodes at.
    TVoiceDecoder decoder;
    decoder.Init(TalkingBot::kRate);
    QByteArray heard;
    for (qsizetype i = 0; i < alice->got.size(); ++i) {
        const QByteArray pcm = decoder.DecodeVoicePacket(alice->got[i]);
        if (i + 1 < alice->got.size())
            EXPECT_EQ(pcm.size(), 640) << "two 20 ms frames a packet";
        else
            EXPECT_TRUE(pcm.size() == 320 || pcm.size() == 640) << "the rest, in whole frames";
        heard += pcm;
    }
    // The last packet is filled up to whole frames, so the sound may be longer than the speech but
    // not shorter.
    EXPECT_GE(heard.size(), speech.size());
    EXPECT_GT(Loudness(heard), 300.0);
    // Checks the measure itself: silence of the same length must come out near zero, or the limit
    // above would prove nothing.
    EXPECT_LT(Loudness(QByteArray(heard.size(), '\0')), 1.0);

    // It rests before the next turn, then takes the floor again.
    for (int i = 0; i < TalkingBot::kRestTicks; ++i)
        bot.Tick();
    EXPECT_FALSE(bot.Talking());
    bot.Tick();
    EXPECT_TRUE(bot.Talking());
    EXPECT_EQ(MicStats().size(), 3);
}

TEST_F(TalkingBotTest, FloorHeldBySomeoneElseKeepsTheBotQuiet) {
    TalkingBot bot(chat, "Music", "deejay", MakeToneSpeech());
    // Ticked before Start, so there is no voice link yet and the bot must leave the floor alone.
    bot.Tick();
    EXPECT_EQ(chat.Floor.Holder("Music"), "") << "no link, no asking";
    StartBot(bot);
    // BotSends is handled before it returns, so alice holds the floor on the next line without a
    // wait.
    chat.BotSends(aliceBot, MakeCommand("WTM", {"Music", "alice"}));
    ASSERT_EQ(chat.Floor.Holder("Music"), "alice");
    bot.Tick();
    EXPECT_FALSE(bot.Talking());
    chat.BotSends(aliceBot, MakeCommand("EndTalk", {"Music", "alice"}));
    // One tick more than a full rest, so the bot gets another try even if the refusal made it
    // rest.
    for (int i = 0; i <= TalkingBot::kRestTicks; ++i)
        bot.Tick();
    EXPECT_TRUE(bot.Talking());
    // The first packet alice hears is the first of the tune: nothing went out while refused.
    ASSERT_TRUE(alice->Received(1));
    // A fresh encoder with the bot's rate and quality turns the same first 640 bytes into the same
    // packet. Had the bot used up any of the tune while refused, the first packet heard would
    // differ.
    TVoiceEncoder encoder;
    encoder.Init(TalkingBot::kRate, TalkingBot::kQuality);
    EXPECT_EQ(alice->got.first(), encoder.EncodeVoicePacket(MakeToneSpeech().left(640)));

    // Stopping in the middle of a turn gives the floor back.
    bot.Stop();
    // No wait here: Stop must have released the floor, and told the room so, by the time it
    // returns.
    EXPECT_EQ(chat.Floor.Holder("Music"), "");
    EXPECT_EQ(MicStats().last(), "Music");
}

} // namespace
