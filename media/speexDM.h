// The voice engine: turns the microphone's sound into voice packets sent on the voice link, and
// plays the voice packets that arrive on it. One instance, SpDM, made by the program main at
// start-up and living for the whole run.
//
// Threads: each captured buffer reaches SGBuffer on the capture thread, where it is encoded and
// sent (TBBClient::SendStream is safe there). Everything else runs on the GUI thread: start and
// stop, talk start and stop, the link's events, decoding and queueing for playback. A capture
// failure is posted to the GUI thread. A room's start lists the capture devices on a short-lived
// thread of its own (StartAudioEngineAsync), so a slow sound system never holds the GUI. StopTalk and StopAudioEngine close the capture road under
// its lock (which waits for a buffer in flight) and only ask the capture thread to end; the
// thread is waited for later, from the event loop, never inside the handler that stopped it.
#pragma once

#include "core/net/BBClient.h"
#include "media/VoicePacket.h"
#include "platform/audio/AudioBackend.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the engine needs of the room window that owns the voice link.
class IVoiceRoom {
public:
    virtual ~IVoiceRoom() = default;
    // The window's room.
    virtual QByteArray VoiceRoomName() const = 0;
    // SoundStat takes the picture of SoundON (link up) or SoundOFF (link down).
    virtual void SetSoundStatus(bool on) = 0;
};

// The level meter's reading of the captured samples: peak and root mean square of the latest
// captured buffer, 0 to 32768; both 0 while nobody talks.
struct TVoiceLevel {
    int Peak = 0;
    int Rms = 0;
};

class TSpDM : public QObject {
    Q_OBJECT
public:
    // Length of one captured buffer (one voice packet).
    static constexpr int kCaptureBufferMs = 40;
    // The most sound the playback queue holds; older sound is dropped.
    static constexpr int kPlaybackBoundMs = 200;

    explicit TSpDM(QObject *parent = nullptr);
    ~TSpDM() override; // DataModuleDestroy

    // The data folder path; the codec not started.
    void DataModuleCreate();
    // Stops capture and playback, waits for every capture thread and frees the codec.
    void DataModuleDestroy();

    // Opens capture (device deviceIndex of the backend's list) and playback at the rate, starts
    // playback and the codec at the quality. Each failure shows its message in an information
    // box and answers false. A started engine is stopped first.
    bool StartAudioEngine(int rate, int deviceIndex, int quality);
    // Starts the engine as StartAudioEngine does, without making the GUI thread wait on the sound
    // system: the capture devices are listed on a thread of their own, and the rest follows on
    // the GUI thread once they are known. A failure's box belongs to `owner` and waits for
    // nobody. `done` runs once, on the GUI thread, with the outcome; a later start, a stop or
    // the engine's end that comes first drops it. Answers at once.
    void StartAudioEngineAsync(int rate, int deviceIndex, int quality, QObject *owner,
                               std::function<void(bool started)> done);
    // A start asked for with StartAudioEngineAsync still waits for the device list.
    bool Starting() const { return FPendingStart != nullptr; }
    void StopAudioEngine();
    // Starts capture when the engine is started; otherwise nothing.
    void StartTalk();
    void StopTalk();

    // libspeex is linked into the program: always there.
    bool LoadSpeexLibrary() const { return true; }

    // The owning room window, a QObject that implements IVoiceRoom (nullptr: none). Held
    // without owning it: once the window is gone the engine reaches nothing.
    void SetRoomWindow(QObject *window);
    IVoiceRoom *RoomWindow() const;

    bool CodecStarted() const { return FCodecStarted; }
    bool Talking() const { return FCaptureLive != nullptr; }
    int Rate() const { return FRate; }
    int Quality() const { return FQuality; }
    QString DataFolder() const { return FDataFolder; }
    // Read by the room window's level meter, from the samples the capture road encodes.
    TVoiceLevel Level() const { return {FLevelPeak.load(), FLevelRms.load()}; }
    // Bytes waiting to play; 0 when the engine is stopped.
    qsizetype PlaybackQueueLength() const;

    // The voice link (owned).
    TBBClient *DSClient = nullptr;

    // A capture that failed while talking, on the GUI thread (talking has stopped by then).
    std::function<void(const QString &message)> OnCaptureError;

    // The capture road as the capture device calls it (any thread): the buffer becomes one voice
    // packet, sent while the link is up. Nothing unless talking.
    void SGBuffer(const char *buffer, qsizetype length);

    // The voice link's events (GUI thread).
    void DSClientRead(TCustomWinSocket *Socket, const QByteArray &message);
    void DSClientConnect(TCustomWinSocket *Socket);
    void DSClientDisconnect(TCustomWinSocket *Socket);

private:
    // How a start tells a failure: in a box of its own kind.
    using TTell = std::function<void(const QString &text)>;
    struct TPendingStart {
        quint64 Run = 0;
        int Rate = 0, DeviceIndex = 0, Quality = 0;
        QPointer<QObject> Owner;
        std::function<void(bool)> Done;
    };
    // A thread that lists the capture devices for one start.
    struct TListing {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Ended;
    };
    // The start once the capture devices are known.
    bool StartWithDevices(const QList<audio::DeviceInfo> &devices, int rate, int deviceIndex,
                          int quality, const TTell &tell);
    void DevicesListed(quint64 run, const QList<audio::DeviceInfo> &devices);
    // Joins the listing threads that have ended (all of them when `all`; they end on their own).
    void ReapListings(bool all);

    // The capture road, on the capture thread: one voice packet per buffer of the talk run.
    void SGBuffer(quint64 run, const char *buffer, qsizetype length);
    // Encodes and sends one buffer; FCaptureLock held.
    void CaptureRoad(const char *buffer, qsizetype length);
    void CaptureFailed(quint64 run, const QString &message);
    void ReportCaptureFailure(const QString &message);
    // Closes the capture road and asks the live capture to end; the thread is waited for later.
    void RetireCapture();
    void ReapRetired();
    void ResetLevel();

    QString FDataFolder;
    int FRate = 0;
    int FQuality = 0;
    bool FCodecStarted = false;
    QByteArray FCaptureId; // the device chosen at the start; empty: no capture built

    // The capture road's lock: held by SGBuffer for the whole buffer, so taking it waits for a
    // buffer in flight. It guards FTalkRun and the encoder.
    std::mutex FCaptureLock;
    quint64 FTalkRun = 0; // the run whose buffers are encoded; 0: none
    // The voice link has carried its greeting: only then do captured packets follow it.
    bool FLinkGreeted = false;
    quint64 FLastRun = 0;
    TVoiceEncoder FEncoder;
    TVoiceDecoder FDecoder; // GUI thread only

    std::unique_ptr<audio::CaptureStream> FCaptureIdle; // opened at the start, not yet run
    std::unique_ptr<audio::CaptureStream> FCaptureLive; // running while talking
    std::vector<std::unique_ptr<audio::CaptureStream>> FCaptureRetired; // asked to end
    bool FReapPosted = false;

    std::unique_ptr<audio::PlaybackStream> FPlayback;
    std::shared_ptr<audio::PlaybackQueue> FPlaybackQueue;

    std::atomic<int> FLevelPeak{0};
    std::atomic<int> FLevelRms{0};

    QPointer<QObject> FRoomWindow;

    quint64 FLastStart = 0;
    std::unique_ptr<TPendingStart> FPendingStart;
    std::vector<TListing> FListings;
};

// The program's voice engine; set by the program main.
extern TSpDM *SpDM;
