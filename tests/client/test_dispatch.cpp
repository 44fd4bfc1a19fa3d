// The dispatcher's reading loop and the handlers of the connection and the logon, fed payloads
// directly (replies go to a socket that is not connected and are covered end to end).
#include "tests/support/DispatchFakes.h"

#include "core/net/ComClient.h"
#include "core/wire/TableFile.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace fakes;

namespace {

// A frame payload carrying the command text in one enciphered record.
QByteArray Payload(const QByteArray &commandText) { return EncodeCommand(commandText).mid(8); }

// The field order is what the logon tests rely on when they read values back: after "OK" come
// name, password, country code, user type, age, red dot digits, name colour, icon, box colour and
// lobby. Changing a constant here breaks the expectations of RLoginRecordsTheIdentityAndTheOwnRow.
QByteArray RLoginOk(const QByteArray &name, const QByteArray &type,
                    const QByteArray &lobby = "General Chat") {
    return MakeCommand("RLogin", {"OK", name, "secret1", "7", type, "24", "1010", "255",
                                  "Smile.BMP", "65280", lobby});
}

class Dispatch : public DataModuleFixture {
protected:
    // One call is one payload, however many commands are joined in the text. Tests about what
    // follows a failed or closing command depend on this: joined commands share the fate of the
    // payload, while a second call starts afresh.
    void Read(const QByteArray &commandText) {
        dm->MainClientRead(nullptr, &socket, Payload(commandText));
    }
    // Gives the texts in the order the boxes were shown, so comparing the whole list also proves
    // that no further box appeared. The kind of a box is not part of it and is checked through
    // dialogs.shown.
    QStringList Boxes() const {
        QStringList out;
        for (const auto &s : dialogs.shown)
            out << s.text;
        return out;
    }
    // The raw pointer is good only while the window lives. A test whose command closes the logon
    // window watches it through a QPointer or through logons instead.
    LogonWindow *NewLogon() {
        auto *w = new LogonWindow;
        logons.append(w);
        return w;
    }
    // Joins columns 0 and 1 of a row with a slash, so RLob with "Club" and "1" reads "Club/1", and
    // an empty second field leaves "General Chat/".
    QStringList Lobbies() const {
        QStringList out;
        for (int r = 0; r < dm->LobbyTable->RecordCount(); ++r)
            out << Ansi(dm->LobbyTable->Text(r, 0)) + "/" + Ansi(dm->LobbyTable->Text(r, 1));
        return out;
    }

    boxes::TScriptedBoxes dialogs;
    TClientWinSocket socket;
};

// The third command differs from the first in case alone and counts as the same lobby. Table and
// logon window both keep the spelling that came first.
TEST_F(Dispatch, RLobAddsEachLobbyOnce) {
    LogonWindow *logon = NewLogon();
    Read(MakeCommand("RLob", {"General Chat", ""}) + MakeCommand("RLob", {"Club", "1"}) +
         MakeCommand("RLob", {"general chat", ""}));
    EXPECT_EQ(Lobbies(), (QStringList{"General Chat/", "Club/1"}));
    EXPECT_EQ(logon->lobbies, (QStringList{"General Chat", "Club"}));
}

// Byte 9F opens a command and A6 ends its word and its fields. The first payload holds a command
// that adds no lobby. In the second, three other bytes stand before the 9F and do not hide the
// command, and RLob still adds "Z" although its second field is absent. The lengths 3 and 11 are
// the exact byte counts.
TEST_F(Dispatch, ShortClearPayloadIsCommandText) {
    LogonWindow *logon = NewLogon();
    dm->MainClientRead(nullptr, &socket, QByteArray("\x9Fp\xA6", 3));
    dm->MainClientRead(nullptr, &socket, QByteArray("\xAA\xB4\xBE\x9FRLob\xA6Z\xA6", 11));
    EXPECT_EQ(logon->lobbies, QStringList{"Z"});
}

// The flag says whether the address must reach the browser. The error box and the closing of the
// logon window are expected in either case.
struct VinvCase {
    const char *address;
    bool opened;
};

class VinvAddresses : public Dispatch, public ::testing::WithParamInterface<VinvCase> {};

TEST_P(VinvAddresses, OnlyWebPagesGoToTheBrowserAndTheRestIsDropped) {
    LogonWindow *logon = NewLogon();
    // The handler gets the window closed, so the test must not touch the raw pointer afterwards;
    // the QPointer turns null when the window is destroyed.
    QPointer<LogonWindow> alive(logon);
    // RLob stands in the same payload on purpose: an empty lobby table afterwards shows that the
    // reading loop stopped at VINV.
    Read(MakeCommand("VINV", {GetParam().address}) + MakeCommand("RLob", {"Late", ""}));
    EXPECT_EQ(urls.opened.size(), GetParam().opened ? 1 : 0);
    EXPECT_EQ(Boxes(),
              QStringList{"Your client version can't work! Please download a new version!"});
    EXPECT_EQ(dialogs.shown.value(0).kind, boxes::TBoxKind::Error);
    EXPECT_TRUE(dm->LobbyTable->IsEmpty()) << "nothing after VINV is handled";
    EXPECT_TRUE(WindowGone(alive)) << "the logon window closes";
}

INSTANTIATE_TEST_SUITE_P(Addresses, VinvAddresses,
                         ::testing::Values(VinvCase{"http://127.0.0.1/new.html", true},
                                           VinvCase{"HTTPS://127.0.0.1/new", true},
                                           VinvCase{"ftp://127.0.0.1/new.exe", false},
                                           VinvCase{"file:///etc/passwd", false},
                                           VinvCase{"javascript:alert(1)", false},
                                           VinvCase{"mailto:x@example.org", false},
                                           VinvCase{"", false}));

// A refusal carries no fields after "NO". It must leave no trace of a logon: no main window and no
// own name.
TEST_F(Dispatch, RLoginRefusedShowsOnlyTheBox) {
    Read(MakeCommand("RLogin", {"NO"}));
    EXPECT_EQ(Boxes(), QStringList{"Name or Password incorrect!"});
    EXPECT_EQ(dialogs.shown.value(0).kind, boxes::TBoxKind::Information);
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(dm->OwnName.isEmpty());
}

// One flag may stand for several menu items: adminsPack is checked on both jm1 and oul, globalKick
// on dcv1.
struct MenuCase {
    const char *type;
    bool adminsPack, globalKick;
};

class RLoginMenus : public Dispatch, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RLoginMenus, FollowTheUserType) {
    Read(RLoginOk("alice", GetParam().type));
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(main->MenuVisible(TMainMenuItem::jm1), GetParam().adminsPack);
    EXPECT_EQ(main->MenuVisible(TMainMenuItem::dcv1), GetParam().globalKick);
    EXPECT_EQ(main->MenuVisible(TMainMenuItem::oul), GetParam().adminsPack);
}

// Type 3 gets both groups. Type 4 gets dcv1 without the other two items, so the rights do not
// simply grow with the number.
INSTANTIATE_TEST_SUITE_P(Types, RLoginMenus,
                         ::testing::Values(MenuCase{"0", false, false}, MenuCase{"2", false, false},
                                           MenuCase{"3", true, true}, MenuCase{"4", false, true}));

// RLob comes before RLogin because the main window's lobby box is filled from lobbies already
// known, and the lobby named by the logon is then looked up in that box.
TEST_F(Dispatch, RLoginRecordsTheIdentityAndTheOwnRow) {
    NewLogon();
    Read(MakeCommand("RLob", {"General Chat", ""}) + RLoginOk("alice", "1"));
    EXPECT_EQ(dm->OwnName, "alice");
    EXPECT_EQ(dm->Password, "secret1");
    EXPECT_EQ(dm->CountryCode, "7");
    EXPECT_EQ(dm->UserType, "1");
    EXPECT_EQ(dm->Age, "24");
    // The digits "1010" map to the flags by position: 1 sets flags 0 and 2, 0 leaves flags 1 and 3
    // clear.
    EXPECT_TRUE(dm->RedDotFlags[0] && !dm->RedDotFlags[1] && dm->RedDotFlags[2] &&
                !dm->RedDotFlags[3]);
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "alice");
    EXPECT_EQ(main->frameCaption, "alice");
    // A node reads as name, slash, user type, so user type "1" gives "alice/1".
    EXPECT_EQ(LobbyNodes(), QList<QByteArray>{"alice/1"});
    EXPECT_EQ(main->lobbyBox, QStringList{"General Chat"});
    EXPECT_EQ(main->selectedLobby, "General Chat");
    // Choosing the lobby clears the room list once. The tests below use this count to tell whether
    // a lobby was chosen at all.
    EXPECT_EQ(main->roomClears, 1);

    // The upper-case name shows that the lookup ignores case. Locate also makes the found row the
    // current one, and the three reads below take their values from it.
    ASSERT_TRUE(dm->AUserTable->Locate("Name", "ALICE"));
    EXPECT_EQ(dm->AUserTable->AsInteger("ncolor"), 255);
    EXPECT_EQ(dm->AUserTable->AsInteger("boxcolor"), 65280);
    // The icon was sent as "Smile.BMP" and is stored in lower case.
    EXPECT_EQ(dm->AUserTable->AsString("nicon"), "smile.bmp");

    // "Save password" was checked: the account is saved, its password protected.
    ASSERT_TRUE(dm->AccountTable->Locate("Name", "alice"));
    EXPECT_EQ(AccountPassword(*dm->AccountTable), "secret1");
    QFile file(ProgramPath("Data\\user.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("secret1"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(WindowGone(logons.last())) << "the logon window closes";
}

// The lobby box holds "General Chat" but the logon names "Elsewhere". The logon still opens the
// main window; it just selects no lobby, and the room list is left alone.
TEST_F(Dispatch, RLoginForAnUnlistedLobbyAsksForNoRooms) {
    Read(MakeCommand("RLob", {"General Chat", ""}) + RLoginOk("alice", "0", "Elsewhere"));
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->selectedLobby.isEmpty());
    EXPECT_EQ(main->roomClears, 0);
}

// The selection takes the spelling of the box, "General Chat", not the one in the logon reply.
TEST_F(Dispatch, RLoginFindsItsLobbyInTheBoxWithoutRegardToCase) {
    Read(MakeCommand("RLob", {"General Chat", ""}) + RLoginOk("alice", "0", "GENERAL chat"));
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(main->selectedLobby, "General Chat");
    EXPECT_EQ(main->roomClears, 1);
}

// "Alice" matches the second row, "alice", without regard to case. The first line of opt.dat is
// therefore "2": the index counts from 1. The record count staying at 2 shows that no second row
// was added for the other spelling.
TEST_F(Dispatch, RLoginOfASavedAccountWritesItsIndex) {
    for (const char *name : {"zed", "alice"}) {
        dm->AccountTable->Append();
        dm->AccountTable->SetAsString("Name", name);
    }
    Read(RLoginOk("Alice", "0"));
    QFile opt(ProgramPath("Data\\opt.dat"));
    ASSERT_TRUE(opt.open(QIODevice::ReadOnly));
    EXPECT_EQ(SplitLines(opt.readAll()).value(0), "2");
    EXPECT_EQ(dm->AccountTable->RecordCount(), 2);
}

TEST_F(Dispatch, RNewUserSavesTheAccountAndLogsOn) {
    Read(MakeCommand("RLob", {"General Chat", ""}) +
         MakeCommand("RNewUser", {"OK", "newbie", "pass55", "3", "0", "19", "0000"}));
    EXPECT_EQ(dm->OwnName, "newbie");
    ASSERT_TRUE(dm->AccountTable->Locate("Name", "newbie"));
    EXPECT_EQ(AccountPassword(*dm->AccountTable), "pass55");
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(main->windowTitle(), "newbie");
    // The lobby shows the new user as after a logon: its caption and its own row.
    EXPECT_EQ(main->frameCaption, "newbie");
    EXPECT_EQ(LobbyNodes(), QList<QByteArray>{"newbie/0"});
    ASSERT_TRUE(dm->AUserTable->Locate("Name", "newbie"));
    EXPECT_EQ(dm->AUserTable->AsString("Country"), "3");
    EXPECT_EQ(dm->AUserTable->AsString("Typ"), "0");
    EXPECT_EQ(main->selectedLobby, "General Chat");
}

TEST_F(Dispatch, RNewUserRefused) {
    Read(MakeCommand("RNewUser", {"NO"}));
    EXPECT_EQ(Boxes(), QStringList{"NickName allready exists!"});
    EXPECT_TRUE(main.isNull());
}

// Byte E9 must come out as the single character é, and the tags must stay visible as characters. A
// box that treated the text as markup would lose them.
TEST_F(Dispatch, TechMsgShowsTheServerTextAsItStands) {
    Read(MakeCommand("TechMsg", {"Restart at <b>10</b> \xE9t\xE9"}));
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8("Restart at <b>10</b> \u00e9t\u00e9")});
}

TEST_F(Dispatch, WKickWritesTheAddressFileAndClosesTheMainWindow) {
    Read(RLoginOk("alice", "0"));
    // Taken before the kick, because the kick destroys the window that main refers to.
    QPointer<MainWindow> w = main;
    Read(MakeCommand("WKick", {}));
    QFile addr(ProgramPath("Data\\addr.dat"));
    ASSERT_TRUE(addr.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = SplitLines(addr.readAll());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "127.0.0.1");
    EXPECT_EQ(lines[2], "9999");
    EXPECT_TRUE(Boxes().contains("Warning!!! Your account has been kicked from the server. "
                                 "Please read the Terms of service!"));
    EXPECT_TRUE(WindowGone(w));
}

// Without a row for "alice" in the account table the reply is dropped whole: the own name stays,
// and not even the confirmation box is shown.
TEST_F(Dispatch, RSetInfoWithoutSavedAccountChangesNothing) {
    dm->OwnName = "alice";
    Read(MakeCommand("RSetInfo", {"alicia", "2", "F", "30", "newpass"}));
    EXPECT_EQ(dm->OwnName, "alice");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The reply carries name, country code, sex, age and password, so the password is last here and
// not second as in RLogin. The new name has to reach four places: the own name, the saved account,
// the user table and the lobby node.
TEST_F(Dispatch, RSetInfoRenamesTheOwnUser) {
    NewLogon(); // its "Save password" saves the account at logon
    Read(RLoginOk("alice", "0"));
    ASSERT_TRUE(dm->AccountTable->Locate("Name", "alice"));
    Read(MakeCommand("RSetInfo", {"alicia", "2", "F", "30", "newpass"}));
    EXPECT_EQ(dm->OwnName, "alicia");
    EXPECT_EQ(dm->Password, "newpass");
    EXPECT_TRUE(dm->AccountTable->Locate("Name", "alicia"));
    // Reads the row that Locate has just made current, so the order of these two lines matters.
    EXPECT_EQ(AccountPassword(*dm->AccountTable), "newpass");
    EXPECT_TRUE(dm->AUserTable->Locate("Name", "alicia"));
    ASSERT_FALSE(main.isNull());
    // The reply has no user type, so the node keeps type 0 from the logon under its new name.
    EXPECT_EQ(LobbyNodes(), QList<QByteArray>{"alicia/0"});
    EXPECT_EQ(Boxes().value(0), "You Info Updated");
    EXPECT_EQ(dialogs.shown.value(0).kind, boxes::TBoxKind::Plain);
}

// Records which of the two show methods was called, by the first word of the list, together with
// its arguments. One comparison then checks both the choice and the values.
class InfoWindow : public WindowBase, public IInfoWindow {
public:
    InfoWindow() { setObjectName(FormNames::InfoForm); }
    void SetFrameCaption(const QString &caption) override { frameCaption = caption; }
    void ShowUserInfo(const QString &name, const QString &country, const QString &sex,
                      const QString &age, const QString &about) override {
        shown = QStringList{"other", name, country, sex, age, about};
    }
    // The two indices are stored as text so that they fit the same list; an index of -1 is seen as
    // "-1".
    void ShowOwnInfo(const QString &name, int countryIndex, int sexIndex, const QString &age,
                     const QString &about, const QString &password) override {
        shown = QStringList{
            "own", name,    QString::number(countryIndex), QString::number(sexIndex), age,
            about, password};
    }
    QString frameCaption;
    QStringList shown;
};

struct InfoCase {
    const char *name, *country, *sex;
    QStringList shown;
};

class RGetInfoCases : public Dispatch, public ::testing::WithParamInterface<InfoCase> {
protected:
    // The test body does not load the countries itself, so the file must already lie under the
    // root folder when the data module reads it.
    void BeforeCreate() override {
        // Country codes and names, as "Data\country.dat" brings them.
        MemTable countries({{"N", FieldKind::Text, 4}, {"Name", FieldKind::Text, 24}});
        countries.AppendRecord({QByteArray("1"), QByteArray("Iceland")});
        countries.AppendRecord({QByteArray("2"), QByteArray("Malta")});
        QDir(root.path()).mkpath("Data");
        ASSERT_TRUE(SaveTableFile(countries, ResolveUnder(root.path(), "Data\\country.dat")));
    }
};

TEST_P(RGetInfoCases, ShowsTheOtherOrTheOwnInformation) {
    dm->OwnName = "alice";
    dm->Password = "secret1";
    InfoWindow *info = nullptr;
    // The maker leaves the pointer in the local variable as well as returning it, which is how the
    // test gets at a window created inside the handler.
    dm->CreateInfoWindow = [&] { return info = new InfoWindow; };
    Read(MakeCommand("RGetInfo",
                     {GetParam().name, GetParam().country, GetParam().sex, "30", "about me"}));
    ASSERT_TRUE(info);
    // Takes ownership only after the null check, so the window is deleted at the end of the test
    // even if an expectation fails.
    std::unique_ptr<InfoWindow> owned(info);
    EXPECT_EQ(info->windowTitle(), GetParam().name);
    EXPECT_EQ(info->frameCaption, GetParam().name);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->shown, GetParam().shown);
}

// For another user the code is turned into a name: "2" gives "Malta", the unknown "9" an empty
// text. For the own user it is turned into a row index counted from 0: "2" gives 1, the unknown
// "x" gives -1. Sex "M" is "Male" or index 1; "F" is "Female" or index 2, and an empty sex shows
// as "Female". The name must match the own name in case too, so "Alice" counts as another user.
INSTANTIATE_TEST_SUITE_P(
    Info, RGetInfoCases,
    ::testing::Values(
        InfoCase{"bob", "2", "M", {"other", "bob", "Malta", "Male", "30", "about me"}},
        InfoCase{"bob", "9", "F", {"other", "bob", "", "Female", "30", "about me"}},
        InfoCase{"bob", "1", "", {"other", "bob", "Iceland", "Female", "30", "about me"}},
        InfoCase{"alice", "2", "M", {"own", "alice", "1", "1", "30", "about me", "secret1"}},
        InfoCase{"alice", "x", "F", {"own", "alice", "-1", "2", "30", "about me", "secret1"}},
        InfoCase{"Alice", "1", "M", {"other", "Alice", "Iceland", "Male", "30", "about me"}}));

TEST_F(Dispatch, DisconnectEmptiesTheLobbyListsAndStartsTheWait) {
    Read(MakeCommand("RLob", {"General Chat", ""}) + RLoginOk("alice", "0"));
    ASSERT_FALSE(dm->LobbyTable->IsEmpty());
    dm->MainClientDisconnect(nullptr, &socket);
    EXPECT_TRUE(dm->LobbyTable->IsEmpty());
    EXPECT_TRUE(dm->AUserTable->IsEmpty());
    EXPECT_TRUE(dm->WaitTimer->isActive());
    // Keeps the timer from firing once the test has seen that it was started.
    dm->WaitTimer->stop();
}

// The disconnect road runs from a timer: what the windows it makes or closes raise stays in the
// data module instead of crossing the event loop, and is reported as a warning.
TEST_F(Dispatch, FailingWindowOnTheDisconnectRoadStaysInTheDataModule) {
    // The return type is spelled out because a body that just throws would be deduced as returning
    // void, which does not suit a maker that returns a window.
    dm->CreateLogonWindow = []() -> QObject * { throw std::runtime_error("logon window failed"); };
    dm->MainClientDisconnect(nullptr, &socket);
    ASSERT_TRUE(dm->WaitTimer->isActive());
    WarningRecorder warnings;
    // Called directly instead of waiting for the timer to run out. The handler has to stop the
    // timer even though making the window fails, as the next check shows.
    EXPECT_NO_THROW(dm->WaitTimerTimer());
    EXPECT_FALSE(dm->WaitTimer->isActive());
    EXPECT_EQ(warnings.Warnings(),
              QStringList{"reconnect: showing the logon window failed: logon window failed"});
}

// A handler that fails ends its payload: the rows stored before stay, later commands are
// dropped, and the next payload is handled as usual.
TEST_F(Dispatch, FailingHandlerEndsOnlyItsPayload) {
    LogonWindow *logon = NewLogon();
    // Stands in for a window that fails halfway through a payload: "a" passes, "boom" throws.
    logon->onAddLobby = [](const QString &name) {
        if (name == "boom")
            throw std::runtime_error("window failed");
    };
    WarningRecorder warnings;
    EXPECT_NO_THROW(Read(MakeCommand("RLob", {"a", ""}) + MakeCommand("RLob", {"boom", ""}) +
                         MakeCommand("RLob", {"c", ""})));
    // "boom/" is in the table because the row is stored before the window is told of it. "c" is
    // absent because it followed in the same payload.
    EXPECT_EQ(Lobbies(), (QStringList{"a/", "boom/"}));
    EXPECT_EQ(warnings.Warnings(),
              QStringList{"chat connection: command RLob failed: window failed"});
    Read(MakeCommand("RLob", {"d", ""}));
    EXPECT_EQ(Lobbies(), (QStringList{"a/", "boom/", "d/"}));
}

// Command words are matched exactly, unlike the lobby names they carry, where case is ignored.
TEST_F(Dispatch, WordsMatchOnlyInTheirOwnCase) {
    LogonWindow *logon = NewLogon();
    Read(MakeCommand("rlob", {"x", ""}) + MakeCommand("RLOB", {"y", ""}));
    EXPECT_TRUE(logon->lobbies.isEmpty());
}

// A file the handlers write is made a folder, so that no write of it succeeds (even as root).
void BlockFile(const QString &name) {
    const QString path = ProgramPath(name);
    // A folder cannot be made where a file of that name stands, so an existing file goes first.
    // The result is not checked, since the file may well be absent.
    QFile::remove(path);
    // A failed ASSERT leaves just this helper. The calling test is marked as failed but runs on.
    ASSERT_TRUE(QDir().mkpath(path));
}

// The command member is a key, not the text to send: the test body turns it into a full command.
// The boxes list holds the expected texts in order, with nothing else allowed between them.
struct WriteFailureCase {
    const char *name;
    const char *blockedFile;
    bool accountSaved; // alice's account is in the table before the command
    const char *command;
    QStringList boxes;
};

class WriteFailures : public Dispatch, public ::testing::WithParamInterface<WriteFailureCase> {};

// A file the user's own action writes (logon with "Save password", registration, an information
// change) that cannot be written is told to the user; the command goes on as it would.
TEST_P(WriteFailures, AreToldToTheUser) {
    const WriteFailureCase &c = GetParam();
    NewLogon(); // "Save password" checked
    if (c.accountSaved) {
        // The row is put into the table without being written to a file, so the write that fails
        // later is the handler's own.
        dm->AccountTable->AppendRecord({QByteArray("alice")});
        dm->OwnName = "alice";
    }
    BlockFile(c.blockedFile);
    QByteArray command = c.command;
    // The variable starts as the key and is replaced by the full command text. A key other than
    // "RLogin" or "RNewUser" ends as RSetInfo, so a new case with another command needs its own
    // branch.
    if (command == "RLogin")
        command = RLoginOk("alice", "0");
    else if (command == "RNewUser")
        command = MakeCommand("RNewUser", {"OK", "alice", "pass55", "3", "0", "19", "0000"});
    else
        command = MakeCommand("RSetInfo", {"alice", "2", "F", "30", "newpass"});
    Read(MakeCommand("RLob", {"General Chat", ""}) + command);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(dialogs.shown.value(0).kind, boxes::TBoxKind::Error);
    EXPECT_EQ(dm->OwnName, "alice");
    EXPECT_TRUE(dm->AccountTable->Locate("Name", "alice")) << "the row stays in the table";
}

// Which file a logon writes depends on the account: a new one goes to user.dat, one already in the
// table leads to opt.dat. In the information change the error box comes first and the confirmation
// still follows. The names given by the lambda become parts of test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteFailures,
    ::testing::Values(WriteFailureCase{"LogonSavingThePassword",
                                       "Data\\user.dat",
                                       false,
                                       "RLogin",
                                       {"The file \"Data\\user.dat\" could not be written."}},
                      WriteFailureCase{"LogonOfASavedAccount",
                                       "Data\\opt.dat",
                                       true,
                                       "RLogin",
                                       {"The file \"Data\\opt.dat\" could not be written."}},
                      WriteFailureCase{"Registration",
                                       "Data\\user.dat",
                                       false,
                                       "RNewUser",
                                       {"The file \"Data\\user.dat\" could not be written."}},
                      WriteFailureCase{"InformationChange",
                                       "Data\\user.dat",
                                       true,
                                       "RSetInfo",
                                       {"The file \"Data\\user.dat\" could not be written.",
                                        "You Info Updated"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The kick is the server's doing: a failed "Data\addr.dat" is a warning, and the kick goes on.
TEST_F(Dispatch, WKickWithoutTheAddressFileWarnsAndStillKicks) {
    Read(RLoginOk("alice", "0"));
    QPointer<MainWindow> w = main;
    BlockFile("Data\\addr.dat");
    WarningRecorder warnings;
    Read(MakeCommand("WKick", {}));
    EXPECT_TRUE(warnings.Warnings().contains("WKick: Data\\addr.dat was not written"));
    // The single box is the kick notice: the failed file adds a warning to the log but no box for
    // the user.
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(WindowGone(w));
}

// Since an empty mainBoxBefore means that there is no main window, a main window with an empty box
// cannot be expressed as a case.
struct LobbyBoxCase {
    const char *name;
    QStringList mainBoxBefore; // empty: no main window
    bool console;
    QList<QByteArray> lobbyRows;
    QStringList mainBoxAfter;
    QStringList consoleBoxes;
};

class FillLobbyBoxes : public Dispatch, public ::testing::WithParamInterface<LobbyBoxCase> {};

// Called twice with the same table, as a logon and then the console's show would: the main
// window's box keeps what it had and gains each missing lobby once; the console's boxes are
// emptied and refilled.
TEST_P(FillLobbyBoxes, ListEachLobbyOnce) {
    const LobbyBoxCase &c = GetParam();
    std::unique_ptr<MainWindow> mainWindow;
    if (!c.mainBoxBefore.isEmpty()) {
        mainWindow = std::make_unique<MainWindow>();
        mainWindow->lobbyBox = c.mainBoxBefore;
    }
    std::unique_ptr<ConsoleWindow> console;
    if (c.console) {
        console = std::make_unique<ConsoleWindow>();
        // This entry is in no lobby table, so its absence afterwards proves that the boxes were
        // emptied before they were filled.
        console->lobbyBoxes = {"stale"};
    }
    for (const QByteArray &lobby : c.lobbyRows)
        dm->LobbyTable->AppendRecord({lobby, QByteArray()});
    dm->FillLobbyBoxes();
    dm->FillLobbyBoxes();
    if (mainWindow) {
        EXPECT_EQ(mainWindow->lobbyBox, c.mainBoxAfter);
    }
    if (console) {
        EXPECT_EQ(console->lobbyBoxes, c.consoleBoxes);
    }
}

// In RowsOfOneName the rows are Games, Games, Club. The main window has Club and gains Games; the
// console is emptied and gets Games, then Club. Names are compared with case here, so "Music" and
// "music" both stay, unlike in RLob. With an empty table nothing is touched, and even the console
// keeps "stale".
INSTANTIATE_TEST_SUITE_P(
    Boxes, FillLobbyBoxes,
    ::testing::Values(
        LobbyBoxCase{
            "NoLobbiesChangeNothing", {"General Chat"}, true, {}, {"General Chat"}, {"stale"}},
        LobbyBoxCase{"CaseMakesANewName",
                     {"General Chat"},
                     true,
                     {"General Chat", "Music", "music"},
                     {"General Chat", "Music", "music"},
                     {"General Chat", "Music", "music"}},
        LobbyBoxCase{"RowsOfOneName",
                     {"Club"},
                     true,
                     {"Games", "Games", "Club"},
                     {"Club", "Games"},
                     {"Games", "Club"}},
        LobbyBoxCase{"ConsoleAlone", {}, true, {"A", "B"}, {}, {"A", "B"}},
        LobbyBoxCase{"MainWindowAlone", {"A"}, false, {"B", "A"}, {"A", "B"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RoadCase {
    const char *name;
    bool mainWindow;
    int logonBefore; // 0 none, 1 shown, 2 hidden (the tray menu's Hide)
};

class DisconnectRoad : public Dispatch, public ::testing::WithParamInterface<RoadCase> {};

// The reconnect timer fired: the main window closes knowing it closes for the reconnect, and
// one logon window is shown and connecting: the existing one, shown or hidden, else a new one.
TEST_P(DisconnectRoad, EndsWithOneLogonWindowConnecting) {
    const RoadCase &c = GetParam();
    dm->ServerPort = 1; // nothing listens there: the attempt is refused
    QPointer<MainWindow> mainWindow;
    if (c.mainWindow) {
        mainWindow = new MainWindow;
        mainWindow->show();
    }
    if (c.logonBefore) {
        LogonWindow *logon = NewLogon();
        logon->show();
        // Drops what showing the window may have recorded, so that the first status read at the
        // end belongs to the reconnect.
        logon->statuses.clear();
        if (c.logonBefore == 2)
            dm->Hide1Click();
        // Confirms that hiding worked, as otherwise the hidden case would merely repeat the shown
        // one. For a shown window it holds trivially.
        ASSERT_FALSE(logon->isVisible() && c.logonBefore == 2);
    }
    dm->MainClientDisconnect(nullptr, &socket);
    dm->WaitTimerTimer();
    EXPECT_FALSE(dm->WaitTimer->isActive());
    if (c.mainWindow) {
        // The window has to outlive the handler for a moment: the flag is read from it here, and
        // its destruction is checked afterwards.
        ASSERT_FALSE(mainWindow.isNull());
        EXPECT_TRUE(mainWindow->closedForReconnect);
        EXPECT_TRUE(WindowGone(mainWindow));
    }
    // Holds also where NewLogon was not called: a window made by the data module ends up in this
    // list too. A second window beside an existing one would make it 2.
    ASSERT_EQ(logons.size(), 1);
    ASSERT_TRUE(Logon());
    EXPECT_TRUE(Logon()->isVisible());
    EXPECT_EQ(Logon()->statuses.value(0), "Lookup...");
    EXPECT_EQ(Windows().Find(FormNames::FirstForm), Logon());
}

INSTANTIATE_TEST_SUITE_P(Roads, DisconnectRoad,
                         ::testing::Values(RoadCase{"MainWindowOpen", true, 0},
                                           RoadCase{"LogonWindowShown", false, 1},
                                           RoadCase{"LogonWindowHidden", false, 2},
                                           RoadCase{"BothHidden", true, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
