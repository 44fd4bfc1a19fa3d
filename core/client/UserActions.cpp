/*
 * Answers questions about a target by looking its name up in the tables, and makes list changes in
 * a fixed order: the list model in TDM accepts or refuses the change, and only an accepted one
 * goes on to the file. A refused change returns false before a table or file is touched.
 * BuddyQuery and AwayCommand build command text for the caller and send nothing themselves.
 */
#include "core/client/UserActions.h"

#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/wire/Commands.h"
#include "core/wire/TableFile.h"

#include <algorithm>

namespace useractions {

namespace {

// A user without a row gives an empty text, so the comparison with "1" fails without a separate
// check.
QByteArray TypOf(const MemTable &users, const QByteArray &name) {
    const int row = FindTableRow(users, "Name", name);
    return row < 0 ? QByteArray() : users.Text(row, users.FieldIndex("Typ"));
}

// A list file written after the user's change; a failed write is told to the user.
void SaveList(const MemTable &table, const char *fileName) {
    if (!SaveTableFile(table, ProgramPath(QString::fromLatin1(fileName))))
        ShowWriteFailure(QString::fromLatin1(fileName));
}

// Delete works on the table's current record and FindTableRow leaves the cursor alone, so MoveTo
// has to come between them.
void DeleteRow(MemTable &table, const QByteArray &name) {
    if (const int row = FindTableRow(table, "Name", name); row >= 0 && table.MoveTo(row))
        table.Delete();
}

} // namespace

TPopupItems LobbyPopupItems(const QByteArray &target, const QByteArray &ownName,
                            const MemTable &users, const MemTable &buddies) {
    TPopupItems items;
    // The empty check matters while ownName is empty too: two empty names would compare equal and
    // show the own user's items.
    const bool own = !target.isEmpty() && target == ownName;
    items.Away = own;
    items.AddBuddy = FindTableRow(buddies, "Name", target) < 0;
    items.PaidItems = own && TypOf(users, target) == "1";
    return items;
}

TPopupItems RoomPopupItems(const QByteArray &target, const QByteArray &ownName,
                           const MemTable &users) {
    TPopupItems items;
    const bool own = !target.isEmpty() && target == ownName;
    items.Away = own;
    items.PaidItems = own && TypOf(users, ownName) == "1";
    return items;
}

double ColorLightness(TColor colour) {
    const int r = ColorR(colour), g = ColorG(colour), b = ColorB(colour);
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    return double(high + low + 255) / 510.0;
}

// The limit worked out: 0.72 * 510 - 255 = 112.2. Grey 56 gives 112 and is dark, grey 57 gives 114
// and passes; full red gives 255 and passes too.
bool IsDarkColour(TColor colour) { return ColorLightness(colour) < 0.72; }

TColourVerdict JudgeNameColour(TColor current, TColor chosen) {
    // Compared before the darkness test, so confirming a dark colour already in use yields
    // Unchanged, not Dark.
    if (chosen == current)
        return TColourVerdict::Unchanged;
    return IsDarkColour(chosen) ? TColourVerdict::Dark : TColourVerdict::Send;
}

void FillOfferedIcons(const MemTable &icons, MemTable &offered) {
    offered.EmptyTable();
    const int name = icons.FieldIndex("iname"), picture = icons.FieldIndex("bicon");
    // The offer is already empty here, so a cache lacking either field offers nothing instead of
    // leaving the former icons.
    if (name < 0 || picture < 0)
        return;
    for (int r = 0; r < icons.RecordCount(); ++r) {
        const QByteArray iname = icons.Text(r, name);
        if (iname.toLower().contains("admin"))
            continue;
        offered.AppendRecord({iname, icons.Text(r, picture)});
    }
}

bool IgnoreUser(TDM &dm, const QByteArray &target) {
    if (target.isEmpty() || !dm.IgnoreList->Add(target, Qt::CaseInsensitive))
        return false;
    // The two user models drop the node whose name matches exactly, whereas DeleteRow ignores
    // case.
    dm.LobbyUsers->RemoveUser(target);
    DeleteRow(*dm.AUserTable, target);
    DeleteRow(*dm.RoomUsers->UserTable(), target);
    dm.RoomUsers->RemoveUser(target);
    SaveList(*dm.IgnoreTable, "Data\\ignore.dat");
    return true;
}

bool RemoveIgnored(TDM &dm, const QByteArray &name) {
    if (!dm.IgnoreList->Remove(name))
        return false;
    SaveList(*dm.IgnoreTable, "Data\\ignore.dat");
    return true;
}

bool AddBuddy(TDM &dm, const QByteArray &target) {
    if (target.isEmpty() || !dm.BuddyList->Add(target, Qt::CaseSensitive))
        return false;
    SaveList(*dm.BuddyTable, "Data\\buddy.dat");
    return true;
}

bool RemoveBuddy(TDM &dm, const QByteArray &name) {
    if (!dm.BuddyList->Remove(name))
        return false;
    SaveList(*dm.BuddyTable, "Data\\buddy.dat");
    return true;
}

// Not a plain query: the statuses are emptied in the table on the way, though not saved here.
QByteArray BuddyQuery(TDM &dm) {
    QByteArray text;
    for (const QByteArray &buddy : dm.BuddyList->ClearStatuses())
        text += Cmd::MakeGS(buddy);
    return text;
}

QByteArray AwayCommand(const TDM &dm) {
    const MemTable &users = *dm.AUserTable;
    const int row = FindTableRow(users, "Name", dm.OwnName);
    if (row < 0)
        return QByteArray();
    // Away is what the list draws as away: the "AFK" status. The own row has no status until the
    // first echo, and asking to come back then would leave the first click without effect.
    const bool away = users.Text(row, users.FieldIndex("Status")).toLower() == "afk";
    return Cmd::MakeOwnStateCommand(away ? Cmd::RAFK : Cmd::SAFK, dm.OwnName);
}

} // namespace useractions
