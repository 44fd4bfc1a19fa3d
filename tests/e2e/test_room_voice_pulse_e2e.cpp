// The room voice through a real sound server: the client (data module, dispatcher, room window,
// voice engine on Qt Multimedia) in the room "Music" (codec 24: 8000 Hz) of the test server, a
// private PulseAudio whose null sink's monitor is recorded and whose pipe source is the
// microphone, and a second user's raw voice link on the test server's relay. A tone the other
// user sends in real time plays whole, at once and without a growing delay; the microphone's tone
// reaches the relay soon after the floor is granted.
#include "tests/support/DispatchFakes.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/net/BBClient.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/wire/ServerIni.h"
#include "media/VoicePacket.h"
#include "media/speexDM.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceRelay.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"

#include <QTest>

#include <cmath>
#include <vector>

using namespace fakes;

namespace {

constexpr int kRate = 8000; // the room's codec 24: 8000 Hz, quality 8
constexpr int kQuality = 8;
constexpr int kAmplitude = 8000;

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, 2 * kTimeout); }

class RoomVoicePulseE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        ASSERT_TRUE(relay.Listen(0));
        settings.ChatPort = server.Port();
        settings.VoicePort = relay.Port();
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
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

    vcl::ScriptedDialogs dialogs;
    testserver::VoiceRelay relay;
    testserver::ChatServer server;
    std::unique_ptr<TSpDM> engine;
    QPointer<TChatForm> window;
    TBBClient other; // the second user's voice link
};

TEST_F(RoomVoicePulseE2E, ToneOfTheRoomPlaysWholeAndTheMicrophoneReachesTheRelay) {
    if (!InTestChild()) {
        RunInPulseChild("ci_pipe");
        return;
    }
    // The microphone hears a tone all along, as a real one hears the room.
    qint64 micSamples = 0;
    TPipeFeeder mic(PulsePipePath(), TPulseServer::kPipeRate, [&](qsizetype samples) {
        const QByteArray pcm =
            TRealTimeTone::Tone(TPulseServer::kPipeRate, kAmplitude, samples, micSamples);
        micSamples += samples;
        return pcm;
    });
    ASSERT_TRUE(mic.Open());

    // The client logs on and joins "Music"; the engine starts on the real sound server.
    dm->ConnectMainClient();
    ASSERT_TRUE(
        Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
    dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
    ASSERT_TRUE(Wait([&] { return !main.isNull(); }));
    dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Music"));
    ASSERT_TRUE(Wait([&] { return window && window->isVisible() && engine->CodecStarted(); }))
        << (dialogs.shown.isEmpty() ? std::string() : dialogs.shown.first().text.toStdString());
    ASSERT_EQ(engine->Rate(), kRate);
    ASSERT_TRUE(Wait([&] { return relay.Members("Music").size() == 1; }));

    // The second user's link joins the room.
    QList<QByteArray> heard;
    TSteadyTime firstHeard{};
    other.SetAddress(QStringLiteral("127.0.0.1"));
    other.SetPort(relay.Port());
    other.OnConnect = [this](TCustomWinSocket *) {
        other.SendStream(Cmd::MakeMediaHello("Music", "bob"));
    };
    other.OnRead = [&](TCustomWinSocket *, const QByteArray &m) {
        if (firstHeard == TSteadyTime{})
            firstHeard = std::chrono::steady_clock::now();
        heard << m;
    };
    other.SetActive(true);
    ASSERT_TRUE(Wait([&] { return relay.Members("Music").size() == 2; }));

    // When each packet reaches the client's voice link.
    std::vector<TSteadyTime> arrivals;
    const TBBClient::TReadEvent engineRead = engine->DSClient->OnRead;
    engine->DSClient->OnRead = [&](TCustomWinSocket *s, const QByteArray &m) {
        arrivals.push_back(std::chrono::steady_clock::now());
        engineRead(s, m);
    };

    // The other user talks: 5 s of tone, a packet of five frames every 100 ms.
    TSinkRecorder recorder(kRate);
    ASSERT_TRUE(recorder.Running());
    ASSERT_TRUE(Wait([&] { return recorder.Samples() >= kRate / 2; }));
    TVoiceEncoder encoder;
    encoder.Init(kRate, kQuality);
    TRealTimeTone tone(kRate, 100, 50, kAmplitude, [&](const QByteArray &pcm) {
        other.SendStream(encoder.EncodeVoicePacket(pcm));
    });
    tone.Start();
    ASSERT_TRUE(Wait([&] { return tone.Done() && arrivals.size() == tone.Sent().size(); }));
    const qint64 atEnd = recorder.Samples();
    ASSERT_TRUE(Wait([&] { return recorder.Samples() >= atEnd + kRate; }));
    const TRecording recording = recorder.Stop();
    const TPlayedTone played = MeasurePlayedTone(recording, kAmplitude, arrivals.front(),
                                                 arrivals.back(), tone.PieceMs(), tone.TotalMs());
    std::printf("measured: room voice on a real sink, %s\n", Describe(played).c_str());
    EXPECT_GE(played.HeardShare, 0.95);
    EXPECT_LE(played.FirstDelayMs, 120);
    EXPECT_NEAR(played.LastDelayMs, played.FirstDelayMs, 40);

    // Ctrl held: the floor is asked for and granted at once (the floor is free), and the
    // microphone's tone goes out.
    TSteadyTime granted{};
    QObject::connect(&server, &testserver::ChatServer::CommandReceived,
                     [&](int, const QByteArray &word) {
                         if (word == "WTM" && granted == TSteadyTime{})
                             granted = std::chrono::steady_clock::now();
                     });
    heard.clear();
    firstHeard = {};
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyPress(window->Chat->SendMemo, Qt::Key_Control);
    TVoiceDecoder decoder;
    decoder.Init(kRate);
    QByteArray received;
    ASSERT_TRUE(Wait([&] {
        for (const QByteArray &packet : heard)
            received += decoder.DecodeVoicePacket(packet);
        heard.clear();
        return received.size() >= audio::BytesForMs(kRate, 1000);
    }));
    QTest::keyRelease(window->Chat->SendMemo, Qt::Key_Control);
    ASSERT_NE(granted, TSteadyTime{});
    const double firstPacketMs = MsBetween(granted, firstHeard);
    // The tone's level, once the codec has settled.
    TRecording sent;
    sent.Rate = kRate;
    sent.Pcm = received;
    const TToneSpan span = FindTone(sent, kAmplitude);
    std::printf("measured: microphone on a real source, first packet at the relay %.1f ms after "
                "the grant, tone heard %.0f ms of %.0f ms received\n",
                firstPacketMs, span.HeardMs, received.size() * 1000.0 / (2 * kRate));
    EXPECT_LE(firstPacketMs, 150);
    EXPECT_GE(span.HeardMs, 900);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

} // namespace
