// The test server's voice relay: a listening port on the loopback address where each room
// window's voice link connects. A link's first message is its MediaHello (0x9F, the room, 0xA6,
// the user's name, 0xA6); every later message is a voice packet, passed on unchanged, as one
// framed message, to every other link that named the same room. Anything else first closes the
// link; a link that closes leaves its room.
#pragma once

#include "testserver/MediaLinkRelay.h"

#include <QByteArray>

namespace testserver {

// The hello a voice or video link opens with.
QByteArray MakeMediaHello(const QByteArray &room, const QByteArray &name);
// Reads a hello: true for 0x9F, a room, 0xA6, a name, 0xA6 and nothing after it, where the room
// and the name are not empty and hold neither marker.
bool ParseMediaHello(const QByteArray &message, QByteArray &room, QByteArray &name);

class VoiceRelay : public MediaLinkRelay {
    Q_OBJECT
public:
    using MediaLinkRelay::MediaLinkRelay;

private:
    void OnMediaMessage(const std::shared_ptr<Link> &link, const QByteArray &message) override;
};

} // namespace testserver
