// The administrator console in the whole program against the loopback test chat server: logged
// on as admin, the console's red dots and user type reach bob's session and the black list is
// added to, listed and emptied through the server; bob's own program obeys red dots that an
// administrator sets; and a room an administrator renames keeps working for those in it.
#include "tests/e2e/ProgramRun.h"
#include "tests/support/RawSession.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPageControl.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/wire/Commands.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"
#include "windows/Main.h"
#include "windows/asdf.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

TEST(AdminConsoleE2E, RedDotsTypeAndBlackListThroughTheServer) {
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(LogOnThroughWindow("General Chat", "admin", "secret4"));
    auto main = [] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); };
    ASSERT_TRUE(Wait([&] { return main() && main()->isVisible(); }));
    TRawSession bob;
    ASSERT_TRUE(bob.LogOn(program.server.Port(), "bob", "secret2"));
    ASSERT_TRUE(Wait([&] { return DM->LobbyUsers->HasUser("bob"); }));

    // "Admins Pack" opens the console; its show asks for the online count.
    ASSERT_TRUE(main()->MenuVisible(TMainMenuItem::jm1));
    main()->jm1Click();
    QPointer<TASD> console = vcl::FindFormAs<TASD>(FormNames::ASD);
    ASSERT_TRUE(console);
    ASSERT_TRUE(Wait([&] { return console->Label6->text() == "2"; }));
    EXPECT_EQ(console->GroupBox->count(), 3);

    console->NameEdit->setText("bob");
    console->NWBox->setChecked(true);
    console->NABox->setChecked(true);
    Click(console->URdotBut);
    ASSERT_TRUE(bob.WaitFor("SetRDot"));
    EXPECT_EQ(bob.Got("SetRDot").value(0), (TRawCommand{"SetRDot", {"bob", "1010"}}));
    console->TypeBox->setCurrentIndex(2); // Moderator
    console->TypDBox->setCurrentIndex(5);
    console->TypMBox->setCurrentIndex(6);
    console->TypYBox->setCurrentIndex(25); // 2027
    Click(console->UTypBut);
    ASSERT_TRUE(bob.WaitFor("SetUserType"));
    EXPECT_EQ(bob.Got("SetUserType").value(0), (TRawCommand{"SetUserType", {"bob", "2"}}));
    // The admin's own lobby list learns bob's new type too.
    ASSERT_TRUE(Wait([&] {
        return DM->AUserTable->Locate("Name", "bob") && DM->AUserTable->AsString("Typ") == "2";
    }));

    // Get Info shows what the server now keeps.
    console->NWBox->setChecked(false);
    Click(console->InfoBut);
    ASSERT_TRUE(Wait([&] { return console->StatLabel->text() == "OnLine"; }));
    EXPECT_EQ(console->TypeBox->currentText(), "Moderator");
    EXPECT_EQ(console->TypYBox->currentText(), "2027");
    EXPECT_EQ(console->TypMBox->currentText(), "06");
    EXPECT_EQ(console->TypDBox->currentText(), "05");
    EXPECT_TRUE(console->NWBox->isChecked());
    EXPECT_TRUE(console->NABox->isChecked());
    EXPECT_FALSE(console->NVBox->isChecked());

    // The black list: added, listed after a refresh, loaded into the editors, deleted.
    console->PageControl->SetActivePage(console->BlackPage);
    console->BlNameEdit->setText("eve");
    console->GCheck->setChecked(true);
    console->GCheckClick();
    Click(console->AddBlackBut);
    ASSERT_TRUE(Wait([&] { return console->BTable()->RecordCount() == 1; }));
    ASSERT_TRUE(Wait([&] { return !program.dialogs.shown.isEmpty(); }));
    EXPECT_EQ(program.dialogs.shown.last().text, "User eve Added OK");
    EXPECT_EQ(program.server.Data.BlackList.size(), 1);
    Click(console->RBlackBut);
    ASSERT_TRUE(Wait([&] { return program.server.ReceivedWord("GetBlack").size() == 1; }));
    ASSERT_TRUE(Wait([&] { return console->BTable()->RecordCount() == 1; }));
    console->BlNameEdit->clear();
    console->GCheck->setChecked(false);
    console->BGridCellClick(0);
    EXPECT_EQ(console->BlNameEdit->text(), "eve");
    EXPECT_TRUE(console->GCheck->isChecked());
    Click(console->DelBlackBut);
    ASSERT_TRUE(Wait([&] { return console->BTable()->IsEmpty(); }));
    EXPECT_EQ(program.dialogs.shown.last().text, "User eve Deleted OK");
    EXPECT_TRUE(program.server.Data.BlackList.isEmpty());

    // Closed, the console is gone; a late reply finds nothing.
    console->close();
    ASSERT_TRUE(Wait([&] { return console.isNull(); }));
    const qsizetype boxes = program.dialogs.shown.size();
    program.server.Send(program.server.SessionNamed("admin"),
                        MakeCommand("RAddBlack", {"late", "", "", "", "", "1"}) +
                            MakeCommand("RGetOnLineCount", {"9"}));
    const qsizetype answers = program.server.ReceivedWord("p").size();
    program.server.SendKeepAlive(program.server.SessionNamed("admin"));
    ASSERT_TRUE(Wait([&] { return program.server.ReceivedWord("p").size() > answers; }));
    EXPECT_EQ(program.dialogs.shown.size(), boxes);
}

// bob's own program: red dots an administrator sets close the open room with the notice, and
// the next room sends no chat line of the user's.
TEST(AdminConsoleE2E, TheUsersProgramObeysItsRedDots) {
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(LogOnThroughWindow("General Chat", "bob", "secret2"));
    auto main = [] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); };
    ASSERT_TRUE(Wait([&] { return main() && main()->isVisible(); }));
    auto room = [] {
        return DM->ChatFormTable->IsEmpty() ? nullptr
                                            : vcl::FindFormAs<TChatForm>(QString::fromLatin1(
                                                  DM->ChatFormTable->AsString("FormName")));
    };
    DM->SendCommand(Cmd::MakeJoinRoom("bob", "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return room() && room()->isVisible(); }));
    QPointer<TChatForm> lounge = room();

    TRawSession admin;
    ASSERT_TRUE(admin.LogOn(program.server.Port(), "admin", "secret4"));
    admin.Send(Cmd::MakeSetRDot("bob", asd::RedDotText(true, false, true, false)));
    ASSERT_TRUE(Wait([&] { return lounge.isNull(); }));
    EXPECT_TRUE(DM->RedDotFlags[0] && !DM->RedDotFlags[1] && DM->RedDotFlags[2] &&
                !DM->RedDotFlags[3]);
    bool told = false;
    for (const auto &s : program.dialogs.shown)
        told = told || s.text == "Your red dot was changed! Please reenter chat!";
    EXPECT_TRUE(told);

    DM->SendCommand(Cmd::MakeJoinRoom("bob", "General Chat", "Music"));
    ASSERT_TRUE(Wait([&] { return room() && room()->isVisible(); }));
    const qsizetype lines = program.server.ReceivedWord("ChatMsg").size();
    room()->Chat->SendMemo->setPlainText("may I speak?");
    room()->Chat->SendButClick();
    DM->SendCommand(MakeCommand("p", {"marker"}));
    ASSERT_TRUE(Wait([&] {
        return program.server.ReceivedWord("p").size() > 0 &&
               program.server.ReceivedWord("p").last().Fields.value(0) == "marker";
    }));
    EXPECT_EQ(program.server.ReceivedWord("ChatMsg").size(), lines) << "no text: nothing sent";
}

// An administrator renames the room bob's program and alice are in: their room windows keep the
// name they joined, and the room keeps working under it until they leave: lines both ways and
// the voice floor.
TEST(AdminConsoleE2E, ARenamedRoomKeepsWorkingForItsMembers) {
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(LogOnThroughWindow("General Chat", "bob", "secret2"));
    auto main = [] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); };
    ASSERT_TRUE(Wait([&] { return main() && main()->isVisible(); }));
    DM->SendCommand(Cmd::MakeJoinRoom("bob", "General Chat", "Lounge"));
    QPointer<TChatForm> room;
    ASSERT_TRUE(Wait([&] {
        room = DM->ChatFormTable->IsEmpty() ? nullptr
                                            : vcl::FindFormAs<TChatForm>(QString::fromLatin1(
                                                  DM->ChatFormTable->AsString("FormName")));
        return room && room->isVisible();
    }));
    TRawSession alice, admin;
    ASSERT_TRUE(alice.LogOn(program.server.Port(), "alice", "secret1"));
    alice.Send(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(alice.WaitFor("RJoinRoom"));
    ASSERT_TRUE(Wait([&] { return DM->RoomUsers->HasUser("alice"); }));

    ASSERT_TRUE(admin.LogOn(program.server.Port(), "admin", "secret4"));
    admin.Send(Cmd::MakeChRN("General Chat", "Lounge", "Patio"));
    ASSERT_TRUE(alice.WaitFor("ChRN"));
    // bob's program has handled the notice once it answers the keep-alive sent after it.
    const int bob = program.server.SessionNamed("bob");
    const qsizetype answers = program.server.ReceivedWord("p").size();
    program.server.SendKeepAlive(bob);
    ASSERT_TRUE(Wait([&] { return program.server.ReceivedWord("p").size() > answers; }));
    ASSERT_TRUE(room);

    // bob's line reaches alice and bob's own room view.
    ThtmlLite *view = room->Chat->ChMemo;
    auto shows = [&](const QString &text) {
        for (int i = 0; i < view->LineCount(); ++i)
            if (view->LineText(i).contains(text))
                return true;
        return false;
    };
    room->Chat->SendMemo->setPlainText("still here?");
    room->Chat->SendButClick();
    ASSERT_TRUE(alice.WaitFor("ChatMsg"));
    EXPECT_EQ(alice.Got("ChatMsg").value(0).Fields.value(0), "Lounge");
    EXPECT_EQ(alice.Got("ChatMsg").value(0).Fields.value(1), "bob");
    EXPECT_TRUE(alice.Got("ChatMsg").value(0).Fields.value(2).contains("still here?"));
    EXPECT_TRUE(Wait([&] { return shows("still here?"); }));
    // alice's line reaches bob's room view.
    alice.Send(MakeCommand("ChatMsg", {"Lounge", "alice", "yes, still"}));
    EXPECT_TRUE(Wait([&] { return shows("yes, still"); }));

    // The voice floor: alice takes it and bob's room shows her talking, then she gives it back.
    alice.Send(MakeCommand("WTM", {"Lounge"}));
    ASSERT_TRUE(alice.WaitFor("RWTM"));
    EXPECT_EQ(alice.Got("RWTM").value(0).Fields, (QList<QByteArray>{"Lounge", "1"}));
    EXPECT_TRUE(Wait([&] { return room && room->StatusBar->text() == "alice"; }));
    alice.Send(MakeCommand("EndTalk", {"Lounge"}));
    EXPECT_TRUE(Wait([&] { return room && room->StatusBar->text().isEmpty(); }));
    EXPECT_TRUE(room && room->isVisible());
}

} // namespace
