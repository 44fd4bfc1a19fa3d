#include "media/speexDM.h"

#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/wire/Guard.h"
#include "core/client/pub.h"
#include "platform/vcl/Dialogs.h"

#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TSpDM *SpDM = nullptr;

namespace {

constexpr const char *kNoCaptureText = "Can't init audio capture!";
constexpr const char *kNoRenderText = "Can't init audio render!";
constexpr const char *kNoEncoderText = "Can't find encoder dll! Could not start audio engine!";

} // namespace

TSpDM::TSpDM(QObject *parent) : QObject(parent) {
    DSClient = new TBBClient(this);
    DSClient->SetPort(0);
    DSClient->OnRead = [this](TCustomWinSocket *s, const QByteArray &m) { DSClientRead(s, m); };
    DSClient->OnConnect = [this](TCustomWinSocket *s) { DSClientConnect(s); };
    DSClient->OnDisconnect = [this](TCustomWinSocket *s) { DSClientDisconnect(s); };
}

TSpDM::~TSpDM() {
    DataModuleDestroy();
    // The link goes with the engine: nothing of it reaches the engine while it is destroyed.
    DSClient->OnRead = nullptr;
    DSClient->OnConnect = nullptr;
    DSClient->OnDisconnect = nullptr;
}

void TSpDM::DataModuleCreate() {
    FDataFolder = ProgramPath("Data") + "/";
    FCodecStarted = false;
}

void TSpDM::DataModuleDestroy() {
    StopAudioEngine();
    FCaptureIdle.reset();
    // Every capture thread has been asked to end; here they are waited for, and so are the
    // device listings.
    FCaptureRetired.clear();
    ReapListings(true);
}

bool TSpDM::StartAudioEngine(int rate, int deviceIndex, int quality) {
    // A second start would leave the first capture running beside the new one.
    if (FCodecStarted || FPlayback || FCaptureIdle || FCaptureLive || FPendingStart)
        StopAudioEngine();
    return StartWithDevices(audio::CurrentAudioBackend().CaptureDevices(), rate, deviceIndex,
                            quality, [](const QString &text) { vcl::ShowInformation(text); });
}

void TSpDM::StartAudioEngineAsync(int rate, int deviceIndex, int quality, QObject *owner,
                                  std::function<void(bool started)> done) {
    if (FCodecStarted || FPlayback || FCaptureIdle || FCaptureLive || FPendingStart)
        StopAudioEngine();
    ReapListings(false);
    auto pending = std::make_unique<TPendingStart>();
    pending->Run = ++FLastStart;
    pending->Rate = rate;
    pending->DeviceIndex = deviceIndex;
    pending->Quality = quality;
    pending->Owner = owner;
    pending->Done = std::move(done);
    FPendingStart = std::move(pending);
    // Only the run's number and the list cross the threads; the engine waits for the thread
    // before it goes (ReapListings), so `this` outlives it.
    const quint64 run = FLastStart;
    audio::AudioBackend *backend = &audio::CurrentAudioBackend();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, backend, run, ended] {
        QList<audio::DeviceInfo> devices = backend->CaptureDevices();
        QMetaObject::invokeMethod(
            this,
            [this, run, devices = std::move(devices)] {
                GuardHandler("voice engine start", [&] { DevicesListed(run, devices); });
            },
            Qt::QueuedConnection);
        ended->store(true);
    });
    FListings.push_back({std::move(thread), std::move(ended)});
}

void TSpDM::DevicesListed(quint64 run, const QList<audio::DeviceInfo> &devices) {
    ReapListings(false);
    if (!FPendingStart || FPendingStart->Run != run)
        return; // stopped or started again meanwhile
    const std::unique_ptr<TPendingStart> pending = std::move(FPendingStart);
    QPointer<QObject> owner = pending->Owner;
    const bool started = StartWithDevices(
        devices, pending->Rate, pending->DeviceIndex, pending->Quality,
        [owner](const QString &text) {
            vcl::CurrentDialogs().Open(vcl::DialogKind::Information, text, owner.data(), {});
        });
    if (pending->Done)
        pending->Done(started);
}

void TSpDM::ReapListings(bool all) {
    for (auto it = FListings.begin(); it != FListings.end();) {
        if (all || it->Ended->load()) {
            it->Thread.join();
            it = FListings.erase(it);
        } else {
            ++it;
        }
    }
}

bool TSpDM::StartWithDevices(const QList<audio::DeviceInfo> &devices, int rate, int deviceIndex,
                             int quality, const TTell &tell) {
    FRate = rate;
    FQuality = quality;
    FCaptureId.clear();
    FCaptureIdle.reset();
    // Playback is the sound backend's own: there is no wave filter to find, copy or register.
    if (!LoadSpeexLibrary()) {
        tell(kNoEncoderText);
        return false;
    }

    audio::AudioBackend &backend = audio::CurrentAudioBackend();
    std::unique_ptr<audio::CaptureStream> capture;
    if (deviceIndex >= 0 && deviceIndex < devices.size() && rate > 0)
        capture = backend.OpenCapture(devices[deviceIndex].id, rate,
                                      audio::BytesForMs(rate, kCaptureBufferMs));
    if (!capture) {
        tell(kNoCaptureText);
        return false;
    }
    FCaptureId = devices[deviceIndex].id;
    FCaptureIdle = std::move(capture);

    auto queue = std::make_shared<audio::PlaybackQueue>(audio::BytesForMs(rate, kPlaybackBoundMs));
    std::unique_ptr<audio::PlaybackStream> playback = backend.OpenPlayback(rate);
    if (!playback || !playback->Start(queue)) {
        tell(kNoRenderText);
        return false;
    }
    FPlayback = std::move(playback);
    FPlaybackQueue = std::move(queue);

    {
        std::lock_guard<std::mutex> guard(FCaptureLock);
        FEncoder.Init(rate, quality);
    }
    FDecoder.Init(rate);
    FCodecStarted = true;
    return true;
}

void TSpDM::StopAudioEngine() {
    // A start still waiting for its device list is dropped; its thread ends on its own.
    FPendingStart.reset();
    if (FPlayback)
        FPlayback->Stop();
    FPlayback.reset();
    FPlaybackQueue.reset();
    // Capture is closed before the encoder goes, so no captured buffer can reach a freed one.
    RetireCapture();
    if (FCodecStarted) {
        {
            std::lock_guard<std::mutex> guard(FCaptureLock);
            FEncoder.Done();
        }
        FDecoder.Done();
        FCodecStarted = false;
    }
}

void TSpDM::StartTalk() {
    if (!FPlayback || !FCodecStarted || FCaptureId.isEmpty() || FCaptureLive)
        return;
    std::unique_ptr<audio::CaptureStream> stream = std::move(FCaptureIdle);
    // A capture that has run once is spent: each talk opens the device again.
    if (!stream)
        stream = audio::CurrentAudioBackend().OpenCapture(
            FCaptureId, FRate, audio::BytesForMs(FRate, kCaptureBufferMs));
    const quint64 run = ++FLastRun;
    if (!stream) {
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == FLastRun && !FCaptureLive)
                    ReportCaptureFailure("the capture device could not be opened");
            },
            Qt::QueuedConnection);
        return;
    }
    ResetLevel();
    {
        std::lock_guard<std::mutex> guard(FCaptureLock);
        FTalkRun = run;
    }
    FCaptureLive = std::move(stream);
    FCaptureLive->Start([this, run](const char *pcm, qsizetype size) { SGBuffer(run, pcm, size); },
                        [this, run](const QString &message) {
                            // The capture thread never reaches the windows: the failure goes to the
                            // GUI thread.
                            QMetaObject::invokeMethod(
                                this, [this, run, message] { CaptureFailed(run, message); },
                                Qt::QueuedConnection);
                        });
}

void TSpDM::StopTalk() { RetireCapture(); }

void TSpDM::RetireCapture() {
    {
        // Waits for a buffer in flight; later buffers of the run find the road closed.
        std::lock_guard<std::mutex> guard(FCaptureLock);
        FTalkRun = 0;
    }
    ResetLevel();
    if (!FCaptureLive)
        return;
    FCaptureLive->RequestStop();
    FCaptureRetired.push_back(std::move(FCaptureLive));
    if (FReapPosted)
        return;
    FReapPosted = true;
    QTimer::singleShot(0, this, [this] {
        FReapPosted = false;
        GuardHandler("voice capture end", [this] { ReapRetired(); });
    });
}

void TSpDM::ReapRetired() {
    // Each has been asked to end; its destructor waits for its thread.
    std::vector<std::unique_ptr<audio::CaptureStream>> retired;
    retired.swap(FCaptureRetired);
    retired.clear();
}

void TSpDM::CaptureFailed(quint64 run, const QString &message) {
    // Only the live run's failure stops talking; one of a run already stopped is old news.
    if (run != FLastRun || !FCaptureLive)
        return;
    RetireCapture();
    ReportCaptureFailure(message);
}

void TSpDM::ReportCaptureFailure(const QString &message) {
    qWarning("Voice capture failed: %s", qPrintable(message));
    if (OnCaptureError)
        GuardHandler("voice capture failure", [&] { OnCaptureError(message); });
}

void TSpDM::SGBuffer(const char *buffer, qsizetype length) {
    if (!buffer || length <= 0)
        return;
    std::lock_guard<std::mutex> guard(FCaptureLock);
    if (FTalkRun == 0 || !FEncoder.Started())
        return;
    CaptureRoad(buffer, length);
}

void TSpDM::SGBuffer(quint64 run, const char *buffer, qsizetype length) {
    if (!buffer || length <= 0)
        return;
    std::lock_guard<std::mutex> guard(FCaptureLock);
    if (run != FTalkRun || !FEncoder.Started())
        return;
    CaptureRoad(buffer, length);
}

void TSpDM::CaptureRoad(const char *buffer, qsizetype length) {
    const QByteArray pcm = QByteArray::fromRawData(buffer, length);

    // The level meter reads the samples that are sent.
    int peak = 0;
    double sum = 0;
    const qsizetype samples = length / audio::kBytesPerSample;
    const auto *bytes = reinterpret_cast<const uchar *>(buffer);
    for (qsizetype i = 0; i < samples; ++i) {
        const int s = qFromLittleEndian<qint16>(bytes + i * audio::kBytesPerSample);
        peak = std::max(peak, std::abs(s));
        sum += double(s) * s;
    }
    FLevelPeak = peak;
    FLevelRms = samples > 0 ? int(std::lround(std::sqrt(sum / double(samples)))) : 0;

    const QByteArray packet = FEncoder.EncodeVoicePacket(pcm);
    if (FLinkGreeted && DSClient->Active())
        DSClient->SendStream(packet);
}

void TSpDM::ResetLevel() {
    FLevelPeak = 0;
    FLevelRms = 0;
}

void TSpDM::DSClientRead(TCustomWinSocket *, const QByteArray &message) {
    if (message.isEmpty() || !FPlayback || !FPlaybackQueue || !FCodecStarted)
        return;
    // Only the packet's own sound is queued: no trailing silence, which would add delay that
    // grows with every packet.
    const QByteArray pcm = FDecoder.DecodeVoicePacket(message);
    if (pcm.isEmpty())
        return;
    FPlaybackQueue->Push(pcm);
    // The device takes what it has room for now, not at its next turn.
    FPlayback->Feed();
}

void TSpDM::DSClientConnect(TCustomWinSocket *) {
    IVoiceRoom *room = RoomWindow();
    if (!room) {
        // The room the link was opened for has closed: it has nobody to greet.
        DSClient->SetActive(false);
        return;
    }
    const QByteArray roomName = room->VoiceRoomName();
    room->SetSoundStatus(true);
    DSClient->SendStream(Cmd::MakeMediaHello(roomName, DM ? DM->OwnName : QByteArray()));
    // A buffer captured while the link came up waited for the lock: it goes after the greeting.
    std::lock_guard<std::mutex> guard(FCaptureLock);
    FLinkGreeted = DSClient->Active();
}

void TSpDM::DSClientDisconnect(TCustomWinSocket *) {
    {
        std::lock_guard<std::mutex> guard(FCaptureLock);
        FLinkGreeted = false;
    }
    if (IVoiceRoom *room = RoomWindow())
        room->SetSoundStatus(false);
}

void TSpDM::SetRoomWindow(QObject *window) { FRoomWindow = window; }

IVoiceRoom *TSpDM::RoomWindow() const { return dynamic_cast<IVoiceRoom *>(FRoomWindow.data()); }

qsizetype TSpDM::PlaybackQueueLength() const {
    return FPlaybackQueue ? FPlaybackQueue->Length() : 0;
}
