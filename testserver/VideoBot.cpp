/*
 * Joins a room as a user with a camera and sends drawn frames over a video link. Start opens the
 * chat session, joins the room and then announces the camera; the link's connect handler sends the
 * hello. Each Tick draws the picture numbered FFrame, encodes it and sends it with the bot's name.
 * Stop takes the same steps back, ending the camera before the session.
 */
#include "testserver/VideoBot.h"

#include "core/wire/pubEnvelope.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceRelay.h"

#include <algorithm>
#include <cstdlib>

namespace testserver {

videoframe::TRgbImage MakeBotPicture(int n, int width, int height) {
    videoframe::TRgbImage image;
    image.Width = width;
    image.Height = height;
    // The buffer can start uninitialized because the loops below write all three bytes of every
    // pixel.
    image.Pixels = QByteArray(qsizetype(width) * height * 3, Qt::Uninitialized);
    // The ball crosses the picture in 20 frames and comes back.
    const int radius = std::max(4, height / 8);
    const int span = std::max(1, width - 2 * radius);
    const int step = n % 40;
    // At 320 x 240 the radius is 30 and the span 260: step 10 gives 30 + 10 * 260 / 20 = 160, and
    // step 30 gives 160 again on the way back.
    const int cx = radius + (step < 20 ? step : 40 - step) * span / 20;
    const int cy = height / 2 + (n % 2 ? radius / 2 : -radius / 2);
    const int barHeight = std::max(2, height / 16);
    // At width 320, frame 0 fills 5 pixels and frame 59 all 320.
    const int barWidth = (n % 60 + 1) * width / 60;
    auto *p = reinterpret_cast<uchar *>(image.Pixels.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 3) {
            const int dx = x - cx, dy = y - cy;
            // The ball is tested first, so it covers the bar where they meet.
            if (dx * dx + dy * dy <= radius * radius) {
                p[0] = 255, p[1] = 230, p[2] = 40;
            } else if (y >= height - barHeight) {
                const bool filled = x < barWidth;
                p[0] = filled ? 40 : 20, p[1] = filled ? 220 : 40, p[2] = filled ? 80 : 20;
            } else {
                // The mask applies last, so values above 255 wrap round as the wash moves 8 pixels
                // left per frame.
                p[0] = uchar((x + 8 * n) * 255 / (width + 1) & 0xFF);
                p[1] = uchar(y * 200 / height);
                // The triangle wave keeps blue between 120 and 200.
                p[2] = uchar(160 - std::abs((x + y + 16 * n) % 320 - 160) / 2 + 40);
            }
        }
    }
    return image;
}

VideoBot::VideoBot(ChatServer &chat, const QByteArray &lobby, const QByteArray &room,
                   const QByteArray &name, QObject *parent)
    : QObject(parent), FChat(&chat), FLobby(lobby), FRoom(room), FName(name) {
    FTimer.setInterval(kTickMs);
    connect(&FTimer, &QTimer::timeout, this, &VideoBot::Tick);
    FLink.OnConnect = [this](TCustomWinSocket *) {
        FLink.SendStream(MakeMediaHello(FRoom, FName));
    };
}

VideoBot::~VideoBot() { Stop(); }

void VideoBot::Start(quint16 videoPort) {
    if (FChat && FSession == 0) {
        FSession = FChat->AddBot(FName, FLobby);
        FChat->BotSends(FSession, MakeCommand("JoinRoom", {FName, FLobby, FRoom}));
        FChat->BotSends(FSession, MakeCommand("VCapON", {FName, FRoom}));
    }
    FLink.SetAddress("127.0.0.1");
    FLink.SetPort(videoPort);
    FLink.SetActive(true);
}

void VideoBot::Run() { FTimer.start(); }

void VideoBot::Stop() {
    FTimer.stop();
    if (FChat && FSession != 0) {
        FChat->BotSends(FSession, MakeCommand("VCapOFF", {FName, FRoom}));
        FChat->Disconnect(FSession);
    }
    FSession = 0;
    FLink.SetActive(false);
}

void VideoBot::Tick() {
    // FFrame stands still without a link, so the animation resumes where it stopped.
    if (!FLink.Active())
        return;
    const videoframe::TRgbImage picture = MakeBotPicture(FFrame);
    const QByteArray image = videoframe::MakeFrameImage(
        reinterpret_cast<const uchar *>(picture.Pixels.constData()), picture.Width,
        picture.Width * 3, picture.Height);
    ++FFrame;
    if (!image.isEmpty())
        FLink.SendStream(videoframe::MakeVideoFramePacket(image, FName));
}

} // namespace testserver
