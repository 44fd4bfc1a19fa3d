#include "platform/sound/SoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

namespace sound {
namespace {

class MediaPlayer : public SoundPlayer {
public:
    void Play(const QString &path) override {
        if (!player_) {
            player_ = std::make_unique<QMediaPlayer>();
            output_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(output_.get());
        }
        player_->stop();
        player_->setSource(QUrl::fromLocalFile(path));
        player_->play();
    }

private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

SoundPlayer *&Installed() {
    static SoundPlayer *installed = nullptr;
    return installed;
}

} // namespace

SoundPlayer &CurrentPlayer() {
    static MediaPlayer real;
    return Installed() ? *Installed() : real;
}

void InstallPlayer(SoundPlayer *player) { Installed() = player; }

} // namespace sound
