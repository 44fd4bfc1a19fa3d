// Who sends camera video in which room, and whom each user watches in its three viewer slots:
// the chat server keeps it from VCapON, VCapOFF and VCapFrom, and the video relay asks it where
// a frame goes. Names and rooms are compared without regard to case.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

namespace testserver {

class VideoRoster {
public:
    static constexpr int kSlots = 3;

    // False when the user's camera was already on (or off) in the room.
    bool CameraOn(const QByteArray &room, const QByteArray &user);
    bool CameraOff(const QByteArray &room, const QByteArray &user);
    // The users whose camera is on in the room, in the order they started.
    QList<QByteArray> Cameras(const QByteArray &room) const;
    // The rooms in which the user's camera is on.
    QList<QByteArray> RoomsOf(const QByteArray &user) const;

    // The watcher's slot (1 to 3) shows the user; other slot numbers are ignored.
    void Choose(const QByteArray &watcher, int slot, const QByteArray &watched);
    // Whether one of the watcher's slots shows the sender.
    bool Watches(const QByteArray &watcher, const QByteArray &sender) const;
    // The user is gone: its slots are emptied (its cameras are ended by the caller).
    void ForgetChoices(const QByteArray &watcher);

private:
    QMap<QByteArray, QList<QByteArray>> FCameras; // lower-case room: users
    QMap<QByteArray, QList<QByteArray>> FChoices; // lower-case watcher: its three slots
};

} // namespace testserver
