// Two users in one room through the test server's voice relay: the real client (data module,
// dispatcher, room window, voice engine on fake sound devices) and a second user driven by a raw
// voice link. A tone from the client's fake microphone, sent while the server gives it the
// floor, reaches the other side at its level and frequency; a tone the other side sends plays on
// the client's fake speaker.
#include "tests/support/DispatchFakes.h"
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

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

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

class RoomVoiceE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        ASSERT_TRUE(relay.Listen(0));
        settings.ChatPort = server.Port();
        settings.VoicePort = relay.Port();
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
        audio::FakeMicrophone mic;
        mic.id = "fake-mic";
        mic.name = "Fake microphone";
        mic.toneFrequency = kTone;
        mic.toneAmplitude = kAmplitude;
        audio.SetMicrophones({mic});
    }
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->RequestUserIcon = [](const QByteArray &) {};
        dm->RequestRoomIcon = [](const QByteArray &) {};
        engine = std::make_unique<TSpDM>();
        SpDM = engine.get();
        engine->DataModuleCreate();
        dm->CreateRoomWindow = [this] {
            window = new TChatForm;
            return window.data();
        };
    }
    void TearDown() override {
        other.SetActive(false);
        DataModuleFixture::TearDown();
        engine->DataModuleDestroy();
        SpDM = nullptr;
        engine.reset();
    }

    testserver::VoiceRelay relay;
    testserver::ChatServer server;
    audio::FakeAudioBackend audio;
    std::unique_ptr<TSpDM> engine;
    QPointer<TChatForm> window;
    TBBClient other; // the second user's voice link
    QList<QByteArray> heard;
};

TEST_F(RoomVoiceE2E, ToneTravelsBothWaysThroughTheRelay) {
    // The client logs on and joins the room; its voice link greets the relay.
    dm->ConnectMainClient();
    ASSERT_TRUE(
        Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
    dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
    ASSERT_TRUE(Wait([&] { return !main.isNull(); }));
    dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return window && window->isVisible() && engine->CodecStarted(); }));
    ASSERT_EQ(engine->Rate(), kRate);
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge").size() == 1; }));

    // The second user's link joins the same room.
    other.SetAddress(QStringLiteral("127.0.0.1"));
    other.SetPort(relay.Port());
    other.OnConnect = [this](TCustomWinSocket *) {
        other.SendStream(Cmd::MakeMediaHello("Lounge", "bob"));
    };
    other.OnRead = [this](TCustomWinSocket *, const QByteArray &m) { heard << m; };
    other.SetActive(true);
    ASSERT_TRUE(Wait([&] { return relay.Members("Lounge").size() == 2; }));

    // Ctrl held: the floor is asked for, granted, and the microphone's tone goes out.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyPress(window->Chat->SendMemo, Qt::Key_Control);
    const qint64 second = audio::BytesForMs(kRate, 1000);
    TVoiceDecoder decoder;
    decoder.Init(kRate);
    QByteArray received;
    ASSERT_TRUE(Wait([&] {
        for (const QByteArray &packet : heard)
            received += decoder.DecodeVoicePacket(packet);
        heard.clear();
        return received.size() >= second;
    }));
    QTest::keyRelease(window->Chat->SendMemo, Qt::Key_Control);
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
