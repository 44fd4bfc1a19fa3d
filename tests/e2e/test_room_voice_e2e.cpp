// Two users in one room through the test server's voice relay: the real client (data module,
// dispatcher, room window, voice engine on fake sound devices) and a second user driven by a raw
// voice link. A tone from the client's fake microphone, sent while the server gives it the
// floor, reaches the other side at its level and frequency; a tone the other side sends plays on
// the client's fake speaker.
#include "tests/e2e/RoomVoiceFixture.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/net/BBClient.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/wire/ServerIni.h"
#include "media/VoicePacket.h"
#include "media/speexDM.h"
#include "platform/audio/FakeAudio.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceRelay.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"

#include <QTest>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

using namespace fakes;

namespace {

constexpr int kRate = 16000; // the room's codec: an empty index gives 16000 Hz quality 4
constexpr double kTone = 440;
constexpr int kAmplitude = 8000;

std::vector<double> Samples(const QByteArray &pcm) {
    std::vector<double> s(size_t(pcm.size() / 2));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(pcm.constData()) + 2 * i);
    return s;
}

double Rms(const std::vector<double> &s) {
    double sum = 0;
    for (double v : s)
        sum += v * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

double ZeroCrossingFrequency(const std::vector<double> &s, int rate) {
    int rising = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++rising;
    return s.empty() ? 0 : rising * double(rate) / double(s.size());
}

// The tone's level and pitch, measured after the codec has settled.
void ExpectTone(const QByteArray &pcm) {
    std::vector<double> s = Samples(pcm);
    s.erase(s.begin(), s.begin() + qsizetype(s.size() / 5));
    const double rms = kAmplitude / std::sqrt(2.0);
    EXPECT_GT(Rms(s), rms * 0.5);
    EXPECT_LT(Rms(s), rms * 1.5);
    EXPECT_NEAR(ZeroCrossingFrequency(s, kRate), kTone, kTone * 0.05);
}

class RoomVoiceE2E : public RoomVoiceFixture {
protected:
    void BeforeCreate() override {
        RoomVoiceFixture::BeforeCreate();
        audio::FakeMicrophone mic;
        mic.id = "fake-mic";
        mic.name = "Fake microphone";
        mic.toneFrequency = kTone;
        mic.toneAmplitude = kAmplitude;
        audio.SetMicrophones({mic});
    }

    audio::FakeAudioBackend audio;
};

TEST_F(RoomVoiceE2E, ToneTravelsBothWaysThroughTheRelay) {
    // The client logs on and joins the room; its voice link greets the relay.
    ASSERT_NO_FATAL_FAILURE(LogOnAndJoin("Lounge"));
    ASSERT_EQ(engine->Rate(), kRate);

    // The second user's link joins the same room.
    ASSERT_NO_FATAL_FAILURE(OtherJoins("Lounge"));

    // Ctrl held: the floor is asked for, granted, and the microphone's tone goes out.
    const qint64 second = audio::BytesForMs(kRate, 1000);
    const QByteArray received = TalkUntilHeard(kRate, second);
    ASSERT_GE(received.size(), second);
    ASSERT_FALSE(engine->Talking());
    ExpectTone(received.left(second));
    ASSERT_TRUE(Wait([&] { return !server.ReceivedWord("EndTalk").isEmpty(); }));

    // The other side talks: its tone plays on the client's speaker.
    auto ear = audio.LastPlayback();
    ASSERT_TRUE(ear);
    const qint64 before = ear->AudibleBytes();
    TVoiceEncoder encoder;
    encoder.Init(kRate, 4);
    const int frame = encoder.FrameSize();
    qint64 first = 0;
    ASSERT_TRUE(Wait([&] {
        // One 40 ms packet at a time, as a capturing engine sends them, while the playback
        // queue is short (it drops the oldest sound beyond its bound).
        if (engine->PlaybackQueueLength() < audio::BytesForMs(kRate, 80)) {
            const qsizetype samples = qsizetype(frame) * (kRate * 40 / 1000 / frame);
            other.SendStream(encoder.EncodeVoicePacket(
                audio::TonePcm(kRate, kTone, kAmplitude, samples, first)));
            first += samples;
        }
        return ear->AudibleBytes() - before >= second;
    }));
    ExpectTone(ear->Audible().mid(before, second));
}

} // namespace
