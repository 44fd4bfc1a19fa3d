// The room voice through a real sound server: the client (data module, dispatcher, room window,
// voice engine on Qt Multimedia) in the room "Music" (codec 24: 8000 Hz) of the test server, a
// private PulseAudio whose null sink's monitor is recorded and whose pipe source is the
// microphone, and a second user's raw voice link on the test server's relay. A tone the other
// user sends in real time plays whole, at once and without a growing delay; the microphone's tone
// reaches the relay soon after the floor is granted.
#include "tests/e2e/ProgramRun.h"
#include "tests/e2e/RoomVoiceFixture.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKForm.h"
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

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <vector>

using namespace fakes;

namespace {

constexpr int kRate = 8000; // the room's codec 24: 8000 Hz, quality 8
constexpr int kQuality = 8;
constexpr int kAmplitude = 8000;

class RoomVoicePulseE2E : public RoomVoiceFixture {
protected:
    RoomVoicePulseE2E() { waitMs = 2 * kTimeout; }

    vcl::ScriptedDialogs dialogs;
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
    ASSERT_NO_FATAL_FAILURE(LogOnAndJoin("Music", [&] {
        return dialogs.shown.isEmpty() ? std::string() : dialogs.shown.first().text.toStdString();
    }));
    ASSERT_EQ(engine->Rate(), kRate);

    // The second user's link joins the room.
    TSteadyTime firstHeard{};
    ASSERT_NO_FATAL_FAILURE(OtherJoins("Music", [&] {
        if (firstHeard == TSteadyTime{})
            firstHeard = std::chrono::steady_clock::now();
    }));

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
    // The delay does not grow past what the playback queue may hold: a busy machine may add a
    // scheduling gap, but the queue drops its oldest sound rather than fall further behind.
    EXPECT_LE(played.LastDelayMs, played.FirstDelayMs + TSpDM::kPlaybackBoundMs);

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
    const QByteArray received = TalkUntilHeard(kRate, audio::BytesForMs(kRate, 1000));
    ASSERT_GE(received.size(), audio::BytesForMs(kRate, 1000));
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
    // About 100 ms on an idle machine (a 40 ms buffer and the sound server's start); twice that
    // under the sanitizers beside a full parallel test run. A capture that starts a second late
    // still fails.
    EXPECT_LE(firstPacketMs, 400);
    EXPECT_GE(span.HeardMs, 900);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

} // namespace

namespace {

// A sound server without a microphone: joining a room shows the room at once, and the capture's
// failure comes as a box afterwards, while the room window is up and its join has been handled.
TEST_F(RoomVoicePulseE2E, WithoutAMicrophoneTheRoomShowsBeforeTheCaptureFailureIsTold) {
    if (!InTestChild()) {
        RunInPulseChild(TPulseServer::kNoMicrophone);
        return;
    }
    struct Seen {
        bool windowVisible = false;
        bool joinHandled = false;
    };
    QList<Seen> atBox;
    dialogs.whileShown = [&](const vcl::ScriptedDialogs::Shown &box) {
        if (box.text == "Can't init audio capture!")
            atBox.append(
                {window && window->isVisible(), window && window->Frame->Caption() == "Music"});
    };
    dm->ConnectMainClient();
    ASSERT_TRUE(
        Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
    dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
    ASSERT_TRUE(Wait([&] { return !main.isNull(); }));
    QElapsedTimer sinceJoin;
    sinceJoin.start();
    dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Music"));
    ASSERT_TRUE(Wait([&] { return !atBox.isEmpty(); }));
    std::printf("measured: join to the capture's failure box %lld ms\n",
                qint64(sinceJoin.elapsed()));
    ASSERT_EQ(atBox.size(), 1);
    EXPECT_TRUE(atBox.first().windowVisible);
    EXPECT_TRUE(atBox.first().joinHandled);
    EXPECT_FALSE(engine->CodecStarted());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
}

// The whole program, as its main starts it, on a sound server without a microphone: the room
// window is up when the capture's failure is told.
TEST(ProgramWithoutAMicrophone, TheRoomShowsBeforeTheCaptureFailureIsTold) {
    if (!InTestChild()) {
        RunInPulseChild(TPulseServer::kNoMicrophone);
        return;
    }
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(LogOnThroughWindow("General Chat", "alice", "secret1"));
    auto lobby = [] { return vcl::FindForm(FormNames::MainForm); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby() && lobby()->isVisible(); }, kTimeout));
    auto room = []() -> TChatForm * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TChatForm *>(w); c && c->isVisible())
                return c;
        return nullptr;
    };
    QList<bool> roomUpAtBox;
    QElapsedTimer sinceJoin;
    program.dialogs.whileShown = [&](const vcl::ScriptedDialogs::Shown &box) {
        if (box.text == "Can't init audio capture!") {
            roomUpAtBox.append(room() != nullptr);
            std::printf("measured: the program's join to the capture's failure box %lld ms\n",
                        qint64(sinceJoin.elapsed()));
        }
    };
    sinceJoin.start();
    DM->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Music"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !roomUpAtBox.isEmpty(); }, kTimeout));
    EXPECT_EQ(roomUpAtBox, QList<bool>{true});
    ASSERT_TRUE(room());
    EXPECT_FALSE(room()->VoiceBut->isVisible());
}

} // namespace
