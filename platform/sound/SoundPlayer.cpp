#include "platform/sound/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QScopeGuard>

#include <sndfile.h>

namespace sound {

std::optional<DecodedSound> DecodeSoundFile(const QString &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    const auto closeFile = qScopeGuard([file] { sf_close(file); });
    if (info.channels <= 0 || info.samplerate <= 0)
        return std::nullopt;
    DecodedSound sound;
    sound.SampleRate = info.samplerate;
    sound.Channels = info.channels;
    // Read in chunks up to the real end of the data: the frame count of a damaged header is not
    // trusted for the size of anything.
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<qint16> chunk(size_t(kChunkFrames) * size_t(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file, chunk.data(), kChunkFrames);
        if (frames <= 0)
            break;
        sound.Samples.insert(sound.Samples.end(), chunk.begin(),
                             chunk.begin() + frames * info.channels);
    }
    if (sound.Samples.empty())
        return std::nullopt;
    return sound;
}

namespace {

// One sound on its way to the speaker: the samples and the sink that plays them.
class PlayingSound : public QObject {
public:
    PlayingSound(DecodedSound sound, const QAudioDevice &device, const QAudioFormat &format)
        : QObject(QCoreApplication::instance()) {
        const auto *bytes = reinterpret_cast<const char *>(sound.Samples.data());
        FBuffer.setData(bytes, qsizetype(sound.Samples.size() * sizeof(qint16)));
        FBuffer.open(QIODevice::ReadOnly);
        FSink = new QAudioSink(device, format, this);
        // Played to the end (or failed): the sound goes.
        connect(FSink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState)
                deleteLater();
        });
    }
    ~PlayingSound() override {
        // The sink stops before the samples it reads go; its last state change is not ours.
        FSink->disconnect(this);
        delete FSink;
    }
    // False when the sink could not start (no sound server, device gone).
    bool Start() {
        FSink->start(&FBuffer);
        return FSink->error() == QAudio::NoError && FSink->state() != QAudio::StoppedState;
    }

private:
    QBuffer FBuffer;
    QAudioSink *FSink = nullptr;
};

class SinkPlayer : public SoundPlayer {
public:
    void Play(const QString &path) override {
        delete FPlaying.data(); // what plays stops
        std::optional<DecodedSound> sound = DecodeSoundFile(path);
        if (!sound || !QCoreApplication::instance())
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return; // no sound server, or no output
        QAudioFormat format;
        format.setSampleRate(sound->SampleRate);
        format.setChannelCount(sound->Channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return;
        // Owned by the application object, so that nothing of it outlives the application.
        auto *playing = new PlayingSound(std::move(*sound), device, format);
        if (!playing->Start()) {
            delete playing;
            return;
        }
        FPlaying = playing;
    }

private:
    QPointer<PlayingSound> FPlaying;
};

SoundPlayer *&Installed() {
    static SoundPlayer *installed = nullptr;
    return installed;
}

} // namespace

SoundPlayer &CurrentPlayer() {
    static SinkPlayer real;
    return Installed() ? *Installed() : real;
}

void InstallPlayer(SoundPlayer *player) { Installed() = player; }

RecordingPlayer::RecordingPlayer() { InstallPlayer(this); }

RecordingPlayer::~RecordingPlayer() {
    if (Installed() == this)
        InstallPlayer(nullptr);
}

void RecordingPlayer::Play(const QString &path) { played.append(path); }

} // namespace sound
