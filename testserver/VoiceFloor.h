// The floor of each room's voice: at most one user talks in a room at a time. A user asks with
// WTM and is granted the floor when nobody holds it; the holder gives it back with EndTalk, or
// loses it when the connection goes. Rooms and users are compared without regard to case.
#pragma once

#include <QByteArray>
#include <QList>

namespace testserver {

class VoiceFloor {
public:
    enum class AskResult {
        Granted,     // the floor was free and is now the asker's
        AlreadyHeld, // the asker holds it already (an asker's repeated WTM)
        Refused,     // someone else holds it, or the room or user is empty
    };

    AskResult Ask(const QByteArray &room, const QByteArray &user);
    // Frees the room's floor when the user holds it; answers whether it did.
    bool Release(const QByteArray &room, const QByteArray &user);
    // Frees every floor the user holds; answers the rooms freed, named as they were when taken.
    QList<QByteArray> ReleaseAll(const QByteArray &user);
    // Who holds the room's floor; empty when it is free.
    QByteArray Holder(const QByteArray &room) const;

private:
    struct Held {
        QByteArray Room;
        QByteArray User;
    };
    QList<Held> FHeld;
};

} // namespace testserver
