/*
 * Keeps two maps, cameras by room and viewer choices by watcher, whose keys are lower-cased before
 * each use. User names inside the lists keep their spelling and are compared through SameName.
 * CameraOn and CameraOff hold a user at most once per room.
 */
#include "testserver/VideoRoster.h"
#include "testserver/CommandFields.h"

namespace testserver {

namespace {

qsizetype IndexOf(const QList<QByteArray> &names, const QByteArray &name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (SameName(names.at(i), name))
            return i;
    return -1;
}

} // namespace

bool VideoRoster::CameraOn(const QByteArray &room, const QByteArray &user) {
    // This creates the list for a new room, and the append below fills it at once.
    QList<QByteArray> &users = FCameras[room.toLower()];
    if (IndexOf(users, user) >= 0)
        return false;
    users.append(user);
    return true;
}

bool VideoRoster::CameraOff(const QByteArray &room, const QByteArray &user) {
    const auto it = FCameras.find(room.toLower());
    if (it == FCameras.end())
        return false;
    const qsizetype at = IndexOf(*it, user);
    if (at < 0)
        return false;
    it->removeAt(at);
    if (it->isEmpty())
        FCameras.erase(it);
    return true;
}

QList<QByteArray> VideoRoster::Cameras(const QByteArray &room) const {
    return FCameras.value(room.toLower());
}

QList<QByteArray> VideoRoster::RoomsOf(const QByteArray &user) const {
    QList<QByteArray> rooms;
    // The keys are returned as stored, so "Lounge" comes back as "lounge".
    for (auto it = FCameras.cbegin(); it != FCameras.cend(); ++it)
        if (IndexOf(*it, user) >= 0)
            rooms.append(it.key());
    return rooms;
}

void VideoRoster::Choose(const QByteArray &watcher, int slot, const QByteArray &watched) {
    if (slot < 1 || slot > kSlots)
        return;
    QList<QByteArray> &choices = FChoices[watcher.toLower()];
    // Padding to three makes every valid slot index usable, even on the watcher's first choice.
    while (choices.size() < kSlots)
        choices.append(QByteArray());
    choices[slot - 1] = watched;
}

bool VideoRoster::Watches(const QByteArray &watcher, const QByteArray &sender) const {
    const QList<QByteArray> choices = FChoices.value(watcher.toLower());
    // Unused slots hold empty names, so an empty sender must not reach the comparison.
    return !sender.isEmpty() && IndexOf(choices, sender) >= 0;
}

void VideoRoster::ForgetChoices(const QByteArray &watcher) { FChoices.remove(watcher.toLower()); }

} // namespace testserver
