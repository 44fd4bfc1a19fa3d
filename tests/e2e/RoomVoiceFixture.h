// Two users in one room through the test server's voice relay: the client (data module,
// dispatcher, room window, voice engine) logs on as alice and joins, and a second user, bob, is a
// raw voice link on the relay whose packets land in `heard`.
#pragma once

#include "tests/support/RoomServerFixture.h"

#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/net/BBClient.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "media/VoicePacket.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"

#include <QTest>

#include <functional>
#include <string>

namespace fakes {

class RoomVoiceFixture : public RoomServerFixture {
protected:
    void SetUp() override {
        RoomServerFixture::SetUp();
        dm->CreateRoomWindow = [this] {
            window = new TChatForm;
            return window.data();
        };
    }
    void TearDown() override {
        other.SetActive(false);
        RoomServerFixture::TearDown();
    }

    bool Wait(const std::function<bool()> &done) const { return QTest::qWaitFor(done, waitMs); }

    // The client logs on and joins the room: its window shows, the engine runs and its voice
    // link is in the relay's room. why() tells more when the window or the engine fails.
    void LogOnAndJoin(const QByteArray &room, const std::function<std::string()> &why = {}) {
        dm->ConnectMainClient();
        ASSERT_TRUE(
            Wait([&] { return dm->MainClient->Active() && dm->LobbyTable->RecordCount() == 3; }));
        dm->SendCommand(Cmd::MakeLogin("alice", "secret1", "General Chat", "machine", ""));
        ASSERT_TRUE(Wait([&] { return !main.isNull(); }));
        dm->SendCommand(Cmd::MakeJoinRoom("alice", "General Chat", room));
        ASSERT_TRUE(Wait([&] { return window && window->isVisible() && engine->CodecStarted(); }))
            << (why ? why() : std::string());
        ASSERT_TRUE(Wait([&] { return relay.Members(room).size() == 1; }));
    }

    // The second user's link joins the room; onPacket runs for each packet it hears.
    void OtherJoins(const QByteArray &room, std::function<void()> onPacket = {}) {
        other.SetAddress(QStringLiteral("127.0.0.1"));
        other.SetPort(relay.Port());
        other.OnConnect = [this, room](TCustomWinSocket *) {
            other.SendStream(Cmd::MakeMediaHello(room, "bob"));
        };
        other.OnRead = [this, onPacket](TCustomWinSocket *, const QByteArray &m) {
            if (onPacket)
                onPacket();
            heard << m;
        };
        other.SetActive(true);
        ASSERT_TRUE(Wait([&] { return relay.Members(room).size() == 2; }));
    }

    // Ctrl held in the room window until the other user has heard `bytes` of the client's voice
    // (decoded at `rate`), then released; what was heard, shorter when the wait ran out.
    QByteArray TalkUntilHeard(int rate, qint64 bytes) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyPress(window->Chat->SendMemo, Qt::Key_Control);
        TVoiceDecoder decoder;
        decoder.Init(rate);
        QByteArray received;
        Wait([&] {
            for (const QByteArray &packet : heard)
                received += decoder.DecodeVoicePacket(packet);
            heard.clear();
            return received.size() >= bytes;
        });
        QTest::keyRelease(window->Chat->SendMemo, Qt::Key_Control);
        return received;
    }

    int waitMs = kTimeout;
    QPointer<TChatForm> window;
    TBBClient other; // the second user's voice link
    QList<QByteArray> heard;
};

} // namespace fakes
