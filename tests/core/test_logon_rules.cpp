// The rules of the logon and registration windows, without the windows: the checks in their
// order with their messages and focus, the Enter key, the saved account preselected, the
// commands they send.
#include "core/ui/DialogKit.h"
#include "core/ui/First.h"
#include "core/ui/New.h"
#include "core/wire/TableFile.h"
#include "core/wire/pubEnvelope.h"
#include "platform/memdata/MemTable.h"

#include <gtest/gtest.h>

namespace {

// Tests the rules behind the logon and registration windows as plain functions, so no window is
// opened. Both sets of checks work alike: a table row gives the typed values, the check function
// returns the first rule that fails, and message and focus are looked up from that result. The
// command tests build a text and send it through FieldsOf, which parses it back into its word and
// fields. Lookups run on small tables held in memory, filled by each test itself.
QList<QByteArray> FieldsOf(const QByteArray &commandText, QByteArray *word = nullptr) {
    QByteArray buffer = commandText, w;
    TCommandFields f;
    EXPECT_TRUE(ParseNextCommand(buffer, w, f));
    EXPECT_TRUE(buffer.isEmpty()) << "one command";
    if (word)
        *word = w;
    QList<QByteArray> out(f.begin(), f.end());
    // The parser fills a fixed number of slots, so the empty ones at the end are cut off. An empty
    // last field, such as the one the first logon command is given, disappears with them.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// The row's name also becomes the test's name, so it may hold only letters, digits and
// underscores.
struct LogonCase {
    const char *name;
    const char *lobby, *nickname, *password;
    logon::TCheck check;
    const char *message;
    logon::TFocus focus;
};

class LogonChecks : public ::testing::TestWithParam<LogonCase> {};

TEST_P(LogonChecks, FirstFailingCheckGivesItsMessageAndFocus) {
    const LogonCase &c = GetParam();
    // Only this call sees the typed values. Message and focus follow from its result, so a row
    // that fails here mostly fails in the two lines below as well.
    const logon::TCheck got = logon::CheckLogon(c.lobby, c.nickname, c.password);
    EXPECT_EQ(got, c.check);
    EXPECT_EQ(logon::CheckMessage(got), QString(c.message));
    EXPECT_EQ(logon::CheckFocus(got), c.focus);
}

using logon::TCheck;
using logon::TFocus;
// The order is lobby, nickname, password, and rows with several faults fix it: the first one
// breaks all three rules and must report the lobby. Lengths are tried on both sides of each limit:
// 2 and 16 characters are refused while 3 and 15 pass, and a password needs at least 5.
INSTANTIATE_TEST_SUITE_P(
    Logon, LogonChecks,
    ::testing::Values(LogonCase{"NoLobbyComesFirst", "", "a", "", TCheck::NoLobby,
                                "Please choose Lobby!", TFocus::NameBox},
                      LogonCase{"TwoCharacters", "Games", "ab", "secret1", TCheck::BadNickname,
                                "Enter valid nickname!", TFocus::NameBox},
                      LogonCase{"SixteenCharacters", "Games", "abcdefghijklmnop", "secret1",
                                TCheck::BadNickname, "Enter valid nickname!", TFocus::NameBox},
                      LogonCase{"NicknameBeforePassword", "Games", "", "", TCheck::BadNickname,
                                "Enter valid nickname!", TFocus::NameBox},
                      LogonCase{"FourCharacterPassword", "Games", "abc", "abcd",
                                TCheck::BadPassword, "Enter valid password!", TFocus::PassEdit},
                      LogonCase{"ShortestValid", "Games", "abc", "abcde", TCheck::Passed, "",
                                TFocus::None},
                      LogonCase{"LongestValid", "Games", "abcdefghijklmno", "abcde", TCheck::Passed,
                                "", TFocus::None}),
    [](const auto &info) { return std::string(info.param.name); });

// The two flags tell whether name and password are filled in.
struct EnterCase {
    logon::TEnterPlace place;
    bool name, password;
    logon::TEnterAction action;
};

TEST(LogonEnterKey, OnePlaceOneAction) {
    using logon::TEnterAction;
    using logon::TEnterPlace;
    // In the two password places the key acts whatever the flags say, so both are tried with
    // neither and with both set. Elsewhere it logs on only when both are set, and all four
    // combinations are listed.
    const EnterCase cases[] = {
        {TEnterPlace::LobbyPassword, false, false, TEnterAction::LobbyPasswordOk},
        {TEnterPlace::LobbyPassword, true, true, TEnterAction::LobbyPasswordOk},
        {TEnterPlace::Password, false, false, TEnterAction::Logon},
        {TEnterPlace::Password, true, true, TEnterAction::Logon},
        {TEnterPlace::Elsewhere, true, true, TEnterAction::Logon},
        {TEnterPlace::Elsewhere, true, false, TEnterAction::None},
        {TEnterPlace::Elsewhere, false, true, TEnterAction::None},
        {TEnterPlace::Elsewhere, false, false, TEnterAction::None},
    };
    for (const EnterCase &c : cases)
        EXPECT_EQ(logon::EnterAction(c.place, c.name, c.password), c.action)
            << int(c.place) << " " << c.name << c.password;
}

TEST(LogonSavedAccount, LastIndexCountsFromOneAndStopsAtTheLastRow) {
    // Index 1 means row 0 and 3 means row 2. An index past the end, such as 9 with 3 rows, is
    // pulled back to the last row. Zero, a negative index or an empty table gives -1, no row.
    const struct {
        int index, rows, row;
    } cases[] = {{0, 3, -1}, {-2, 3, -1}, {1, 3, 0}, {3, 3, 2}, {9, 3, 2}, {1, 0, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(logon::LastAccountRow(c.index, c.rows), c.row) << c.index << "/" << c.rows;
}

TEST(LogonLookups, LobbyAndAccountByExactName) {
    // Two lobbies that differ only in case: a lookup that ignored case would find row 0 for both
    // names.
    MemTable lobbies({{"Name", FieldKind::Text, 32}, {"hp", FieldKind::Text, 1}});
    lobbies.AppendRecord({QByteArray("Games"), QByteArray()});
    lobbies.AppendRecord({QByteArray("games"), QByteArray("1")});
    EXPECT_EQ(logon::ExactLobbyRow(lobbies, "games"), 1);
    EXPECT_EQ(logon::ExactLobbyRow(lobbies, "Games"), 0);
    EXPECT_EQ(logon::ExactLobbyRow(lobbies, "GAMES"), -1);
    MemTable accounts(AccountTableDesign());
    accounts.AppendRecord({QByteArray("Alice")});
    EXPECT_EQ(logon::ExactAccountRow(accounts, "Alice"), 0);
    EXPECT_EQ(logon::ExactAccountRow(accounts, "alice"), -1);
    // The beginning of a name is not enough; the whole name has to match.
    EXPECT_EQ(logon::ExactAccountRow(accounts, "Alic"), -1);
}

TEST(LogonCommand, FieldsInOrderAndNoForgedFields) {
    QByteArray word;
    EXPECT_EQ(FieldsOf(logon::LoginCommand("alice", "secret1", "Games", "MID", ""), &word),
              (QList<QByteArray>{"alice", "secret1", "Games", "MID"}));
    EXPECT_EQ(word, "Login");
    // The two markers would end the password and make the rest a lobby and more.
    const QByteArray forged = QByteArray("pa") + FieldStart + "Private Club" + CommandStart + "x";
    EXPECT_EQ(FieldsOf(logon::LoginCommand("alice", forged, "Games", "MID", "club1")),
              (QList<QByteArray>{"alice", "paPrivate Clubx", "Games", "MID", "club1"}));
    // Typed text: "\u0178" and "\u00A6" are the markers' Windows-1252 characters.
    EXPECT_EQ(logon::WireText(QString::fromUtf8("a\u00A6b\u0178c\u00E9")), "abc\xE9");
}

// The same pattern as the logon rows, with the password typed twice and an address; the name again
// serves as the test's name.
struct NewUserCase {
    const char *name;
    const char *nickname, *password, *password2, *email;
    registration::TCheck check;
    const char *message;
    registration::TFocus focus;
};

class NewUserChecks : public ::testing::TestWithParam<NewUserCase> {};

TEST_P(NewUserChecks, FirstFailingCheckGivesItsMessageAndFocus) {
    const NewUserCase &c = GetParam();
    // The first broken rule wins, so a row's later values may be wrong too without changing the
    // result.
    const registration::TCheck got =
        registration::CheckNewUser(c.nickname, c.password, c.password2, c.email);
    EXPECT_EQ(got, c.check);
    EXPECT_EQ(registration::CheckMessage(got), QString(c.message));
    EXPECT_EQ(registration::CheckFocus(got), c.focus);
}

namespace r = registration;
// The order is nickname length, password length, equal passwords, address, and last the blank in
// the name. "ca rol" has six characters and so passes the length rule, which lets its two rows
// show that a bad address is reported before the blank. The row with differing passwords has an
// empty address and must not get that far.
INSTANTIATE_TEST_SUITE_P(
    Registration, NewUserChecks,
    ::testing::Values(
        NewUserCase{"TwoCharacters", "ab", "", "", "", r::TCheck::BadNickname,
                    "Nickname must be from 3 to 15 char long!", r::TFocus::NameEdit},
        NewUserCase{"SixteenCharacters", "abcdefghijklmnop", "pass55", "pass55", "a@b.c",
                    r::TCheck::BadNickname, "Nickname must be from 3 to 15 char long!",
                    r::TFocus::NameEdit},
        NewUserCase{"ShortPassword", "carol", "pass", "pass", "a@b.c", r::TCheck::BadPassword,
                    "Password must be from 5 char long!", r::TFocus::PassEdit},
        NewUserCase{"PasswordsDiffer", "carol", "pass55", "pass56", "", r::TCheck::PasswordsDiffer,
                    "The two passwords are not the same!", r::TFocus::Pass2Edit},
        NewUserCase{"BadEmail", "carol", "pass55", "pass55", "carol@", r::TCheck::BadEmail,
                    "Please enter valid email address!", r::TFocus::EmailEdit},
        NewUserCase{"EmailBeforeBlank", "ca rol", "pass55", "pass55", "nomail", r::TCheck::BadEmail,
                    "Please enter valid email address!", r::TFocus::EmailEdit},
        NewUserCase{"BlankInName", "ca rol", "pass55", "pass55", "c@x.org",
                    r::TCheck::NameWithBlank, "Please enter valid name without spaces!",
                    r::TFocus::NameEdit},
        NewUserCase{"Valid", "carol", "pass55", "pass55", "c@x.org", r::TCheck::Passed, "",
                    r::TFocus::None}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Registration, CountryCodeByNameInAnyCase) {
    // The code is kept and returned as text, so an unknown or empty name can give an empty text
    // instead of a number. Unlike the lobby lookup, this one ignores case.
    MemTable countries({{"N", FieldKind::Text, 4}, {"Name", FieldKind::Text, 24}});
    countries.AppendRecord({QByteArray("7"), QByteArray("Norway")});
    countries.AppendRecord({QByteArray("12"), QByteArray("Peru")});
    EXPECT_EQ(r::CountryCode(countries, "PERU"), "12");
    EXPECT_EQ(r::CountryCode(countries, "norway"), "7");
    EXPECT_EQ(r::CountryCode(countries, "Chile"), "");
    EXPECT_EQ(r::CountryCode(countries, ""), "");
}

TEST(Registration, AgeRefusesOnlyKeysThatTypeOtherThanDigits) {
    // Delete types "\x7f", Ctrl+V "\x16", Ctrl+A "\x01"; the arrows type nothing.
    for (const char *key : {"0", "5", "9", "12", "\b", "\t", "\r", "\x7f", "\x16", "\x01", ""})
        EXPECT_TRUE(r::AgeKeyAccepted(QString::fromLatin1(key))) << key;
    // Each character counts: one letter spoils "1a", and also the text that starts with a control
    // character.
    for (const char *key : {"a", " ", "-", "+", "1a", "\x16x"})
        EXPECT_FALSE(r::AgeKeyAccepted(QString::fromLatin1(key))) << key;
    // Qt's own digit test accepts this character, so the rule has to be limited to 0 to 9.
    EXPECT_FALSE(r::AgeKeyAccepted(QString::fromUtf8("\u0661"))); // another script's digit
    // A shortcut types nothing, whichever text comes with it.
    EXPECT_TRUE(r::AgeKeyAccepted("v", Qt::ControlModifier));
    EXPECT_TRUE(r::AgeKeyAccepted("a", Qt::ControlModifier | Qt::ShiftModifier));
    // Shift alone makes no shortcut, so its text is still checked.
    EXPECT_FALSE(r::AgeKeyAccepted("A", Qt::ShiftModifier));
}

TEST(Registration, NewUserFieldsInOrder) {
    QByteArray word;
    // Line ends belong to the text and must survive; only the marker in front of "x" is taken out.
    const QByteArray about = QByteArray("two\r\nlines") + FieldStart + "x";
    EXPECT_EQ(
        FieldsOf(r::NewUserCommand("carol", "pass55", "", "Female", "22", about, "c@x.org", "MID"),
                 &word),
        (QList<QByteArray>{"carol", "pass55", "", "Female", "22", "two\r\nlinesx", "c@x.org",
                           "MID"}));
    EXPECT_EQ(word, "NewUser");
}

TEST(WindowLook, TextReadsOnTheEditColour) {
    // Dark colours get white text and light ones black. The two mixed colours show that this is
    // decided by how bright the whole colour is, not just for pure black and white.
    EXPECT_EQ(ReadableTextColor(0x000000), clWhite); // the default black edits
    EXPECT_EQ(ReadableTextColor(0xFFFFFF), clBlack);
    EXPECT_EQ(ReadableTextColor(RGBColor(40, 40, 120)), clWhite);
    EXPECT_EQ(ReadableTextColor(RGBColor(250, 240, 180)), clBlack);
}

} // namespace
