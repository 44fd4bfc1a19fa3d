/*
 * Stands in for the sound system with threads that produce and consume PCM, so the voice engine
 * can run with no sound hardware. The backend hands out capture and playback streams, each with a
 * record shared between the two, so what a stream did can still be read after it is destroyed. A
 * stream does its work on a thread of its own, paced by deadlines that a stop request cuts short.
 * Microphone and speaker settings are copied into a stream when it is opened, so later changes
 * affect only streams opened afterwards.
 */
#include "platform/audio/FakeAudio.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace audio {

// `first` is the index of the first sample within the whole tone, so consecutive calls join
// without a jump in phase. At rate 8000, frequency 1000 and amplitude 1000, sample 2 falls on a
// quarter period and comes out as 1000. The amplitude must fit 16 bits.
QByteArray TonePcm(int rate, double frequency, int amplitude, qsizetype samples, qint64 first) {
    QByteArray pcm(samples * kBytesPerSample, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(pcm.data());
    for (qsizetype i = 0; i < samples; ++i) {
        const double t = double(first + i) / rate;
        const double v = amplitude * std::sin(2 * std::numbers::pi * frequency * t);
        qToLittleEndian<qint16>(qint16(std::lround(v)), out + i * kBytesPerSample);
    }
    return pcm;
}

void FakeCaptureRecord::NoteHandover() {
    std::lock_guard<std::mutex> guard(lock);
    // Once the list is full the earliest times are kept and later ones dropped, so a long unpaced
    // run cannot grow it without end.
    if (handovers.size() < kMaxHandovers)
        handovers.push_back(std::chrono::steady_clock::now());
}

std::vector<std::chrono::steady_clock::time_point> FakeCaptureRecord::Handovers() const {
    std::lock_guard<std::mutex> guard(lock);
    return handovers;
}

QByteArray FakePlaybackRecord::Audible() const {
    std::lock_guard<std::mutex> guard(lock);
    return audible;
}

qint64 FakePlaybackRecord::AudibleBytes() const {
    std::lock_guard<std::mutex> guard(lock);
    return audible.size();
}

// Each arrival holds the running total after its chunk, so the first total that reaches n gives
// the time. With totals 320 and 640, n = 400 answers the second arrival; a total not yet reached
// answers the largest time point.
std::chrono::steady_clock::time_point FakePlaybackRecord::AudibleReached(qint64 n) const {
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &[when, total] : arrivals)
        if (total >= n)
            return when;
    return std::chrono::steady_clock::time_point::max();
}

namespace {

// Sleeps until the deadline or a stop request; false when asked to stop.
bool WaitUntil(std::mutex &lock, std::condition_variable &cv, const bool &stop,
               std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate is checked before sleeping and after each wake, so a stop requested earlier
    // returns at once and a spurious wake does not end the wait.
    cv.wait_until(guard, deadline, [&] { return stop; });
    return !stop;
}

class FakeCaptureStream : public CaptureStream {
public:
    FakeCaptureStream(FakeMicrophone mic, std::shared_ptr<FakeCaptureRecord> record)
        : FMic(std::move(mic)), FRecord(std::move(record)) {}

    // The thread uses this object's members, so it is joined before they go. The stream must
    // therefore not be destroyed from its own handlers, which run on that thread.
    ~FakeCaptureStream() override {
        RequestStop();
        if (FThread.joinable()) {
            FThread.join();
            FRecord->threadEnded = true;
        }
    }

    void Start(BufferHandler onBuffer, ErrorHandler onError) override {
        // The thread stays joinable until the destructor, so a stream runs once: a second Start
        // does nothing, even after a stop.
        if (FThread.joinable())
            return;
        FRecord->started = true;
        FThread = std::thread([this, onBuffer = std::move(onBuffer), onError = std::move(onError)] {
            Run(onBuffer, onError);
        });
    }

    void RequestStop() override {
        FRecord->stopRequested = true;
        {
            // Setting the flag under the lock keeps the wake-up from falling between the waiter's
            // check and its sleep, where it would be lost.
            std::lock_guard<std::mutex> guard(FLock);
            FStop = true;
        }
        FWake.notify_all();
    }

private:
    void Run(const BufferHandler &onBuffer, const ErrorHandler &onError) {
        FRecord->captureThread = std::this_thread::get_id();
        if (FMic.failsToStart) {
            if (onError)
                onError("the fake microphone fails to start");
            return;
        }
        const int rate = FRecord->rate;
        const qsizetype size = FRecord->bufferBytes;
        const qsizetype samples = size / kBytesPerSample;
        // Real time divided by the pace: 320 samples at rate 8000 last 40 ms, or 20 ms at pace 2.
        // A pace of 0 or less delivers without waiting.
        const auto period =
            std::chrono::duration<double>(FMic.pace > 0 ? double(samples) / rate / FMic.pace : 0.0);
        auto next = std::chrono::steady_clock::now();
        qint64 first = 0;
        int late = FMic.lateBuffers;
        QByteArray buffer(size, '\0');
        for (;;) {
            if (FMic.pcm.isEmpty()) {
                buffer = TonePcm(rate, FMic.toneFrequency, FMic.toneAmplitude, samples, first);
            } else {
                // The recording is played in a loop. With 1000 bytes of PCM and 640-byte buffers,
                // the second buffer starts at 640, copies 360 bytes, wraps, and takes 280 more
                // from the start.
                qsizetype at = (first * kBytesPerSample) % FMic.pcm.size();
                for (qsizetype filled = 0; filled < size;) {
                    const qsizetype n = std::min(size - filled, FMic.pcm.size() - at);
                    std::memcpy(buffer.data() + filled, FMic.pcm.constData() + at, size_t(n));
                    filled += n;
                    at = (at + n) % FMic.pcm.size();
                }
            }
            first += samples;
            bool stopped = false;
            if (FMic.pace > 0) {
                // The deadline advances from the previous deadline, not from now, so time spent in
                // the handler does not add up as drift; after a slow handler the next buffers come
                // sooner.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                stopped = !WaitUntil(FLock, FWake, FStop, next);
            } else {
                std::lock_guard<std::mutex> guard(FLock);
                stopped = FStop;
            }
            // `late` counts down only once a stop is seen: with lateBuffers = 2, two more buffers
            // are handed over after the request and the third pass returns. This exercises the
            // buffers that may still arrive after RequestStop.
            if (stopped && late-- <= 0)
                return;
            FRecord->NoteHandover();
            // Called without FLock, so RequestStop never has to wait for a handler that is
            // blocked. The buffer count rises only after the handler returns.
            onBuffer(buffer.constData(), size);
            ++FRecord->buffers;
        }
    }

    FakeMicrophone FMic;
    std::shared_ptr<FakeCaptureRecord> FRecord;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

// Unlike the capture stream, this one can be started again after a stop, because Stop joins the
// thread.
class FakePlaybackStream : public PlaybackStream {
public:
    FakePlaybackStream(FakeSpeaker speaker, std::shared_ptr<FakePlaybackRecord> record)
        : FSpeaker(speaker), FRecord(std::move(record)) {}
    ~FakePlaybackStream() override { Stop(); }

    bool Start(std::shared_ptr<PlaybackQueue> queue) override {
        Stop();
        if (FSpeaker.failsToStart || !queue)
            return false;
        // Stop has joined any earlier thread, so nothing else is reading the flag when it is
        // cleared here without the lock.
        FStop = false;
        FRecord->playing = true;
        // The thread's function holds its own share of the queue, so the queue lasts while it runs
        // even if the caller lets go.
        FThread = std::thread([this, queue = std::move(queue)] { Run(*queue); });
        return true;
    }

    void Stop() override {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FStop = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
        FRecord->playing = false;
    }

private:
    void Run(PlaybackQueue &queue) {
        const auto period = std::chrono::milliseconds(std::max(1, FSpeaker.periodMs));
        auto next = std::chrono::steady_clock::now();
        QByteArray buffer;
        for (;;) {
            // A fixed chunk acts like a device that must be answered in full: 20 ms at rate 8000
            // asks for 320 bytes, padded with silence. Without one, each turn takes whatever is
            // queued, and nothing when the queue is empty.
            const qsizetype chunk =
                FSpeaker.chunkMs > 0 ? BytesForMs(FRecord->rate, FSpeaker.chunkMs) : queue.Length();
            if (chunk > 0) {
                buffer.resize(chunk);
                const qsizetype taken = queue.Pull(buffer.data(), chunk);
                // Counts the padding too, whereas `audible` receives only the bytes that came from
                // the queue.
                FRecord->pulledBytes += chunk;
                if (taken > 0) {
                    // One lock covers both updates, so a reader never sees an arrival total that
                    // disagrees with the audible bytes.
                    std::lock_guard<std::mutex> guard(FRecord->lock);
                    FRecord->audible.append(buffer.constData(), taken);
                    FRecord->arrivals.emplace_back(std::chrono::steady_clock::now(),
                                                   FRecord->audible.size());
                }
            }
            next += period;
            if (!WaitUntil(FLock, FWake, FStop, next))
                return;
        }
    }

    FakeSpeaker FSpeaker;
    std::shared_ptr<FakePlaybackRecord> FRecord;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

} // namespace

FakeAudioBackend::FakeAudioBackend() {
    FakeMicrophone mic;
    mic.id = "fake-mic";
    mic.name = "Fake Microphone";
    FMicrophones = {mic};
    InstallAudioBackend(this);
}

FakeAudioBackend::~FakeAudioBackend() {
    // Uninstalls only itself: a backend installed later stays in use.
    if (&CurrentAudioBackend() == this)
        InstallAudioBackend(nullptr);
}

void FakeAudioBackend::SetMicrophones(QList<FakeMicrophone> microphones) {
    std::lock_guard<std::mutex> guard(FLock);
    FMicrophones = std::move(microphones);
}

void FakeAudioBackend::SetSpeaker(const FakeSpeaker &speaker) {
    std::lock_guard<std::mutex> guard(FLock);
    FSpeaker = speaker;
}

// Makes later CaptureDevices calls block until ReleaseDeviceList, or for at most boundMs each, so
// a forgotten release cannot hang the caller forever.
void FakeAudioBackend::HoldDeviceList(int boundMs) {
    std::lock_guard<std::mutex> guard(FLock);
    FListHeld = true;
    FListBoundMs = boundMs;
}

void FakeAudioBackend::ReleaseDeviceList() {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FListHeld = false;
    }
    FListReleased.notify_all();
}

int FakeAudioBackend::DeviceListWaiters() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FListWaiters;
}

std::vector<std::thread::id> FakeAudioBackend::DeviceListThreads() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FListThreads;
}

QList<DeviceInfo> FakeAudioBackend::CaptureDevices() {
    std::unique_lock<std::mutex> guard(FLock);
    FListThreads.push_back(std::this_thread::get_id());
    if (FListHeld) {
        ++FListWaiters;
        // The wait gives up the lock, so the other methods, the release among them, can run
        // meanwhile. The microphones are read afterwards, so a list set during the hold is the one
        // answered.
        FListReleased.wait_for(guard, std::chrono::milliseconds(FListBoundMs),
                               [this] { return !FListHeld; });
        --FListWaiters;
    }
    QList<DeviceInfo> devices;
    for (const FakeMicrophone &m : FMicrophones)
        devices.append({m.id, m.name});
    return devices;
}

QList<DeviceInfo> FakeAudioBackend::PlaybackDevices() {
    std::lock_guard<std::mutex> guard(FLock);
    if (FSpeaker.failsToOpen)
        return {};
    return {{"fake-speaker", "Fake Speaker"}};
}

std::unique_ptr<CaptureStream> FakeAudioBackend::OpenCapture(const QByteArray &id, int rate,
                                                             qsizetype bufferBytes) {
    std::lock_guard<std::mutex> guard(FLock);
    for (const FakeMicrophone &m : FMicrophones) {
        if (m.id != id)
            continue;
        // The microphone's own buffer size, when set, overrides the requested one. Clearing the
        // lowest bit keeps whole samples: 641 becomes 640, and 1 becomes 0, which is refused
        // below.
        const qsizetype size = (m.bufferBytes > 0 ? m.bufferBytes : bufferBytes) & ~qsizetype(1);
        if (m.failsToOpen || rate <= 0 || size <= 0)
            return nullptr;
        auto record = std::make_shared<FakeCaptureRecord>();
        record->id = id;
        record->rate = rate;
        record->bufferBytes = size;
        FCaptures.push_back(record);
        return std::make_unique<FakeCaptureStream>(m, record);
    }
    return nullptr;
}

std::unique_ptr<PlaybackStream> FakeAudioBackend::OpenPlayback(int rate) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FSpeaker.failsToOpen || rate <= 0)
        return nullptr;
    // A speaker set to fail at start still opens and gets a record; its failure shows only when
    // Start answers false.
    auto record = std::make_shared<FakePlaybackRecord>();
    record->rate = rate;
    FPlaybacks.push_back(record);
    return std::make_unique<FakePlaybackStream>(FSpeaker, record);
}

std::vector<std::shared_ptr<FakeCaptureRecord>> FakeAudioBackend::Captures() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FCaptures;
}

std::vector<std::shared_ptr<FakePlaybackRecord>> FakeAudioBackend::Playbacks() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FPlaybacks;
}

// The most recently opened capture, running or not; null before the first successful open.
std::shared_ptr<FakeCaptureRecord> FakeAudioBackend::LastCapture() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FCaptures.empty() ? nullptr : FCaptures.back();
}

std::shared_ptr<FakePlaybackRecord> FakeAudioBackend::LastPlayback() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FPlaybacks.empty() ? nullptr : FPlaybacks.back();
}

} // namespace audio
