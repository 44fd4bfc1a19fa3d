// The real client against the loopback test server: a room created from the real create-room
// dialog is joined, and the own information edited in the real information window is saved by
// the server and in the saved accounts.
#include "tests/support/DispatchFakes.h"
#include "platform/vcl/Application.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/net/ComClient.h"
#include "core/wire/ServerIni.h"
#include "core/wire/TableFile.h"
#include "testserver/ChatServer.h"
#include "windows/Info.h"
#include "windows/NewRoom.h"

#include <QLabel>
#include <QTest>

using namespace fakes;

namespace {

class RoomInfoE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override { ASSERT_TRUE(ListenForProgram(server, root.path())); }
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->RequestUserIcon = [](const QByteArray &) {};
        dm->RequestRoomIcon = [](const QByteArray &) {};
        dm->WindowMakers[FormNames::NewRForm] = [] { return new TNewRForm; };
        dm->CreateInfoWindow = [] { return new TInfoForm; };
    }
    bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }
    void LogOn() {
        dm->ShowLogonWindow();
        ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
        dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
        ASSERT_TRUE(Wait([&] { return !main.isNull() && main->roomItems.size() == 3; }));
    }

    testserver::ChatServer server;
};

TEST_F(RoomInfoE2E, ARoomCreatedInTheDialogIsJoined) {
    vcl::ScriptedDialogs dialogs;
    LogOn();
    auto *dialog = qobject_cast<TNewRForm *>(dm->ShowSingleWindow(FormNames::NewRForm));
    ASSERT_TRUE(dialog);
    dialog->GroupLabel->setText("Lobby: General Chat");
    dialog->NameEdit->setText("Night owls");
    dialog->OKBut->click();
    // RNewRoom "OK" → JoinRoom from the dialog's lobby → RJoinRoom → the room window.
    ASSERT_TRUE(Wait([&] { return Room() != nullptr; }));
    EXPECT_EQ(Room()->roomName, "Night owls");
    EXPECT_TRUE(dm->ChatFormTable->Locate("Name", "Night owls"));
    EXPECT_TRUE(Wait([&] { return vcl::FindForm(FormNames::NewRForm) == nullptr; }))
        << "the dialog closes";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(RoomInfoE2E, TheOwnInformationIsEditedAndSaved) {
    vcl::ScriptedDialogs dialogs;
    LogOn();
    dm->SendCommand(Cmd::MakeGetInfo("alice"));
    ASSERT_TRUE(Wait([&] { return FindWindow<IInfoWindow>(FormNames::InfoForm) != nullptr; }));
    auto *info = qobject_cast<TInfoForm *>(vcl::FindForm(FormNames::InfoForm));
    ASSERT_TRUE(info);
    ASSERT_TRUE(Wait([&] { return info->MyPanel->isVisible(); })) << "the own account is editable";
    info->AgeEdit->setText("41");
    info->MyBut->click();
    // RSetInfo stores the answer in the saved accounts (Data\user.dat).
    ASSERT_TRUE(Wait([&] {
        return dm->AccountTable->Locate("Name", "alice") &&
               dm->AccountTable->AsString("Age") == "41";
    }));
    MemTable saved;
    LoadTableFile(saved, ResolveUnder(root.path(), "Data\\user.dat"));
    ASSERT_TRUE(saved.Locate("Name", "alice"));
    EXPECT_EQ(saved.AsString("Age"), "41");
    // And the server keeps it: asked again, it answers the new age.
    ASSERT_TRUE(Wait([&] { return !FindWindow<IInfoWindow>(FormNames::InfoForm); }));
    dm->SendCommand(Cmd::MakeGetInfo("alice"));
    ASSERT_TRUE(Wait([&] {
        auto *again = qobject_cast<TInfoForm *>(vcl::FindForm(FormNames::InfoForm));
        return again && again->AgeEdit->text() == "41";
    }));
}

} // namespace
