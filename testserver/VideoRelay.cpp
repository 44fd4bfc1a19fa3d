/*
 * Counts each incoming video frame, announces its sender and forwards it to the room's links that
 * Watches approves.
 */
#include "testserver/VideoRelay.h"

namespace testserver {

void VideoRelay::OnMediaMessage(const std::shared_ptr<Link> &link, const QByteArray &message) {
    ++FFramesReceived;
    emit FrameReceived(link->Name);
    FFramesForwarded += SendToRoom(link, message, [&](const Link &other) {
        return Watches && Watches(other.Name, link->Name);
    });
}

} // namespace testserver
