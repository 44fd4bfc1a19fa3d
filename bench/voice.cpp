// The voice engine's costs:
// - mouth to ear: from the capture handover on one engine to the sound reaching the other
//   engine's speaker, through two voice links and a relay on 127.0.0.1 (synthetic devices, 20 ms
//   buffers at real time), p50 and p95 over 600 buffers;
// - the playback queue's length after ten simulated minutes of a sender 1% fast (bounded);
// - the capture road per 20 ms buffer (level, encode, packet) beside a bare speex_encode of the
//   same frame, and their ratio;
// - the same roads on a real sound server (a private PulseAudio, where installed): a 5 s tone
//   sent in real time to an engine's voice link (a packet of five frames every 100 ms, 8000 Hz)
//   recorded on the null sink's monitor (the share heard, the first sound after the first
//   packet, the last packet's delay beside the first's), and the first packet of a pipe source's
//   tone at the relay after the talk starts. The synthetic devices cannot show what a real sink
//   does to a queue; these figures can.
#include "media/speexDM.h"
#include "platform/audio/FakeAudio.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/MediaRelay.h"
#include "tests/support/PulseServer.h"
#include "bench/SideBySide.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <speex/speex.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr int kQuality = 8;
constexpr qsizetype kFrameBytes = 320; // one 20 ms narrowband frame at 8000 Hz

class TFakeRoomForBench : public QObject, public IVoiceRoom {
public:
    QByteArray VoiceRoomName() const override { return "Bench"; }
    void SetSoundStatus(bool) override {}
};

// Runs the event loop (sockets served as soon as they are ready) until done or the limit.
bool WaitFor(const std::function<bool()> &done, int ms) {
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    check.start(20);
    if (!done())
        loop.exec();
    return done();
}

void MouthToEar(benchmark::State &State) {
    constexpr int kFrames = 600, kWarmUp = 25;
    for (auto _ : State) {
        audio::FakeAudioBackend backend;
        audio::FakeMicrophone mic;
        mic.id = "mic";
        mic.bufferBytes = kFrameBytes;
        mic.pace = 1.0;
        backend.SetMicrophones({mic});
        backend.SetSpeaker({.periodMs = 1, .chunkMs = 0});
        vcl::ScriptedDialogs dialogs;
        TMediaRelay relay;
        TSpDM a, b;
        a.DataModuleCreate();
        b.DataModuleCreate();
        for (TSpDM *e : {&a, &b}) {
            e->DSClient->SetAddress("127.0.0.1");
            e->DSClient->SetPort(relay.Port());
        }
        TFakeRoomForBench roomA, roomB;
        a.SetRoomWindow(&roomA);
        b.SetRoomWindow(&roomB);
        a.DSClient->SetActive(true);
        b.DSClient->SetActive(true);
        if (!WaitFor([&] { return relay.MessageCount(0) + relay.MessageCount(1) == 2; }, 5000) ||
            !a.StartAudioEngine(kRate, 0, kQuality)) {
            State.SkipWithError("the voice links did not come up");
            return;
        }
        auto micRecord = backend.LastCapture();
        if (!b.StartAudioEngine(kRate, 0, kQuality)) {
            State.SkipWithError("the far engine did not start");
            return;
        }
        auto ear = backend.LastPlayback();
        a.StartTalk();
        if (!WaitFor([&] { return ear->AudibleBytes() >= kFrames * kFrameBytes; }, 60000)) {
            State.SkipWithError("the sound did not arrive");
            return;
        }
        a.StopTalk();
        const auto handovers = micRecord->Handovers();
        std::vector<double> ms;
        for (int k = kWarmUp; k < kFrames && k < int(handovers.size()); ++k) {
            const auto heard = ear->AudibleReached(qint64(k + 1) * kFrameBytes);
            ms.push_back(
                std::chrono::duration<double, std::milli>(heard - handovers[size_t(k)]).count());
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            State.SkipWithError("no frames measured");
            return;
        }
        State.counters["frames"] = double(ms.size());
        State.counters["p50_ms"] = ms[ms.size() / 2];
        State.counters["p95_ms"] = ms[ms.size() * 95 / 100];
        State.counters["max_ms"] = ms.back();
    }
}

void QueueAfterTenMinutes(benchmark::State &State) {
    for (auto _ : State) {
        audio::PlaybackQueue queue(audio::BytesForMs(kRate, TSpDM::kPlaybackBoundMs));
        const QByteArray packet(audio::BytesForMs(kRate, 40), '\x11');
        QByteArray pull(audio::BytesForMs(kRate, 10), Qt::Uninitialized);
        const double sendPeriodUs = 40000 / 1.01;
        double nextSendUs = 0;
        qint64 longest = 0;
        for (qint64 us = 0; us < qint64(600) * 1000 * 1000; us += 10000) {
            while (nextSendUs <= us) {
                queue.Push(packet);
                nextSendUs += sendPeriodUs;
            }
            longest = std::max<qint64>(longest, queue.Length());
            queue.Pull(pull.data(), pull.size());
        }
        State.counters["bound_bytes"] = double(queue.Bound());
        State.counters["longest_bytes"] = double(longest);
        State.counters["final_bytes"] = double(queue.Length());
        State.counters["dropped_ms"] =
            double(queue.DroppedBytes()) * 1000 / (kRate * audio::kBytesPerSample);
    }
}

void RealSink(benchmark::State &State) {
    for (auto _ : State) {
        if (!PulseAudioInstalled()) {
            State.SkipWithError("pulseaudio is not installed");
            return;
        }
        // The server must be up before Qt Multimedia first meets one: nothing before this
        // benchmark uses the real backend.
        QTemporaryDir folder;
        TPulseServer server(folder.path(), "ci_pipe");
        if (!server.Started()) {
            State.SkipWithError("the sound server did not start");
            return;
        }
        qputenv("XDG_RUNTIME_DIR", server.Environment().value("XDG_RUNTIME_DIR").toLocal8Bit());
        qint64 micSamples = 0;
        TPipeFeeder mic(server.PipePath(), TPulseServer::kPipeRate, [&](qsizetype samples) {
            const QByteArray pcm =
                TRealTimeTone::Tone(TPulseServer::kPipeRate, 8000, samples, micSamples);
            micSamples += samples;
            return pcm;
        });
        vcl::ScriptedDialogs dialogs;
        TMediaRelay relay;
        TSpDM engine;
        engine.DataModuleCreate();
        TBBClient other;
        for (TBBClient *link : {engine.DSClient, &other}) {
            link->SetAddress("127.0.0.1");
            link->SetPort(relay.Port());
        }
        TFakeRoomForBench room;
        engine.SetRoomWindow(&room);
        other.OnConnect = [&](TCustomWinSocket *) { other.SendStream("hello"); };
        engine.DSClient->SetActive(true);
        other.SetActive(true);
        if (!mic.Open() ||
            !WaitFor([&] { return relay.MessageCount(0) + relay.MessageCount(1) == 2; }, 5000) ||
            !engine.StartAudioEngine(kRate, 0, kQuality)) {
            State.SkipWithError("the engine did not start on the sound server");
            return;
        }
        std::vector<TSteadyTime> arrivals;
        const TBBClient::TReadEvent engineRead = engine.DSClient->OnRead;
        engine.DSClient->OnRead = [&](TCustomWinSocket *s, const QByteArray &m) {
            arrivals.push_back(std::chrono::steady_clock::now());
            engineRead(s, m);
        };
        TSinkRecorder recorder(kRate);
        TVoiceEncoder encoder;
        encoder.Init(kRate, kQuality);
        TRealTimeTone tone(kRate, 100, 50, 8000, [&](const QByteArray &pcm) {
            other.SendStream(encoder.EncodeVoicePacket(pcm));
        });
        if (!WaitFor([&] { return recorder.Samples() >= kRate / 2; }, 20000)) {
            State.SkipWithError("the sink's monitor did not record");
            return;
        }
        tone.Start();
        WaitFor([&] { return tone.Done() && arrivals.size() == tone.Sent().size(); }, 20000);
        const qint64 atEnd = recorder.Samples();
        WaitFor([&] { return recorder.Samples() >= atEnd + kRate; }, 20000);
        const TRecording recording = recorder.Stop();
        if (arrivals.empty()) {
            State.SkipWithError("no packet arrived");
            return;
        }
        const TPlayedTone played = MeasurePlayedTone(
            recording, 8000, arrivals.front(), arrivals.back(), tone.PieceMs(), tone.TotalMs());

        // The other way: the pipe source's tone, from the start of the talk to the relay.
        const int link = relay.MessagesFrom(0).value(0) == "hello" ? 1 : 0; // the engine's
        const qsizetype before = relay.MessageCount(link);
        const TSteadyTime talk = std::chrono::steady_clock::now();
        engine.StartTalk();
        const bool sent = WaitFor([&] { return relay.MessageCount(link) > before; }, 10000);
        const TSteadyTime first = std::chrono::steady_clock::now();
        engine.StopTalk();

        State.counters["real_heard_pct"] = played.HeardShare * 100;
        State.counters["real_first_sound_ms"] = played.FirstDelayMs;
        State.counters["real_last_delay_ms"] = played.LastDelayMs;
        State.counters["real_longest_gap_ms"] = played.LongestGapMs;
        State.counters["real_capture_first_packet_ms"] = sent ? MsBetween(talk, first) : -1;
        engine.StopAudioEngine();
    }
}

QByteArray Frame() { return audio::TonePcm(kRate, 440, 8000, kFrameBytes / 2); }

void CaptureRoad(benchmark::State &State) {
    audio::FakeAudioBackend backend;
    audio::FakeMicrophone mic;
    mic.id = "mic";
    mic.pace = 1e-6; // its own buffers never come during the run
    backend.SetMicrophones({mic});
    vcl::ScriptedDialogs dialogs;
    TSpDM engine;
    engine.DataModuleCreate();
    if (!engine.StartAudioEngine(kRate, 0, kQuality)) {
        State.SkipWithError("the engine did not start");
        return;
    }
    engine.StartTalk();
    const QByteArray pcm = Frame();
    for (auto _ : State)
        engine.SGBuffer(pcm.constData(), pcm.size());
    engine.StopAudioEngine();
}

void BareSpeexEncode(benchmark::State &State) {
    void *encoder = speex_encoder_init(&speex_nb_mode);
    int quality = kQuality, rate = kRate;
    speex_encoder_ctl(encoder, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);
    const QByteArray pcm = Frame();
    float samples[160];
    char out[2000];
    for (auto _ : State) {
        for (int i = 0; i < 160; ++i)
            samples[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        speex_bits_reset(&bits);
        speex_encode(encoder, samples, &bits);
        benchmark::DoNotOptimize(speex_bits_write(&bits, out, sizeof out));
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("MouthToEar", MouthToEar)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlaybackQueue_TenMinutes", QueueAfterTenMinutes)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RealSink_ToneInRealTime", RealSink)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CaptureRoad_20ms", CaptureRoad)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BareSpeexEncode_20ms", BareSpeexEncode)
        ->Unit(benchmark::kMicrosecond);
    TSideBySide Reporter;
    if (!RunSideBySide(argc, argv, Reporter))
        return 1;

    const auto A = Reporter.Nanos.find("CaptureRoad_20ms");
    const auto B = Reporter.Nanos.find("BareSpeexEncode_20ms");
    if (A != Reporter.Nanos.end() && B != Reporter.Nanos.end())
        std::printf(
            "\ncapture road %.2f us, bare speex_encode %.2f us: ratio %.2fx (target < 1.2)\n",
            A->second / 1000, B->second / 1000, A->second / B->second);
    return 0;
}
