// Playing the program's short sounds ("room.wav", "smsg.wav", "sysmsg.au"). The real player
// decodes the file with libsndfile (WAV, AU and the other formats it reads) and plays the samples
// through Qt Multimedia's QAudioSink; tests install a recording one.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace sound {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Stops what plays and starts the file; failures are silent.
    virtual void Play(const QString &path) = 0;
};

SoundPlayer &CurrentPlayer();
void InstallPlayer(SoundPlayer *player); // not owned; nullptr restores the real one

// A decoded sound: 16-bit signed samples, interleaved by channel.
struct DecodedSound {
    int SampleRate = 0;
    int Channels = 0;
    std::vector<qint16> Samples;
};

// The samples of a sound file; nothing for a file that is missing, unreadable, of a format
// libsndfile does not read, or without any sample.
std::optional<DecodedSound> DecodeSoundFile(const QString &path);

// Records every file it is asked to play. Installs itself while it lives.
class RecordingPlayer : public SoundPlayer {
public:
    RecordingPlayer();
    ~RecordingPlayer() override;
    void Play(const QString &path) override;

    QList<QString> played;
};

} // namespace sound
