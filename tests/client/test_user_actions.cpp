// The user lists' rules without windows: which popup items a target shows, the paid member's
// name-colour rule and icon offer, and the list changes of the popups with their files.
#include "tests/support/DispatchFakes.h"

#include "core/client/UserActions.h"
#include "core/client/UserModels.h"
#include "core/wire/Commands.h"
#include "core/wire/TableFile.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace useractions;

namespace {

// Values go in by position, so the table must declare Name first and Typ second, as the popup test
// does.
void FillUsers(MemTable &users, const QList<std::pair<const char *, const char *>> &nameAndTyp) {
    for (const auto &[name, typ] : nameAndTyp)
        users.AppendRecord({QByteArray(name), QByteArray(typ)});
}

// The second field, the status, stays empty, as the popup rules are tested on names alone.
void FillBuddies(MemTable &buddies, const QList<const char *> &names) {
    for (const char *name : names)
        buddies.AppendRecord({QByteArray(name), QByteArray()});
}

// ---- Popup items ----

TEST(PopupItems, ByTargetOwnUserTypeAndBuddies) {
    // Away belongs to the own user alone, and the own name must match exactly: "Alice" is not
    // "alice". The paid items also need a lobby row of the own user with type 1, and that row is
    // found in any case, as "ALICE" shows. A buddy in any case hides the add item in the lobby,
    // while the room offers it regardless.
    struct Case {
        const char *name;
        QByteArray target, own;
        QList<std::pair<const char *, const char *>> users;
        QList<const char *> buddies;
        TPopupItems lobby, room;
    };
    const Case cases[] = {
        {"another user",
         "bob",
         "alice",
         {{"alice", "1"}, {"bob", "1"}},
         {},
         {false, true, false},
         {false, true, false}},
        {"another user, a buddy in other case",
         "bob",
         "alice",
         {{"bob", "0"}},
         {"BOB"},
         {false, false, false},
         {false, true, false}},
        {"own user, free member",
         "alice",
         "alice",
         {{"alice", "0"}},
         {},
         {true, true, false},
         {true, true, false}},
        {"own user, paid member",
         "alice",
         "alice",
         {{"ALICE", "1"}},
         {},
         {true, true, true},
         {true, true, true}},
        {"own user without a lobby row",
         "alice",
         "alice",
         {{"bob", "1"}},
         {},
         {true, true, false},
         {true, true, false}},
        {"own user, paid, and its own buddy",
         "alice",
         "alice",
         {{"alice", "1"}},
         {"alice"},
         {true, false, true},
         {true, true, true}},
        {"own name differs in case: not the own user",
         "Alice",
         "alice",
         {{"alice", "1"}},
         {},
         {false, true, false},
         {false, true, false}},
        {"moderator target",
         "moddy",
         "alice",
         {{"moddy", "2"}},
         {},
         {false, true, false},
         {false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are built anew for each case, so no user or buddy carries over into the
        // next.
        MemTable users({{"Name", FieldKind::Text, 16}, {"Typ", FieldKind::Text, 1}});
        FillUsers(users, c.users);
        MemTable buddies({{"Name", FieldKind::Text, 30}, {"Status", FieldKind::Text, 8}});
        FillBuddies(buddies, c.buddies);
        const TPopupItems lobby = LobbyPopupItems(c.target, c.own, users, buddies);
        EXPECT_EQ(lobby.Away, c.lobby.Away);
        EXPECT_EQ(lobby.AddBuddy, c.lobby.AddBuddy);
        EXPECT_EQ(lobby.PaidItems, c.lobby.PaidItems);
        // The room rule is not given the buddies, which is why its add item stays even for someone
        // already on the list.
        const TPopupItems room = RoomPopupItems(c.target, c.own, users);
        EXPECT_EQ(room.Away, c.room.Away);
        EXPECT_EQ(room.AddBuddy, c.room.AddBuddy);
        EXPECT_EQ(room.PaidItems, c.room.PaidItems);
    }
}

// ---- The paid member's colour ----

TEST(NameColour, DarkColoursAreRefusedAtTheirLimit) {
    // The lightness is one half plus (largest + smallest part) / 510, so times 510 it is 255 +
    // largest + smallest. For 100, 13, 13 that is 368 and the colour passes; for 100, 12, 12 it is
    // 367 and the colour is dark. The middle part does not count: 60, 50, 40 gives 255 + 60 + 40 =
    // 355.
    struct Case {
        int r, g, b;
        int lightnessTimes510;
        bool dark;
    };
    const Case cases[] = {
        {113, 0, 0, 368, false}, {112, 0, 0, 367, true},    {0, 0, 255, 510, false},
        {60, 50, 40, 355, true}, {0, 0, 0, 255, true},      {255, 255, 255, 765, false},
        {56, 56, 56, 367, true}, {57, 0, 56, 312, true},    {0, 113, 0, 368, false},
        {0, 0, 113, 368, false}, {100, 13, 13, 368, false}, {100, 12, 12, 367, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        const TColor colour = RGBColor(c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(ColorLightness(colour), c.lightnessTimes510 / 510.0);
        EXPECT_EQ(IsDarkColour(colour), c.dark);
        // The current colour 1, 2, 3 equals none of the cases, so the verdict here depends on
        // darkness alone.
        EXPECT_EQ(JudgeNameColour(RGBColor(1, 2, 3), colour),
                  c.dark ? TColourVerdict::Dark : TColourVerdict::Send);
    }
    EXPECT_EQ(JudgeNameColour(RGBColor(0, 0, 255), RGBColor(0, 0, 255)), TColourVerdict::Unchanged);
    // Black is dark, yet the answer is Unchanged: sameness is judged before darkness.
    EXPECT_EQ(JudgeNameColour(0, RGBColor(0, 0, 0)), TColourVerdict::Unchanged)
        << "no colour yet is black: choosing black changes nothing";
}

// ---- The icons offered ----

TEST(OfferedIcons, NoAdminIconsEachOnceInCacheOrder) {
    // The three icons to be dropped carry "admin" at the start, with a capital, and inside a
    // longer name, so the match has to ignore case and position. The bytes differ per row to show
    // that each picture stays with its name.
    MemTable icons({{"iname", FieldKind::Text, 30}, {"bicon", FieldKind::Bytes}});
    icons.AppendRecord({QByteArray("admin1.bmp"), QByteArray("A1")});
    icons.AppendRecord({QByteArray("star.bmp"), QByteArray("STAR")});
    icons.AppendRecord({QByteArray("Admin_x.bmp"), QByteArray("AX")});
    icons.AppendRecord({QByteArray("moon.bmp"), QByteArray("MOON")});
    icons.AppendRecord({QByteArray("theadministrator.bmp"), QByteArray("T")});
    MemTable offered(icons.Fields());
    // A leftover row from before must be gone after filling, so the table is emptied first and not
    // merely added to.
    offered.AppendRecord({QByteArray("old.bmp"), QByteArray("OLD")});
    // The second round stands for opening the offer again: the count must stay at 2 and not grow
    // to 4.
    for (int open = 0; open < 2; ++open) {
        FillOfferedIcons(icons, offered);
        ASSERT_EQ(offered.RecordCount(), 2);
        EXPECT_EQ(offered.Text(0, 0), "star.bmp");
        EXPECT_EQ(offered.Text(0, 1), "STAR");
        EXPECT_EQ(offered.Text(1, 0), "moon.bmp");
        EXPECT_EQ(offered.Text(1, 1), "MOON");
    }
}

// ---- List changes and their files ----

class ListChanges : public fakes::DataModuleFixture {
protected:
    QString File(const char *name) const { return ProgramPath(QString::fromLatin1(name)); }
    // Reads the file back into a separate table with the same fields and returns the first column,
    // so the tests compare what was written to disk and not what the program holds in memory. The
    // order of the rows is kept.
    QList<QByteArray> Saved(const char *name, const MemTable &like) const {
        MemTable saved{like.Fields()};
        LoadTableFile(saved, File(name));
        QList<QByteArray> out;
        for (int r = 0; r < saved.RecordCount(); ++r)
            out << saved.Text(r, 0);
        return out;
    }
    // A lobby user lives in two places, the table row and the list model, and both are filled here
    // because ignoring has to clear both. The new row stays the current one, which the away test
    // relies on when it changes the status.
    void AddLobbyUser(const QByteArray &name) {
        dm->AUserTable->Append();
        dm->AUserTable->SetAsString("Name", name);
        dm->AUserTable->SetAsString("Status", "online");
        dm->LobbyUsers->AddUser(name, "0", "");
    }
};

TEST_F(ListChanges, IgnoringTakesTheUserOffBothListsAndDeletingTheLastRemovesTheFile) {
    AddLobbyUser("bob");
    AddLobbyUser("carol");
    // The room is filled by hand in the same two places, its table and its model, so that each can
    // be seen to lose the user.
    dm->RoomUsers->UserTable()->AppendRecord({QByteArray("bob")});
    dm->RoomUsers->AddUser("bob", "", "0", "");

    ASSERT_TRUE(IgnoreUser(*dm, "bob"));
    EXPECT_EQ(dm->LobbyUsers->Names(), QList<QByteArray>{"carol"});
    // A negative row number means that no row was found.
    EXPECT_LT(FindTableRow(*dm->AUserTable, "Name", "bob"), 0);
    EXPECT_TRUE(dm->RoomUsers->Names().isEmpty());
    EXPECT_TRUE(dm->RoomUsers->UserTable()->IsEmpty());
    EXPECT_EQ(Saved("Data\\ignore.dat", *dm->IgnoreTable), QList<QByteArray>{"bob"});
    // The answer tells whether the list grew. Ignoring compares names in any case, so "BOB" adds
    // no second row beside "bob".
    EXPECT_FALSE(IgnoreUser(*dm, "BOB")) << "ignored already, in any case";
    EXPECT_EQ(dm->IgnoreTable->RecordCount(), 1);
    ASSERT_TRUE(IgnoreUser(*dm, "carol"));
    EXPECT_EQ(Saved("Data\\ignore.dat", *dm->IgnoreTable), (QList<QByteArray>{"bob", "carol"}));

    // Removal is stricter than adding: only the exact spelling matches, and a miss leaves the list
    // as it was, so "bob" can still be removed next.
    EXPECT_FALSE(RemoveIgnored(*dm, "BOB")) << "the panel deletes the exact name it showed";
    ASSERT_TRUE(RemoveIgnored(*dm, "bob"));
    EXPECT_EQ(Saved("Data\\ignore.dat", *dm->IgnoreTable), QList<QByteArray>{"carol"});
    ASSERT_TRUE(RemoveIgnored(*dm, "carol"));
    EXPECT_FALSE(QFile::exists(File("Data\\ignore.dat"))) << "an empty list leaves no file";
}

// Adding a buddy is refused just for an empty name or an exact duplicate, so "bob" and "BOB" stand
// side by side. The lobby popup is stricter and hides its add item for a buddy in any case.
TEST_F(ListChanges, BuddiesByTheirExactNameWithTheirFile) {
    ASSERT_TRUE(AddBuddy(*dm, "bob"));
    EXPECT_TRUE(AddBuddy(*dm, "BOB")) << "a buddy is added by the exact name";
    EXPECT_FALSE(AddBuddy(*dm, "bob"));
    EXPECT_FALSE(AddBuddy(*dm, ""));
    EXPECT_EQ(Saved("Data\\buddy.dat", *dm->BuddyTable), (QList<QByteArray>{"bob", "BOB"}));
    // A status is set first so that the emptying checked after the query has something to empty.
    dm->BuddyList->SetStatus("bob", "Online");
    // BuddyQuery does two things: it returns one command per buddy, joined in list order, and it
    // clears the states shown. It has to run before the check below.
    EXPECT_EQ(BuddyQuery(*dm), Cmd::MakeGS("bob") + Cmd::MakeGS("BOB"));
    EXPECT_TRUE(dm->BuddyList->Status(0).isEmpty()) << "opening the panel empties the states";
    ASSERT_TRUE(RemoveBuddy(*dm, "bob"));
    ASSERT_TRUE(RemoveBuddy(*dm, "BOB"));
    EXPECT_FALSE(QFile::exists(File("Data\\buddy.dat")));
    // With no buddies left the query is empty, so there is nothing to send.
    EXPECT_TRUE(BuddyQuery(*dm).isEmpty());
}

TEST_F(ListChanges, AwayTogglesByTheOwnStatus) {
    dm->OwnName = "alice";
    EXPECT_TRUE(AwayCommand(*dm).isEmpty()) << "no own row";
    // The own row is found in any case, "ALICE" for "alice", but the command below carries the
    // name as OwnName spells it.
    AddLobbyUser("ALICE");
    struct Case {
        const char *status;
        const char *word;
    };
    // The own row has no status before the first echo: the first click goes away.
    for (const Case &c : {Case{"online", Cmd::SAFK}, Case{"ONLINE", Cmd::SAFK},
                          Case{"AFK", Cmd::RAFK}, Case{"afk", Cmd::RAFK}, Case{"", Cmd::SAFK}}) {
        SCOPED_TRACE(c.status);
        // No row is named here: the value goes to the current row, the one AddLobbyUser appended.
        dm->AUserTable->SetAsString("Status", c.status);
        // Only AFK, in any case, leads to the command for coming back; any other status here, the
        // empty one included, leads to going away.
        EXPECT_EQ(AwayCommand(*dm), Cmd::MakeOwnStateCommand(c.word, "alice"));
    }
}

} // namespace
