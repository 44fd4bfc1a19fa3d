// The chat connection over a real loopback socket: its Active flag, its events, and frames
// delivered in stream order also when handlers run nested loops or close the connection.
// Nothing-more-came checks wait for a marker: a frame sent after the ones that must not arrive,
// or the next connection's connect event.
#include "core/net/ComClient.h"
#include "platform/winsock/WinSock.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/ScktCompSupport.h"
#include "tests/support/Timeout.h"

#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/socket.h>

namespace {

QByteArray Frame(const QByteArray &payload) {
    return char(0xB1) + QByteArray::number(payload.size()).rightJustified(7, '0') + payload;
}

using Peer = TLoopbackPeer;

// A free port with nothing listening on it.
int ClosedPort() {
    Peer p;
    return p.Port();
}

class ComClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        FClient.SetAddress("127.0.0.1");
        FClient.OnConnect = [&](QObject *sender, TCustomWinSocket *socket) {
            FEvents << "connect";
            FActiveAtConnect = FClient.Active();
            EXPECT_EQ(sender, FClient.ClientSocket());
            EXPECT_EQ(socket, FClient.Socket());
        };
        FClient.OnDisconnect = [&](QObject *, TCustomWinSocket *) { FEvents << "disconnect"; };
        FClient.OnError = [&](QObject *, TCustomWinSocket *) { FEvents << "error"; };
        FClient.OnLookup = [&](QObject *) { FEvents << "lookup"; };
        FClient.OnConnecting = [&](QObject *) { FEvents << "connecting"; };
        FClient.OnRead = [&](QObject *, TCustomWinSocket *, const QByteArray &payload) {
            FPayloads << payload;
            if (FOnPayload)
                FOnPayload(payload);
        };
    }

    void Connect() {
        FClient.SetPort(FPeer.Port());
        FClient.SetActive(true);
        EXPECT_FALSE(FClient.Active()) << "not connected before the connect event";
        ASSERT_TRUE(FPeer.Accept());
        ASSERT_TRUE(QTest::qWaitFor([&] { return FClient.Active(); }, kTimeout));
    }

    bool WaitPayloads(int n) {
        return QTest::qWaitFor([&] { return FPayloads.size() >= n; }, kTimeout);
    }

    // The peer sends a marker frame and its delivery is awaited.
    bool SendMarker() {
        FPeer.Send(Frame("marker"));
        return QTest::qWaitFor([&] { return FPayloads.contains("marker"); }, kTimeout);
    }

    Peer FPeer;
    TComClient FClient;
    QStringList FEvents;
    QList<QByteArray> FPayloads;
    std::function<void(const QByteArray &)> FOnPayload;
    bool FActiveAtConnect = false;
};

TEST_F(ComClientTest, ActiveOnlyFromConnectToDisconnect) {
    Connect();
    EXPECT_TRUE(FActiveAtConnect);
    EXPECT_EQ(FEvents, (QStringList{"lookup", "connecting", "connect"}));
    FPeer.Drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FEvents.contains("disconnect"); }, kTimeout));
    EXPECT_FALSE(FClient.Active());
    EXPECT_EQ(FEvents.count("disconnect"), 1);
}

TEST_F(ComClientTest, FramesSplitAndJoinedArriveInOrder) {
    Connect();
    const QByteArray stream = Frame("one") + Frame("two") + Frame("three");
    // Three reads: part of the first header; the rest of the first frame and the whole second
    // header; the second payload and the third frame.
    FPeer.Send(stream.left(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClient.Reader().Header().size() == 5; }, kTimeout));
    FPeer.Send(stream.mid(5, 14));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FPayloads.size() == 1 && FClient.Reader().ExpectedLength() == 3; }, kTimeout));
    FPeer.Send(stream.mid(19));
    ASSERT_TRUE(SendMarker());
    EXPECT_EQ(FPayloads, (QList<QByteArray>{"one", "two", "three", "marker"}));
}

// An error on a connection that never opened is reported once and leaves the connection
// inactive; the next connection's events follow it directly.
TEST_F(ComClientTest, RefusedPortReportsOneErrorAndStaysInactive) {
    FClient.SetPort(ClosedPort());
    FClient.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FEvents.contains("error"); }, kTimeout));
    EXPECT_FALSE(FClient.Active());
    Connect();
    EXPECT_EQ(FEvents,
              (QStringList{"lookup", "connecting", "error", "lookup", "connecting", "connect"}));
}

// An error on an open connection closes it first (the disconnect road), then reports the error.
TEST_F(ComClientTest, ResetOpenConnectionDisconnectsThenReportsTheError) {
    Connect();
    FPeer.Send(Frame("abc").left(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClient.Reader().Header().size() == 4; }, kTimeout));
    FEvents.clear();
    FPeer.Reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FEvents.contains("error"); }, kTimeout));
    EXPECT_FALSE(FClient.Active());
    EXPECT_TRUE(FClient.Reader().Header().isEmpty());
    Connect();
    EXPECT_EQ(FEvents, (QStringList{"disconnect", "error", "lookup", "connecting", "connect"}));
}

TEST_F(ComClientTest, DisconnectDropsThePartialFrame) {
    Connect();
    FPeer.Send(Frame("abc").left(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClient.Reader().Header().size() == 4; }, kTimeout));
    FPeer.Drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FClient.Active(); }, kTimeout));
    EXPECT_TRUE(FClient.Reader().Header().isEmpty());
    FEvents.clear();
    Connect();
    FPeer.Send(Frame("fresh"));
    ASSERT_TRUE(WaitPayloads(1));
    EXPECT_EQ(FPayloads, QList<QByteArray>{"fresh"});
}

// A handler that waits in a nested loop sees the later frames dispatched inside it, each once.
TEST_F(ComClientTest, NestedLoopInsideReadDeliversLaterFramesOnce) {
    Connect();
    QList<QByteArray> insideWait;
    bool waiting = false;
    FOnPayload = [&](const QByteArray &p) {
        if (waiting)
            insideWait << p;
        if (p == "first") {
            waiting = true;
            // Waits until the stream has moved on, however long the machine takes.
            FPeer.Send(Frame("second") + Frame("third").left(6));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return insideWait.contains("second") && FClient.Reader().Header().size() == 6;
                },
                kTimeout));
            FPeer.Send(Frame("third").mid(6));
            EXPECT_TRUE(QTest::qWaitFor([&] { return insideWait.contains("third"); }, kTimeout));
            waiting = false;
        }
    };
    FPeer.Send(Frame("first"));
    ASSERT_TRUE(WaitPayloads(3));
    ASSERT_TRUE(SendMarker());
    EXPECT_EQ(FPayloads, (QList<QByteArray>{"first", "second", "third", "marker"}));
    EXPECT_EQ(insideWait, (QList<QByteArray>{"second", "third"}));
}

// Closing the connection inside OnRead ends the delivery: frames received with it stay dropped,
// also when the close happens in a nested read.
TEST_F(ComClientTest, ClosingInsideReadResurrectsNothing) {
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "direct");
        FPayloads.clear();
        FEvents.clear();
        Connect();
        FOnPayload = [&](const QByteArray &p) {
            if (nested && p == "a") {
                FPeer.Send(Frame("b"));
                // "b" arrives, and closes the connection, inside this wait.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !FClient.Active(); }, kTimeout));
            }
            if (p == (nested ? "b" : "a"))
                FClient.SetActive(false);
        };
        FPeer.Send(Frame("a") + (nested ? QByteArray() : Frame("b") + Frame("c")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !FClient.Active(); }, kTimeout));
        EXPECT_TRUE(FClient.Reader().Unconsumed().isEmpty());
        FOnPayload = nullptr;
        FPeer.Drop();
        // The next connection's marker comes next.
        Connect();
        ASSERT_TRUE(SendMarker());
        EXPECT_EQ(FPayloads, nested ? (QList<QByteArray>{"a", "b", "marker"})
                                    : (QList<QByteArray>{"a", "marker"}));
        EXPECT_EQ(FEvents.count("disconnect"), 1);
        FClient.SetActive(false);
        FPeer.Drop();
    }
}

// A handler that raises is reported once, by the guard's warning, and the delivery goes on.
TEST_F(ComClientTest, ThrowingHandlerStopsNothing) {
    scktcomp_test::ScopedWarningCapture warnings;
    Connect();
    FOnPayload = [](const QByteArray &p) {
        if (p == "bad")
            throw std::runtime_error("handler failed");
    };
    FPeer.Send(Frame("bad") + Frame("good"));
    ASSERT_TRUE(WaitPayloads(2));
    EXPECT_EQ(FPayloads, (QList<QByteArray>{"bad", "good"}));
    EXPECT_TRUE(FClient.Active());
    EXPECT_EQ(warnings.Take(), QStringList({"chat connection OnRead failed: handler failed"}));
}

} // namespace
