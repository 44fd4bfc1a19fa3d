// A data module (DataModuleFixture) whose program reaches a test chat server of its own on
// loopback, with what the server received and the sentinel.
#pragma once

#include "tests/support/DispatchFakes.h"
#include "tests/support/ServerSentinel.h"
#include "tests/support/TestServerIni.h"
#include "testserver/ChatServer.h"

#include <gtest/gtest.h>

class ChatServerFixture : public fakes::DataModuleFixture {
protected:
    void BeforeCreate() override { ASSERT_TRUE(ListenForProgram(server, root.path())); }
    QList<testserver::ReceivedCommand> Got(const QByteArray &word) const {
        return server.ReceivedWord(word);
    }
    // Waits until the server has everything sent before (tests/support/ServerSentinel.h).
    void Settle() { ASSERT_TRUE(SettleWithServer(*dm, server, markers)); }

    testserver::ChatServer server;
    int markers = 0;
};
