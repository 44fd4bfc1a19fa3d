// The room window's "Options" of its voice strip opens the volume mixer's windows.
#include "tests/support/RoomServerFixture.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "media/mixAdd.h"
#include "media/mixProps.h"
#include "media/mixVolume.h"
#include "platform/audio/FakeAudio.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Chat.h"

#include <QTemporaryDir>
#include <QTest>

using namespace fakes;

namespace {

// Logs on to the test server, joins a room and clicks the voice strip's button in the real room
// window, with a fake sound card and audio backend in place of hardware. The fixture catches the
// room window through the CreateRoomWindow hook, since the data module makes it only once the
// server has answered the join.
class RoomMixerTest : public RoomServerFixture {
protected:
    void SetUp() override {
        RoomServerFixture::SetUp();
        // Points the registry at a file in the test's temporary folder, so stored settings do not
        // leak in or out. TearDown resets the name.
        registry::SetFileName(registryFolder.filePath("registry.ini"));
        mixer::TSampleCard::AddTo(card);
        dm->CreateRoomWindow = [this] {
            room = new TChatForm;
            return room.data();
        };
    }
    void TearDown() override {
        // The mixer window is a global that outlives the test body, so it is deleted here; null is
        // harmless if it was never opened.
        delete MixVolForm;
        delete room;
        registry::SetFileName({});
        RoomServerFixture::TearDown();
    }
    QTemporaryDir registryFolder;
    mixer::TFakeMixer card;
    audio::FakeAudioBackend audio;
    QPointer<TChatForm> room;
};

TEST_F(RoomMixerTest, VoiceOptionsOpensTheMixerOnce) {
    vcl::ScriptedDialogs dialogs;
    dm->ConnectMainClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm->MainClient->Active(); }, kTimeout));
    dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isNull(); }, kTimeout));
    dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return room && room->isVisible(); }, kTimeout));

    room->SKButton1->click();
    ASSERT_TRUE(MixVolForm && mixPropForm && MIxAddForm);
    EXPECT_TRUE(MixVolForm->isVisible());
    EXPECT_EQ(MixVolForm->Columns().size(), 3);
    // A QPointer turns null if the first window is freed, so a replacement at the same address
    // could not pass as the same window.
    QPointer<TMixVolForm> first = MixVolForm.data();
    room->SKButton1->click();
    EXPECT_EQ(MixVolForm.data(), first.data());
}

} // namespace
