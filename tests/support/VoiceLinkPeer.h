// A room window's voice link as the relay sees it: a media link client that says its hello on
// connect and keeps every message that reaches it.
#pragma once

#include "core/net/BBClient.h"
#include "tests/support/Timeout.h"
#include "testserver/VoiceRelay.h"

#include <QList>
#include <QTest>

#include <memory>

namespace voicetest {

struct VoiceLinkPeer {
    // hello empty: nothing is said on connect.
    VoiceLinkPeer(quint16 port, const QByteArray &hello) {
        link.SetAddress("127.0.0.1");
        link.SetPort(port);
        link.OnConnect = [this, hello](TCustomWinSocket *) {
            if (!hello.isEmpty())
                link.SendStream(hello);
        };
        link.OnRead = [this](TCustomWinSocket *, const QByteArray &m) { got.append(m); };
        link.OnDisconnect = [this](TCustomWinSocket *) { ++disconnects; };
        link.SetActive(true);
    }
    // Waits for the link to come up.
    bool Up() {
        return QTest::qWaitFor([&] { return link.Active(); }, kTimeout);
    }
    bool Received(qsizetype count) {
        return QTest::qWaitFor([&] { return got.size() >= count; }, kTimeout);
    }

    TBBClient link;
    QList<QByteArray> got;
    int disconnects = 0;
};

// A peer whose hello the relay has taken: it is one of the room's members.
inline std::unique_ptr<VoiceLinkPeer> JoinRoom(testserver::VoiceRelay &relay,
                                               const QByteArray &room, const QByteArray &name) {
    auto peer =
        std::make_unique<VoiceLinkPeer>(relay.Port(), testserver::MakeMediaHello(room, name));
    const bool joined =
        QTest::qWaitFor([&] { return relay.Members(room).contains(name); }, kTimeout);
    return joined ? std::move(peer) : nullptr;
}

} // namespace voicetest
