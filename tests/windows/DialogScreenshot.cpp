// Shows each dialog filled as a user would see it, on a real display, and saves a picture of
// each for scripts/screenshot.sh dialogs. Skipped unless TRELWYN_DIALOG_SCREENSHOT names the
// folder for the pictures.
#include "tests/support/Timeout.h"
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "windows/ChatView.h"
#include "windows/Msg.h"

namespace {

class DialogScreenshot : public dialogtest::DialogFixture {
protected:
    // The assertion leaves only this function, not the test that called it, so a dialog that never
    // appears costs its own picture and the rest are still taken. The name is added to each
    // failure to tell which dialog it was.
    void Save(QWidget *w, const char *name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout)) << name;
        // The window as it paints itself, drawn straight into the picture.
        EXPECT_TRUE(w->grab().save(out + "/" + name + ".png")) << name;
    }
    QString out = qEnvironmentVariable("TRELWYN_DIALOG_SCREENSHOT");
};

TEST_F(DialogScreenshot, EachDialog) {
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_DIALOG_SCREENSHOT to the folder for the pictures";
    dm->CountryTable->EmptyTable(); // a small table of the test's own
    for (const auto &[code, name] : {std::pair{"7", "Norway"}, {"12", "Chile"}, {"3", "Peru"}})
        dm->CountryTable->AppendRecord({QByteArray(code), QByteArray(name)});

    dm->ChatFontName = "DejaVu Sans";
    Save(ShowSFontForm(), "sfont");

    MakeLobbyWindow()->groupBoxText = "General Chat";
    auto *newRoom = new TNewRForm;
    newRoom->show();
    newRoom->NameEdit->setText("Night owls");
    newRoom->URLEdit->setText("http://owls.example/");
    ClickBox(newRoom->LockBox);
    newRoom->PassEdit->setText("hoot");
    Save(newRoom, "newroom");

    auto *own = new TInfoForm;
    own->setWindowTitle("alice");
    own->SetFrameCaption("alice");
    own->show();
    own->ShowOwnInfo("alice", 1, 2, "27", "Likes chess,\nhiking and jazz.", "secret1");
    Save(own, "info-own");
    delete own;

    auto *other = new TInfoForm;
    other->setWindowTitle("bob");
    other->SetFrameCaption("bob");
    other->show();
    other->ShowUserInfo("bob", "Norway", "Male", "31",
                        "Plays go on Sundays.\nAsk me about <b>fjords</b>.");
    Save(other, "info-other");

    Save(ShowAboutForm(), "about");

    auto *message = new TSMsgForm;
    message->SetMessageText("The server restarts at 22:00 for maintenance.\r\n<b>Save your "
                            "work</b> &amp; reconnect afterwards.");
    message->show();
    Save(message, "sysmsg");

    // A private conversation: lines from both partners, an answer being typed.
    TMsgForm *chat = OpenPrivateWindow("bob");
    ASSERT_TRUE(chat);
    chat->AppendPMLine("bob", "<font face=\"DejaVu Sans\" size=\"3\" color=\"#00ff00\">Hi "
                              "alice! Are you coming to the <b>chess</b> evening?</font>");
    chat->AppendPMLine("alice", chat->FormatOutgoingPM("Yes, at eight. Shall I bring the "
                                                       "clock?"));
    chat->AppendPMLine("bob", "<font face=\"DejaVu Sans\" size=\"3\" color=\"#ffff00\">"
                              "<i>Please do</i> - see you there.</font>");
    chat->SetStatusText("Message transfered", dm->Skin.TitleColor);
    chat->Chat->SendMemo->setPlainText("Great, see you!");
    Save(chat, "msg");
}

} // namespace
