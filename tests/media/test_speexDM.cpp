// The voice engine against synthetic sound devices: a tone captured by one engine arrives
// decoded at another engine's speaker through two real voice links and a relay on 127.0.0.1;
// the greeting on a fresh link; start, stop and talk in every order; the start failures; the
// playback road's drops and its bound; where capture threads are stopped and waited for.
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "media/speexDM.h"
#include "platform/audio/FakeAudio.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MediaRelay.h"
#include "tests/support/Timeout.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// ---- Measures of decoded sound ----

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

// Power of one frequency (Goertzel), normalised by the length.
double Goertzel(const std::vector<double> &s, int rate, double frequency) {
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : s) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / double(s.size() * s.size());
}

// Frequency from the rising zero crossings.
double ZeroCrossingFrequency(const std::vector<double> &s, int rate) {
    int rising = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++rising;
    return s.empty() ? 0 : rising * double(rate) / double(s.size());
}

// ---- The room window as the engine sees it ----

class TFakeRoom : public QObject, public IVoiceRoom {
public:
    explicit TFakeRoom(QByteArray name) : FName(std::move(name)) {}
    QByteArray VoiceRoomName() const override { return FName; }
    void SetSoundStatus(bool on) override { Statuses.append(on); }
    QList<bool> Statuses;

private:
    QByteArray FName;
};

QByteArray Hello(const QByteArray &room, const QByteArray &name) {
    return QByteArray("\x9F") + room + "\xA6" + name + "\xA6";
}

class VoiceEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        dm = std::make_unique<TDM>();
        DM = dm.get();
        DM->OwnName = "alice";
    }
    void TearDown() override {
        DM = nullptr;
        dm.reset();
    }

    std::unique_ptr<TSpDM> MakeEngine(QObject *room) {
        auto engine = std::make_unique<TSpDM>();
        engine->DataModuleCreate();
        engine->SetRoomWindow(room);
        return engine;
    }
    // Connects the engine's voice link to the relay and waits for its greeting there.
    bool Connect(TSpDM &engine) {
        const int index = relay.Connections();
        engine.DSClient->SetAddress("127.0.0.1");
        engine.DSClient->SetPort(relay.Port());
        engine.DSClient->SetActive(true);
        return QTest::qWaitFor(
            [&] { return engine.DSClient->Active() && relay.MessageCount(index) >= 1; }, kTimeout);
    }
    void UseMicrophone(double pace, QByteArray pcm = {}, double frequency = 440,
                       int amplitude = 8000) {
        audio::FakeMicrophone mic;
        mic.id = "mic";
        mic.name = "Mic";
        mic.pace = pace;
        mic.pcm = std::move(pcm);
        mic.toneFrequency = frequency;
        mic.toneAmplitude = amplitude;
        backend.SetMicrophones({mic});
    }

    QTemporaryDir root;
    std::unique_ptr<TDM> dm;
    audio::FakeAudioBackend backend;
    vcl::ScriptedDialogs dialogs;
    TMediaRelay relay;
};

// One voice packet of `frames` frames of a tone, as an engine at 8000 Hz sends it.
QByteArray TonePacket(int frames) {
    TVoiceEncoder encoder;
    encoder.Init(8000, 8);
    return encoder.EncodeVoicePacket(audio::TonePcm(8000, 440, 8000, 160 * frames));
}

// ---- Mouth to ear ----

TEST_F(VoiceEngine, ToneArrivesDecodedAtTheOtherEngine) {
    struct TCase {
        int Rate, Quality;
        double Frequency;
    };
    for (const TCase c : {TCase{8000, 8, 440}, TCase{8000, 4, 1000}, TCase{16000, 8, 880}}) {
        SCOPED_TRACE(c.Rate);
        SCOPED_TRACE(c.Frequency);
        UseMicrophone(4.0, {}, c.Frequency, 8000);
        TFakeRoom roomA("Lounge"), roomB("Lounge");
        auto a = MakeEngine(&roomA);
        auto b = MakeEngine(&roomB);
        ASSERT_TRUE(Connect(*a));
        ASSERT_TRUE(Connect(*b));
        ASSERT_TRUE(a->StartAudioEngine(c.Rate, 0, c.Quality));
        ASSERT_TRUE(b->StartAudioEngine(c.Rate, 0, c.Quality));
        auto ear = backend.LastPlayback();
        a->StartTalk();
        ASSERT_TRUE(a->Talking());

        // One second of sound at the far end.
        const qint64 wanted = audio::BytesForMs(c.Rate, 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ear->AudibleBytes() >= wanted; }, kTimeout));
        // The speaking side's meter shows the tone it captured.
        const TVoiceLevel level = a->Level();
        EXPECT_NEAR(level.Peak, 8000, 2);
        EXPECT_NEAR(level.Rms, 8000 / std::sqrt(2.0), 60);
        a->StopTalk();
        EXPECT_EQ(a->Level().Peak, 0);

        // The codec settles in its first frames: measure after them.
        std::vector<double> s = Samples(ear->Audible().left(wanted));
        s.erase(s.begin(), s.begin() + qsizetype(s.size() / 5));
        EXPECT_GT(Rms(s), 8000 / std::sqrt(2.0) * 0.5);
        EXPECT_LT(Rms(s), 8000 / std::sqrt(2.0) * 1.5);
        EXPECT_NEAR(ZeroCrossingFrequency(s, c.Rate), c.Frequency, c.Frequency * 0.05);
        const double at = Goertzel(s, c.Rate, c.Frequency);
        EXPECT_GT(at, 20 * Goertzel(s, c.Rate, c.Frequency * 0.5));
        EXPECT_GT(at, 20 * Goertzel(s, c.Rate, c.Frequency * 1.5));

        // Each captured buffer went out as one packet of whole frames.
        const QList<QByteArray> sent = relay.MessagesFrom(relay.Connections() - 2);
        ASSERT_GE(sent.size(), 2);
        const int framesPerBuffer = c.Rate * TSpDM::kCaptureBufferMs / 1000 / 160;
        TVoiceDecoder decoder;
        decoder.Init(c.Rate);
        EXPECT_EQ(decoder.DecodeVoicePacket(sent[1]).size(), framesPerBuffer * 320);
    }
}

// ---- The voice link's greeting and status ----

TEST_F(VoiceEngine, GreetingIsTheFirstMessageOnAFreshLink) {
    UseMicrophone(8.0);
    TFakeRoom room("Jazz Club");
    auto engine = MakeEngine(&room);
    // Talking already while the link comes up: the packets captured before it are dropped and
    // the greeting still goes first.
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    engine->StartTalk();
    auto mic = backend.LastCapture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mic->buffers >= 3; }, kTimeout));
    ASSERT_TRUE(Connect(*engine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.MessageCount(0) >= 3; }, kTimeout));
    const QList<QByteArray> sent = relay.MessagesFrom(0);
    EXPECT_EQ(sent[0], Hello("Jazz Club", "alice"));
    EXPECT_NE(sent[1], sent[0]);
    EXPECT_EQ(room.Statuses, QList<bool>{true});

    relay.Drop(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->DSClient->Active(); }, kTimeout));
    EXPECT_EQ(room.Statuses, (QList<bool>{true, false}));
}

TEST_F(VoiceEngine, ClosedRoomWindowIsNeverReached) {
    auto room = std::make_unique<TFakeRoom>("Gone");
    auto engine = MakeEngine(room.get());
    EXPECT_EQ(engine->RoomWindow(), room.get());
    room.reset();
    EXPECT_EQ(engine->RoomWindow(), nullptr);
    // The link comes up for a room that has closed: no greeting, and the link is closed again.
    engine->DSClient->SetAddress("127.0.0.1");
    engine->DSClient->SetPort(relay.Port());
    engine->DSClient->SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.Connections() == 1; }, kTimeout));
    // Whatever the engine sent before closing has been read once the relay sees the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !relay.IsOpen(0); }, kTimeout));
    EXPECT_FALSE(engine->DSClient->Active());
    EXPECT_EQ(relay.MessageCount(0), 0);
}

// ---- Start, stop and talk ----

TEST_F(VoiceEngine, TalkBeforeAStartDoesNothing) {
    UseMicrophone(8.0);
    backend.SetSpeaker({.failsToStart = true});
    auto engine = MakeEngine(nullptr);
    engine->StartTalk();
    EXPECT_FALSE(engine->Talking());
    // A start that fails at playback leaves nothing to talk with either.
    EXPECT_FALSE(engine->StartAudioEngine(8000, 0, 4));
    engine->StartTalk();
    EXPECT_FALSE(engine->Talking());
    for (const auto &capture : backend.Captures())
        EXPECT_FALSE(capture->started);
    // So does a stopped engine.
    backend.SetSpeaker({});
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    engine->StopAudioEngine();
    engine->StartTalk();
    EXPECT_FALSE(engine->Talking());
    for (const auto &capture : backend.Captures())
        EXPECT_FALSE(capture->started);
}

// The capture road as a device calls it: nothing for a missing or empty buffer or while nobody
// talks; otherwise one packet per buffer. The marker after each case shows what went before it.
TEST_F(VoiceEngine, CaptureRoadSendsOnePacketPerBufferWhileTalking) {
    UseMicrophone(1e-6); // its own buffers never come during the test
    TFakeRoom room("Road");
    auto engine = MakeEngine(&room);
    ASSERT_TRUE(Connect(*engine));
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    const QByteArray pcm = audio::TonePcm(8000, 440, 8000, 3 * 160 + 50);
    struct TCase {
        const char *Name;
        bool Talking;
        const char *Buffer;
        qsizetype Length;
        int Frames; // of the packet sent; 0: none
    };
    const TCase cases[] = {
        {"not talking", false, pcm.constData(), pcm.size(), 0},
        {"missing buffer", true, nullptr, 320, 0},
        {"empty buffer", true, pcm.constData(), 0, 0},
        {"three frames", true, pcm.constData(), 3 * 320, 3},
        {"a short last frame", true, pcm.constData(), pcm.size(), 4},
        {"one byte", true, pcm.constData(), 1, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Talking)
            engine->StartTalk();
        else
            engine->StopTalk();
        const qsizetype before = relay.MessageCount(0);
        engine->SGBuffer(c.Buffer, c.Length);
        engine->DSClient->SendStream("marker");
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.MessageCount(0) > before; }, kTimeout));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return relay.MessagesFrom(0).endsWith("marker"); }, kTimeout));
        const QList<QByteArray> sent = relay.MessagesFrom(0).mid(before);
        ASSERT_EQ(sent.size(), c.Frames ? 2 : 1);
        if (c.Frames) {
            TVoiceDecoder decoder;
            decoder.Init(8000);
            EXPECT_EQ(decoder.DecodeVoicePacket(sent[0]).size(), c.Frames * 320);
        }
    }
}

TEST_F(VoiceEngine, StopAndStartCycles) {
    // A microphone as fast as the engine takes its buffers, so that stops meet buffers in flight.
    UseMicrophone(0.0);
    TFakeRoom room("Cycles");
    auto engine = MakeEngine(&room);
    ASSERT_TRUE(Connect(*engine));
    const int rates[] = {8000, 16000, 32000};
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(engine->StartAudioEngine(rates[i % 3], 0, i % 11));
        EXPECT_TRUE(engine->CodecStarted());
        for (int talk = 0; talk < 2; ++talk) {
            engine->StartTalk();
            auto mic = backend.LastCapture();
            ASSERT_TRUE(QTest::qWaitFor([&] { return mic->buffers >= 2; }, kTimeout));
            if (talk == 0)
                engine->StopTalk();
        }
        // Odd rounds stop the engine while it talks, even ones start it again over itself.
        if (i % 2)
            engine->StopAudioEngine();
        EXPECT_EQ(engine->CodecStarted(), i % 2 == 0);
    }
    engine->StopAudioEngine();
    // Every capture thread ends once the event loop runs.
    const auto captures = backend.Captures();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &c : captures)
                if (c->started && !c->threadEnded)
                    return false;
            return true;
        },
        kTimeout));
    EXPECT_FALSE(engine->Talking());
}

TEST_F(VoiceEngine, StartOverAStartedEngineStopsItFirst) {
    UseMicrophone(8.0);
    auto engine = MakeEngine(nullptr);
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    engine->StartTalk();
    auto first = backend.LastCapture();
    auto firstSpeaker = backend.LastPlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->buffers >= 1; }, kTimeout));
    ASSERT_TRUE(engine->StartAudioEngine(16000, 0, 6));
    EXPECT_TRUE(first->stopRequested);
    EXPECT_FALSE(firstSpeaker->playing);
    EXPECT_FALSE(engine->Talking());
    EXPECT_EQ(engine->Rate(), 16000);
    EXPECT_EQ(engine->Quality(), 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->threadEnded.load(); }, kTimeout));
    EXPECT_TRUE(backend.LastPlayback()->playing);
}

// ---- Start failures ----

TEST_F(VoiceEngine, EachStartFailureShowsItsMessage) {
    struct TCase {
        const char *Name;
        bool NoMicrophone, MicrophoneFails, SpeakerMissing, SpeakerFails;
        int DeviceIndex;
        const char *Message;
    };
    const TCase cases[] = {
        {"no microphone", true, false, false, false, 0, "Can't init audio capture!"},
        {"microphone does not open", false, true, false, false, 0, "Can't init audio capture!"},
        {"index past the list", false, false, false, false, 1, "Can't init audio capture!"},
        {"negative index", false, false, false, false, -1, "Can't init audio capture!"},
        {"no speaker", false, false, true, false, 0, "Can't init audio render!"},
        {"speaker does not start", false, false, false, true, 0, "Can't init audio render!"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        audio::FakeMicrophone mic;
        mic.id = "mic";
        mic.failsToOpen = c.MicrophoneFails;
        backend.SetMicrophones(c.NoMicrophone ? QList<audio::FakeMicrophone>{}
                                              : QList<audio::FakeMicrophone>{mic});
        backend.SetSpeaker({.failsToOpen = c.SpeakerMissing, .failsToStart = c.SpeakerFails});
        dialogs.shown.clear();
        auto engine = MakeEngine(nullptr);
        EXPECT_FALSE(engine->StartAudioEngine(8000, c.DeviceIndex, 4));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Information);
        EXPECT_EQ(dialogs.shown[0].text, c.Message);
        EXPECT_FALSE(engine->CodecStarted());
        engine->StartTalk();
        EXPECT_FALSE(engine->Talking());
    }
}

// The real backend with no sound server: Qt lists no devices and the engine says so.
TEST_F(VoiceEngine, NoSoundServerIsACaptureFailure) {
    if (!InTestChild()) {
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TRELWYN_KEEP_RUNTIME_DIR", "1");
        env.insert("PULSE_SERVER", "unix:" + runtime.path() + "/no-server");
        QString output;
        EXPECT_EQ(RunCurrentTestInChild(env, &output), 0) << output.toStdString();
        return;
    }
    audio::InstallAudioBackend(nullptr);
    if (!audio::CurrentAudioBackend().CaptureDevices().isEmpty())
        GTEST_SKIP() << "a sound server answers";
    auto engine = MakeEngine(nullptr);
    EXPECT_FALSE(engine->StartAudioEngine(8000, 0, 4));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Can't init audio capture!");
    EXPECT_EQ(audio::CurrentAudioBackend().OpenPlayback(8000), nullptr);
}

// ---- The playback road ----

TEST_F(VoiceEngine, PacketForAStoppedEngineIsDropped) {
    backend.SetSpeaker({});
    auto engine = MakeEngine(nullptr);
    const QByteArray early = TonePacket(3);
    const QByteArray sentinel = TonePacket(2);
    engine->DSClientRead(nullptr, early); // not started
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    auto ear = backend.LastPlayback();
    engine->StopAudioEngine();
    engine->DSClientRead(nullptr, early); // stopped again
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    ear = backend.LastPlayback();
    engine->DSClientRead(nullptr, QByteArray()); // empty: nothing
    engine->DSClientRead(nullptr, sentinel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ear->AudibleBytes() >= 2 * 320; }, kTimeout));
    // Only the sentinel's two frames play, with no silence of the decoder's own after them.
    EXPECT_EQ(ear->AudibleBytes(), 2 * 320);
    EXPECT_EQ(engine->PlaybackQueueLength(), 0);
}

TEST_F(VoiceEngine, PlaybackQueueStaysBoundedWithNobodyPulling) {
    // A speaker that pulls once a minute: ten minutes of packets pile up against the bound.
    backend.SetSpeaker({.periodMs = 60000, .chunkMs = 10});
    auto engine = MakeEngine(nullptr);
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    const QByteArray packet = TonePacket(2); // 40 ms
    const qsizetype bound = audio::BytesForMs(8000, TSpDM::kPlaybackBoundMs);
    qsizetype longest = 0;
    for (int i = 0; i < 10 * 60 * 25; ++i) {
        engine->DSClientRead(nullptr, packet);
        longest = std::max(longest, engine->PlaybackQueueLength());
    }
    EXPECT_EQ(longest, bound);
    EXPECT_EQ(engine->PlaybackQueueLength(), bound);
}

// ---- The capture thread ----

TEST_F(VoiceEngine, CaptureFailureReachesTheGuiThread) {
    audio::FakeMicrophone mic;
    mic.id = "mic";
    mic.failsToStart = true;
    backend.SetMicrophones({mic});
    auto engine = MakeEngine(nullptr);
    ASSERT_TRUE(engine->StartAudioEngine(8000, 0, 4));
    QList<QString> failures;
    bool onGuiThread = false;
    engine->OnCaptureError = [&](const QString &message) {
        failures.append(message);
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    engine->StartTalk();
    EXPECT_TRUE(failures.isEmpty()); // reported later, from the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, kTimeout));
    EXPECT_TRUE(onGuiThread);
    EXPECT_NE(backend.LastCapture()->captureThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(engine->Talking());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Talking can start again afterwards.
    backend.SetMicrophones({audio::FakeMicrophone{.id = "mic", .pace = 8.0}});
    engine->StartTalk();
    EXPECT_TRUE(engine->Talking());
}

// Stopping from inside a voice-link handler: the road is closed at once, the capture thread is
// only asked to end there and is waited for afterwards; nothing captured goes out after the stop.
TEST_F(VoiceEngine, StopInsideALinkHandlerDoesNotWaitForTheThread) {
    enum class TStop { Talk, Engine };
    for (const TStop how : {TStop::Talk, TStop::Engine}) {
        SCOPED_TRACE(how == TStop::Talk ? "StopTalk" : "StopAudioEngine");
        // A microphone that hands over two more buffers after it is asked to stop.
        backend.SetMicrophones({audio::FakeMicrophone{.id = "mic", .pace = 2.0, .lateBuffers = 2}});
        TFakeRoom roomA("Stage"), roomB("Stage");
        auto a = MakeEngine(&roomA);
        auto b = MakeEngine(&roomB);
        const int indexA = relay.Connections();
        ASSERT_TRUE(Connect(*a));
        ASSERT_TRUE(Connect(*b));
        ASSERT_TRUE(a->StartAudioEngine(8000, 0, 4));
        a->StartTalk();
        auto mic = backend.LastCapture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.MessageCount(indexA) >= 3; }, kTimeout));

        bool handled = false, endedInside = true, askedInside = false;
        a->DSClient->OnRead = [&](TCustomWinSocket *, const QByteArray &m) {
            if (m != "stop" || handled)
                return;
            handled = true;
            a->DSClient->SendStream("marker 0");
            if (how == TStop::Talk)
                a->StopTalk();
            else
                a->StopAudioEngine();
            askedInside = mic->stopRequested;
            endedInside = mic->threadEnded;
            a->DSClient->SendStream("marker 1");
        };
        b->DSClient->SendStream("stop");
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, kTimeout));
        EXPECT_TRUE(askedInside);
        EXPECT_FALSE(endedInside);
        EXPECT_FALSE(a->Talking());
        ASSERT_TRUE(QTest::qWaitFor([&] { return mic->threadEnded.load(); }, kTimeout));
        a->DSClient->SendStream("marker 2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.MessagesFrom(indexA).endsWith("marker 2"); },
                                    kTimeout));
        const QList<QByteArray> sent = relay.MessagesFrom(indexA);
        // Between the marker sent just before the stop and the last one: at most the one buffer
        // that was in flight when the stop came, and neither late buffer.
        const qsizetype at = sent.indexOf("marker 0");
        ASSERT_GE(at, 0);
        qsizetype voice = 0;
        for (qsizetype i = at + 1; i < sent.size(); ++i)
            if (!sent[i].startsWith("marker"))
                ++voice;
        EXPECT_LE(voice, 1) << "voice went out after the stop";
        EXPECT_EQ(sent.last(), "marker 2");
    }
}

} // namespace
