// The loopback chat server on a free port with two connections of our own logged on to it:
// alice (password "secret1") and bob ("secret2").
#pragma once

#include "tests/support/RawSession.h"
#include "testserver/ChatServer.h"

#include <gtest/gtest.h>

class TwoUsersOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        ASSERT_TRUE(alice.LogOn(server.Port(), "alice", "secret1"));
        ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
    }

    testserver::ChatServer server;
    TRawSession alice, bob;
};
