// The data module with its voice engine against the loopback test chat server and its voice
// relay, both on free ports of 127.0.0.1 that the fixture's "Data\server.ini" names. A test
// fixture that joins rooms derives from it and makes its own room windows
// (dm->CreateRoomWindow, after RoomServerFixture::SetUp).
#pragma once

#include "tests/support/DispatchFakes.h"
#include "tests/support/TestServerIni.h"

#include "media/speexDM.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceRelay.h"

#include <memory>

namespace fakes {

class RoomServerFixture : public DataModuleFixture {
protected:
    void BeforeCreate() override {
        ASSERT_TRUE(relay.Listen(0));
        TServerSettings settings;
        settings.VoicePort = relay.Port();
        ASSERT_TRUE(ListenForProgram(server, root.path(), settings));
    }
    void SetUp() override {
        DataModuleFixture::SetUp();
        dm->RequestUserIcon = [](const QByteArray &) {};
        dm->RequestRoomIcon = [](const QByteArray &) {};
        engine = std::make_unique<TSpDM>();
        SpDM = engine.get();
        engine->DataModuleCreate();
    }
    void TearDown() override {
        DataModuleFixture::TearDown();
        engine->DataModuleDestroy();
        SpDM = nullptr;
        engine.reset();
    }

    testserver::VoiceRelay relay;
    testserver::ChatServer server;
    std::unique_ptr<TSpDM> engine;
};

} // namespace fakes
