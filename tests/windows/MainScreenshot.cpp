// Shows the lobby window with rooms, users, formatted chat lines and a running ticker on a real
// display and saves a picture for scripts/screenshot.sh main. Skipped unless
// TRELWYN_MAIN_SCREENSHOT names the file for the picture.
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/ChatFormat.h"
#include "core/client/Data.h"
#include "core/ui/Res.h"
#include "core/client/pub.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"
#include "windows/ChatView.h"
#include "windows/InfoTicker.h"
#include "windows/Main.h"
#include "tests/windows/UserIconPicture.h"

#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Users are put in the table before the window exists, while the icon, lobbies, rooms and chat
// lines are added once it is on screen. The picture so covers both the first fill of the list and
// its later updates.
TEST(MainScreenshot, LobbyWithRoomsUsersAndChat) {
    const QString out = qEnvironmentVariable("TRELWYN_MAIN_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_MAIN_SCREENSHOT to the file for the picture";
    TestDataModule program;
    ASSERT_TRUE(program.Start("alice", "1"));
    auto &dm = program.dm;

    struct User {
        const char *name, *type, *box, *status;
        int ncolor;
    };
    // The box colour is kept as decimal text: 65280 is 0x00FF00, a pure green. An empty text also
    // goes through SafeStrToInt on its way to the integer field.
    const User users[] = {{"alice", "1", "", "online", 0},      {"moddy", "2", "", "online", 0},
                          {"admin", "3", "", "online", 0},      {"bob", "0", "", "AFK", 0},
                          {"carol", "0", "65280", "online", 0}, {"dave", "4", "", "online", 0},
                          {"erin", "0", "", "online", 0x00A5FF}};
    for (const User &u : users) {
        // Append starts a new record and makes it the current one, and the setters below write to
        // that record.
        dm->AUserTable->Append();
        dm->AUserTable->SetAsString("Name", u.name);
        dm->AUserTable->SetAsString("Typ", u.type);
        dm->AUserTable->SetAsString("Status", u.status);
        dm->AUserTable->SetAsInteger("boxcolor", SafeStrToInt(u.box));
        dm->AUserTable->SetAsInteger("ncolor", u.ncolor);
    }

    QPointer<TMainForm> w = new TMainForm;
    w->setWindowTitle("alice");
    w->SetFrameCaption("alice");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    // An icon that arrives while the list is shown.
    ASSERT_TRUE(dm->AUserTable->Locate("Name", "erin"));
    // Locate has made erin's record the current one, so the icon name lands there. The name is set
    // before the icon's own record exists, so the picture has to turn up in a list that is already
    // shown.
    dm->AUserTable->SetAsString("nicon", "star.bmp");
    dm->IconsTable->AppendRecord({QByteArray("star.bmp"), UserIconBmp()});
    for (const char *lobby : {"General Chat", "Games", "Private Club"})
        w->AddLobbyBoxItem(lobby);
    w->SelectLobbyBoxItem(0);
    struct Room {
        const char *name, *lock;
    };
    for (const Room &r : {Room{"Lounge", "0"}, Room{"Music", "0"}, Room{"Chess Club", "1"},
                          Room{"Late Night Talk", "0"}, Room{"Staff", "1"}}) {
        // A room is entered twice, as a record in the table and as an item in the list. The lock
        // goes in as text here and as a number below, from the same value, so that the two agree.
        w->RoomsTable()->AppendRecord(
            {QByteArray(r.name), QByteArray("3"), QByteArray(), QByteArray(r.lock)});
        w->AddRoomItem(r.name, SafeStrToInt(r.lock));
    }

    TChatStyle bot;
    bot.NameColor = 0x00FFFF; // yellow
    // Red is in the low byte, as the yellow above shows, so this is red 0x80, green 0xC0 and blue
    // 0xFF, a light blue.
    bot.TextColor = 0xFFC080;
    w->AppendChatLine("bob", FormatChatLine("Hello everybody, welcome to the lobby!", bot, "bob"));
    // The same style is used again with bold added, so the two lines from bob differ in weight but
    // not in colour.
    bot.Bold = true;
    w->AppendChatLine(
        "bob", FormatChatLine(AutoLinkFirstUrl("The rules are at http://example.org/rules today"),
                              bot, "bob"));
    TChatStyle own;
    own.Italic = true;
    w->AppendChatLine("alice", FormatChatLine("Hi bob, thanks! Anyone for chess?", own, "alice"));
    // This line is passed as finished markup and does not go through FormatChatLine. The script
    // element inside it lets the picture show what the view makes of such a tag.
    w->AppendChatLine("moddy",
                      "<font face=\"Tahoma\" size=\"3\" color=\"#00ffff\">moddy: </font><font "
                      "face=\"Tahoma\" size=\"3\" color=\"#ff8080\">Chess Club opens at 8."
                      "<script>alert(1)</script></font>");
    w->Chat->SendMemo->setPlainText("typing a reply...");
    w->StartInfoTicker("Welcome to Trelwyn! Rooms: Lounge...  Music...  Chess Club...");
    // Calling the timer's handler 60 times moves the ticker on without waiting for real ticks. It
    // is then stopped before the picture is taken.
    for (int i = 0; i < 60; ++i)
        w->InfoPanel->ScrollTimerTimer();
    w->InfoPanel->Stop();
    // EXPECT and not ASSERT, so a failed save still reaches the clean-up below.
    EXPECT_TRUE(ScreenPicture(w).save(out));
    delete w;
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
