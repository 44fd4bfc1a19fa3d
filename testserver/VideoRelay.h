// The test server's video relay: a listening port on the loopback address where each room
// window's video link connects. A link's first message is its MediaHello (the same as the voice
// link's); every later message is a video frame, passed on unchanged, as one framed message, to
// each other link of the same room whose user chose the sender (the link's own name) in one of
// its viewer slots. A first message that is not a hello closes the link.
#pragma once

#include "testserver/MediaLinkRelay.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace testserver {

class VideoRelay : public MediaLinkRelay {
    Q_OBJECT
public:
    using MediaLinkRelay::MediaLinkRelay;

    // Whether the watcher chose the sender (the chat server's VideoRoster::Watches); unset:
    // nobody watches anybody.
    std::function<bool(const QByteArray &watcher, const QByteArray &sender)> Watches;

    // Frames received after the hellos, and frames handed on.
    qint64 FramesReceived() const { return FFramesReceived; }
    qint64 FramesForwarded() const { return FFramesForwarded; }

signals:
    void FrameReceived(const QByteArray &sender);

private:
    void OnMediaMessage(const std::shared_ptr<Link> &link, const QByteArray &message) override;

    qint64 FFramesReceived = 0;
    qint64 FFramesForwarded = 0;
};

} // namespace testserver
