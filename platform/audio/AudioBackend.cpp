/*
 * Holds the byte queue that sits between incoming sound and the playback device, and the
 * program-wide choice of audio backend. Push, Take and Clear work on one deque under one mutex,
 * and the sizes they use are rounded down to an even count, so a 16-bit sample is never split.
 * Pull adds silence on top of Take.
 */
#include "platform/audio/AudioBackend.h"

#include "platform/audio/QtAudioBackend.h"

#include <algorithm>
#include <cstring>

namespace audio {

// The bound is made even and at least one sample: 961 becomes 960, and 0 or 1 becomes 2.
PlaybackQueue::PlaybackQueue(qsizetype boundBytes)
    : FBound(std::max<qsizetype>(kBytesPerSample, boundBytes & ~qsizetype(1))) {}

void PlaybackQueue::Push(const QByteArray &pcm) {
    qsizetype size = pcm.size() & ~qsizetype(1);
    const char *data = pcm.constData();
    if (size <= 0)
        return;
    std::lock_guard<std::mutex> guard(FLock);
    // With a bound of 4, 2 bytes queued and a push of 10, the dropped count grows by 2 + 6 = 8 and
    // the last 4 bytes stay.
    if (size > FBound) {
        // Only the newest part of an overlong push can stay.
        FDropped += qint64(FBytes.size()) + (size - FBound);
        FBytes.clear();
        data += size - FBound;
        size = FBound;
    }
    const qsizetype over = qsizetype(FBytes.size()) + size - FBound;
    if (over > 0) {
        FBytes.erase(FBytes.begin(), FBytes.begin() + over);
        FDropped += over;
    }
    FBytes.insert(FBytes.end(), data, data + size);
}

qsizetype PlaybackQueue::Pull(char *out, qsizetype size) {
    size &= ~qsizetype(1);
    // Take locks the mutex itself, so Pull must not hold it: std::mutex is not recursive.
    const qsizetype taken = Take(out, size);
    if (size > taken)
        std::memset(out + taken, 0, size_t(size - taken));
    return taken;
}

qsizetype PlaybackQueue::Take(char *out, qsizetype maxSize) {
    maxSize &= ~qsizetype(1);
    if (maxSize <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(FLock);
    const qsizetype taken = std::min<qsizetype>(maxSize, qsizetype(FBytes.size()));
    std::copy(FBytes.begin(), FBytes.begin() + taken, out);
    FBytes.erase(FBytes.begin(), FBytes.begin() + taken);
    return taken;
}

void PlaybackQueue::Clear() {
    std::lock_guard<std::mutex> guard(FLock);
    FBytes.clear();
}

qsizetype PlaybackQueue::Length() const {
    std::lock_guard<std::mutex> guard(FLock);
    return qsizetype(FBytes.size());
}

qint64 PlaybackQueue::DroppedBytes() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FDropped;
}

namespace {

AudioBackend *&Installed() {
    static AudioBackend *installed = nullptr;
    return installed;
}

} // namespace

AudioBackend &CurrentAudioBackend() {
    if (Installed())
        return *Installed();
    // Built on the first call that finds no installed backend, then kept for later calls.
    static QtAudioBackend real;
    return real;
}

void InstallAudioBackend(AudioBackend *backend) { Installed() = backend; }

} // namespace audio
