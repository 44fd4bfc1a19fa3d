// Sound capture and playback for the voice engine: 16-bit mono PCM (little-endian) at the room's
// rate. The real backend is Qt Multimedia over PulseAudio (QtAudioBackend.cpp); tests and
// benchmarks install synthetic devices (FakeAudio.h).
//
// Capture runs on a thread of the stream's own and hands over whole buffers there; it never
// touches widgets or socket notifiers. Playback takes from a PlaybackQueue, which the program
// fills on the GUI thread: the real device gets the sound as it arrives and holds only a few
// frames of it, so what waits to play waits in the queue, where the program sees it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace audio {

constexpr int kBytesPerSample = 2;

// Bytes of PCM that last `ms` milliseconds at the rate, a whole number of samples.
constexpr qsizetype BytesForMs(int rate, int ms) {
    return qsizetype(rate) * ms / 1000 * kBytesPerSample;
}

struct DeviceInfo {
    QByteArray id; // how the backend opens it again
    QString name;  // as the sound system describes it
};

// The bounded queue between the voice link and the sound card. Pushes append PCM; when the queue
// would hold more than its bound, the oldest samples go, so a sender whose clock runs a little
// fast never makes the delay grow. Take hands over what is queued and no more (the sound server
// plays silence itself when it really runs dry); Pull completes the request with silence, for a
// device that must be answered in full. Safe from any thread; calls nothing of anyone else.
class PlaybackQueue {
public:
    explicit PlaybackQueue(qsizetype boundBytes);

    // A trailing odd byte is ignored.
    void Push(const QByteArray &pcm);
    // Fills exactly `size` bytes (rounded down to whole samples): queued PCM first, then
    // silence. Answers how many bytes came from the queue.
    qsizetype Pull(char *out, qsizetype size);
    // Moves at most maxSize bytes (whole samples) of queued PCM to out; answers how many.
    qsizetype Take(char *out, qsizetype maxSize);
    void Clear();

    qsizetype Length() const;
    qsizetype Bound() const { return FBound; }
    // Bytes of queued PCM dropped to keep the bound, since the queue was made.
    qint64 DroppedBytes() const;

private:
    mutable std::mutex FLock;
    std::deque<char> FBytes;
    qsizetype FBound;
    qint64 FDropped = 0;
};

// An opened capture device, made to deliver buffers of a fixed size.
class CaptureStream {
public:
    // Both run on the stream's capture thread.
    using BufferHandler = std::function<void(const char *pcm, qsizetype size)>;
    using ErrorHandler = std::function<void(const QString &message)>;

    // Stops the capture thread and waits for it to end: no handler runs after it returns.
    virtual ~CaptureStream() = default;
    // Starts capturing on the stream's own thread (once per stream). A device that cannot
    // start reports it through onError, on that thread.
    virtual void Start(BufferHandler onBuffer, ErrorHandler onError) = 0;
    // Asks the capture thread to stop and returns at once; a buffer already being handed over
    // may still arrive. The destructor waits for the thread.
    virtual void RequestStop() = 0;
};

// An opened playback device. Start, Stop, Feed and the destructor run on the GUI thread.
class PlaybackStream {
public:
    virtual ~PlaybackStream() = default;
    // Plays what the queue holds until Stop; silence while it is empty. False when the device
    // cannot start.
    virtual bool Start(std::shared_ptr<PlaybackQueue> queue) = 0;
    virtual void Stop() = 0;
    // Sound was just queued: a device that is written to takes what it has room for now
    // rather than at its next turn.
    virtual void Feed() {}
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // The capture devices in the sound system's order; the default device first.
    virtual QList<DeviceInfo> CaptureDevices() = 0;
    virtual QList<DeviceInfo> PlaybackDevices() = 0;
    // Opens a capture device for 16-bit mono PCM at the rate, in buffers of bufferBytes;
    // nullptr when it cannot be opened at that format.
    virtual std::unique_ptr<CaptureStream> OpenCapture(const QByteArray &id, int rate,
                                                       qsizetype bufferBytes) = 0;
    // Opens the default playback device for 16-bit mono PCM at the rate; nullptr when there is
    // none or it does not take that format.
    virtual std::unique_ptr<PlaybackStream> OpenPlayback(int rate) = 0;
};

// The backend in use: Qt Multimedia unless a test installed another.
AudioBackend &CurrentAudioBackend();
// Installs a backend (not owned; nullptr restores the real one).
void InstallAudioBackend(AudioBackend *backend);

} // namespace audio
