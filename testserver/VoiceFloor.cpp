/*
 * Keeps one FHeld entry for each room whose floor is taken; a room without an entry is free. Ask
 * adds an entry only after Holder finds none, so no room gets two.
 */
#include "testserver/VoiceFloor.h"
#include "testserver/CommandFields.h"

namespace testserver {

VoiceFloor::AskResult VoiceFloor::Ask(const QByteArray &room, const QByteArray &user) {
    // An empty holder means a free floor, so an empty user must never be stored.
    if (room.isEmpty() || user.isEmpty())
        return AskResult::Refused;
    const QByteArray holder = Holder(room);
    if (holder.isEmpty()) {
        FHeld.append({room, user});
        return AskResult::Granted;
    }
    return SameName(holder, user) ? AskResult::AlreadyHeld : AskResult::Refused;
}

bool VoiceFloor::Release(const QByteArray &room, const QByteArray &user) {
    for (qsizetype i = 0; i < FHeld.size(); ++i)
        if (SameName(FHeld[i].Room, room)) {
            if (user.isEmpty() || !SameName(FHeld[i].User, user))
                return false;
            FHeld.removeAt(i);
            return true;
        }
    return false;
}

QList<QByteArray> VoiceFloor::ReleaseAll(const QByteArray &user) {
    QList<QByteArray> freed;
    if (user.isEmpty())
        return freed;
    // Going backwards keeps the indexes still to be visited valid after a removal; prepending
    // restores the order in which the floors were taken.
    for (qsizetype i = FHeld.size() - 1; i >= 0; --i)
        if (SameName(FHeld[i].User, user))
            freed.prepend(FHeld.takeAt(i).Room);
    return freed;
}

QByteArray VoiceFloor::Holder(const QByteArray &room) const {
    for (const Held &h : FHeld)
        if (SameName(h.Room, room))
            return h.User;
    return QByteArray();
}

} // namespace testserver
