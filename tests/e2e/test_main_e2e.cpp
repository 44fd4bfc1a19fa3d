// The program against the loopback test chat server: a logon through the logon window opens the
// lobby window with the lobby box filled and the logon lobby chosen, and its lobby chat reaches
// the server.
#include "tests/e2e/ProgramRun.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "app/Program.h"
#include "core/net/ComClient.h"
#include "core/client/Data.h"
#include "core/ui/First.h"
#include "core/wire/ServerIni.h"
#include "core/client/pub.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"
#include "windows/ChatView.h"
#include "windows/UserList.h"
#include "windows/Main.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the event loop while polling, so the program and the test server can exchange messages in
// the meantime; false means the timeout passed.
bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

TEST(MainWindowE2E, LogonOpensTheLobbyWindow) {
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    // Looks the window up anew on each call, because it is destroyed during the test and a stored
    // pointer would dangle. Null means that it is gone.
    auto logon = [] { return vcl::FindFormAs<TFirstForm>(FormNames::FirstForm); };
    ASSERT_TRUE(LogOnThroughWindow("General Chat", "bob", "secret2"));

    auto main = [] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); };
    // The main form may exist before it is shown, so both are waited for; only then is its pointer
    // kept for the rest of the test.
    ASSERT_TRUE(Wait([&] { return main() && main()->isVisible(); }));
    TMainForm *w = main();
    EXPECT_EQ(w->windowTitle(), "bob");
    EXPECT_EQ(w->LobbyBoxItems(), (QStringList{"General Chat", "Games", "Private Club"}));
    EXPECT_EQ(w->GroupBox->currentText(), "General Chat");
    EXPECT_EQ(w->VTS->Names(), QList<QByteArray>{"bob"});
    // The room request follows the logon on its own, without any action in the window, and names
    // the lobby chosen at the logon.
    ASSERT_TRUE(Wait([&] { return !program.server.ReceivedWord("GetRooms").isEmpty(); }));
    EXPECT_EQ(program.server.ReceivedWord("GetRooms")[0].Fields,
              (QList<QByteArray>{"General Chat", "", "1"}));
    EXPECT_TRUE(Wait([&] { return !logon(); })) << "the logon window closes";

    w->Chat->SendMemo->setPlainText("hello lobby");
    // Calls the button's handler directly, so the test does not depend on the button's place or on
    // focus.
    w->Chat->SendButClick();
    ASSERT_TRUE(Wait([&] { return !program.server.ReceivedWord("ChatMsg").isEmpty(); }));
    const auto chat = program.server.ReceivedWord("ChatMsg")[0];
    // A lobby message is addressed with the fixed word "LOBBY" and not with the lobby's name; the
    // sender comes second. The text is only searched for, since the field may hold more than what
    // was typed.
    EXPECT_EQ(chat.Fields.value(0), "LOBBY");
    EXPECT_EQ(chat.Fields.value(1), "bob");
    EXPECT_TRUE(chat.Fields.value(2).contains("hello lobby"));
    EXPECT_TRUE(program.dialogs.shown.isEmpty());
}

} // namespace
