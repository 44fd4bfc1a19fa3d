// What the user lists' popups and panels decide, apart from their windows: which popup items a
// target shows, the paid member's name-colour rule and icon offer, and the list changes that the
// popups' actions make (ignore, buddies, away) with the files that keep them.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"

#include <QByteArray>

class MemTable;
class TDM;

namespace useractions {

// The popup items that depend on the target, as they stand when the popup opens.
struct TPopupItems {
    bool Away = false;      // "AFK"
    bool AddBuddy = true;   // "Add to buddy list"
    bool PaidItems = false; // "Paid Member Icons" and "Paid Member Color"
    bool operator==(const TPopupItems &) const = default;
};

// The lobby list's popup: "AFK" on the own user (the name compared exactly); "Add to buddy list"
// unless the target is a buddy (without regard to case); the paid items on the own user when the
// target's AUserTable row has Typ "1".
TPopupItems LobbyPopupItems(const QByteArray &target, const QByteArray &ownName,
                            const MemTable &users, const MemTable &buddies);
// The room list's popup: "AFK" on the own user; "Add to buddy list" always; the paid items on the
// own user when the own AUserTable row (found without regard to case) has Typ "1".
TPopupItems RoomPopupItems(const QByteArray &target, const QByteArray &ownName,
                           const MemTable &users);

// ---- The paid member's colour and icons ----

// (max + min + 255) / 510 of the colour's red, green and blue parts: from 0.5 to 1.5.
double ColorLightness(TColor colour);
// A name colour too dark for the lists: lightness below 0.72 (max + min of 112 or less).
bool IsDarkColour(TColor colour);

// What a colour confirmed in the dialog leads to.
enum class TColourVerdict { Unchanged, Dark, Send };
TColourVerdict JudgeNameColour(TColor current, TColor chosen);

// The icons offered to a paid member: the offer table emptied, then a copy of every icon of the
// cache (same layout: iname, bicon) whose name, lower-cased, holds no "admin", in cache order.
void FillOfferedIcons(const MemTable &icons, MemTable &offered);

// ---- List changes of the popups and panels (the questions are the windows') ----

// Ignore: the target goes into IgnoreTable unless there (without regard to case); then out of
// AUserTable and the lobby list, out of the open room's UserTable and list, and
// "Data\ignore.dat" is written. False when the target was ignored already: nothing changes.
bool IgnoreUser(TDM &dm, const QByteArray &target);
// The ignore list's "Delete": the row of that name (exactly) removed and "Data\ignore.dat"
// written, or deleted when the list is empty. False when there was no such row.
bool RemoveIgnored(TDM &dm, const QByteArray &name);
// "Add to buddy list": a row {target, empty status} unless one holds exactly that name, and
// "Data\buddy.dat" written. False when the buddy was there.
bool AddBuddy(TDM &dm, const QByteArray &target);
// The buddy list's "Delete", as RemoveIgnored for "Data\buddy.dat".
bool RemoveBuddy(TDM &dm, const QByteArray &name);
// Opening the buddy panel: every status emptied, and one GS per buddy in table order, in one
// command text (empty without buddies).
QByteArray BuddyQuery(TDM &dm);
// "AFK": RAFK when the own AUserTable row's Status, lower-cased, is "afk" (the user is drawn
// away), else SAFK (also for the empty status of the own row before any echo); empty when the
// own user has no row.
QByteArray AwayCommand(const TDM &dm);

} // namespace useractions
