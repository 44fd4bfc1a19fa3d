// Synthetic sound devices for tests and benchmarks. A fake microphone plays a given PCM, or a
// tone, over and over in buffers of a given size, each on its own thread, at real time or as
// fast as asked; a fake speaker pulls from the playback queue on its own thread and records what
// it pulled. The backend installs itself while it lives and keeps what each stream did.
#pragma once

#include "platform/audio/AudioBackend.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

// A sine tone of 16-bit samples at the rate: `samples` samples starting at sample `first`.
QByteArray TonePcm(int rate, double frequency, int amplitude, qsizetype samples, qint64 first = 0);

struct FakeMicrophone {
    QByteArray id;
    QString name;
    // What the device plays, repeating; empty: a tone of toneFrequency and toneAmplitude.
    QByteArray pcm;
    double toneFrequency = 440;
    int toneAmplitude = 8000;
    // Buffer size in bytes; 0: the size the opener asked for.
    qsizetype bufferBytes = 0;
    // 1 plays at real time, 2 twice as fast, 0 as fast as the receiver takes the buffers.
    double pace = 1.0;
    bool failsToOpen = false;  // OpenCapture gives nullptr
    bool failsToStart = false; // Start reports an error on the capture thread
    // Buffers still handed over after a stop request, as a driver that passes on what it held.
    int lateBuffers = 0;
};

// What one opened capture stream did, readable from any thread.
struct FakeCaptureRecord {
    QByteArray id;
    int rate = 0;
    qsizetype bufferBytes = 0;
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> threadEnded{false};         // the stream's destructor waited for its thread
    std::atomic<int> buffers{0};                  // buffers handed over
    std::atomic<std::thread::id> captureThread{}; // set before the first buffer
    // When each buffer was handed over (the first kMaxHandovers), in order.
    static constexpr size_t kMaxHandovers = 100000;
    std::vector<std::chrono::steady_clock::time_point> Handovers() const;
    void NoteHandover();

    mutable std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> handovers;
};

// What one opened playback stream pulled, readable from any thread.
struct FakePlaybackRecord {
    int rate = 0;
    std::atomic<bool> playing{false};
    std::atomic<qint64> pulledBytes{0}; // silence included
    // The bytes that came from the queue, in order (silence left out).
    QByteArray Audible() const;
    qint64 AudibleBytes() const;
    // When the audible byte count first reached at least n (steady clock); time_point::max()
    // when it has not yet.
    std::chrono::steady_clock::time_point AudibleReached(qint64 n) const;

    mutable std::mutex lock;
    QByteArray audible;
    std::vector<std::pair<std::chrono::steady_clock::time_point, qint64>> arrivals;
};

struct FakeSpeaker {
    bool failsToOpen = false;  // OpenPlayback gives nullptr
    bool failsToStart = false; // Start gives false
    // The speaker pulls every periodMs; each pull takes chunkMs of sound at the rate, or
    // everything queued when chunkMs is 0 (so nothing is ever dropped for lateness).
    int periodMs = 2;
    int chunkMs = 0;
};

class FakeAudioBackend : public AudioBackend {
public:
    // Installs itself while it lives; one microphone "fake-mic" and a speaker by default.
    FakeAudioBackend();
    ~FakeAudioBackend() override;
    FakeAudioBackend(const FakeAudioBackend &) = delete;
    FakeAudioBackend &operator=(const FakeAudioBackend &) = delete;

    void SetMicrophones(QList<FakeMicrophone> microphones);
    void SetSpeaker(const FakeSpeaker &speaker);
    // A sound system slow to list its devices: while held, CaptureDevices waits until released,
    // for at most `boundMs`, on the thread that asks.
    void HoldDeviceList(int boundMs);
    void ReleaseDeviceList();
    // Calls waiting in CaptureDevices now, and the threads that asked for the list so far.
    int DeviceListWaiters() const;
    std::vector<std::thread::id> DeviceListThreads() const;

    QList<DeviceInfo> CaptureDevices() override;
    QList<DeviceInfo> PlaybackDevices() override;
    std::unique_ptr<CaptureStream> OpenCapture(const QByteArray &id, int rate,
                                               qsizetype bufferBytes) override;
    std::unique_ptr<PlaybackStream> OpenPlayback(int rate) override;

    // Every stream opened so far, oldest first.
    std::vector<std::shared_ptr<FakeCaptureRecord>> Captures() const;
    std::vector<std::shared_ptr<FakePlaybackRecord>> Playbacks() const;
    std::shared_ptr<FakeCaptureRecord> LastCapture() const;
    std::shared_ptr<FakePlaybackRecord> LastPlayback() const;

private:
    mutable std::mutex FLock;
    QList<FakeMicrophone> FMicrophones;
    FakeSpeaker FSpeaker;
    std::vector<std::shared_ptr<FakeCaptureRecord>> FCaptures;
    std::vector<std::shared_ptr<FakePlaybackRecord>> FPlaybacks;
    std::condition_variable FListReleased;
    bool FListHeld = false;
    int FListBoundMs = 0;
    int FListWaiters = 0;
    std::vector<std::thread::id> FListThreads;
};

} // namespace audio
