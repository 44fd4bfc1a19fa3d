/*
 * Frames and parses the hello of a media link, and hands media messages to the base class's
 * SendToRoom as they came.
 */
#include "testserver/VoiceRelay.h"

namespace testserver {

namespace {

constexpr char kHelloStart = '\x9F';
constexpr char kHelloSeparator = '\xA6';

} // namespace

QByteArray MakeMediaHello(const QByteArray &room, const QByteArray &name) {
    return kHelloStart + room + kHelloSeparator + name + kHelloSeparator;
}

bool ParseMediaHello(const QByteArray &message, QByteArray &room, QByteArray &name) {
    // Five bytes is the shortest hello: two separators, the start byte and one byte each for room
    // and name. Testing the size first keeps front() and back() off an empty message.
    if (message.size() < 5 || message.front() != kHelloStart || message.back() != kHelloSeparator)
        return false;
    const qsizetype split = message.indexOf(kHelloSeparator, 1);
    if (split <= 1 || split >= message.size() - 2)
        return false; // no room, or no name
    const QByteArray r = message.mid(1, split - 1);
    const QByteArray n = message.mid(split + 1, message.size() - split - 2);
    if (r.contains(kHelloStart) || n.contains(kHelloStart) || n.contains(kHelloSeparator))
        return false;
    // The outputs are assigned only here, so a rejected hello leaves the caller's values
    // untouched.
    room = r;
    name = n;
    return true;
}

void VoiceRelay::OnMediaMessage(const std::shared_ptr<Link> &link, const QByteArray &message) {
    SendToRoom(link, message, {});
}

} // namespace testserver
