// The sound stand-ins: the bounded playback queue, the synthetic devices, and the Qt Multimedia
// backend against a real PulseAudio server with a null sink (started by the test itself).
#include "platform/audio/AudioBackend.h"
#include "platform/audio/FakeAudio.h"
#include "platform/audio/QtAudioBackend.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Timeout.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QByteArray Ramp(qsizetype bytes, char first = 0) {
    QByteArray b(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        b[i] = char(first + i);
    return b;
}

// ---- Playback queue ----

TEST(PlaybackQueue, PullTakesQueuedSoundThenSilence) {
    audio::PlaybackQueue q(100);
    q.Push(Ramp(10, 1));
    QByteArray out(16, 'x');
    EXPECT_EQ(q.Pull(out.data(), 16), 10);
    EXPECT_EQ(out, Ramp(10, 1) + QByteArray(6, '\0'));
    EXPECT_EQ(q.Length(), 0);
    // Empty: all silence.
    EXPECT_EQ(q.Pull(out.data(), 16), 0);
    EXPECT_EQ(out, QByteArray(16, '\0'));
}

TEST(PlaybackQueue, BoundDropsTheOldestSound) {
    struct TCase {
        const char *Name;
        QList<qsizetype> Pushes;
        qsizetype Kept; // bytes left, the newest
        qint64 Dropped;
    };
    const TCase cases[] = {
        {"under the bound", {40, 40}, 80, 0},
        {"exactly the bound", {60, 40}, 100, 0},
        {"over by one push", {60, 60}, 100, 20},
        {"one push longer than the bound", {20, 150}, 100, 70},
        {"odd byte ignored", {41, 41}, 80, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        audio::PlaybackQueue q(100);
        QByteArray all;
        char next = 0;
        for (qsizetype n : c.Pushes) {
            const QByteArray pcm = Ramp(n, next);
            next = char(next + n);
            q.Push(pcm);
            all += pcm.left(n & ~qsizetype(1));
        }
        EXPECT_EQ(q.Length(), c.Kept);
        EXPECT_EQ(q.DroppedBytes(), c.Dropped);
        QByteArray out(c.Kept, Qt::Uninitialized);
        EXPECT_EQ(q.Pull(out.data(), c.Kept), c.Kept);
        EXPECT_EQ(out, all.right(c.Kept));
    }
}

// Ten simulated minutes of a sender whose clock runs 1% fast against a card that plays 10 ms at a
// time: the queue never passes its bound, and the extra sound really was there to drop.
TEST(PlaybackQueue, FastSenderStaysBoundedForTenMinutes) {
    const int rate = 8000;
    audio::PlaybackQueue q(audio::BytesForMs(rate, 200));
    const qint64 packetBytes = audio::BytesForMs(rate, 40);
    const QByteArray packet(packetBytes, '\x11');
    QByteArray pull(audio::BytesForMs(rate, 10), Qt::Uninitialized);
    const double sendPeriodUs = 40000 / 1.01;
    double nextSendUs = 0;
    qint64 longest = 0, pulled = 0;
    for (qint64 us = 0; us < qint64(10) * 60 * 1000 * 1000; us += 10000) {
        while (nextSendUs <= us) {
            q.Push(packet);
            nextSendUs += sendPeriodUs;
        }
        longest = std::max<qint64>(longest, q.Length());
        pulled += q.Pull(pull.data(), pull.size());
    }
    EXPECT_LE(longest, q.Bound());
    EXPECT_LE(q.Length(), q.Bound());
    // 1% of ten minutes is six seconds of sound, dropped bit by bit.
    EXPECT_GT(q.DroppedBytes(), audio::BytesForMs(rate, 5000));
}

TEST(PlaybackQueue, PushAndPullFromTwoThreads) {
    audio::PlaybackQueue q(4000);
    std::atomic<bool> done{false};
    qint64 pulled = 0;
    std::thread card([&] {
        char buf[64];
        while (!done || q.Length() > 0)
            pulled += q.Pull(buf, sizeof buf);
    });
    for (int i = 0; i < 2000; ++i)
        q.Push(QByteArray(32, char(i)));
    done = true;
    card.join();
    EXPECT_EQ(pulled + q.DroppedBytes(), 2000 * 32);
}

// ---- Synthetic devices ----

TEST(FakeAudio, MicrophoneDeliversWholeBuffersOfItsSoundOnItsOwnThread) {
    struct TCase {
        const char *Name;
        QByteArray Pcm;
        qsizetype BufferBytes;
    };
    const QByteArray loop = Ramp(6, 1); // shorter than a buffer: it repeats
    for (const TCase &c : {TCase{"tone", {}, 320}, TCase{"given sound", loop, 10}}) {
        SCOPED_TRACE(c.Name);
        audio::FakeAudioBackend backend;
        audio::FakeMicrophone mic;
        mic.id = "m";
        mic.pcm = c.Pcm;
        mic.pace = 0;
        backend.SetMicrophones({mic});
        ASSERT_EQ(&audio::CurrentAudioBackend(), &backend);
        auto stream = backend.OpenCapture("m", 8000, c.BufferBytes);
        ASSERT_TRUE(stream);
        std::mutex lock;
        QByteArray got;
        std::atomic<int> buffers{0};
        std::atomic<bool> wrongSize{false};
        std::thread::id where;
        stream->Start(
            [&](const char *pcm, qsizetype size) {
                std::lock_guard<std::mutex> guard(lock);
                wrongSize = wrongSize || size != c.BufferBytes;
                where = std::this_thread::get_id();
                if (buffers < 3)
                    got.append(pcm, size);
                ++buffers;
            },
            {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return buffers >= 3; }, kTimeout));
        stream.reset(); // waits for the thread
        EXPECT_FALSE(wrongSize);
        EXPECT_NE(where, std::this_thread::get_id());
        EXPECT_TRUE(backend.LastCapture()->threadEnded);
        const QByteArray expected =
            c.Pcm.isEmpty() ? audio::TonePcm(8000, 440, 8000, 3 * c.BufferBytes / 2)
                            : (loop + loop + loop + loop + loop).left(3 * c.BufferBytes);
        EXPECT_EQ(got, expected);
    }
}

TEST(FakeAudio, SpeakerRecordsWhatItPulls) {
    audio::FakeAudioBackend backend;
    backend.SetSpeaker({.periodMs = 1, .chunkMs = 5});
    auto speaker = backend.OpenPlayback(8000);
    ASSERT_TRUE(speaker);
    auto queue = std::make_shared<audio::PlaybackQueue>(8000);
    ASSERT_TRUE(speaker->Start(queue));
    auto record = backend.LastPlayback();
    // Silence is pulled while nothing is queued; only queued sound counts as audible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->pulledBytes >= 400; }, kTimeout));
    EXPECT_EQ(record->AudibleBytes(), 0);
    queue->Push(Ramp(100, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->AudibleBytes() >= 100; }, kTimeout));
    EXPECT_EQ(record->Audible(), Ramp(100, 3));
    EXPECT_NE(record->AudibleReached(100), std::chrono::steady_clock::time_point::max());
    EXPECT_EQ(record->AudibleReached(101), std::chrono::steady_clock::time_point::max());
    speaker->Stop();
    EXPECT_FALSE(record->playing);
}

// ---- Qt Multimedia over a real PulseAudio server ----

TEST(QtAudio, CapturesAndPlaysOnAPulseAudioServer) {
    if (!InTestChild()) {
        RunInPulseChild();
        return;
    }

    audio::QtAudioBackend backend;
    const QList<audio::DeviceInfo> inputs = backend.CaptureDevices();
    const QList<audio::DeviceInfo> outputs = backend.PlaybackDevices();
    ASSERT_FALSE(inputs.isEmpty());
    ASSERT_FALSE(outputs.isEmpty());
    // The defaults come first.
    EXPECT_EQ(inputs[0].name, "CI_Mic");
    EXPECT_EQ(outputs[0].name, "CI_Speaker");

    const int rate = 16000;
    const qsizetype bufferBytes = audio::BytesForMs(rate, 40);
    auto capture = backend.OpenCapture(inputs[0].id, rate, bufferBytes);
    ASSERT_TRUE(capture);
    EXPECT_EQ(backend.OpenCapture("no such device", rate, bufferBytes), nullptr);
    std::atomic<int> buffers{0};
    std::atomic<bool> wrongSize{false};
    std::mutex lock;
    QStringList errors;
    capture->Start(
        [&](const char *, qsizetype size) {
            wrongSize = wrongSize || size != bufferBytes;
            ++buffers;
        },
        [&](const QString &message) {
            std::lock_guard<std::mutex> guard(lock);
            errors.append(message);
        });

    auto playback = backend.OpenPlayback(rate);
    ASSERT_TRUE(playback);
    auto queue = std::make_shared<audio::PlaybackQueue>(audio::BytesForMs(rate, 2000));
    ASSERT_TRUE(playback->Start(queue));
    queue->Push(audio::TonePcm(rate, 440, 8000, rate));

    // Sound takes a second or two to flow: the sink drains the queue, the source delivers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue->Length() == 0; }, 2 * kTimeout));
    EXPECT_TRUE(QTest::qWaitFor([&] { return buffers >= 10; }, 2 * kTimeout));
    capture->RequestStop();
    capture.reset();
    playback->Stop();
    EXPECT_FALSE(wrongSize);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// A tone that arrives in real time, 100 ms of it every 100 ms (as a voice packet of five frames
// brings it), plays on a real sink as it arrives: nearly all of it heard, at once, and without a
// delay that builds up. The sink's monitor is recorded.
TEST(QtAudio, SoundArrivingInRealTimePlaysAtOnceAndWhole) {
    if (!InTestChild()) {
        RunInPulseChild();
        return;
    }
    constexpr int kRate = 8000, kAmplitude = 8000;
    audio::QtAudioBackend backend;
    auto playback = backend.OpenPlayback(kRate);
    ASSERT_TRUE(playback);
    constexpr int kQueueMs = 200;
    auto queue = std::make_shared<audio::PlaybackQueue>(audio::BytesForMs(kRate, kQueueMs));
    ASSERT_TRUE(playback->Start(queue));
    TSinkRecorder recorder(kRate);
    ASSERT_TRUE(recorder.Running());
    // The sink runs once its monitor delivers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Samples() >= kRate / 2; }, 2 * kTimeout));

    TRealTimeTone tone(kRate, 100, 50, kAmplitude, [&](const QByteArray &pcm) {
        queue->Push(pcm);
        playback->Feed();
    });
    tone.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tone.Done(); }, 2 * kTimeout));
    const qint64 atEnd = recorder.Samples();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Samples() >= atEnd + kRate; }, 2 * kTimeout));
    const TRecording recording = recorder.Stop();
    playback->Stop();

    const TPlayedTone played = MeasurePlayedTone(recording, kAmplitude, tone.Sent().front(),
                                                 tone.Sent().back(), tone.PieceMs(), tone.TotalMs());
    std::printf("measured: real sink, %s\n", Describe(played).c_str());
    EXPECT_GE(played.HeardShare, 0.95);
    EXPECT_LE(played.FirstDelayMs, 120);
    // The delay does not grow past what the queue may hold: a busy machine may add a scheduling
    // gap, but the queue drops its oldest sound rather than fall further behind.
    EXPECT_LE(played.LastDelayMs, played.FirstDelayMs + kQueueMs);
}

} // namespace
