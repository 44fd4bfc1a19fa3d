// The dispatcher's lobby, room and user commands against recording windows: the lobby's users
// and rooms, chat lines and the ticker, the room window's making, registry and teardown, and the
// room's users. Replies that matter go to a listening socket on 127.0.0.1 and are read back.
#include "tests/support/DispatchFakes.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Timeout.h"

#include "core/net/ComClient.h"

#include <QTest>

using namespace fakes;

namespace {

// MainClientRead is handed a payload without the first eight bytes that EncodeCommand puts before
// it, so they are cut off here. A test can therefore drive the dispatcher without any socket
// traffic.
QByteArray Payload(const QByteArray &commandText) { return EncodeCommand(commandText).mid(8); }

// The results can be joined with +, and the joined text goes out as one payload. Several tests
// depend on this, because what happens to the later commands of the same payload is part of what
// they check.
QByteArray Command(const char *word, std::initializer_list<QByteArray> fields) {
    return MakeCommand(word, fields);
}

// The fixed fields turn up again in later expectations: "General Chat" as the window's lobbyName,
// "7" as its voiceCodec, and "2" and "x" in the own user's node "alice/1/2/x". Changing one here
// means changing those tests too.
QByteArray JoinRoom(const QByteArray &room, const QByteArray &owner = "",
                    const QByteArray &moderator = "", const QByteArray &url = "") {
    return Command("RJoinRoom", {room, owner, "General Chat", "2", "x", "7", moderator, url});
}

// Feeds commands straight into MainClientRead and looks at the dispatcher's tables, the fake
// windows and the recorded icon requests. No connection is made at this level; LobbyReplies adds
// one for tests that need to see what is sent.
class Lobby : public DataModuleFixture {
protected:
    // The base SetUp has to run first, since the lines after it already use dm. The two callbacks
    // only note the names asked for, and "alice" with type "0" is the own user that the join,
    // moderator and reply tests assume.
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->RequestUserIcon = [this](const QByteArray &n) { userIcons << n; };
        dm->RequestRoomIcon = [this](const QByteArray &n) { roomIcons << n; };
        dm->OwnName = "alice";
        dm->UserType = "0";
    }
    // Everything in commandText is handled as one payload, so a handler that fails ends the
    // commands behind it. A second call starts afresh.
    void Read(const QByteArray &commandText) {
        dm->MainClientRead(nullptr, &socket, Payload(commandText));
    }
    // Made on the first call, so a test that never calls it runs with no main window. Some tests
    // need exactly that, or need commands to arrive before the window exists.
    MainWindow *Main() {
        if (!main)
            main = new MainWindow;
        return main;
    }
    // alice's room window for the room, made by the dispatcher.
    RoomWindow *Join(const QByteArray &room) {
        // Room() can give null when no window was made, which is why callers assert the result
        // before using it.
        Read(JoinRoom(room));
        return Room();
    }
    // A row of the room window's table, as it stands.
    static void AddRoomRow(RoomWindow *room, const QByteArray &name) {
        // The cursor stays on the appended row. Tests rely on this when they set another field,
        // such as NColor or status, directly after the call.
        room->users.Append();
        room->users.SetAsString("Name", name);
    }
    // Writes the table row only. The list that LobbyNodes() reports is separate, so a test that
    // needs a visible node also calls LobbyUsers->AddUser.
    void AddLobbyRow(const QByteArray &name, const QByteArray &type = "0") {
        dm->AUserTable->Append();
        dm->AUserTable->SetAsString("Name", name);
        dm->AUserTable->SetAsString("Typ", type);
    }
    // Name, Country, Sex, Age, Status, Typ, IP, ncolor, boxcolor, nicon of a lobby row.
    QByteArray LobbyRow(const QByteArray &name) {
        // Looking up the row moves the table's cursor. Empty fields keep their slashes: a row with
        // nothing but type "0" reads "////0//0/0/", so after a split on '/' the type is part 4.
        MemTable &u = *dm->AUserTable;
        if (!u.Locate("Name", name))
            return "none";
        QByteArrayList parts;
        for (const char *f : {"Country", "Sex", "Age", "Status", "Typ", "IP"})
            parts << u.AsString(f);
        parts << QByteArray::number(u.AsInteger("ncolor"))
              << QByteArray::number(u.AsInteger("boxcolor")) << u.AsString("nicon");
        return parts.join('/');
    }
    // The texts come in the order the boxes were shown, so a comparison checks the sequence as
    // well as the wording.
    QStringList Boxes() const {
        QStringList out;
        for (const auto &s : dialogs.shown)
            out << s.text;
        return out;
    }

    // Records each message box with its text and kind, so tests can check both what was told and
    // that nothing was.
    boxes::TScriptedBoxes dialogs;
    TClientWinSocket socket;
    // Names exactly as they were passed to the request callbacks, including their case and any
    // repeats.
    QList<QByteArray> userIcons, roomIcons;
};

// ---- Users in the lobby ----

struct OnLineCase {
    const char *name;
    // With known set, bob already has a row with type "9" and country "99", values the command
    // does not carry, so an overwritten row would show. With ignored set, he is on the ignore
    // list.
    bool known, ignored;
    QList<QByteArray> fields;
    // The expected LobbyRow text, or "none" when no row may exist.
    QByteArray row;
    QList<QByteArray> listed, icons; // the lobby list's nodes, "name/type"
};

class OnLineCases : public Lobby, public ::testing::WithParamInterface<OnLineCase> {};

// Checks three results of one OnLine command side by side: the stored row, the lobby list and the
// icon request. They can differ, since a user may be stored without being listed, or listed again
// without being stored anew.
TEST_P(OnLineCases, StoreTheUserAndListIt) {
    const OnLineCase &c = GetParam();
    Main();
    if (c.known) {
        AddLobbyRow("bob", "9");
        dm->AUserTable->SetAsString("Country", "99");
    }
    // The entry is in capitals while the command says "bob", so the case passes only if ignored
    // names match without regard to case.
    if (c.ignored)
        dm->IgnoreTable->AppendRecord({QByteArray("BOB")});
    // The command is put together by hand because its fields are a run-time list, which Command's
    // initializer_list cannot take. \x9F opens the word, \xA6 goes before each field and one more
    // \xA6 closes the last.
    QByteArray text = "\x9FOnLine";
    for (const QByteArray &f : c.fields)
        text += "\xA6" + f;
    Read(text + "\xA6");
    EXPECT_EQ(LobbyRow("bob"), c.row);
    EXPECT_EQ(LobbyNodes(), c.listed);
    EXPECT_EQ(userIcons, c.icons);
}

INSTANTIATE_TEST_SUITE_P(
    Users, OnLineCases,
    ::testing::Values(OnLineCase{"NewUser",
                                 false,
                                 false,
                                 {"bob", "2", "M", "31", "1", "", "", "255", "Bob.BMP", "10.0.0.2",
                                  "65280", ""},
                                 "2/M/31/online/1/10.0.0.2/255/65280/bob.bmp",
                                 {"bob/1"},
                                 {"Bob.BMP"}},
                      OnLineCase{"HiddenUserIsStoredButNotListed",
                                 false,
                                 false,
                                 {"bob", "2", "M", "31", "1", "", "", "", "", "", "", "1"},
                                 "2/M/31/online/1//0/0/",
                                 {},
                                 {}},
                      OnLineCase{"KnownUserKeepsTheRowAndIsListedAgain",
                                 true,
                                 false,
                                 {"bob", "2", "M", "31", "1", "", "", "255", "b.bmp", "", "7", ""},
                                 "99////9//0/0/",
                                 {"bob/1"},
                                 {}},
                      OnLineCase{"ColourThatIsNoNumberReadsAsZero",
                                 false,
                                 false,
                                 {"bob", "", "", "", "0", "", "", "red", "", "", "12x", ""},
                                 "///online/0//0/0/",
                                 {"bob/0"},
                                 {}},
                      OnLineCase{"IgnoredUser", false, true, {"bob", "2"}, "none", {}, {}},
                      OnLineCase{"EmptyName", false, false, {"", "2"}, "none", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct OffLineCase {
    const char *name;
    bool known, ignored;
    // The second field of OffLine. Only the "1" cases expect the row to go.
    QByteArray mark;
    // Compared with whether bob can still be located, so it is false for UnknownUser as well,
    // where there was no row to begin with.
    bool rowKept;
    QList<QByteArray> listed; // the lobby list's nodes afterwards
};

class OffLineCases : public Lobby, public ::testing::WithParamInterface<OffLineCase> {};

// The row and the node are removed under different rules: the row is found without regard to case
// and needs the mark, while the node goes even when the row is kept.
TEST_P(OffLineCases, DeleteTheRowOnlyWithTheMark) {
    const OffLineCase &c = GetParam();
    Main();
    if (c.known)
        AddLobbyRow("bob");
    // carol is the bystander. Her node has to survive in every case, which would show a removal
    // that takes the wrong entry.
    AddLobbyRow("carol");
    // The nodes carry the names as announced: "Bob" is the node OffLine names exactly.
    dm->LobbyUsers->AddUser("Bob", "0", "");
    dm->LobbyUsers->AddUser("carol", "0", "");
    if (c.ignored)
        dm->IgnoreTable->AppendRecord({QByteArray("bob")});
    Read(Command("OffLine", {"Bob", c.mark}));
    EXPECT_EQ(dm->AUserTable->Locate("Name", "bob"), c.rowKept);
    EXPECT_EQ(LobbyNodes(), c.listed);
}

// In the two Kept cases the row stays while the node "Bob/0" disappears. An ignored sender's
// OffLine changes neither, even with mark "1".
INSTANTIATE_TEST_SUITE_P(
    Users, OffLineCases,
    ::testing::Values(OffLineCase{"Deleted", true, false, "1", false, {"carol/0"}},
                      OffLineCase{"KeptWithMarkZero", true, false, "0", true, {"carol/0"}},
                      OffLineCase{"KeptWithoutMark", true, false, "", true, {"carol/0"}},
                      OffLineCase{"UnknownUser", false, false, "1", false, {"carol/0"}},
                      OffLineCase{"IgnoredUser", true, true, "1", true, {"Bob/0", "carol/0"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Names longer than the tables' fields are kept cut: the same user is found again.
TEST_F(Lobby, LongNamesFindTheirRows) {
    Main();
    const QByteArray name = "averyveryverylongname"; // 21 characters, Name is 16 wide
    // The second OnLine has to match the full 21-character name against the shortened one in the
    // table. If it compared them as they are, a second row would appear and the count would be 2.
    Read(Command("OnLine", {name, "1"}) + Command("OnLine", {name, "1"}));
    EXPECT_EQ(dm->AUserTable->RecordCount(), 1);
    const QByteArray room = QByteArray(40, 'r'); // ChatFormTable's Name is 32 wide
    // The same holds for the room: ChatOnLine and ChatMsg carry all 40 characters, yet must lead
    // to the window registered under the shortened name.
    Read(JoinRoom(room) + Command("ChatOnLine", {name, room}) +
         Command("ChatOnLine", {name, room}) + Command("ChatMsg", {room, "bob", "hi"}));
    ASSERT_TRUE(Room());
    EXPECT_EQ(Room()->users.RecordCount(), 1);
    EXPECT_EQ(Room()->chatLines, QList<QByteArray>{"bob:hi"});
    // Deletion has to find the shortened row too, otherwise the user would stay in the table for
    // good.
    Read(Command("OffLine", {name, "1"}));
    EXPECT_TRUE(dm->AUserTable->IsEmpty());
}

TEST_F(Lobby, ERoomTakesTheUserOutOfTheLobby) {
    Main();
    AddLobbyRow("bob");
    AddLobbyRow("carol");
    dm->LobbyUsers->AddUser("BOB", "0", "");
    dm->LobbyUsers->AddUser("carol", "0", "");
    // The row "bob" is found although the command says "BOB", and the node has that exact
    // spelling. The unknown name and the empty one must not touch carol.
    Read(Command("ERoom", {"BOB"}) + Command("ERoom", {"nobody"}) + Command("ERoom", {""}));
    EXPECT_FALSE(dm->AUserTable->Locate("Name", "bob"));
    EXPECT_EQ(LobbyNodes(), QList<QByteArray>{"carol/0"});
}

TEST_F(Lobby, UpIconChangesTheLobbyAndTheRoomRows) {
    Main();
    AddLobbyRow("bob");
    // A colour other than 0 has to be there first, or the empty colour in the command could not be
    // seen to clear it.
    dm->AUserTable->SetAsInteger("ncolor", 255);
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    AddRoomRow(room, "carol"); // in the room only: no lobby row in this client
    AddRoomRow(room, "bob");
    // Applies to bob, the row appended last. Like the 255 in the lobby, the 9 is there to be
    // cleared.
    room->users.SetAsInteger("NColor", 9);
    // The fields are name, ncolor, icon and boxcolor. carol has no lobby row, so her command shows
    // that a row in the room is enough for the change to be made.
    Read(Command("UpIcon", {"bob", "", "New.BMP", "123"}) +
         Command("UpIcon", {"carol", "77", "c.bmp", ""}));
    EXPECT_EQ(LobbyRow("bob"), "////0//0/123/new.bmp");
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    EXPECT_EQ(room->users.AsInteger("NColor"), 0) << "an empty colour clears it";
    EXPECT_EQ(room->users.AsString("nicon"), "new.bmp");
    EXPECT_EQ(room->users.AsInteger("boxcolor"), 123);
    ASSERT_TRUE(room->users.Locate("Name", "carol"));
    EXPECT_EQ(room->users.AsInteger("NColor"), 77);
    // bob is in the lobby and in the room, and his icon is asked for once for each of them. carol
    // is in the room only, so hers is asked for once.
    EXPECT_EQ(userIcons, (QList<QByteArray>{"New.BMP", "New.BMP", "c.bmp"}));
}

// A colour that is not a number fails the handler: nothing of it is stored and the rest of the
// payload is dropped; the next payload is handled.
TEST_F(Lobby, UpIconWithABadColourEndsThePayload) {
    AddLobbyRow("bob");
    WarningRecorder warnings;
    // "12" is a valid colour, but "blue" behind it is not. Both have to be read before anything is
    // stored, or the row would keep ncolor 12. The SetUserType in the same payload is lost, so the
    // type stays "0".
    Read(Command("UpIcon", {"bob", "12", "b.bmp", "blue"}) + Command("SetUserType", {"bob", "3"}));
    EXPECT_EQ(LobbyRow("bob"), "////0//0/0/");
    EXPECT_EQ(warnings.Warnings().size(), 1);
    // Shows that the failure ended with its payload and left the dispatcher able to handle the
    // next one.
    Read(Command("SetUserType", {"bob", "4"}));
    EXPECT_EQ(LobbyRow("bob"), "////4//0/0/");
}

// The colours are read only for a user of one of the lists: for anyone else the command does
// nothing, whatever its colours hold, and the rest of the payload is handled.
TEST_F(Lobby, UpIconWithABadColourFailsOnlyForAListedUser) {
    struct Case {
        const char *name;
        bool roomOpen;
        bool restHandled;
    };
    // The order matters: the room opened for the second case is still open for the third. dave is
    // in neither list, and carol is in the room only.
    const Case cases[] = {{"dave", false, true}, {"dave", true, true}, {"carol", true, false}};
    Main();
    AddLobbyRow("bob"); // the witness of the rest of the payload
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.roomOpen ? " with a room" : ""));
        if (c.roomOpen && !dm->ChatFormTable->RecordCount()) {
            RoomWindow *room = Join("Lounge");
            ASSERT_TRUE(room);
            AddRoomRow(room, "carol"); // in the room only
        }
        // Clears the type that an earlier pass may have set to "3". Without this, a dropped
        // SetUserType would look like a handled one.
        Read(Command("SetUserType", {"bob", ""}));
        // Made anew in each pass, so the count below belongs to this case alone.
        WarningRecorder warnings;
        Read(Command("UpIcon", {c.name, "red", "x.bmp", "blue"}) +
             Command("SetUserType", {"bob", "3"}));
        // Part 4 of the row text is the type. It is "3" when the payload ran to its end and still
        // empty when the bad colour stopped it.
        EXPECT_EQ(LobbyRow("bob").split('/')[4], c.restHandled ? "3" : "");
        EXPECT_EQ(warnings.Warnings().size(), c.restHandled ? 0 : 1);
    }
    // Holds for carol too: her command failed on the colour before any icon was requested.
    EXPECT_TRUE(userIcons.isEmpty());
}

TEST_F(Lobby, IListRequestsTheNamesThatAHashFollows) {
    // In "a#B#c" the hash ends "a" and "B", while "c" has none after it and is left out. In "#d##"
    // the empty pieces are skipped and only "d" remains. Each name gets ".bmp" and keeps its case.
    Read(Command("IList", {"a#B#c"}) + Command("IList", {"#d##"}) +
         Command("SetUserType", {"x", "1"}) + Command("OnLine", {"bob"}));
    EXPECT_EQ(userIcons, (QList<QByteArray>{"a.bmp", "B.bmp", "d.bmp"}));
    EXPECT_TRUE(dm->AUserTable->Locate("Name", "bob")) << "commands after IList are handled";
}

TEST_F(Lobby, SetUserTypeAndBuddyStates) {
    AddLobbyRow("bob", "0");
    dm->BuddyTable->AppendRecord({QByteArray("Ann"), QByteArray("")});
    // The type is changed on an existing row, found without regard to case. An unknown name must
    // not create one, hence the count of 1 below.
    Read(Command("SetUserType", {"BOB", "2"}) + Command("SetUserType", {"nobody", "3"}));
    EXPECT_EQ(LobbyRow("bob"), "////2//0/0/");
    EXPECT_EQ(dm->AUserTable->RecordCount(), 1);
    // The expected status alternates, so each pass has to change what the one before it left. "01"
    // counts as online just like "1", so the mark is not compared as text with "1", and an empty
    // mark means offline.
    for (auto [mark, status] : {std::pair{"1", "Online"}, std::pair{"0", "Offline"},
                                std::pair{"01", "Online"}, std::pair{"", "Offline"}}) {
        // "zed" is no buddy, and the news about him must not add a row.
        Read(Command("RGS", {"ann", mark}) + Command("RGS", {"zed", "1"}));
        ASSERT_TRUE(dm->BuddyTable->Locate("Name", "ann"));
        EXPECT_EQ(dm->BuddyTable->AsString("Status"), status) << mark;
        EXPECT_EQ(dm->BuddyTable->RecordCount(), 1);
    }
}

struct AwayCase {
    const char *word;
    QByteArray lobbyStatus, roomStatus;
};

class AwayCases : public Lobby, public ::testing::WithParamInterface<AwayCase> {};

// One command writes two different texts, one to the lobby row and one to the room row. carol, who
// has a room row but no lobby row, shows that the lobby row is the condition for both.
TEST_P(AwayCases, MarkTheLobbyAndTheRoomRows) {
    Main();
    AddLobbyRow("bob");
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    AddRoomRow(room, "bob");
    // A value that neither command writes. RAFK sets an empty status, which could not be told from
    // an untouched field without it.
    room->users.SetAsString("status", "x");
    AddRoomRow(room, "carol"); // no lobby row: its commands change nothing
    room->users.SetAsString("status", "x");
    Read(Command(GetParam().word, {"Bob"}) + Command(GetParam().word, {"carol"}));
    ASSERT_TRUE(dm->AUserTable->Locate("Name", "bob"));
    EXPECT_EQ(dm->AUserTable->AsString("Status"), GetParam().lobbyStatus);
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    EXPECT_EQ(room->users.AsString("status"), GetParam().roomStatus);
    ASSERT_TRUE(room->users.Locate("Name", "carol"));
    EXPECT_EQ(room->users.AsString("status"), "x");
}

// The lobby row holds a word and the room row a mark, "1" or empty. Coming back writes "ONLINE" in
// capitals, whereas the OnLine command stores "online".
INSTANTIATE_TEST_SUITE_P(Away, AwayCases,
                         ::testing::Values(AwayCase{"SAFK", "AFK", "1"},
                                           AwayCase{"RAFK", "ONLINE", ""}));

// ---- Chat lines and the ticker ----

struct ChatCase {
    const char *name;
    QByteArray room;
    // Puts "Eve" on the ignore list while the line comes from "eve", so the case of the name must
    // not matter.
    bool ignoredSender;
    QList<QByteArray> lobbyLines, roomLines;
};

class ChatLines : public Lobby, public ::testing::WithParamInterface<ChatCase> {};

// Markup together with two bytes outside ASCII. The dispatcher is expected to pass the text to the
// window byte for byte, without escaping or dropping anything.
const QByteArray kHostile = "<script>alert(1)</script><img src=x onerror=alert(2)>\x93q\x94";

// Both windows are open in each case and both are checked, so a line that reaches the wrong one,
// or both, fails the test.
TEST_P(ChatLines, ReachTheLobbyOrTheOpenRoom) {
    const ChatCase &c = GetParam();
    Main();
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    if (c.ignoredSender)
        dm->IgnoreTable->AppendRecord({QByteArray("Eve")});
    Read(Command("ChatMsg", {c.room, "eve", kHostile}));
    EXPECT_EQ(main->chatLines, c.lobbyLines);
    EXPECT_EQ(room->chatLines, c.roomLines);
}

// "LOBBY" means the lobby only in capitals; any other spelling is taken as a room name. Room names
// match in any case, so "lOUNGE" reaches Lounge. A line for a room that is not open is dropped and
// does not fall back to the lobby.
INSTANTIATE_TEST_SUITE_P(
    Chat, ChatLines,
    ::testing::Values(ChatCase{"LobbyLineAsItCame", "LOBBY", false, {"eve:" + kHostile}, {}},
                      ChatCase{"LowerCaseLobbyIsARoomName", "lobby", false, {}, {}},
                      ChatCase{"OpenRoomInAnyCase", "lOUNGE", false, {}, {"eve:" + kHostile}},
                      ChatCase{"RoomNotOpen", "Music", false, {}, {}},
                      ChatCase{"IgnoredSenderInTheLobby", "LOBBY", true, {}, {}},
                      ChatCase{"IgnoredSenderInTheRoom", "Lounge", true, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lobby, ARoomCalledLobbyGetsTheLowerCaseLine) {
    Main();
    // The counterpart of the lower-case table entry: once a room of that name is open, the line
    // belongs to it and the lobby gets nothing.
    RoomWindow *room = Join("lobby");
    ASSERT_TRUE(room);
    Read(Command("ChatMsg", {"lobby", "bob", "hi"}));
    EXPECT_EQ(room->chatLines, QList<QByteArray>{"bob:hi"});
    EXPECT_TRUE(main->chatLines.isEmpty());
}

TEST_F(Lobby, CLATCClearsTheLobbyAndTheRoomChat) {
    Main();
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    // Both windows get a line first, since empty lists would prove nothing otherwise. One CLATC
    // clears the two together.
    Read(Command("ChatMsg", {"LOBBY", "bob", "a"}) + Command("ChatMsg", {"Lounge", "bob", "b"}) +
         Command("CLATC", {}));
    EXPECT_TRUE(main->chatLines.isEmpty());
    EXPECT_TRUE(room->chatLines.isEmpty());
    EXPECT_EQ(room->clears, 1);
}

TEST_F(Lobby, RoomPreviewRunsThroughTheTickerOnce) {
    Read(Command("RCL", {"nobody sees this"})); // no main window: nothing collected
    EXPECT_TRUE(dm->TickerText.isEmpty());
    Main();
    Read(Command("EndRCL", {})); // nothing collected: the ticker is left alone
    EXPECT_EQ(main->tickerStops, 0);
    // Each RCL adds its name and "...  " to TickerText, so bob and carol give "bob...  carol...
    // ". EndRCL stops the running ticker once, hands over the whole text and empties TickerText
    // for the next preview.
    Read(Command("RCL", {"bob"}) + Command("RCL", {"carol"}) + Command("EndRCL", {}));
    EXPECT_EQ(main->tickerStops, 1);
    EXPECT_EQ(main->tickerLines, QList<QByteArray>{"bob...  carol...  "});
    EXPECT_TRUE(dm->TickerText.isEmpty());
}

TEST_F(Lobby, AnnouncementsStartTheTickerWhenItIsNotRunning) {
    // The row is stored even though there is no window to show it, which is why the ticker later
    // begins with this text.
    Read(Command("RGetBInfo", {"before the window"}));
    Main();
    // "Welcome" finds the ticker idle and starts it at the first stored row, so the position moves
    // to 1. "Rules" finds it running and is only stored, leaving three rows but a single ticker
    // line.
    Read(Command("RGetBInfo", {"Welcome"}) + Command("RGetBInfo", {"Rules"}));
    EXPECT_EQ(dm->InfoTable->RecordCount(), 3);
    EXPECT_EQ(main->tickerLines, QList<QByteArray>{"before the window"}) << "the first row";
    EXPECT_EQ(dm->TickerPosition, 1);
}

// ---- Rooms of the chosen lobby ----

TEST_F(Lobby, RGetRoomsListsEachRoomOnce) {
    Main();
    // Links an icon name to image 5. The name is in lower case and the command says "DEN.BMP", so
    // the lookup has to ignore case.
    dm->RIconsTable->AppendRecord({QByteArray("den.bmp"), 5});
    // The fields are name, users, lock, status, URL and icon. Without a known icon the image
    // follows the lock: 0 for Lounge, 1 for Locked. Den is locked too but gets its own image 5.
    // "lounge" finds the row of "Lounge" and leaves it alone, so the users stay 3 and "other.bmp"
    // is not requested. "NO" adds no room.
    Read(Command("RGetRooms", {"Lounge", "3", "0", "s", "http://127.0.0.1/l", "lounge.bmp"}) +
         Command("RGetRooms", {"Locked", "1", "1", "", "", ""}) +
         Command("RGetRooms", {"Den", "0", "1", "", "", "DEN.BMP"}) +
         Command("RGetRooms", {"lounge", "9", "1", "", "", "other.bmp"}) +
         Command("RGetRooms", {"NO", "", "", "", "", ""}));
    MemTable &rooms = main->rooms;
    ASSERT_EQ(rooms.RecordCount(), 3);
    ASSERT_TRUE(rooms.Locate("Name", "Lounge"));
    EXPECT_EQ(rooms.AsString("Users") + "/" + rooms.AsString("Lock") + "/" +
                  rooms.AsString("Status") + "/" + rooms.AsString("URL") + "/" +
                  rooms.AsString("RIcon"),
              "3/0/s/http://127.0.0.1/l/lounge.bmp");
    EXPECT_EQ(roomIcons, (QList<QByteArray>{"lounge.bmp", "DEN.BMP"}));
    // "lounge" is another caption than "Lounge": its item is added, with the row's icon.
    EXPECT_EQ(main->roomItems, (QList<QPair<QByteArray, int>>{
                                   {"Lounge", 0}, {"Locked", 1}, {"Den", 5}, {"lounge", 1}}));
}

TEST_F(Lobby, RGetRoomsWhileTheConsoleIsOpenFillsOnlyItsBoxes) {
    Main();
    // Its mere existence redirects the handler: RGetRooms then fills the three boxes and leaves
    // the main window's table and list empty.
    ConsoleWindow console;
    // The repeated Lounge is entered once. "NO" is not filtered on this path and appears as an
    // entry, unlike in the main window's list.
    Read(Command("RGetRooms", {"Lounge", "3", "0"}) + Command("RGetRooms", {"Lounge", "3", "0"}) +
         Command("RGetRooms", {"NO"}));
    EXPECT_EQ(console.roomBox, (QStringList{"Lounge", "NO"}));
    EXPECT_EQ(console.aRoomBox, console.roomBox);
    EXPECT_EQ(console.bRoomBox, console.roomBox);
    EXPECT_TRUE(main->rooms.IsEmpty());
    EXPECT_TRUE(main->roomItems.isEmpty());
}

TEST_F(Lobby, RoomsAreDeletedRenamedLockedAndUnlocked) {
    Main();
    ConsoleWindow console;
    // The three boxes start out equal, so a box that a command leaves alone stands out afterwards.
    console.roomBox = console.bRoomBox = console.aRoomBox = {"Lounge", "Den"};
    for (const char *room : {"Lounge", "Den"}) {
        main->rooms.AppendRecord(
            {QByteArray(room), QByteArray("0"), QByteArray(""), QByteArray("0")});
        main->AddRoomItem(room, 0);
    }
    // The rename has to come first, because the lock that follows looks for "hall". In RLock the
    // room is the second field. "gone" matches no row and changes nothing.
    Read(Command("ChRN", {"Lounge", "Hall"}) + Command("RoomDeleted", {"Den"}) +
         Command("RLock", {"", "hall"}) + Command("RLock", {"", "gone"}));
    EXPECT_EQ(console.roomBox, QStringList{"Hall"});
    EXPECT_EQ(console.bRoomBox, QStringList{"Hall"});
    EXPECT_EQ(console.aRoomBox, (QStringList{"Lounge", "Den"})) << "ARoomBox is left as it is";
    ASSERT_EQ(main->rooms.RecordCount(), 1);
    ASSERT_TRUE(main->rooms.Locate("Name", "Hall"));
    EXPECT_EQ(main->rooms.AsString("Lock"), "1");
    // The item takes the new name but keeps image 0, although the row is now locked.
    EXPECT_EQ(main->roomItems, (QList<QPair<QByteArray, int>>{{"Hall", 0}}));
    Read(Command("RUnlock", {"", "HALL"}));
    ASSERT_TRUE(main->rooms.Locate("Name", "Hall"));
    EXPECT_EQ(main->rooms.AsString("Lock"), "0");
}

struct NewRoomCase {
    const char *name;
    QByteArray userType;
    QByteArray lock;
    // Expected value of OwnRoom after the reply.
    bool ownRoom;
    QByteArray storedLock;
    int image;
};

class NewRoomCases : public Lobby, public ::testing::WithParamInterface<NewRoomCase> {};

// The reply adds the room both as a row, with 0 users, and as a list item, and marks it as the own
// room depending on the user's type. A success shows no message box.
TEST_P(NewRoomCases, ListTheRoomAndMarkTheOwnRoom) {
    const NewRoomCase &c = GetParam();
    Main();
    dm->UserType = c.userType;
    Read(Command("RNewRoom", {"OK", "Den", c.lock, "http://127.0.0.1/den"}));
    EXPECT_EQ(dm->OwnRoom, c.ownRoom);
    ASSERT_TRUE(main->rooms.Locate("Name", "Den"));
    EXPECT_EQ(main->rooms.AsString("Lock"), c.storedLock);
    EXPECT_EQ(main->rooms.AsString("Users"), "0");
    EXPECT_EQ(main->rooms.AsString("URL"), "http://127.0.0.1/den");
    EXPECT_EQ(main->roomItems, (QList<QPair<QByteArray, int>>{{"Den", c.image}}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// OwnRoom is set for the types "", "0" and "1" but not for "2" and "3". The lock is independent of
// that: an empty one is stored as "0" with image 0, while "1" gives image 1.
INSTANTIATE_TEST_SUITE_P(Rooms, NewRoomCases,
                         ::testing::Values(NewRoomCase{"EmptyLockIsOpen", "", "", true, "0", 0},
                                           NewRoomCase{"FreeUser", "0", "0", true, "0", 0},
                                           NewRoomCase{"PaidMemberLocked", "1", "1", true, "1", 1},
                                           NewRoomCase{"Moderator", "2", "", false, "0", 0},
                                           NewRoomCase{"Administrator", "3", "1", false, "1", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lobby, RefusedRoomsAndJoinsAreTold) {
    // Four refusals but three boxes: code 1 and code 2 each have their text, the latter with the
    // room's name, code 3 shows nothing, and RJoinRNO tells of the wrong password. The texts are
    // compared exactly.
    Read(Command("RNewRoom", {"NO", "1"}) + Command("RNewRoom", {"NO", "2", "Den"}) +
         Command("RNewRoom", {"NO", "3"}) + Command("RJoinRNO", {}));
    EXPECT_EQ(Boxes(), (QStringList{"Can't create room!", "You are allready have a room: Den",
                                    "Can't enter room! Wrong password!"}));
    for (const auto &box : dialogs.shown)
        EXPECT_EQ(box.kind, boxes::TBoxKind::Information);
    EXPECT_FALSE(dm->OwnRoom);
}

// ---- The room window ----

TEST_F(Lobby, RJoinRoomMakesNamesRegistersAndShowsTheWindow) {
    Main();
    // Starts from no rows, so the single record found afterwards is the one this join made.
    dm->ChatFormTable->EmptyTable();
    Read(JoinRoom("Lounge"));
    RoomWindow *room = Room();
    ASSERT_TRUE(room);
    ASSERT_EQ(dm->ChatFormTable->RecordCount(), 1);
    dm->ChatFormTable->First();
    // The name is the link between the table row and the window. It must equal the window's object
    // name, and the registry finds the window under its upper-case form. OpenRoomWindow has to
    // arrive at the same window.
    const QByteArray formName = dm->ChatFormTable->AsString("FormName");
    EXPECT_TRUE(formName.startsWith("chat"));
    EXPECT_EQ(dm->ChatFormTable->AsString("Name"), "Lounge");
    EXPECT_EQ(room->objectName(), formName);
    EXPECT_EQ(Windows().Find(QString::fromLatin1(formName).toUpper()), room);
    EXPECT_EQ(dispatch::OpenRoomWindow(*dm), room);
    EXPECT_EQ(room->roomName, "Lounge");
    EXPECT_EQ(room->lobbyName, "General Chat");
    EXPECT_TRUE(room->mayUseMedia);
    EXPECT_EQ(room->windowTitle(), "Lounge");
    EXPECT_EQ(room->frameCaption, "Lounge");
    EXPECT_EQ(room->voiceCodec, "7");
    EXPECT_TRUE(room->isVisible());
    EXPECT_EQ(room->pos(), QPoint(0, 0));
    EXPECT_TRUE(RoomNodes().isEmpty()) << "the own user comes with its ChatOnLine";
}

TEST_F(Lobby, RoomWindowNamesAreNeverReused) {
    QSet<QString> names;
    // "A" is joined twice with "B" between, so a name derived from the room alone would repeat and
    // leave three names. A closed window can outlive its row for a while, and a repeated name
    // could then lead to the wrong window.
    for (const char *room : {"A", "B", "A", "C"}) {
        Read(JoinRoom(room));
        ASSERT_TRUE(Room());
        names.insert(Room()->objectName());
        EXPECT_EQ(dm->ChatFormTable->RecordCount(), 1);
    }
    EXPECT_EQ(names.size(), 4);
}

TEST_F(Lobby, WithoutARoomWindowMakerNothingIsRegistered) {
    // The join has nothing to build a window with and must not leave a row behind. The chat line
    // after it then finds no room and has to pass without harm.
    dm->CreateRoomWindow = nullptr;
    Read(JoinRoom("Lounge") + Command("ChatMsg", {"Lounge", "bob", "hi"}));
    EXPECT_TRUE(dm->ChatFormTable->IsEmpty());
}

// The old room's whole teardown (its close handler: leaving the room, stopping its media,
// deleting its row) runs before the next room window is made.
TEST_F(Lobby, JoinWhileAnotherRoomIsOpenTearsTheOldOneDownFirst) {
    RoomWindow *first = Join("Lounge");
    ASSERT_TRUE(first);
    // Becomes null when the window is deleted. The plain pointer may dangle after the second join,
    // so from there on it is only compared.
    QPointer<RoomWindow> old(first);
    const QString oldName = first->objectName();
    // Drops what the first join recorded, so the indexes below count from the second one.
    Events().clear();
    Read(JoinRoom("Music"));
    ASSERT_EQ(Events().size(), 2);
    EXPECT_EQ(Events()[0], "close " + oldName + " Lounge");
    EXPECT_EQ(Events()[1], "create room window");
    RoomWindow *second = Room();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->mayUseMedia);
    ASSERT_EQ(dm->ChatFormTable->RecordCount(), 1);
    EXPECT_EQ(dm->ChatFormTable->AsString("Name"), "Music");
    EXPECT_TRUE(WindowGone(old));
    EXPECT_EQ(dispatch::OpenRoomWindow(*dm), second);
}

// A row whose window no longer exists, or a window whose close handler keeps its row, still
// leaves exactly the new room's row.
TEST_F(Lobby, JoinDropsRowsTheOldWindowDidNotDelete) {
    // A row with no window behind it. Nothing can be closed for it, so the join itself has to drop
    // the row.
    dm->ChatFormTable->AppendRecord({QByteArray("chat999999"), QByteArray("Ghost")});
    // This window matches its row by object name, so the join can find and close it.
    auto *stubborn = new RoomWindow("chat888888");
    // Makes closing delete the window, which the last check waits for.
    stubborn->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RoomWindow> stubbornAlive(stubborn);
    dm->ChatFormTable->AppendRecord({QByteArray("chat888888"), QByteArray("Gone")});
    stubborn->roomName = "Not its room"; // its close handler finds no row of its own
    Read(JoinRoom("Lounge"));
    ASSERT_EQ(dm->ChatFormTable->RecordCount(), 1);
    EXPECT_EQ(dm->ChatFormTable->AsString("Name"), "Lounge");
    EXPECT_TRUE(WindowGone(stubbornAlive));
}

struct MenuCase {
    const char *name;
    QByteArray type, owner, moderator;
    // Expected visibility of ModerR, of AdminsPack1 and of the four restriction items together.
    bool moderR, adminsPack, restrictions;
};

class RoomMenus : public Lobby, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RoomMenus, FollowTheOwnTypeTheOwnerMarkAndTheModerator) {
    const MenuCase &c = GetParam();
    // Has to be set before the join, because the menus are decided while the window is being set
    // up.
    dm->UserType = c.type;
    Read(JoinRoom("Lounge", c.owner, c.moderator));
    RoomWindow *room = Room();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->MenuVisible(TRoomMenuItem::ModerR), c.moderR);
    EXPECT_EQ(room->MenuVisible(TRoomMenuItem::AdminsPack1), c.adminsPack);
    for (TRoomMenuItem item : {TRoomMenuItem::CKickUser1, TRoomMenuItem::Dontwrite1,
                               TRoomMenuItem::Notseevideo1, TRoomMenuItem::Notvoice1}) {
        // The item must have been set explicitly. Otherwise a hidden result could merely mean that
        // the join never touched it.
        ASSERT_TRUE(room->menus.contains(item)) << int(item);
        EXPECT_EQ(room->MenuVisible(item), c.restrictions) << int(item);
    }
}

// AdminsPack1 shows for the owner mark "1" and for the types 2, 3 and 4. The restriction items
// need type 3 or 4. ModerR needs the moderator field to be exactly the own name, so "Alice" does
// not count for alice.
INSTANTIATE_TEST_SUITE_P(
    Menus, RoomMenus,
    ::testing::Values(MenuCase{"FreeUser", "0", "", "bob", false, false, false},
                      MenuCase{"Owner", "0", "1", "", false, true, false},
                      MenuCase{"OwnModeratorExactly", "1", "", "alice", true, false, false},
                      MenuCase{"ModeratorInOtherCase", "1", "", "Alice", false, false, false},
                      MenuCase{"ModeratorType", "2", "", "", false, true, false},
                      MenuCase{"Administrator", "3", "", "", false, true, true},
                      MenuCase{"LowAdministrator", "4", "0", "", false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct BrowserCase {
    const char *name;
    bool listed;
    // The address in the lobby's room row and the one in the join command.
    QByteArray rowUrl, joinUrl;
    QList<QByteArray> navigated;
};

class RoomBrowser : public Lobby, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(RoomBrowser, GoesToTheRoomsPage) {
    const BrowserCase &c = GetParam();
    Main();
    // The row is "lounge" while the join says "Lounge", so the page is found without regard to
    // case.
    if (c.listed)
        main->rooms.AppendRecord(
            {QByteArray("lounge"), QByteArray("0"), QByteArray(), QByteArray("0"), c.rowUrl});
    Read(JoinRoom("Lounge", "", "", c.joinUrl));
    ASSERT_TRUE(Room());
    EXPECT_EQ(Room()->navigated, c.navigated);
}

// The row's address wins, and the join's address is used only when a row exists but has none. Only
// the http and https addresses here are opened. A refused row address ends the matter: the file
// address does not fall back to the usable one in the join.
INSTANTIATE_TEST_SUITE_P(
    Pages, RoomBrowser,
    ::testing::Values(
        BrowserCase{
            "RowAddress", true, "http://127.0.0.1/a", "http://127.0.0.1/b", {"http://127.0.0.1/a"}},
        BrowserCase{"JoinAddressWhenTheRowHasNone",
                    true,
                    "",
                    "https://127.0.0.1/b",
                    {"https://127.0.0.1/b"}},
        BrowserCase{"NoRowNoPage", false, "", "http://127.0.0.1/b", {}},
        BrowserCase{"NoAddress", true, "", "", {}},
        BrowserCase{"LocalFileRefused", true, "file:///etc/passwd", "http://127.0.0.1/b", {}},
        BrowserCase{"ScriptRefused", true, "", "javascript:alert(1)", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lobby, JoiningTheOpenRoomAddsTheOwnUserOnce) {
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    // The first join adds no own user. A repeated one does, taking the owner mark from the
    // command, and the third must find alice already there. The spelling "LOUNGE" still means the
    // open room.
    Read(JoinRoom("LOUNGE", "1") + JoinRoom("Lounge", "1"));
    EXPECT_EQ(Room(), room) << "no new window";
    EXPECT_EQ(room->users.RecordCount(), 1);
    ASSERT_TRUE(room->users.Locate("Name", "alice"));
    EXPECT_EQ(room->users.AsString("Owner"), "1");
    EXPECT_EQ(RoomNodes(), QList<QByteArray>{"alice/1/2/x"});
}

TEST_F(Lobby, RJoinRoomClosesTheCreateRoomDialog) {
    // The join is expected to delete the dialog, and the QPointer lets the test notice that
    // without touching freed memory.
    QPointer<NewRoomDialog> dialog = new NewRoomDialog;
    Read(JoinRoom("Lounge"));
    EXPECT_TRUE(WindowGone(dialog));
}

struct CloseChatCase {
    const char *name;
    QByteArray room;
    bool closed;
};

class CloseChatCases : public Lobby, public ::testing::WithParamInterface<CloseChatCase> {};

// Closing is visible in three places: an event, the removed row and the deleted window. When
// nothing should close, the first two must show no change.
TEST_P(CloseChatCases, CloseTheNamedRoomOrAll) {
    QPointer<RoomWindow> room = Join("Lounge");
    ASSERT_TRUE(room);
    Events().clear();
    Read(Command("CloseChat", {GetParam().room}));
    EXPECT_EQ(!Events().isEmpty(), GetParam().closed);
    EXPECT_EQ(dm->ChatFormTable->IsEmpty(), GetParam().closed);
    if (GetParam().closed) {
        EXPECT_TRUE(WindowGone(room));
    }
}

// "ALL" is special only in capitals, while a room's own name matches in any case. An empty name
// closes nothing.
INSTANTIATE_TEST_SUITE_P(Close, CloseChatCases,
                         ::testing::Values(CloseChatCase{"All", "ALL", true},
                                           CloseChatCase{"NamedInOtherCase", "LOUNGE", true},
                                           CloseChatCase{"AllInLowerCaseIsARoomName", "all", false},
                                           CloseChatCase{"OtherRoom", "Music", false},
                                           CloseChatCase{"Empty", "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Users in the room ----

TEST_F(Lobby, ChatOnLineAddsTheUserWithItsMarks) {
    Main();
    for (const char *name : {"bob", "carol", "erin"}) {
        AddLobbyRow(name);
        dm->LobbyUsers->AddUser(name, "0", "");
    }
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    // bob's fields after the room are the owner mark, two values for his node, ncolor, icon,
    // boxcolor, the away word and the hand. "Bob" is the same user as "bob", so his second command
    // changes nothing and he does not become owner. dave's room is not open. carol came second but
    // is put first because of her owner mark "1".
    Read(
        Command("ChatOnLine", {"bob", "Lounge", "", "1", "e", "255", "Bob.BMP", "99", "AFK", "1"}) +
        Command("ChatOnLine", {"carol", "lounge", "1", "0", "", "", "", "", "", ""}) +
        Command("ChatOnLine", {"Bob", "Lounge", "1", "3", "", "", "", "", "", ""}) +
        Command("ChatOnLine", {"dave", "Music", "", "0"}));
    EXPECT_EQ(RoomNodes(), (QList<QByteArray>{"carol/1/0/", "bob//1/e"})) << "the owner first";
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    // The word "AFK" from the command is stored as "1", the same mark that SAFK writes to a room
    // row.
    EXPECT_EQ(room->users.AsString("status"), "1");
    EXPECT_EQ(room->users.AsString("hand"), "1");
    EXPECT_EQ(room->users.AsInteger("NColor"), 255);
    EXPECT_EQ(room->users.AsInteger("boxcolor"), 99);
    EXPECT_EQ(room->users.AsString("nicon"), "bob.bmp");
    ASSERT_TRUE(room->users.Locate("Name", "carol"));
    EXPECT_EQ(room->users.AsString("Owner"), "1");
    EXPECT_EQ(room->users.AsString("status"), "");
    EXPECT_EQ(userIcons, QList<QByteArray>{"Bob.BMP"});
    EXPECT_EQ(LobbyNodes(), QList<QByteArray>{"erin/0"}) << "in the room, out of the lobby";
}

TEST_F(Lobby, ChatOnLineOfAnIgnoredUserIsDropped) {
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    dm->IgnoreTable->AppendRecord({QByteArray("bob")});
    // The ignored user is never added, so his leaving has nothing to remove and must be just as
    // quiet.
    Read(Command("ChatOnLine", {"BOB", "Lounge"}) + Command("ChatOffLine", {"bob", "Lounge"}));
    EXPECT_TRUE(room->users.IsEmpty());
    EXPECT_TRUE(RoomNodes().isEmpty());
}

TEST_F(Lobby, ChatOffLineTakesTheUserOutAndBackIntoTheLobby) {
    Main();
    // The lobby list has no node for him yet. The "bob/1" expected at the end is therefore added
    // by ChatOffLine, with the type from this row.
    AddLobbyRow("bob", "1");
    dm->AUserTable->SetAsInteger("boxcolor", 65280);
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    for (const char *name : {"carol", "bob", "dave"})
        Read(Command("ChatOnLine", {name, "Lounge"}));
    // Taking bob's node away leaves the row deleted bob's.
    Read(Command("ChatOffLine", {"bob", "lounge"}) + Command("ChatOffLine", {"nobody", "Lounge"}));
    EXPECT_EQ(dm->RoomUsers->Names(), (QList<QByteArray>{"carol", "dave"}));
    QList<QByteArray> rows;
    // Reads by row number instead of moving the cursor, so the order of the remaining rows is
    // checked along with their names.
    for (int r = 0; r < room->users.RecordCount(); ++r)
        rows << room->users.Text(r, 0);
    EXPECT_EQ(rows, (QList<QByteArray>{"carol", "dave"}));
    EXPECT_EQ(LobbyNodes(), QList<QByteArray>{"bob/1"});
    EXPECT_TRUE(Room()) << "another user's leaving keeps the window";
}

TEST_F(Lobby, ChatOffLineOfTheOwnUserClosesTheRoom) {
    QPointer<RoomWindow> room = Join("Lounge");
    ASSERT_TRUE(room);
    Read(Command("ChatOffLine", {"Alice", "Lounge"})); // another name than the own, exactly
    EXPECT_FALSE(Events().contains("close " + room->objectName() + " Lounge"));
    // Only this spelling equals the own name. It closes the window, which in turn removes the
    // registered row.
    Read(Command("ChatOffLine", {"alice", "Lounge"}));
    EXPECT_TRUE(dm->ChatFormTable->IsEmpty());
    EXPECT_TRUE(WindowGone(room));
}

struct ModeratorCase {
    const char *name;
    QByteArray ownType; // the own AUserTable row's Typ; null: no row
    QByteArray newModerator;
    // own tells whether the new moderator is the own user; globalKick is the expected visibility
    // of CKickUser1.
    bool own, globalKick;
};

class ModeratorCases : public Lobby, public ::testing::WithParamInterface<ModeratorCase> {};

TEST_P(ModeratorCases, UMRMovesTheMarkAndTheMenus) {
    const ModeratorCase &c = GetParam();
    if (!c.ownType.isNull())
        AddLobbyRow("alice", c.ownType);
    dm->UserType = "3"; // the restriction items show at the join
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    // bob starts as the marked user at the head of the list, so the test can see the mark leave
    // him.
    dm->RoomUsers->AddUserFirst("bob", "1", "0", "");
    dm->RoomUsers->AddUser(c.newModerator, "", "0", "");
    // The fields are room, old moderator and new moderator. The second command names alice, but
    // for a room that is not open. If it were applied, ModerR would show up in the SomebodyElse
    // case.
    Read(Command("UMR", {"LOUNGE", "bob", c.newModerator}) +
         Command("UMR", {"Music", "x", "alice"}));
    EXPECT_EQ(RoomNodes(), (QList<QByteArray>{"bob//0/", c.newModerator + "/1/0/"}));
    EXPECT_EQ(room->MenuVisible(TRoomMenuItem::ModerR), c.own);
    EXPECT_TRUE(room->MenuVisible(TRoomMenuItem::AdminsPack1));
    // Becoming moderator hides these three, which the join had shown for type "3". If somebody
    // else becomes moderator they stay as they were.
    for (TRoomMenuItem item :
         {TRoomMenuItem::Dontwrite1, TRoomMenuItem::Notseevideo1, TRoomMenuItem::Notvoice1})
        EXPECT_EQ(room->MenuVisible(item), !c.own) << int(item);
    EXPECT_EQ(room->MenuVisible(TRoomMenuItem::CKickUser1), c.globalKick);
}

// The own name matches in any case here ("ALICE"), unlike at the join. Whether CKickUser1 stays is
// decided by the type in the own lobby row, 3 or 4, and not by dm->UserType, which is "3"
// throughout. Without a row it is hidden. For somebody else the menus are left alone.
INSTANTIATE_TEST_SUITE_P(
    Moderators, ModeratorCases,
    ::testing::Values(ModeratorCase{"OwnFreeUser", "0", "ALICE", true, false},
                      ModeratorCase{"OwnAdministrator", "3", "alice", true, true},
                      ModeratorCase{"OwnLowAdministrator", "4", "alice", true, true},
                      ModeratorCase{"OwnWithoutLobbyRow", QByteArray(), "alice", true, false},
                      ModeratorCase{"SomebodyElse", "0", "carol", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct HandCase {
    const char *word;
    QByteArray hand;
    QList<QByteArray> before, after; // the room list's names
};

class HandCases : public Lobby, public ::testing::WithParamInterface<HandCase> {};

// The row is found without regard to case; the node the command names exactly moves.
TEST_P(HandCases, MarkTheHandAndMoveTheNode) {
    RoomWindow *room = Join("Lounge");
    ASSERT_TRUE(room);
    for (const char *name : {"bob", "carol", "dave"})
        AddRoomRow(room, name);
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    // Neither command writes this value, so an empty hand after RHAND is proof of a change.
    room->users.SetAsString("hand", "?");
    for (const QByteArray &name : GetParam().before)
        dm->RoomUsers->AddUser(name, "", "0", "");
    // "nobody" has no row and no node, and must leave the order of the list untouched.
    Read(Command(GetParam().word, {"BOB"}) + Command(GetParam().word, {"nobody"}));
    ASSERT_TRUE(room->users.Locate("Name", "bob"));
    EXPECT_EQ(room->users.AsString("hand"), GetParam().hand);
    EXPECT_EQ(dm->RoomUsers->Names(), GetParam().after);
}

// Raising the hand brings the node to the front, lowering it sends the node to the end. The others
// keep their order.
INSTANTIATE_TEST_SUITE_P(
    Hands, HandCases,
    ::testing::Values(HandCase{"SHAND", "1", {"carol", "dave", "BOB"}, {"BOB", "carol", "dave"}},
                      HandCase{"RHAND", "", {"BOB", "carol", "dave"}, {"carol", "dave", "BOB"}}));

TEST_F(Lobby, RoomCommandsWithoutARoomWindowAreIgnored) {
    Main();
    AddLobbyRow("bob");
    WarningRecorder warnings;
    // Commands that also concern the lobby still do that part: SAFK sets the status, and UpIcon
    // stores colours 1 and 2 with no icon, which gives "///AFK/0//1/2/". The others find no room
    // and must pass without a warning.
    Read(Command("ChatOnLine", {"bob", "Lounge"}) + Command("ChatOffLine", {"bob", "Lounge"}) +
         Command("UMR", {"Lounge", "a", "alice"}) + Command("SHAND", {"bob"}) +
         Command("RHAND", {"bob"}) + Command("SAFK", {"bob"}) + Command("CloseChat", {"ALL"}) +
         Command("CLATC", {}) + Command("UpIcon", {"bob", "1", "", "2"}) +
         Command("ChatMsg", {"Lounge", "bob", "x"}));
    EXPECT_TRUE(warnings.Warnings().isEmpty());
    EXPECT_EQ(LobbyRow("bob"), "///AFK/0//1/2/");
}

// ---- Replies, read back from a listening socket ----

class LobbyReplies : public Lobby {
protected:
    void SetUp() override {
        Lobby::SetUp();
        // Address and port have to be in place before ConnectMainClient uses them.
        dm->ServerAddress = "127.0.0.1";
        dm->ServerPort = peer.Port();
        dm->ConnectMainClient();
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dm->MainClient->Active(); }, kTimeout));
        // The client sends this command by itself once connected. Taking it here leaves the tests
        // with only the replies to their own commands.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Take(1).value(0) == "GetLob|8.55"; }, kTimeout));
    }
    // Hides the base version so that replies go out on the connected socket. The base is not
    // virtual, so the inherited Join still uses the unconnected one; tests here call
    // Read(JoinRoom(...)) instead.
    void Read(const QByteArray &commandText) {
        dm->MainClientRead(nullptr, dm->MainClient->Socket(), Payload(commandText));
    }
    // The next `count` payloads the client sent, each as its commands ("Word|f0|f1" joined
    // by ";"; an envelope without commands is empty).
    QStringList Take(int count) {
        // Waits by polling, and the client's socket events are handled in between. Without that,
        // its data might never leave.
        const bool all = QTest::qWaitFor(
            [&] {
                // One receive may bring part of a frame or several at once. The reader keeps the
                // incomplete rest until the next round.
                reader.Append(peer.Receive(1));
                QByteArray payload;
                while (reader.Next(payload)) {
                    QByteArray text = DecodePayload(payload);
                    QStringList commands;
                    QByteArray word;
                    TCommandFields f;
                    while (ParseNextCommand(text, word, f)) {
                        // Empty fields at the end are cut, so a comparison cannot tell a missing
                        // last field from an empty one. Empty fields in the middle stay, as in
                        // "JoinRoom|alice||Den".
                        int last = MaxCommandFields - 1;
                        while (last >= 0 && f[last].isEmpty())
                            --last;
                        QByteArrayList parts{word};
                        for (int i = 0; i <= last; ++i)
                            parts << f[i];
                        commands << Ansi(parts.join('|'));
                    }
                    payloads << commands.join(';');
                }
                // More than count may have arrived by now, and all of it is returned. An
                // unexpected extra payload then fails the caller's comparison.
                return payloads.size() >= count;
            },
            kTimeout);
        // Adds a failure without stopping the test, so the caller's comparison still shows what
        // did arrive.
        if (!all)
            ADD_FAILURE() << "fewer than " << count << " payloads came";
        // Hands over the list and leaves it empty, so the next Take starts with later payloads.
        return std::exchange(payloads, {});
    }

    TLoopbackPeer peer;
    // A member, not a local, because a frame may be split between two calls of Take.
    TFrameReader reader;
    QStringList payloads;
};

struct JoinCase {
    const char *name;
    QString lobby;
    bool locked;
    QString password;
    QString join;
};

class NewRoomJoins : public LobbyReplies, public ::testing::WithParamInterface<JoinCase> {};

// The server took the new room: the dialog's lobby, lock and password go into JoinRoom, and
// the dialog closes.
TEST_P(NewRoomJoins, SendJoinRoomFromTheDialog) {
    // The dialog is expected to be deleted by the reply, so it is held through a pointer that
    // notices this.
    QPointer<NewRoomDialog> dialog = new NewRoomDialog;
    dialog->lobby = GetParam().lobby;
    dialog->locked = GetParam().locked;
    dialog->password = GetParam().password;
    // The lock in the reply is "1" in every case. The Open case still sends no password, which
    // shows that the dialog's own lock decides.
    Read(Command("RNewRoom", {"OK", "Den", "1", ""}));
    EXPECT_EQ(Take(1), QStringList{GetParam().join});
    EXPECT_TRUE(WindowGone(dialog));
}

// An unlocked dialog's "typed" is not sent. In the last case the password contains the characters
// whose single-byte codes are A6 and 9F, the bytes that mark fields and commands. They are taken
// out, leaving "ap", since they would otherwise split the command.
INSTANTIATE_TEST_SUITE_P(
    Joins, NewRoomJoins,
    ::testing::Values(JoinCase{"Open", "General Chat", false, "typed",
                               "JoinRoom|alice|General Chat|Den"},
                      JoinCase{"Locked", "Games", true, "pw", "JoinRoom|alice|Games|Den|pw"},
                      JoinCase{"EmptyLobby", "", false, "", "JoinRoom|alice||Den"},
                      JoinCase{"MarkersInThePassword", "G", true,
                               QString::fromUtf8("a\u00a6p\u0178"), "JoinRoom|alice|G|Den|ap"}),
    [](const auto &info) { return std::string(info.param.name); });

// After a new room window one envelope of an empty command text follows.
TEST_F(LobbyReplies, NewRoomWindowIsFollowedByAnEmptyEnvelope) {
    Read(JoinRoom("Lounge"));
    ASSERT_TRUE(Room());
    // Its answer "p|alice" serves as an end mark: what stands before it in the list was sent by
    // the join.
    Read(Command("p", {}));
    EXPECT_EQ(Take(2), (QStringList{"", "p|alice"}));
    // Had the repeated join sent an empty envelope, it would come before the answer and the
    // comparison would fail.
    Read(JoinRoom("Lounge") + Command("p", {})); // the open room: no envelope
    EXPECT_EQ(Take(1), QStringList{"p|alice"});
}

// The old room is left before the new one is entered.
TEST_F(LobbyReplies, SecondJoinLeavesTheFirstRoomFirst) {
    Read(JoinRoom("Lounge"));
    // Takes away the first window's empty envelope, so the next check sees only what the second
    // join sends.
    EXPECT_EQ(Take(1), QStringList{""});
    Read(JoinRoom("Music"));
    // ExitRoom names the own user, the lobby and the old room. It has to come before the empty
    // envelope that belongs to the new window.
    EXPECT_EQ(Take(2), (QStringList{"ExitRoom|alice|General Chat|Lounge", ""}));
}

} // namespace
