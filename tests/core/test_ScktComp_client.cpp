// The client socket component against plain POSIX peers on 127.0.0.1: each scenario's events
// are recorded and compared with the expected trace.
#include "tests/support/ScktCompSupport.h"
#include "tests/support/Timeout.h"

#include <QPointer>
#include <QScopeGuard>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace scktcomp_test;

namespace {

class ClientSocketTest : public SocketTest {
protected:
    // Connects the component by address to a fresh raw listener; returns the peer's socket.
    // A receiveBuffer above 0 makes the peer's receive window small (set before the handshake).
    int ConnectByAddress(TClientSocket &c, Trace &t, int receiveBuffer = 0) {
        quint16 port = 0;
        const int listenFd = RawListen(&port);
        if (receiveBuffer > 0)
            ::setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        c.SetAddress("127.0.0.1");
        c.SetPort(port);
        c.SetActive(true);
        const int peer = RawAccept(listenFd);
        EXPECT_TRUE(QTest::qWaitFor([&] { return t.Events.contains("Write"); }, kTimeout));
        return peer;
    }

    // The peer sends a marker and the component's read of it is awaited: every event that the
    // steps before could raise has been raised by then.
    static bool ReadMarker(TClientSocket &c, Trace &t, int peer) {
        const int reads = int(t.Events.count("Read"));
        SendRaw(peer, "marker");
        if (!QTest::qWaitFor([&] { return t.Events.count("Read") > reads; }, kTimeout))
            return false;
        return c.Socket()->ReceiveText() == "marker";
    }
};

} // namespace

TEST(ScktCompResult, CheckSocketResultCodes) {
    struct Case {
        int result, lastError, expected;
    } cases[] = {
        {0, 0, 0},
        {7, winsock::WSAECONNREFUSED, 0}, // a handle or count is success
        {-1, winsock::WSAEWOULDBLOCK, 10035},
        {-1, winsock::WSAECONNREFUSED, 555},
        {-1, winsock::WSAEADDRINUSE, 555},
        {-1, 0, 555},
    };
    for (const Case &c : cases) {
        winsock::WSASetLastError(c.lastError);
        EXPECT_EQ(CheckSocketResult(c.result), c.expected) << c.result << " " << c.lastError;
    }
}

// Connect by address and by host: which events run inside the write of Active, which later.
TEST_F(ClientSocketTest, ConnectTraceByHostAndAddress) {
    struct Case {
        const char *host, *address;
        QStringList inside;
    } cases[] = {
        {"", "127.0.0.1", {"Lookup", "Connecting"}},
        {"127.0.0.1", "", {"Lookup"}},
        {"localhost", "", {"Lookup"}},
        {"LOCALHOST", "10.255.255.1", {"Lookup"}}, // a host name wins over the address
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.host) + "/" + k.address);
        quint16 port = 0;
        const int listenFd = RawListen(&port);
        TClientSocket c;
        Trace t;
        TraceClient(c, t);
        c.SetHost(k.host);
        c.SetAddress(k.address);
        c.SetPort(port);
        c.SetActive(true);
        EXPECT_EQ(t.Events, k.inside);
        EXPECT_FALSE(c.Active());
        const int peer = RawAccept(listenFd);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.size() == 4; }, kTimeout));
        EXPECT_EQ(t.Events, QStringList({"Lookup", "Connecting", "Connect", "Write"}));
        EXPECT_TRUE(c.Active());
        EXPECT_TRUE(c.Socket()->Connected());
        EXPECT_EQ(c.Socket()->RemoteAddress(), QByteArray("127.0.0.1"));
        EXPECT_EQ(c.Socket()->GetLocalAddress(), QByteArray("127.0.0.1"));

        // Data both ways, then the peer closes.
        SendRaw(peer, QByteArray("hello\0world", 11));
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.size() == 5; }, kTimeout));
        EXPECT_EQ(t.Events.last(), "Read");
        EXPECT_EQ(c.Socket()->ReceiveText(), QByteArray("hello\0world", 11));
        EXPECT_EQ(c.Socket()->SendText("ok"), 2);
        EXPECT_EQ(ReadRaw(peer, 2), QByteArray("ok"));
        CloseRaw(peer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "Disconnect"; }, kTimeout));
        EXPECT_EQ(t.Events.mid(5), QStringList({"Disconnect"}));
        EXPECT_FALSE(c.Active());
        EXPECT_EQ(c.Socket()->SocketHandle(), -1);
        EXPECT_EQ(c.Socket()->RemoteAddress(), QByteArray("0.0.0.0"));
        CloseRaw(listenFd);
    }
}

// Failures: refused port, a name that cannot exist, an address that does not parse (connect
// fails at once), no host and no address.
TEST_F(ClientSocketTest, FailureTraces) {
    struct Case {
        const char *name;
        QString host, address;
        QStringList inside, later;
        int errorCode; // of the connect error; 0: any code but 0
    } cases[] = {
        {"refused",
         "",
         "127.0.0.1",
         {"Lookup", "Connecting"},
         {"Error(Connect)"},
         winsock::WSAECONNREFUSED},
        {"unresolvable", "no-such-host.invalid", "", {"Lookup"}, {"Disconnect"}, 0},
        {"bad address", "", "not an address", {"Lookup", "Connecting"}, {"Error(Connect)"}, 0},
        {"nothing to connect to", "", "", {"Lookup"}, {}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TClientSocket c;
        Trace t;
        TraceClient(c, t);
        c.SetHost(k.host);
        c.SetAddress(k.address);
        c.SetPort(ClosedPort());
        c.SetActive(true);
        EXPECT_EQ(t.Events, k.inside);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return t.Events.size() >= k.inside.size() + k.later.size(); }, kTimeout));
        ASSERT_TRUE(LoopRoundTrip()); // nothing further comes
        EXPECT_EQ(t.Events.mid(k.inside.size()), k.later);
        if (k.later.contains("Error(Connect)")) {
            ASSERT_EQ(t.ErrorCodes.size(), 1);
            if (k.errorCode != 0) {
                EXPECT_EQ(t.ErrorCodes[0], k.errorCode);
            } else {
                EXPECT_NE(t.ErrorCodes[0], 0);
            }
            // The component leaves the socket as it is, until a user closes it.
            EXPECT_FALSE(c.Active());
            EXPECT_FALSE(c.Socket()->Connected());
            EXPECT_NE(c.Socket()->SocketHandle(), -1);
            c.Socket()->Close();
            EXPECT_EQ(t.Events.last(), "Disconnect");
            EXPECT_EQ(c.Socket()->SocketHandle(), -1);
        }
    }
}

TEST_F(ClientSocketTest, PeerResetReportsErrorThenUserCloses) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    c.OnError = [&](QObject *, TCustomWinSocket *s, TErrorEvent e, int &code) {
        t.Add(QStringLiteral("Error(%1)").arg(ErrorEventName(e)));
        t.ErrorCodes << code;
        code = 0;
        s->Disconnect(s->SocketHandle());
    };
    const int peer = ConnectByAddress(c, t);
    ResetRaw(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "Disconnect"; }, kTimeout));
    EXPECT_EQ(t.Events, QStringList({"Lookup", "Connecting", "Connect", "Write",
                                     "Error(Disconnect)", "Disconnect"}));
    EXPECT_EQ(t.ErrorCodes, QList<int>({winsock::WSAECONNRESET}));
}

// A send to a reset peer fails hard inside the call (no SIGPIPE kills the process), whether the
// reset has been reported already or not: the socket is closed there, and a send after that is
// refused quietly.
TEST_F(ClientSocketTest, SendAfterResetFailsInsideTheCall) {
    for (bool resetReported : {false, true}) {
        SCOPED_TRACE(resetReported ? "reset reported (OnError only)" : "reset not yet handled");
        TClientSocket c;
        Trace t;
        TraceClient(c, t);
        const int peer = ConnectByAddress(c, t);
        ResetRaw(peer);
        if (resetReported) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return t.Events.last() == "Error(Disconnect)"; }, kTimeout));
            EXPECT_NE(c.Socket()->SocketHandle(), -1);
        } else {
            ASSERT_TRUE(WaitResetArrived(c.Socket()->SocketHandle())); // no event handled
        }
        const int before = int(t.Events.size());
        EXPECT_EQ(c.Socket()->SendText("after reset"), -1);
        EXPECT_EQ(t.Events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
        EXPECT_TRUE(t.ErrorCodes.last() == winsock::WSAECONNRESET ||
                    t.ErrorCodes.last() == winsock::WSAECONNABORTED);
        EXPECT_EQ(c.Socket()->SocketHandle(), -1);
        EXPECT_EQ(c.Socket()->SendText("again"), 0);
        ASSERT_TRUE(LoopRoundTrip());
        EXPECT_EQ(t.Events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
    }
}

TEST_F(ClientSocketTest, ReceiveAfterPeerClosedAndSendWhenNotConnected) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    char buf[4];
    EXPECT_EQ(c.Socket()->SendBuf("abc", 3), 0);
    EXPECT_EQ(c.Socket()->ReceiveBuf(buf, 4), 0);
    EXPECT_EQ(c.Socket()->ReceiveLength(), 0);
    EXPECT_TRUE(t.Events.isEmpty());

    const int peer = ConnectByAddress(c, t);
    CloseRaw(peer);
    ASSERT_TRUE(WaitPeerClosed(c.Socket()->SocketHandle()));
    const int before = int(t.Events.size());
    EXPECT_EQ(c.Socket()->ReceiveText(), QByteArray());
    EXPECT_EQ(t.Events.size(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "Disconnect"; }, kTimeout));
}

// The read notice comes again only after the next receive.
TEST_F(ClientSocketTest, ReadIsReArmedByReceiving) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    const int peer = ConnectByAddress(c, t);
    SendRaw(peer, "one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "Read"; }, kTimeout));
    SendRaw(peer, "two");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.Socket()->ReceiveLength() == 6; }, kTimeout));
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(t.Events.count("Read"), 1);
    char b[2];
    EXPECT_EQ(c.Socket()->ReceiveBuf(b, 2), 2); // part of it: the rest raises another read
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.count("Read") == 2; }, kTimeout));
    EXPECT_EQ(c.Socket()->ReceiveText(), QByteArray("etwo"));
    EXPECT_EQ(c.Socket()->ReceiveBuf(nullptr, -1), 0);
}

TEST_F(ClientSocketTest, ActiveWritesThatChangeNothing) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    quint16 port = 0;
    const int listenFd = RawListen(&port);
    c.SetHost("localhost");
    c.SetPort(port);
    c.SetActive(true);
    c.SetActive(false); // still resolving: the attempt goes on
    EXPECT_EQ(t.Events, QStringList({"Lookup"}));
    const int peer = RawAccept(listenFd);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.contains("Write"); }, kTimeout));
    EXPECT_TRUE(c.Active());
    const int socket = c.Socket()->SocketHandle();
    c.SetActive(true); // already connected
    c.SetHost("LocalHost");
    EXPECT_EQ(c.Host(), QString("localhost")); // same text but for case: kept
    ASSERT_TRUE(ReadMarker(c, t, peer));
    EXPECT_EQ(t.Events, QStringList({"Lookup", "Connecting", "Connect", "Write", "Read"}));
    EXPECT_EQ(c.Socket()->SocketHandle(), socket);
    c.SetActive(false);
    EXPECT_EQ(t.Events.last(), "Disconnect");
    EXPECT_FALSE(c.Active());
    EXPECT_TRUE(WaitEof(peer));
}

TEST_F(ClientSocketTest, DisconnectWithAnotherHandleOnlyCancelsTheLookup) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    c.SetHost("localhost");
    c.SetPort(ClosedPort());
    c.SetActive(true);
    c.Socket()->Disconnect(c.Socket()->SocketHandle() + 100);
    // The answer for "localhost" was posted inside the write of Active: the round trip comes
    // after it.
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(t.Events, QStringList({"Lookup"}));
    c.Socket()->Close();
    EXPECT_EQ(t.Events, QStringList({"Lookup", "Disconnect"}));
}

// A second activation while the first still connects gives the first up: one connection.
TEST_F(ClientSocketTest, SecondActivationWhileConnecting) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    quint16 port = 0;
    const int listenFd = RawListen(&port);
    c.SetAddress("127.0.0.1");
    c.SetPort(port);
    c.SetActive(true);
    c.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.contains("Write"); }, kTimeout));
    RawAccept(listenFd); // the attempt given up
    const int peer = RawAccept(listenFd);
    ASSERT_TRUE(ReadMarker(c, t, peer));
    EXPECT_EQ(t.Events, QStringList({"Lookup", "Connecting", "Lookup", "Connecting", "Connect",
                                     "Write", "Read"}));
}

// A notice that belongs to a closed socket never reaches the next socket of the object, even
// when that socket got the same descriptor number.
TEST_F(ClientSocketTest, StaleNoticeAfterDescriptorReuse) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    quint16 port = 0;
    const int listenFd = RawListen(&port);
    c.SetAddress("not an address"); // its connect fails at once: the error notice is queued
    c.SetPort(port);
    c.SetActive(true);
    const int first = c.Socket()->SocketHandle();
    c.Socket()->Close();
    c.SetAddress("127.0.0.1");
    c.SetActive(true);
    EXPECT_EQ(c.Socket()->SocketHandle(), first) << "descriptor number not reused";
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.contains("Write"); }, kTimeout));
    const int peer = RawAccept(listenFd);
    ASSERT_TRUE(ReadMarker(c, t, peer));
    EXPECT_EQ(t.Events, QStringList({"Lookup", "Connecting", "Disconnect", "Lookup", "Connecting",
                                     "Connect", "Write", "Read"}));
}

// 300 KB to a reader that takes its time: the part the system does not take at once is kept
// and sent in order, then a later text follows it.
TEST_F(ClientSocketTest, LargeSendToSlowReaderArrivesWholeAndInOrder) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    // Small buffers on both sides, whatever the machine's defaults: the system cannot take
    // 300 KB at once.
    const int peer = ConnectByAddress(c, t, 16384);
    int small = 4096;
    ::setsockopt(c.Socket()->SocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    QByteArray big(300 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 131 + i / 977) & 0xFF);
    const int writesBefore = int(t.Events.count("Write"));
    EXPECT_EQ(c.Socket()->SendText(big), big.size());
    EXPECT_GT(c.Socket()->SendQueueLength(), 0) << "the system took it all at once";
    EXPECT_EQ(c.Socket()->SendText("TAIL"), 4);
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            // A few kilobytes a turn: the sender keeps finding the socket full.
            char buf[8192];
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n > 0)
                got.append(buf, n);
            return got.size() >= big.size() + 4;
        },
        20000);
    ASSERT_EQ(got.size(), big.size() + 4);
    EXPECT_TRUE(got == big + "TAIL");
    EXPECT_EQ(c.Socket()->SendQueueLength(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.count("Write") > writesBefore; }, kTimeout));
}

// A hard send failure on another thread: OnError and OnDisconnect run later on the GUI thread,
// and no notifier is touched from the sending thread (that would print a Qt warning).
TEST_F(ClientSocketTest, HardSendFailureOnAnotherThreadIsReportedOnTheGuiThread) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    const int peer = ConnectByAddress(c, t);
    ResetRaw(peer);
    ASSERT_TRUE(WaitResetArrived(c.Socket()->SocketHandle()));
    const int before = int(t.Events.size());
    std::atomic<int> results[2] = {-2, -2};
    std::thread sender([&] {
        results[0] = c.Socket()->SendText("voice frame");
        results[1] = c.Socket()->SendText("next frame");
    });
    sender.join();
    EXPECT_EQ(results[0].load(), -1);
    EXPECT_EQ(results[1].load(), -1);
    EXPECT_EQ(t.Events.size(), before) << "reported on the sending thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "Disconnect"; }, kTimeout));
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(t.Events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
    for (QThread *th : t.Threads)
        EXPECT_EQ(th, QCoreApplication::instance()->thread());
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
}

// Sends from another thread that succeed are kept in order with those of the GUI thread.
TEST_F(ClientSocketTest, SendsFromAnotherThreadKeepTheirOrder) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    const int peer = ConnectByAddress(c, t);
    QByteArray expected;
    for (int i = 0; i < 200; ++i)
        expected += QByteArray::number(i).rightJustified(6, '0') + QByteArray(2000, 'x');
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i)
            c.Socket()->SendText(QByteArray::number(i).rightJustified(6, '0') +
                                 QByteArray(2000, 'x'));
    });
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            char buf[8192];
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n > 0)
                got.append(buf, n);
            return got.size() >= expected.size();
        },
        20000);
    sender.join();
    EXPECT_TRUE(got == expected);
}

// While an OnDisconnect or OnError handler runs a nested loop (a message box), a send from
// another thread (the voice link's) returns at once: no handler runs under the socket's lock.
// Nor does the sink's notice of the same reset close the socket under the running handler.
TEST_F(ClientSocketTest, SendFromAnotherThreadWhileAHandlerRunsANestedLoop) {
    struct Case {
        const char *name;
        bool onError; // the handler is OnError, else OnDisconnect
        // Raises the handler's event; peer is the raw end of the connection.
        std::function<void(TClientSocket &, int peer)> trigger;
        int sendResult; // -2: any result, the send only has to return
    } cases[] = {
        {"OnDisconnect of a user's close", false,
         [](TClientSocket &c, int) { c.Socket()->Close(); }, int(sizeof "voice frame" - 1)},
        {"OnDisconnect of the peer's close", false,
         [this](TClientSocket &, int peer) { CloseRaw(peer); }, -2},
        {"OnError of a send that fails hard", true,
         [this](TClientSocket &c, int peer) {
             ResetRaw(peer);
             ASSERT_TRUE(WaitResetArrived(c.Socket()->SocketHandle()));
             EXPECT_EQ(c.Socket()->SendText("gui frame"), -1);
         },
         -1},
        {"OnError of a receive that fails hard", true,
         [this](TClientSocket &c, int peer) {
             ResetRaw(peer);
             ASSERT_TRUE(WaitResetArrived(c.Socket()->SocketHandle()));
             char buf[16];
             EXPECT_EQ(c.Socket()->ReceiveBuf(buf, sizeof buf), -1);
         },
         -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TClientSocket c;
        Trace t;
        TraceClient(c, t);
        std::atomic<int> sendResult{-2};
        std::atomic<bool> sent{false};
        bool sentInsideTheHandler = false;
        std::thread voice;
        // Joined once the handler has returned (also when an assertion ends the case early): a
        // thread waiting for the lock would never end while the handler joined it.
        const auto joinVoice = qScopeGuard([&] {
            if (voice.joinable())
                voice.join();
        });
        const auto handler = [&](TCustomWinSocket *socket) {
            // Every notification already waiting is let through the nested loop first.
            EXPECT_TRUE(LoopRoundTrip());
            EXPECT_NE(socket->SocketHandle(), -1) << "the socket closed under its handler";
            voice = std::thread([&, socket] {
                sendResult = socket->SendText("voice frame");
                sent = true;
            });
            sentInsideTheHandler = QTest::qWaitFor([&] { return sent.load(); }, kTimeout);
        };
        if (k.onError) {
            c.OnError = [&, handler](QObject *, TCustomWinSocket *s, TErrorEvent, int &code) {
                t.Add("Error");
                code = 0;
                handler(s);
            };
        } else {
            c.OnDisconnect = [&, handler](QObject *, TCustomWinSocket *s) {
                t.Add("Disconnect");
                handler(s);
            };
        }
        const int peer = ConnectByAddress(c, t);
        k.trigger(c, peer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.Socket()->SocketHandle() == -1; }, kTimeout));
        if (voice.joinable())
            voice.join();
        EXPECT_TRUE(sentInsideTheHandler) << "the send waited for the handler";
        if (k.sendResult != -2) {
            EXPECT_EQ(sendResult.load(), k.sendResult);
        }
        EXPECT_EQ(t.Events.count(k.onError ? "Error" : "Disconnect"), 1);
    }
}

// What a handler raises inside a notification is reported once, by the guard's warning; the
// socket carries on, and a disconnect handler that raises still closes its socket.
TEST_F(ClientSocketTest, ExceptionInAHandlerOfANotification) {
    struct Case {
        const char *name;
        bool throwInConnect; // else in OnDisconnect
    } cases[] = {{"OnConnect", true}, {"OnDisconnect of the peer's close", false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TClientSocket c;
        Trace t;
        TraceClient(c, t);
        if (k.throwInConnect) {
            c.OnConnect = [&](QObject *, TCustomWinSocket *) {
                t.Add("Connect");
                throw std::runtime_error("handler failed");
            };
        } else {
            c.OnDisconnect = [&](QObject *, TCustomWinSocket *) {
                t.Add("Disconnect");
                throw std::runtime_error("handler failed");
            };
        }
        const int peer = ConnectByAddress(c, t);
        if (k.throwInConnect) {
            EXPECT_TRUE(ReadMarker(c, t, peer)) << "the socket carries on";
            EXPECT_TRUE(c.Active());
        } else {
            CloseRaw(peer);
            ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.contains("Disconnect"); }, kTimeout));
            ASSERT_TRUE(LoopRoundTrip());
            EXPECT_EQ(c.Socket()->SocketHandle(), -1);
            EXPECT_FALSE(c.Active());
        }
        EXPECT_EQ(FWarnings.Take(), QStringList({"socket notification failed: handler failed"}));
    }
}

// What OnError raises inside a send that fails hard goes back to the sender, after the socket
// has been closed (OnDisconnect ran).
TEST_F(ClientSocketTest, ExceptionOfOnErrorInsideASendReachesTheSender) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    c.OnError = [&](QObject *, TCustomWinSocket *, TErrorEvent, int &) {
        t.Add("Error");
        throw std::runtime_error("handler failed");
    };
    const int peer = ConnectByAddress(c, t);
    ResetRaw(peer);
    ASSERT_TRUE(WaitResetArrived(c.Socket()->SocketHandle()));
    EXPECT_THROW(c.Socket()->SendText("after reset"), std::runtime_error);
    EXPECT_EQ(t.Events.mid(4), QStringList({"Error", "Disconnect"}));
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
}

// A handler may free the component that raised its event.
TEST_F(ClientSocketTest, HandlerMayDestroyItsComponent) {
    auto *c = new TClientSocket;
    QPointer<TClientSocket> guard(c);
    Trace t;
    TraceClient(*c, t);
    c->OnDisconnect = [&](QObject *, TCustomWinSocket *) {
        t.Add("Disconnect");
        delete c;
    };
    const int peer = ConnectByAddress(*c, t);
    CloseRaw(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, kTimeout));
    EXPECT_EQ(t.Events.last(), "Disconnect");
}

// A disconnect handler that writes Active false (or closes) again runs once.
TEST_F(ClientSocketTest, DisconnectFromTheDisconnectHandler) {
    TClientSocket c;
    Trace t;
    TraceClient(c, t);
    c.OnDisconnect = [&](QObject *, TCustomWinSocket *s) {
        t.Add("Disconnect");
        s->Close();
        c.SetActive(false);
    };
    ConnectByAddress(c, t);
    c.Socket()->Close();
    EXPECT_EQ(t.Events.count("Disconnect"), 1);
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
}
