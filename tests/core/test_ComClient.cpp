// The chat connection over a real loopback socket: its Active flag, its events, and frames
// delivered in stream order also when handlers run nested loops or close the connection.
#include "core/ComClient.h"
#include "platform/vcl/WaitMs.h"
#include "platform/winsock/WinSock.h"

#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/socket.h>

namespace {

QByteArray Frame(const QByteArray &payload) {
    return char(0xB1) + QByteArray::number(payload.size()).rightJustified(7, '0') + payload;
}

// The server end: a plain listening socket on 127.0.0.1 with one accepted connection.
class Peer {
public:
    Peer() {
        listener_ = winsock::socket();
        winsock::bind(listener_, {0x7F000001, 0});
        winsock::listen(listener_, 4);
        winsock::Endpoint local;
        winsock::getsockname(listener_, &local);
        port_ = local.port;
    }
    ~Peer() {
        Drop();
        winsock::closesocket(listener_);
    }
    int Port() const { return port_; }
    bool Accept() {
        return QTest::qWaitFor(
            [&] {
                conn_ = winsock::accept(listener_, nullptr);
                return conn_ != winsock::INVALID_SOCKET;
            },
            3000);
    }
    void Send(const QByteArray &bytes) {
        ASSERT_EQ(winsock::send(conn_, bytes.constData(), int(bytes.size())), bytes.size());
    }
    // Closes the connection with a reset instead of an orderly close.
    void Reset() {
        const linger hard{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Drop();
    }
    void Drop() {
        if (conn_ != winsock::INVALID_SOCKET)
            winsock::closesocket(conn_);
        conn_ = winsock::INVALID_SOCKET;
    }

private:
    winsock::TSocket listener_ = winsock::INVALID_SOCKET;
    winsock::TSocket conn_ = winsock::INVALID_SOCKET;
    int port_ = 0;
};

// A free port with nothing listening on it.
int ClosedPort() {
    Peer p;
    return p.Port();
}

class ComClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.SetAddress("127.0.0.1");
        client.OnConnect = [&](QObject *sender, TCustomWinSocket *socket) {
            events << "connect";
            activeAtConnect = client.Active();
            EXPECT_EQ(sender, client.ClientSocket());
            EXPECT_EQ(socket, client.Socket());
        };
        client.OnDisconnect = [&](QObject *, TCustomWinSocket *) { events << "disconnect"; };
        client.OnError = [&](QObject *, TCustomWinSocket *) { events << "error"; };
        client.OnLookup = [&](QObject *) { events << "lookup"; };
        client.OnConnecting = [&](QObject *) { events << "connecting"; };
        client.OnRead = [&](QObject *, TCustomWinSocket *, const QByteArray &payload) {
            payloads << payload;
            if (onPayload)
                onPayload(payload);
        };
    }

    void Connect() {
        client.SetPort(peer.Port());
        client.SetActive(true);
        EXPECT_FALSE(client.Active()) << "not connected before the connect event";
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, 3000));
    }

    bool WaitPayloads(int n) {
        return QTest::qWaitFor([&] { return payloads.size() >= n; }, 3000);
    }

    Peer peer;
    TComClient client;
    QStringList events;
    QList<QByteArray> payloads;
    std::function<void(const QByteArray &)> onPayload;
    bool activeAtConnect = false;
};

TEST_F(ComClientTest, ActiveOnlyFromConnectToDisconnect) {
    Connect();
    EXPECT_TRUE(activeAtConnect);
    EXPECT_EQ(events, (QStringList{"lookup", "connecting", "connect"}));
    peer.Drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("disconnect"); }, 3000));
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(events.count("disconnect"), 1);
}

TEST_F(ComClientTest, FramesSplitAndJoinedArriveInOrder) {
    Connect();
    const QByteArray stream = Frame("one") + Frame("two") + Frame("three");
    // Three reads: part of the first header; the rest of the first frame and the whole second
    // header; the second payload and the third frame.
    peer.Send(stream.left(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Reader().Header().size() == 5; }, 3000));
    peer.Send(stream.mid(5, 14));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return payloads.size() == 1 && client.Reader().ExpectedLength() == 3; }, 3000));
    peer.Send(stream.mid(19));
    ASSERT_TRUE(WaitPayloads(3));
    vcl::WaitMs(50);
    EXPECT_EQ(payloads, (QList<QByteArray>{"one", "two", "three"}));
}

TEST_F(ComClientTest, RefusedPortReportsOneErrorAndStaysInactive) {
    client.SetPort(ClosedPort());
    client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("error"); }, 3000));
    vcl::WaitMs(200);
    EXPECT_EQ(events, (QStringList{"lookup", "connecting", "error"}));
    EXPECT_FALSE(client.Active());
}

// An error on an open connection closes it first (the disconnect road), then reports the error.
TEST_F(ComClientTest, ResetOpenConnectionDisconnectsThenReportsTheError) {
    Connect();
    peer.Send(Frame("abc").left(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Reader().Header().size() == 4; }, 3000));
    events.clear();
    peer.Reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("error"); }, 3000));
    vcl::WaitMs(100);
    EXPECT_EQ(events, (QStringList{"disconnect", "error"}));
    EXPECT_FALSE(client.Active());
    EXPECT_TRUE(client.Reader().Header().isEmpty());
}

TEST_F(ComClientTest, DisconnectDropsThePartialFrame) {
    Connect();
    peer.Send(Frame("abc").left(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Reader().Header().size() == 4; }, 3000));
    peer.Drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.Active(); }, 3000));
    EXPECT_TRUE(client.Reader().Header().isEmpty());
    events.clear();
    Connect();
    peer.Send(Frame("fresh"));
    ASSERT_TRUE(WaitPayloads(1));
    EXPECT_EQ(payloads, QList<QByteArray>{"fresh"});
}

// A handler that waits in a nested loop sees the later frames dispatched inside it, each once.
TEST_F(ComClientTest, NestedLoopInsideReadDeliversLaterFramesOnce) {
    Connect();
    QList<QByteArray> insideWait;
    bool waiting = false;
    onPayload = [&](const QByteArray &p) {
        if (waiting)
            insideWait << p;
        if (p == "first") {
            waiting = true;
            // Waits until the stream has moved on, however long the machine takes.
            peer.Send(Frame("second") + Frame("third").left(6));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return insideWait.contains("second") && client.Reader().Header().size() == 6;
                },
                3000));
            peer.Send(Frame("third").mid(6));
            EXPECT_TRUE(QTest::qWaitFor([&] { return insideWait.contains("third"); }, 3000));
            waiting = false;
        }
    };
    peer.Send(Frame("first"));
    ASSERT_TRUE(WaitPayloads(3));
    vcl::WaitMs(100);
    EXPECT_EQ(payloads, (QList<QByteArray>{"first", "second", "third"}));
    EXPECT_EQ(insideWait, (QList<QByteArray>{"second", "third"}));
}

// Closing the connection inside OnRead ends the delivery: frames received with it stay dropped,
// also when the close happens in a nested read.
TEST_F(ComClientTest, ClosingInsideReadResurrectsNothing) {
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "direct");
        payloads.clear();
        events.clear();
        Connect();
        onPayload = [&](const QByteArray &p) {
            if (nested && p == "a") {
                peer.Send(Frame("b"));
                // "b" arrives, and closes the connection, inside this wait.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !client.Active(); }, 3000));
            }
            if (p == (nested ? "b" : "a"))
                client.SetActive(false);
        };
        peer.Send(Frame("a") + (nested ? QByteArray() : Frame("b") + Frame("c")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.Active(); }, 3000));
        vcl::WaitMs(100);
        EXPECT_EQ(payloads, nested ? (QList<QByteArray>{"a", "b"}) : QList<QByteArray>{"a"});
        EXPECT_EQ(events.count("disconnect"), 1);
        EXPECT_TRUE(client.Reader().Unconsumed().isEmpty());
        peer.Drop();
        onPayload = nullptr;
    }
}

TEST_F(ComClientTest, ThrowingHandlerStopsNothing) {
    Connect();
    onPayload = [](const QByteArray &p) {
        if (p == "bad")
            throw std::runtime_error("handler failed");
    };
    peer.Send(Frame("bad") + Frame("good"));
    ASSERT_TRUE(WaitPayloads(2));
    EXPECT_EQ(payloads, (QList<QByteArray>{"bad", "good"}));
    EXPECT_TRUE(client.Active());
}

} // namespace
