// Shows the room window with users (owner, raised hand, away, framed and coloured names), a
// talker and formatted chat lines on a real display and saves a picture for
// scripts/screenshot.sh room. Skipped unless TRELWYN_ROOM_SCREENSHOT names the file.
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/ChatFormat.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/ui/Res.h"
#include "core/client/pub.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"
#include "tests/windows/UserIconPicture.h"

#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The room's name, rights and page are set on the hidden window, then the users are filled in, and
// the icons and chat lines follow once it is shown.
TEST(RoomScreenshot, RoomWithUsersTalkerAndChat) {
    const QString out = qEnvironmentVariable("TRELWYN_ROOM_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_ROOM_SCREENSHOT to the file for the picture";
    TestDataModule program;
    ASSERT_TRUE(program.Start("alice", "1"));
    auto &dm = program.dm;
    // The window's video link must not reach a server on the fixed port.
    dm->ServerSettings.VideoPort = UnusedLoopbackPort();

    QPointer<TChatForm> w = new TChatForm;
    w->SetRoomName("Lounge");
    w->SetLobbyName("General Chat");
    w->SetMayUseMedia(true);
    w->setWindowTitle("Lounge");
    w->NavigateWebBrowser("http://127.0.0.1/lounge.html");

    struct User {
        const char *name, *owner, *rank, *status, *hand;
        int ncolor, box;
    };
    // Only alice has the owner mark, bob has status 1 for away, and moddy has hand 1. Carol's
    // 65280 is 0x00FF00 for the frame, and erin has a name colour of her own.
    const User users[] = {{"alice", "1", "1", "", "", 0, 0},     {"moddy", "", "2", "", "1", 0, 0},
                          {"deejay", "", "0", "", "", 0, 0},     {"bob", "", "0", "1", "", 0, 0},
                          {"carol", "", "0", "", "", 0, 65280},  {"admin", "", "3", "", "", 0, 0},
                          {"erin", "", "0", "", "", 0x00A5FF, 0}};
    // Users are held in two places that must be filled together: the table keeps the fields to
    // draw, and the model is told of the user by a separate call. The rank is passed to the model
    // and is not written to the table here.
    TRoomUsersModel &model = *dm->RoomUsers;
    MemTable &table = *model.UserTable();
    for (const User &u : users) {
        table.Append();
        table.SetAsString("Name", u.name);
        table.SetAsString("Owner", u.owner);
        table.SetAsString("status", u.status);
        table.SetAsString("hand", u.hand);
        table.SetAsInteger("NColor", u.ncolor);
        table.SetAsInteger("boxcolor", u.box);
        // The owner goes in through AddUserFirst and the others through AddUser. The choice rests
        // on the owner text being exactly 1, so the empty text of the others takes the second
        // branch.
        if (QByteArray(u.owner) == "1")
            model.AddUserFirst(u.name, u.owner, u.rank, "");
        else
            model.AddUser(u.name, u.owner, u.rank, "");
    }
    // The hand field set above is one part of a raised hand. The user's place in the queue is
    // changed by this separate call, which needs moddy to be in the model already.
    model.MoveUserToHandQueue("moddy");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    w->move(0, 0);
    w->SetFrameCaption("Lounge");
    w->SetTalker("deejay");
    // An icon that arrives while the list is shown: beside a plain user and beside the owner.
    for (const char *user : {"alice", "erin"}) {
        // The row found for the name is used as the record position in the table, so the icon name
        // is written to that user's record.
        table.MoveTo(model.UserRow(user));
        table.SetAsString("nicon", "star.bmp");
    }
    // Both users name star.bmp, so this single record supplies the icon for the two of them.
    dm->IconsTable->AppendRecord({QByteArray("star.bmp"), UserIconBmp()});

    TChatStyle bot;
    bot.NameColor = 0x00FFFF;
    bot.TextColor = 0xFFC080;
    w->AppendChatLine("deejay",
                      FormatChatLine("Now playing: a long tone at 440 Hz", bot, "deejay"));
    TChatStyle own;
    own.Italic = true;
    w->AppendChatLine("alice", FormatChatLine("Sounds good, deejay!", own, "alice"));
    // Ready markup with its own name part and colours, in contrast to the two lines above that
    // FormatChatLine builds.
    w->AppendChatLine("moddy",
                      "<font face=\"Tahoma\" size=\"3\" color=\"#00ffff\">moddy: </font><font "
                      "face=\"Tahoma\" size=\"3\" color=\"#ff8080\">Hands up for the next "
                      "song.</font>");
    w->Chat->SendMemo->setPlainText("typing a reply...");
    // A failed save is recorded without leaving the test, so the window is still deleted and the
    // global pointers are still cleared.
    EXPECT_TRUE(ScreenPicture(w).save(out));
    delete w;
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
