// Playing a sound file. The real player is Qt Multimedia; tests install a recording one.
#pragma once

#include <QString>

namespace sound {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Stops what plays and starts the file; failures are silent.
    virtual void Play(const QString &path) = 0;
};

SoundPlayer &CurrentPlayer();
void InstallPlayer(SoundPlayer *player); // not owned; nullptr restores the real one

} // namespace sound
