// The program's own start-up against the loopback test chat server: the logon window's first
// show connects, and the disconnect road connects again.
#include "tests/e2e/ProgramRun.h"

#include "app/Program.h"
#include "core/net/ComClient.h"
#include "core/client/Data.h"
#include "core/wire/ServerIni.h"
#include "core/client/pub.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgramE2E, StartUpConnectsAndReconnectsAfterTheServerCloses) {
    ProgramOnTestServer program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return DM->LobbyTable->RecordCount() == 3; }, kTimeout));
    ASSERT_EQ(program.server.ReceivedWord("GetLob").size(), 1);
    EXPECT_EQ(program.server.ReceivedWord("GetLob")[0].Fields, QList<QByteArray>{"8.55"});
    EXPECT_EQ(DM->MainClient->Port(), program.server.Port());

    program.server.Disconnect(program.server.Sessions().value(0));
    // The reconnect timer is fired as soon as the disconnect started it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return DM->WaitTimer->isActive(); }, kTimeout));
    DM->WaitTimerTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.server.ReceivedWord("GetLob").size() == 2; },
                                kTimeout));
    ASSERT_TRUE(QTest::qWaitFor([&] { return DM->LobbyTable->RecordCount() == 3; }, kTimeout));
    EXPECT_TRUE(DM->MainClient->Active());
    EXPECT_TRUE(program.dialogs.shown.isEmpty());
}

} // namespace
