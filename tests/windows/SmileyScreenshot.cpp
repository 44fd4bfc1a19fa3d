// Pictures for scripts/screenshot.sh on a real display: the lobby chat with smileys and an inline
// picture served by the test server's web port (TRELWYN_SMILEYS_SCREENSHOT names the file), and
// the private window with its insert-link panel open (TRELWYN_LINKPANEL_SCREENSHOT). Skipped
// unless the variable is set.
#include "tests/support/ScreenPicture.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/ChatFormat.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "core/wire/ServerIni.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/PictureServer.h"
#include "windows/ChatLinkPanel.h"
#include "windows/ChatPictures.h"
#include "windows/ChatView.h"
#include "windows/Main.h"
#include "windows/Msg.h"

#include <QSplitter>

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets up by hand what the tests here need: a program folder, a web server for pictures, the data
// module and the global pointers DM and ResForm. The tests make their own window and delete it
// before TearDown clears those pointers.
class PictureScreenshot : public ::testing::Test {
protected:
    // The order is fixed by what each step needs. The web server must listen before its port is
    // known, the port must be in server.ini before the data module is created, and the program
    // folder must be set by then too.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        web.Folder = QStringLiteral(TRELWYN_BINARY_DIR "/testserver/pictures");
        ASSERT_TRUE(web.Listen(0));
        TServerSettings settings;
        settings.HttpPort = web.Port();
        ASSERT_TRUE(SaveServerIni(root.filePath("Data/server.ini"), settings));
        SetProgramFolder(root.path());
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        dm->OwnName = "alice";
        ResForm = &res;
    }
    // GoogleTest also calls this when SetUp stopped at a failed ASSERT. If dm was never made, the
    // reset does nothing.
    void TearDown() override {
        ResForm = nullptr;
        DM = nullptr;
        dm.reset();
    }
    // Works through the chat's picture queue and returns false if it is not finished within
    // kTimeout. Call it after the lines with pictures have been added and before the screen is
    // saved.
    static bool Drain(TChatView *chat) {
        TChatPictureQueue *q = chat->Pictures;
        return QTest::qWaitFor(
            [&] {
                // An active timer is fired by hand, which saves waiting for its interval.
                if (q->ChMemoGetTimer->isActive())
                    q->ChMemoGetTimerTimer();
                // Both conditions are needed: the table may already be empty while the last
                // picture is still being read.
                return q->ChMemoSrcTable->IsEmpty() && !q->Reading();
            },
            kTimeout);
    }

    // Members are destroyed in reverse order, so the temporary folder is removed last, after the
    // objects that may use its files.
    QTemporaryDir root;
    testserver::PictureServer web;
    vcl::ScriptedDialogs dialogs;
    std::unique_ptr<TDM> dm;
    TResForm res;
};

// The two empty classes give the tests separate suite names, so that either picture can be run
// alone with a filter.
class SmileyScreenshot : public PictureScreenshot {};
class LinkPanelScreenshot : public PictureScreenshot {};

TEST_F(SmileyScreenshot, LobbyChatWithSmileysAndAPicture) {
    const QString out = qEnvironmentVariable("TRELWYN_SMILEYS_SCREENSHOT");
    // SetUp has already run at this point, so a skipped test has still started the web server and
    // the data module.
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_SMILEYS_SCREENSHOT to the file for the picture";
    QPointer<TMainForm> w = new TMainForm;
    w->resize(1000, 720);
    w->setWindowTitle("alice");
    w->SetFrameCaption("alice");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    // The chat takes most of the column: the room list is empty here.
    w->ChatSplitter->setSizes({90, 460, 60});
    TChatStyle bob;
    bob.NameColor = 0x00FFFF;
    bob.TextColor = 0xFFC080;
    TChatStyle carol;
    carol.NameColor = 0xFF80FF;
    carol.TextColor = 0x80FF80;
    carol.Italic = true;
    w->AppendChatLine("bob", FormatChatLine("Hello everybody :) good to see you :D", bob, "bob"));
    w->AppendChatLine("carol", FormatChatLine("hi bob ;) we missed you :( where were you?",
                                              carol, "carol"));
    // The address names no port. The one the server really listens on was passed to the program
    // through HttpPort in server.ini.
    w->AppendChatLine("bob", FormatChatLine("on holiday :cool: look at this: <img "
                                            "src=\"http://127.0.0.1/pictures/lake.jpg\">",
                                            bob, "bob"));
    w->AppendChatLine("carol",
                      FormatChatLine(":eek: wow :angel: :blush: and a balloon <img "
                                     "src=\"http://127.0.0.1/pictures/balloon.gif\"> for you",
                                     carol, "carol"));
    w->AppendChatLine("bob", FormatChatLine(":keke: :3 :what: :roll: :mad: :noo: :coolalien: "
                                            ":aaa: :chill: :noway: :screwy: ;-* :silent: :squeak:",
                                            bob, "bob"));
    // Without this wait the screen could be saved before the jpg and the gif have arrived.
    ASSERT_TRUE(Drain(w->Chat));
    w->Chat->SendMemo->setPlainText("me too :)");
    EXPECT_TRUE(ScreenPicture(w).save(out));
    delete w;
}

TEST_F(LinkPanelScreenshot, PrivateWindowWithTheLinkPanelOpen) {
    const QString out = qEnvironmentVariable("TRELWYN_LINKPANEL_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_LINKPANEL_SCREENSHOT to the file for the picture";
    {
        // The inner block closes the file, and so writes out its buffer, before the window is
        // made. The history holds one address per line, ending in CR LF.
        QFile history(root.filePath("Data/urledit.dat"));
        ASSERT_TRUE(history.open(QIODevice::WriteOnly));
        history.write("http://127.0.0.1/pictures/lake.jpg\r\nhttp://example.org/\r\n");
    }
    QPointer<TMsgForm> w = new TMsgForm;
    w->SetPartnerName("bob");
    w->setWindowTitle("bob");
    w->SetFrameCaption("bob");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    w->AppendPMLine("bob", "<font face=\"DejaVu Sans\" size=\"3\" color=\"#ffff00\">Did you "
                           "take pictures? :)</font>");
    // The partner's line above is ready markup, while the own line is first formatted by the
    // window as an outgoing message.
    w->AppendPMLine("alice", w->FormatOutgoingPM("Yes, one moment ;)"));
    ASSERT_TRUE(Drain(w->Chat));
    w->Chat->URLButClick();
    // The pointer is read after the click that opens the panel.
    TChatLinkPanel *panel = w->Chat->LinkPanel;
    // The text is the first address of the history written above.
    panel->URLEdit->setEditText("http://127.0.0.1/pictures/lake.jpg");
    EXPECT_TRUE(ScreenPicture(w).save(out));
    delete w;
}

} // namespace
