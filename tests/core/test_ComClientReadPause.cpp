// The chat connection bounds how deeply frame handlers nest: past the limit the read pauses with
// the bytes left in the socket and no read notices, and goes on, in stream order, once a
// handler returns.
#include "core/net/ComClient.h"
#include "core/net/ReadNesting.h"
#include "platform/winsock/WinSock.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Timeout.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ReadNesting, PausesAtTheLimitAndResumesOnceBelowIt) {
    TReadNesting n(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(n.MayTake()) << i;
        n.Enter();
    }
    EXPECT_FALSE(n.MayTake());
    n.Pause();
    EXPECT_FALSE(n.Resume()) << "still at the limit";
    EXPECT_TRUE(n.Paused());
    n.Leave();
    EXPECT_TRUE(n.Resume());
    EXPECT_FALSE(n.Resume()) << "taken up once";
    EXPECT_FALSE(n.Paused());

    // Nothing paused: nothing to resume however far the depth falls.
    n.Leave();
    n.Leave();
    EXPECT_FALSE(n.Resume());
    EXPECT_EQ(n.Depth(), 0);
    n.Leave();
    EXPECT_EQ(n.Depth(), 0);

    // A pause of a connection that went is forgotten; the running handlers still count.
    n.Enter();
    n.Pause();
    n.ClearPause();
    n.Leave();
    EXPECT_FALSE(n.Resume());
    EXPECT_EQ(TReadNesting(0).Limit(), 1);
}

QByteArray Frame(const QByteArray &payload) {
    return char(0xB1) + QByteArray::number(payload.size()).rightJustified(7, '0') + payload;
}

using Peer = TLoopbackPeer;

QByteArray Name(int i) { return "frame" + QByteArray::number(i); }

// Each handler waits in its own loop, as a message box does, and the server sends the next frame
// only once the handler before it runs, so that every frame comes in a nested loop. The first
// frame past the limit waits in the socket, and so do the frames sent after it; the test then
// closes the innermost loop, one at a time, and every frame comes, in order, never deeper than
// the limit.
TEST(ComClientReadPause, NestedHandlersStopAtTheLimitAndNothingIsLost) {
    constexpr int kLimit = TReadNesting::kDefaultLimit;
    constexpr int kChained = kLimit + 1; // sent one by one, from inside the handlers
    constexpr int kLate = 3;             // sent together while the read is paused
    Peer peer;
    TComClient client;
    client.SetAddress("127.0.0.1");
    client.SetPort(peer.Port());

    int notices = 0;
    const TSocketNotifyEvent reading = client.ClientSocket()->OnRead;
    client.ClientSocket()->OnRead = [&](QObject *s, TCustomWinSocket *k) {
        ++notices;
        reading(s, k);
    };

    QList<QByteArray> payloads;
    QList<QEventLoop *> open;
    int maxDepth = 0;
    int sent = 1;
    client.OnRead = [&](QObject *, TCustomWinSocket *, const QByteArray &payload) {
        payloads << payload;
        maxDepth = std::max(maxDepth, client.Nesting().Depth());
        if (payload == "after")
            return;
        QEventLoop loop;
        open.append(&loop);
        if (sent < kChained)
            peer.Send(Frame(Name(sent++)));
        loop.exec();
    };

    client.SetActive(true);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, kTimeout));

    const qsizetype pausedBytes = Frame(Name(kLimit)).size();
    QByteArray late;
    for (int i = kChained; i < kChained + kLate; ++i)
        late += Frame(Name(i));
    enum { Nesting, Waiting, Sentinel, Closing, Done } phase = Nesting;
    int noticesAtPause = -1, sentinelTicks = 0, noticesAfterSentinel = -1;
    bool lateBytesWaited = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 15000) { // a failure fails instead of hanging
            phase = Done;
            for (QEventLoop *l : open)
                l->quit();
            return;
        }
        switch (phase) {
        case Nesting:
            // The frame past the limit came, raised its read notice, and stayed in the socket.
            if (open.size() == kLimit && client.Nesting().Paused() &&
                client.Socket()->ReceiveLength() == pausedBytes) {
                noticesAtPause = notices;
                peer.Send(late);
                phase = Waiting;
            }
            break;
        case Waiting:
            if (client.Socket()->ReceiveLength() == pausedBytes + late.size()) {
                lateBytesWaited = true;
                phase = Sentinel;
            }
            break;
        case Sentinel:
            // Each tick is one more pass of the innermost loop: an armed read notice would have
            // fired by now.
            if (++sentinelTicks == 3) {
                noticesAfterSentinel = notices;
                phase = Closing;
            }
            break;
        case Closing:
            if (!open.isEmpty())
                open.takeLast()->quit();
            else if (payloads.size() == kChained + kLate)
                phase = Done;
            break;
        case Done:
            break;
        }
    });
    driver.start();
    peer.Send(Frame(Name(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phase == Done; }, 2 * kTimeout));
    driver.stop();

    QList<QByteArray> expected;
    for (int i = 0; i < kChained + kLate; ++i)
        expected << Name(i);
    EXPECT_EQ(payloads, expected);
    EXPECT_EQ(maxDepth, kLimit);
    EXPECT_TRUE(lateBytesWaited) << "the frames sent while paused waited in the socket";
    EXPECT_EQ(noticesAfterSentinel, noticesAtPause) << "no read notice while paused";
    EXPECT_EQ(client.Nesting().Depth(), 0);
    EXPECT_FALSE(client.Nesting().Paused());

    // The read notices are back.
    peer.Send(Frame("after"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return payloads.size() == kChained + kLate + 1; }, kTimeout));
    EXPECT_EQ(payloads.last(), "after");
    EXPECT_TRUE(client.Active());
}

// The connection goes and comes back while the handlers of the old one still stand at the
// limit: the new connection's first frame waits, and comes as soon as one of them returns.
TEST(ComClientReadPause, NewConnectionPausedUnderOldHandlersResumes) {
    constexpr int kLimit = TReadNesting::kDefaultLimit;
    Peer peer;
    TComClient client;
    client.SetAddress("127.0.0.1");
    client.SetPort(peer.Port());
    QList<QByteArray> payloads;
    QList<QEventLoop *> open;
    int sent = 1;
    qsizetype openWhenNewCame = -1;
    client.OnRead = [&](QObject *, TCustomWinSocket *, const QByteArray &payload) {
        payloads << payload;
        if (payload == "new") {
            openWhenNewCame = open.size();
            return;
        }
        QEventLoop loop;
        open.append(&loop);
        if (sent < kLimit)
            peer.Send(Frame(Name(sent++)));
        loop.exec();
    };
    client.SetActive(true);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, kTimeout));

    enum { Nesting, Reconnecting, Paused, Closing, Done } phase = Nesting;
    bool gaveUp = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 15000) {
            gaveUp = true;
            phase = Done;
            for (QEventLoop *l : open)
                l->quit();
            return;
        }
        switch (phase) {
        case Nesting:
            if (open.size() == kLimit) {
                peer.Drop();
                phase = Reconnecting;
            }
            break;
        case Reconnecting:
            if (!client.Active()) {
                client.SetActive(true);
                if (peer.Accept()) {
                    peer.Send(Frame("new"));
                    phase = Paused;
                }
            }
            break;
        case Paused:
            if (client.Active() && client.Nesting().Paused())
                phase = Closing;
            break;
        case Closing:
            if (payloads.contains("new"))
                phase = Done;
            else if (!open.isEmpty())
                open.takeLast()->quit();
            break;
        case Done: // the rest close, so that the test's own wait runs again
            if (!open.isEmpty())
                open.takeLast()->quit();
            break;
        }
    });
    driver.start();
    peer.Send(Frame(Name(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phase == Done && open.isEmpty(); }, 2 * kTimeout));
    driver.stop();
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(openWhenNewCame, kLimit - 1) << "one handler returned, and that was enough";
    EXPECT_EQ(payloads.value(kLimit), "new");
    EXPECT_EQ(payloads.size(), kLimit + 1);
    EXPECT_EQ(client.Nesting().Depth(), 0);
}

} // namespace
