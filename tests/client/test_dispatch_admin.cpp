// The dispatcher's administrators' messages and settings and the replies that fill the
// administrator console, with recording windows.
#include "tests/support/DispatchMsgFakes.h"

#include "core/client/BoxText.h"
#include "core/client/DataDispatchMsg.h"

using namespace msgfakes;

namespace {

// Feeds encoded server commands through the fixture's Read and checks what they leave behind:
// message windows, sounds, the bad-word list, the online-user table, the console's tables and
// calls, and the message boxes. Tests that expect the console to change create a fake one first,
// because replies arriving while it is closed are dropped. Tables are compared as whole rows of
// joined cells, so the order of rows and of columns is part of an expectation. The two
// parameterized suites run one body over many command sequences, where a later command acts on the
// rows the earlier ones left.
class Administration : public MsgFixture {
protected:
    QStringList Rows(MemTable &table) const {
        QStringList out;
        for (int r = 0; r < table.RecordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table.Fields().size(); ++c)
                cells << Ansi(table.Text(r, c));
            out << cells.join("|");
        }
        return out;
    }
};

TEST_F(Administration, EachAdministratorsMessageOpensItsOwnWindow) {
    // Both messages travel in one payload, so the reader has to split them and open a window for
    // each. The first field, admin here and empty in the second message, does not show up in the
    // window's texts.
    Read(MakeCommand("RAdmMsg", {"admin", "Server restarts at <b>10</b> &amp; \xE9t\xE9"}) +
         MakeCommand("RAdmMsg", {"", "Second"}));
    // Stops the test here when a window is missing; the lines below index the list and would
    // otherwise read past its end.
    ASSERT_EQ(sysMsgs.size(), 2);
    ASSERT_TRUE(sysMsgs[0] && sysMsgs[1]);
    // Plain text: the markup reaches the memo as it was sent, to be shown as it stands.
    EXPECT_EQ(sysMsgs[0]->texts,
              QStringList{QString::fromUtf8("Server restarts at <b>10</b> &amp; \u00e9t\u00e9")});
    EXPECT_EQ(sysMsgs[1]->texts, QStringList{"Second"});
    EXPECT_TRUE(sysMsgs[0]->isVisible());
    EXPECT_TRUE(sysMsgs[1]->isVisible());
    // One sound per message, even when two arrive in the same payload.
    EXPECT_EQ(sounds, (QStringList{"sysmsg.au", "sysmsg.au"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Administration, AdministratorsMessageWithoutAWindowMakerDoesNothing) {
    // With the maker cleared the handler has to give up before the sound: a sound without a window
    // would announce a message that nobody can see.
    dm->CreateSysMsgWindow = nullptr;
    Read(MakeCommand("RAdmMsg", {"", "x"}));
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(Administration, BadWordsAreAddedOnceInLowerCase) {
    // Darn is stored as darn, DARN lowers to the same word and is dropped, and heck is appended,
    // so the list keeps the order of arrival.
    Read(MakeCommand("Bmat", {"Darn"}) + MakeCommand("Bmat", {"DARN"}) +
         MakeCommand("Bmat", {"heck"}));
    EXPECT_EQ(dm->BadWords, (QList<QByteArray>{"darn", "heck"}));
}

TEST_F(Administration, OnlineUsersAccumulateAndTheMainWindowCountsThem) {
    // Read while no main window exists: the row must still be stored, since the later count
    // includes it.
    Read(MakeCommand("UOL", {"early", "0", "10.0.0.1", "e@example.org"}));
    EXPECT_EQ(dm->OULTable->RecordCount(), 1) << "kept without the main window";
    main = new fakes::MainWindow;
    // The same user twice on purpose: rows are appended without a search for duplicates, so bob is
    // listed two times.
    Read(MakeCommand("UOL", {"bob", "1", "10.0.0.2", "b@example.org"}) +
         MakeCommand("UOL", {"bob", "1", "10.0.0.2", "b@example.org"}));
    EXPECT_EQ(Rows(*dm->OULTable),
              (QStringList{"early|0|10.0.0.1|e@example.org", "bob|1|10.0.0.2|b@example.org",
                           "bob|1|10.0.0.2|b@example.org"}));
    // The count is that of the whole table, the row from before the window opened included: 1 + 2
    // = 3.
    EXPECT_EQ(main->onlineUsersText, "Total: 3 users");
}

// One scripted exchange with the console. The lists describe the state after the last command, not
// after each step, and a list left as {} is a check as well: that table must be empty, or no box
// may have been shown.
struct ConsoleCase {
    const char *name;
    QList<QByteArray> commands; // command texts, in order
    QStringList info, black, banners;
    // A box quotes the name as the command spelled it, not as the row holds it: deleting Bob
    // removes the row bob and reports "User Bob Deleted OK". Duplicates, unknown keys and the RGet
    // rows show no box.
    QStringList boxes;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in
// failures instead of a dump of its bytes.
void PrintTo(const ConsoleCase &c, std::ostream *os) { *os << c.name; }

// Takes WithParamInterface rather than TestWithParam, because Administration already brings in the
// GoogleTest base class and a second one would make it ambiguous.
class ConsoleReplies : public Administration, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleReplies, FillTheConsoleTables) {
    // Must exist before the first command; a reply that finds no console leaves no row and no box
    // to compare.
    auto *console = new fakes::ConsoleWindow;
    // One Read per command, so a command sees the finished result of the one before it. Many rows
    // in a single payload are covered by ListRowsOfOnePayloadAreAnnouncedOnce.
    for (const QByteArray &command : GetParam().commands)
        Read(command);
    EXPECT_EQ(Rows(console->infoTable), GetParam().info);
    EXPECT_EQ(Rows(console->blackTable), GetParam().black);
    EXPECT_EQ(Rows(console->bannerTable), GetParam().banners);
    EXPECT_EQ(boxes.Texts(), GetParam().boxes);
    // Confirmations are ordinary boxes, not errors, whichever command caused them.
    for (const auto &box : boxes.shown)
        EXPECT_EQ(box.kind, boxes::TBoxKind::Plain);
}

// 22 characters long, while the name fields keep 16, "a_name_of_twenty". A search with the uncut
// name would miss the stored row and add a second one.
const QByteArray kLongName = "a_name_of_twenty_chars";

INSTANTIATE_TEST_SUITE_P(
    Replies, ConsoleReplies,
    ::testing::Values(
        ConsoleCase{"InfoList",
                    {MakeCommand("RGetInfoList", {"News"}), MakeCommand("RGetInfoList", {"news"}),
                     MakeCommand("RAddInfoList", {"Party"}), MakeCommand("RAddInfoList", {"NEWS"}),
                     MakeCommand("RDelInfoList", {"news"}), MakeCommand("RDelInfoList", {"gone"})},
                    {"Party"},
                    {},
                    {},
                    {"Info Party Added OK", "Info news Deleted OK"}},
        ConsoleCase{
            "BlackListByName",
            {MakeCommand("RAddBlack",
                         {"bob", "20301231", "General Chat", "Lounge", "10.1.1.1", "1"}),
             MakeCommand("RAddBlack", {"BOB", "20301231", "", "", "", ""}),
             MakeCommand("RGetBlack", {"carol", "10.2.2.2", "20291111", "Games", "Chess", "0"})},
            {},
            {"bob|10.1.1.1|20301231|General Chat|Lounge|1",
             "carol|10.2.2.2|20291111|Games|Chess|0"},
            {},
            {"User bob Added OK"}},
        ConsoleCase{"BlackListByAddress",
                    {MakeCommand("RAddBlack", {"", "20301231", "", "", "10.1.1.1", "1"}),
                     MakeCommand("RGetBlack", {"", "10.1.1.1", "20290101", "", "", ""}),
                     MakeCommand("RAddBlack", {"", "20301231", "", "", "", "1"}),
                     MakeCommand("RDelBlack", {"", "10.9.9.9"}),
                     MakeCommand("RDelBlack", {"", "10.1.1.1"})},
                    {},
                    {},
                    {},
                    {"IP 10.1.1.1 Added OK", "IP 10.1.1.1 Deleted OK"}},
        ConsoleCase{"BlackListDeleteByName",
                    {MakeCommand("RGetBlack", {"bob", "10.1.1.1", "", "", "", ""}),
                     MakeCommand("RGetBlack", {"carol", "10.2.2.2", "", "", "", ""}),
                     MakeCommand("RDelBlack", {"Bob", "10.2.2.2"})},
                    {},
                    {"carol|10.2.2.2||||"},
                    {},
                    {"User Bob Deleted OK"}},
        ConsoleCase{"Banners",
                    {MakeCommand("RGetBanners", {"top", "<img src=a>", "20300101"}),
                     MakeCommand("RGetBanners", {"TOP", "other", ""}),
                     MakeCommand("RAddBanner", {"side", "<b>x</b>", "20300202"}),
                     MakeCommand("RAddBanner", {"side", "again", ""}),
                     MakeCommand("REditBanner", {"top", "<i>new code</i>", "20310101"}),
                     MakeCommand("REditBanner", {"none", "x", ""}),
                     MakeCommand("RDelBanner", {"side"}), MakeCommand("RDelBanner", {"side"})},
                    {},
                    {},
                    {"top|<i>new code</i>|20310101"},
                    {"Banner side Added OK", "Banner top Edited OK", "Banner side Deleted OK"}},
        // A row is keyed by its name, by its address only when it has no name.
        ConsoleCase{"BlackListKeys",
                    {MakeCommand("RGetBlack", {"", "10.1.1.1", "", "", "", ""}),
                     MakeCommand("RGetBlack", {"bob", "10.1.1.1", "", "", "", ""}),
                     MakeCommand("RGetBlack", {"", "10.1.1.1", "20300101", "", "", ""}),
                     MakeCommand("RGetBlack", {"BOB", "10.9.9.9", "", "", "", ""}),
                     MakeCommand("RGetBlack", {"", "", "20300101", "", "", "1"}),
                     MakeCommand("RGetBlack", {"10.1.1.1", "", "", "", "", ""}),
                     MakeCommand("RDelBlack", {"bob", ""}),
                     MakeCommand("RGetBlack", {"Bob", "10.2.2.2", "", "", "", "0"}),
                     MakeCommand("RGetBlack", {"bob", "", "", "", "", ""})},
                    {},
                    {"|10.1.1.1||||", "10.1.1.1|||||", "Bob|10.2.2.2||||0"},
                    {},
                    {"User bob Deleted OK"}},
        // Letters of the code page match their other case; lengths must agree.
        ConsoleCase{
            "AnnouncementsInOtherLetters",
            {MakeCommand("RGetInfoList", {"\xC9t\xE9"}), MakeCommand("RGetInfoList", {"\xE9T\xC9"}),
             MakeCommand("RGetInfoList", {"\212ea"}), MakeCommand("RGetInfoList", {"\232EA"}),
             MakeCommand("RGetInfoList", {"stra\xDF"}), MakeCommand("RGetInfoList", {"STRASS"}),
             MakeCommand("RGetInfoList", {""}), MakeCommand("RGetInfoList", {""})},
            {QString::fromUtf8("\u00c9t\u00e9"), QString::fromUtf8("\u0160ea"),
             QString::fromUtf8("stra\u00df"), "STRASS", ""},
            {},
            {},
            {}},
        // Keys longer than their fields are found by the part the table keeps.
        ConsoleCase{"KeysLongerThanTheirFields",
                    {MakeCommand("RGetBanners", {kLongName, "one", ""}),
                     MakeCommand("RGetBanners", {kLongName, "two", ""}),
                     MakeCommand("REditBanner", {kLongName, QByteArray(600, 'c'), "2031010199"}),
                     MakeCommand("RGetBlack", {kLongName, "", "", "", "", ""}),
                     MakeCommand("RGetBlack", {kLongName, "", "", "", "", ""}),
                     MakeCommand("RGetBlack", {"", "100.100.100.100:1", "", "", "", ""}),
                     MakeCommand("RGetBlack", {"", "100.100.100.100:1", "", "", "", ""})},
                    {},
                    {"a_name_of_twenty|||||", "|100.100.100.100||||"},
                    {"a_name_of_twenty|" + QString(512, 'c') + "|2031010199"},
                    {"Banner a_name_of_twenty_chars Edited OK"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A run of list rows in one payload reaches the console's grids once, however long it is; a
// reply of another kind in between shows the rows before it first.
TEST_F(Administration, ListRowsOfOnePayloadAreAnnouncedOnce) {
    auto *console = new fakes::ConsoleWindow;
    struct Notices {
        int black = 0, info = 0, banners = 0;
        // -1 tells "no notice came" apart from a notice that saw an empty table.
        int blackRowsSeen = -1;
    } notices;
    // The slot runs inside the signal, so the count it takes is the number of rows a grid would
    // find at that very moment.
    QObject::connect(&console->blackTable, &MemTable::DataChanged, [&] {
        ++notices.black;
        notices.blackRowsSeen = console->blackTable.RecordCount();
    });
    QObject::connect(&console->infoTable, &MemTable::DataChanged, [&] { ++notices.info; });
    QObject::connect(&console->bannerTable, &MemTable::DataChanged, [&] { ++notices.banners; });
    QByteArray payload;
    // The three kinds of rows alternate, 150 commands in all, which shows that a list row of
    // another kind does not end the run. Names repeat after user39, so i = 40 to 49 are duplicates
    // and the black list ends with 40 rows against 50 in the others.
    for (int i = 0; i < 50; ++i)
        payload += MakeCommand("RGetBlack",
                               {"user" + QByteArray::number(i % 40), "10.0.0.1", "", "", "", "0"}) +
                   MakeCommand("RGetInfoList", {"news " + QByteArray::number(i)}) +
                   MakeCommand("RGetBanners", {"b" + QByteArray::number(i), "<b>x</b>", ""});
    // Everything has to go in with one Read, because the single notice is promised per payload.
    Read(payload);
    EXPECT_EQ(console->blackTable.RecordCount(), 40);
    EXPECT_EQ(console->infoTable.RecordCount(), 50);
    EXPECT_EQ(console->bannerTable.RecordCount(), 50);
    EXPECT_EQ(notices.black, 1);
    EXPECT_EQ(notices.info, 1);
    EXPECT_EQ(notices.banners, 1);

    // Puts the counters back to 0 and blackRowsSeen back to -1, so that the checks below count the
    // second payload alone.
    notices = {};
    // The delete stands between list rows on purpose. The table goes from 40 to 42 rows and is
    // announced, drops to 41 with the delete and is announced, then trent brings it back to 42 and
    // the end of the payload announces that.
    Read(MakeCommand("RGetBlack", {"eve", "", "", "", "", ""}) +
         MakeCommand("RGetBlack", {"mallory", "", "", "", "", ""}) +
         MakeCommand("RDelBlack", {"user0", ""}) +
         MakeCommand("RGetBlack", {"trent", "", "", "", "", ""}));
    EXPECT_EQ(notices.black, 3) << "the two rows, the delete, the last row";
    EXPECT_EQ(notices.blackRowsSeen, 42);
    EXPECT_EQ(boxes.Texts(), QStringList{"User user0 Deleted OK"});
}

TEST_F(Administration, ConsoleRepliesWhileTheConsoleIsClosedAreIgnored) {
    // Several of these commands also carry fewer fields than their handlers use when a console is
    // open; with none open they must return without a box and without touching a window.
    Read(MakeCommand("RAddInfoList", {"x"}) + MakeCommand("RAddBlack", {"bob"}) +
         MakeCommand("RDelBlack", {"bob"}) + MakeCommand("RAddBanner", {"b"}) +
         MakeCommand("REditBanner", {"b"}) + MakeCommand("RDelBanner", {"b"}) +
         MakeCommand("RGetAInfo", {"", "", "", "", "1"}) + MakeCommand("RGetOnLineCount", {"12"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Administration, HugeServerTextsAreCutInTheBoxes) {
    auto *console = new fakes::ConsoleWindow;
    // A single announcement of 100000 characters goes both into a box and into the table, and the
    // two cut it by rules of their own.
    Read(MakeCommand("RAddInfoList", {QByteArray(100000, 'n')}));
    ASSERT_EQ(boxes.shown.size(), 1);
    // The 100 leaves room for the words around the name. The checks on start and end show that the
    // cut falls inside the name and the message keeps its wording.
    EXPECT_LT(boxes.shown[0].text.size(), kBoxTextMaxChars + 100);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Info nnn"));
    EXPECT_TRUE(boxes.shown[0].text.endsWith(" Added OK"));
    // The announcement field holds 255 characters, so the row is shorter than the text in the
    // command.
    EXPECT_EQ(console->infoTable.Text(0, 0).size(), 255);
}

// One account reply and the calls it must cause on the console, in order. Fields missing at the
// end of the list are simply not sent, which is how the cases reach the defaults.
struct AccountCase {
    const char *name;
    // An icon field of 1, 2 or 3 picks a default for the first colour when the colour field is
    // empty: 05f1fc, ffff00 or 0000ff; an empty icon field gives 00ff00.
    QList<QByteArray> fields; // from field 4: type, expiry, red dots, state, colours, icon
    // The expiry is recorded as day, month and year index, so 20251207 becomes "expiry 7 12 23".
    // Colours are the sent number in hexadecimal: 255 is 0000ff and 65280 is 00ff00.
    QStringList shown;
};

void PrintTo(const AccountCase &c, std::ostream *os) { *os << c.name; }

class AccountInfo : public Administration, public ::testing::WithParamInterface<AccountCase> {
protected:
    void SetUp() override {
        Administration::SetUp();
        // The cache holds star.bmp while the Whole case asks for Star.BMP, so the icon is found
        // only if the lookup ignores case.
        dm->IconsTable->AppendRecord({QByteArray("star.bmp"), QByteArray("BM-star")});
    }
};

TEST_P(AccountInfo, ShowsTheAccountInTheConsole) {
    auto *console = new fakes::ConsoleWindow;
    // Four filler fields come before the parameter's first one. For the Empty case nothing follows
    // them, so the reply ends right after its fourth filler.
    QByteArray text = "\x9FRGetAInfo\xA6-\xA6-\xA6-\xA6-\xA6";
    for (const QByteArray &f : GetParam().fields)
        text += f + "\xA6";
    // The second command shares the payload to show that reading goes on after an account reply
    // that is too short; its "count 42" must be the last call recorded.
    Read(text + MakeCommand("RGetOnLineCount", {"42"}));
    EXPECT_EQ(console->shown, GetParam().shown + QStringList{"count 42"});
}

// ShortFieldsAndUncachedIcon: x is no number and gives type 0, 2025 is too short for a date and
// sets no expiry, and 10 sets two dots and leaves the others alone. In DefaultColourThree 11111
// sets four dots and its fifth character is ignored. An unreadable last colour, "bad", gives
// 000000, while a missing one falls back to the section's 123456.
INSTANTIATE_TEST_SUITE_P(
    Accounts, AccountInfo,
    ::testing::Values(
        AccountCase{"Whole",
                    {"3", "20251207", "1010", "online", "255", "Star.BMP", "65280"},
                    {"type 3", "expiry 7 12 23", "stat OnLine 008000", "dot 0 1", "dot 1 0",
                     "dot 2 1", "dot 3 0", "image1 0000ff", "icon ", "icon Star.BMP",
                     "image2 BM-star", "image3 00ff00"}},
        // Nothing given: no type or expiry chosen, "OffLine", the default colour for the
        // icon field, no icon, the section's colour.
        AccountCase{
            "Empty", {}, {"stat OffLine 0000ff", "image1 00ff00", "icon ", "image3 123456"}},
        AccountCase{"ShortFieldsAndUncachedIcon",
                    {"x", "2025", "10", "OffLine", "", "2"},
                    {"type 0", "stat OffLine 0000ff", "dot 0 1", "dot 1 0", "image1 ffff00",
                     "icon ", "image3 123456"}},
        AccountCase{"DefaultColourOne",
                    {"", "", "", "", "", "1", "bad"},
                    {"stat OffLine 0000ff", "image1 05f1fc", "icon ", "image3 000000"}},
        AccountCase{"DefaultColourThree",
                    {"", "", "11111", "ONLINE", "", "3"},
                    {"stat OnLine 008000", "dot 0 1", "dot 1 1", "dot 2 1", "dot 3 1",
                     "image1 0000ff", "icon ", "image3 123456"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
