#include "platform/audio/QtAudioBackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace audio {
namespace {

QAudioFormat MonoPcm(int rate) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The default device first, then the others in the sound system's order.
QList<QAudioDevice> InDefaultOrder(const QList<QAudioDevice> &devices, const QAudioDevice &def) {
    QList<QAudioDevice> ordered;
    if (!def.isNull() && devices.contains(def))
        ordered.append(def);
    for (const QAudioDevice &d : devices)
        if (!ordered.contains(d))
            ordered.append(d);
    return ordered;
}

QList<DeviceInfo> Infos(const QList<QAudioDevice> &devices) {
    QList<DeviceInfo> infos;
    for (const QAudioDevice &d : devices)
        infos.append({d.id(), d.description()});
    return infos;
}

// Lives on the capture thread: makes, reads and frees the QAudioSource there.
class CaptureWorker : public QObject {
public:
    CaptureWorker(const QAudioDevice &device, const QAudioFormat &format, qsizetype bufferBytes,
                  const std::atomic<bool> &stopping)
        : FDevice(device), FFormat(format), FBufferBytes(bufferBytes), FStopping(stopping) {}

    void Begin(CaptureStream::BufferHandler onBuffer, CaptureStream::ErrorHandler onError) {
        FOnBuffer = std::move(onBuffer);
        FOnError = std::move(onError);
        if (FStopping.load())
            return;
        FSource = std::make_unique<QAudioSource>(FDevice, FFormat);
        FSource->setBufferSize(int(FBufferBytes * 2));
        QObject::connect(FSource.get(), &QAudioSource::stateChanged, this,
                         [this](QAudio::State) { CheckError(); });
        FInput = FSource->start();
        if (!FInput) {
            Fail("the sound system refused to start capture");
            return;
        }
        FSince.start();
        QObject::connect(FInput, &QIODevice::readyRead, this, [this] { ReadyRead(); });
    }

    void Finish() {
        // QAudioSource::stop deletes the QIODevice that start gave.
        FInput = nullptr;
        if (FSource) {
            FSource->disconnect(this);
            FSource->stop();
        }
        FSource.reset();
        QThread::currentThread()->quit();
    }

private:
    void ReadyRead() {
        if (!FInput)
            return;
        const QByteArray fresh = FInput->readAll();
        FPending.append(fresh);
        FTaken += fresh.size();
        DropBacklog();
        while (FPending.size() >= FBufferBytes && !FStopping.load()) {
            FOnBuffer(FPending.constData(), FBufferBytes);
            FPending.remove(0, FBufferBytes);
        }
        if (FStopping.load())
            FPending.clear();
    }

    // A source without a clock of its own (a pipe, a network source) hands a new stream the
    // sound it held from before the start. None of that is what the user says now, and sending
    // it would put that much delay before the voice: what exceeds the sound that can have been
    // captured since the start, plus one buffer, goes, the oldest first.
    void DropBacklog() {
        const qint64 due =
            qint64(FFormat.sampleRate()) * FSince.elapsed() / 1000 * kBytesPerSample + FBufferBytes;
        const qint64 excess = std::min<qint64>(FTaken - due, FPending.size()) & ~qint64(1);
        if (excess <= 0)
            return;
        FPending.remove(0, qsizetype(excess));
        FTaken -= excess;
    }

    void CheckError() {
        if (!FSource)
            return;
        switch (FSource->error()) {
        case QAudio::OpenError:
            Fail("the capture device could not be opened");
            break;
        case QAudio::IOError:
        case QAudio::FatalError:
            Fail("the capture device failed");
            break;
        default:
            break;
        }
    }

    void Fail(const QString &message) {
        if (FFailed || FStopping.load())
            return;
        FFailed = true;
        if (FOnError)
            FOnError(message);
    }

    QAudioDevice FDevice;
    QAudioFormat FFormat;
    qsizetype FBufferBytes;
    const std::atomic<bool> &FStopping;
    CaptureStream::BufferHandler FOnBuffer;
    CaptureStream::ErrorHandler FOnError;
    std::unique_ptr<QAudioSource> FSource;
    QIODevice *FInput = nullptr;
    QByteArray FPending;
    QElapsedTimer FSince; // since the start
    qint64 FTaken = 0;    // bytes kept since the start, handed over or pending
    bool FFailed = false;
};

class QtCaptureStream : public CaptureStream {
public:
    QtCaptureStream(const QAudioDevice &device, int rate, qsizetype bufferBytes)
        : FWorker(std::make_unique<CaptureWorker>(device, MonoPcm(rate), bufferBytes, FStopping)) {
        FThread.setObjectName("voice capture");
    }

    ~QtCaptureStream() override {
        RequestStop();
        FThread.wait();
        // The thread has ended: the worker (and no source any more) is freed here.
        FWorker.reset();
    }

    void Start(BufferHandler onBuffer, ErrorHandler onError) override {
        if (FStarted)
            return;
        FStarted = true;
        FWorker->moveToThread(&FThread);
        FThread.start();
        CaptureWorker *worker = FWorker.get();
        QMetaObject::invokeMethod(
            worker,
            [worker, onBuffer = std::move(onBuffer), onError = std::move(onError)]() mutable {
                worker->Begin(std::move(onBuffer), std::move(onError));
            },
            Qt::QueuedConnection);
    }

    void RequestStop() override {
        if (FStopping.exchange(true) || !FStarted)
            return;
        CaptureWorker *worker = FWorker.get();
        QMetaObject::invokeMethod(
            worker, [worker] { worker->Finish(); }, Qt::QueuedConnection);
    }

private:
    std::atomic<bool> FStopping{false};
    bool FStarted = false;
    QThread FThread;
    std::unique_ptr<CaptureWorker> FWorker;
};

// Playback writes to the sink (Qt's push mode) as sound arrives and at every tick, never more
// than the sink has room for: the sound server holds only its short buffer, the rest waits in
// the queue. Nothing is written while the queue is empty, so the server plays silence only when
// it really runs dry, and a packet that arrives then plays at once.
class QtPlaybackStream : public PlaybackStream {
public:
    // The sink's buffer: a few 20 ms frames, enough to ride over a late tick of the GUI thread.
    static constexpr int kSinkBufferMs = 60;
    static constexpr int kTickMs = 10;

    QtPlaybackStream(const QAudioDevice &device, int rate) : FDevice(device), FRate(rate) {
        FTick.setTimerType(Qt::PreciseTimer);
        FTick.setInterval(kTickMs);
        QObject::connect(&FTick, &QTimer::timeout, [this] { Feed(); });
    }
    ~QtPlaybackStream() override { Stop(); }

    bool Start(std::shared_ptr<PlaybackQueue> queue) override {
        Stop();
        FQueue = std::move(queue);
        FSink = std::make_unique<QAudioSink>(FDevice, MonoPcm(FRate));
        FSink->setBufferSize(int(BytesForMs(FRate, kSinkBufferMs)));
        FOutput = FSink->start();
        if (!FOutput || FSink->error() != QAudio::NoError ||
            FSink->state() == QAudio::StoppedState) {
            Stop();
            return false;
        }
        FTick.start();
        return true;
    }

    void Stop() override {
        FTick.stop();
        FOutput = nullptr; // the sink owns it
        if (FSink)
            FSink->stop();
        FSink.reset();
        FQueue.reset();
    }

    void Feed() override {
        if (!FSink || !FOutput || !FQueue)
            return;
        const qsizetype room = qsizetype(FSink->bytesFree()) & ~qsizetype(1);
        if (room <= 0)
            return;
        if (FBuffer.size() < room)
            FBuffer.resize(room);
        const qsizetype taken = FQueue->Take(FBuffer.data(), room);
        if (taken > 0)
            FOutput->write(FBuffer.constData(), taken);
    }

private:
    QAudioDevice FDevice;
    int FRate;
    std::shared_ptr<PlaybackQueue> FQueue;
    std::unique_ptr<QAudioSink> FSink;
    QIODevice *FOutput = nullptr;
    QTimer FTick;
    QByteArray FBuffer;
};

} // namespace

QList<DeviceInfo> QtAudioBackend::CaptureDevices() {
    return Infos(InDefaultOrder(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput()));
}

QList<DeviceInfo> QtAudioBackend::PlaybackDevices() {
    return Infos(
        InDefaultOrder(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput()));
}

std::unique_ptr<CaptureStream> QtAudioBackend::OpenCapture(const QByteArray &id, int rate,
                                                           qsizetype bufferBytes) {
    if (bufferBytes < kBytesPerSample)
        return nullptr;
    for (const QAudioDevice &d : QMediaDevices::audioInputs())
        if (d.id() == id) {
            if (!d.isFormatSupported(MonoPcm(rate)))
                return nullptr;
            return std::make_unique<QtCaptureStream>(d, rate, bufferBytes & ~qsizetype(1));
        }
    return nullptr;
}

std::unique_ptr<PlaybackStream> QtAudioBackend::OpenPlayback(int rate) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(MonoPcm(rate)))
        return nullptr;
    return std::make_unique<QtPlaybackStream>(device, rate);
}

} // namespace audio
