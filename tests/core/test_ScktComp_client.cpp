// The client socket component against plain POSIX peers on 127.0.0.1: each scenario's events
// are recorded and compared with the expected trace.
#include "test_ScktComp_support.h"

#include "core/ScktComp2.h"

#include <QPointer>

#include <atomic>
#include <thread>

using namespace scktcomp_test;

namespace {

class ClientSocketTest : public SocketTest {
protected:
    // Connects the component by address to a fresh raw listener; returns the peer's socket.
    // A receiveBuffer above 0 makes the peer's receive window small (set before the handshake).
    int connectByAddress(TClientSocket &c, Trace &t, int receiveBuffer = 0) {
        quint16 port = 0;
        const int lfd = rawListen(&port);
        if (receiveBuffer > 0)
            ::setsockopt(lfd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        c.SetAddress("127.0.0.1");
        c.SetPort(port);
        c.SetActive(true);
        const int peer = rawAccept(lfd);
        EXPECT_TRUE(QTest::qWaitFor([&] { return t.events.contains("Write"); }, 5000));
        return peer;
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
        const int lfd = rawListen(&port);
        TClientSocket c;
        Trace t;
        traceClient(c, t);
        c.SetHost(k.host);
        c.SetAddress(k.address);
        c.SetPort(port);
        c.SetActive(true);
        EXPECT_EQ(t.events, k.inside);
        EXPECT_FALSE(c.Active());
        const int peer = rawAccept(lfd);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.size() == 4; }, 5000));
        EXPECT_EQ(t.events, QStringList({"Lookup", "Connecting", "Connect", "Write"}));
        EXPECT_TRUE(c.Active());
        EXPECT_TRUE(c.Socket()->Connected());
        EXPECT_EQ(c.Socket()->RemoteAddress(), QByteArray("127.0.0.1"));
        EXPECT_EQ(c.Socket()->GetLocalAddress(), QByteArray("127.0.0.1"));

        // Data both ways, then the peer closes.
        sendRaw(peer, QByteArray("hello\0world", 11));
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.size() == 5; }, 5000));
        EXPECT_EQ(t.events.last(), "Read");
        EXPECT_EQ(c.Socket()->ReceiveText(), QByteArray("hello\0world", 11));
        EXPECT_EQ(c.Socket()->SendText("ok"), 2);
        EXPECT_EQ(readRaw(peer, 2), QByteArray("ok"));
        closeRaw(peer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Disconnect"; }, 5000));
        EXPECT_EQ(t.events.mid(5), QStringList({"Disconnect"}));
        EXPECT_FALSE(c.Active());
        EXPECT_EQ(c.Socket()->SocketHandle(), -1);
        EXPECT_EQ(c.Socket()->RemoteAddress(), QByteArray("0.0.0.0"));
        closeRaw(lfd);
    }
}

// Failures: refused port, a name that cannot exist, an address that does not parse (connect
// fails at once), no host and no address.
TEST_F(ClientSocketTest, FailureTraces) {
    struct Case {
        const char *name;
        QString host, address;
        QStringList inside, later;
        TErrorEvent error;
    } cases[] = {
        {"refused", "", "127.0.0.1", {"Lookup", "Connecting"}, {"Error(Connect)"}, eeConnect},
        {"unresolvable", "no-such-host.invalid", "", {"Lookup"}, {"Disconnect"}, eeGeneral},
        {"bad address",
         "",
         "not an address",
         {"Lookup", "Connecting"},
         {"Error(Connect)"},
         eeConnect},
        {"nothing to connect to", "", "", {"Lookup"}, {}, eeGeneral},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TClientSocket c;
        Trace t;
        traceClient(c, t);
        c.SetHost(k.host);
        c.SetAddress(k.address);
        c.SetPort(closedPort());
        c.SetActive(true);
        EXPECT_EQ(t.events, k.inside);
        (void)QTest::qWaitFor([&] { return t.events.size() >= k.inside.size() + k.later.size(); },
                              5000);
        pumpEvents(50); // nothing further comes
        EXPECT_EQ(t.events.mid(k.inside.size()), k.later);
        if (k.later.contains("Error(Connect)")) {
            ASSERT_EQ(t.errorCodes.size(), 1);
            EXPECT_NE(t.errorCodes[0], 0);
            if (QString(k.name) == "refused") {
                EXPECT_EQ(t.errorCodes[0], winsock::WSAECONNREFUSED);
            }
            // The component leaves the socket as it is, until a user closes it.
            EXPECT_FALSE(c.Active());
            EXPECT_FALSE(c.Socket()->Connected());
            EXPECT_NE(c.Socket()->SocketHandle(), -1);
            c.Socket()->Close();
            EXPECT_EQ(t.events.last(), "Disconnect");
            EXPECT_EQ(c.Socket()->SocketHandle(), -1);
        }
    }
}

TEST_F(ClientSocketTest, PeerResetReportsErrorThenUserCloses) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    c.OnError = [&](QObject *, TCustomWinSocket *s, TErrorEvent e, int &code) {
        t.add(QStringLiteral("Error(%1)").arg(errorEventName(e)));
        t.errorCodes << code;
        code = 0;
        s->Disconnect(s->SocketHandle());
    };
    const int peer = connectByAddress(c, t);
    resetRaw(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Disconnect"; }, 5000));
    EXPECT_EQ(t.events, QStringList({"Lookup", "Connecting", "Connect", "Write",
                                     "Error(Disconnect)", "Disconnect"}));
    EXPECT_EQ(t.errorCodes, QList<int>({winsock::WSAECONNRESET}));
}

// A send to a reset peer fails hard inside the call (no SIGPIPE kills the process); the socket
// is closed there, and a send after that is refused quietly.
TEST_F(ClientSocketTest, SendAfterResetFailsInsideTheCall) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    const int peer = connectByAddress(c, t);
    resetRaw(peer);
    ASSERT_TRUE(waitResetArrived(c.Socket()->SocketHandle())); // no event is handled meanwhile
    const int before = int(t.events.size());
    EXPECT_EQ(c.Socket()->SendText("after reset"), -1);
    EXPECT_EQ(t.events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
    EXPECT_TRUE(t.errorCodes.last() == winsock::WSAECONNRESET ||
                t.errorCodes.last() == winsock::WSAECONNABORTED);
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
    EXPECT_EQ(c.Socket()->SendText("again"), 0);
    pumpEvents(50);
    EXPECT_EQ(t.events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
}

// The reset has been reported (OnError only) and the handler left the socket open: a send now
// meets a connection that can no longer carry data. It fails inside the call with an error
// code; it must not raise SIGPIPE, which would end the program.
TEST_F(ClientSocketTest, SendAfterAReportedResetRaisesNoSignal) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    const int peer = connectByAddress(c, t);
    resetRaw(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Error(Disconnect)"; }, 5000));
    EXPECT_NE(c.Socket()->SocketHandle(), -1);
    const int before = int(t.events.size());
    EXPECT_EQ(c.Socket()->SendText("after the report"), -1);
    EXPECT_EQ(t.events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
}

TEST_F(ClientSocketTest, ReceiveAfterPeerClosedAndSendWhenNotConnected) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    char buf[4];
    EXPECT_EQ(c.Socket()->SendBuf("abc", 3), 0);
    EXPECT_EQ(c.Socket()->ReceiveBuf(buf, 4), 0);
    EXPECT_EQ(c.Socket()->ReceiveLength(), 0);
    EXPECT_TRUE(t.events.isEmpty());

    const int peer = connectByAddress(c, t);
    closeRaw(peer);
    QThread::msleep(30);
    const int before = int(t.events.size());
    EXPECT_EQ(c.Socket()->ReceiveText(), QByteArray());
    EXPECT_EQ(t.events.size(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Disconnect"; }, 5000));
}

// The read notice comes again only after the next receive.
TEST_F(ClientSocketTest, ReadIsReArmedByReceiving) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    const int peer = connectByAddress(c, t);
    sendRaw(peer, "one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Read"; }, 5000));
    sendRaw(peer, "two");
    pumpEvents(100);
    EXPECT_EQ(t.events.count("Read"), 1);
    char b[2];
    EXPECT_EQ(c.Socket()->ReceiveBuf(b, 2), 2); // part of it: the rest raises another read
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.count("Read") == 2; }, 5000));
    EXPECT_EQ(c.Socket()->ReceiveText(), QByteArray("etwo"));
    EXPECT_EQ(c.Socket()->ReceiveBuf(nullptr, -1), 0);
}

TEST_F(ClientSocketTest, ActiveWritesThatChangeNothing) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    quint16 port = 0;
    const int lfd = rawListen(&port);
    c.SetHost("localhost");
    c.SetPort(port);
    c.SetActive(true);
    c.SetActive(false); // still resolving: the attempt goes on
    EXPECT_EQ(t.events, QStringList({"Lookup"}));
    const int peer = rawAccept(lfd);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.contains("Write"); }, 5000));
    EXPECT_TRUE(c.Active());
    const int socket = c.Socket()->SocketHandle();
    c.SetActive(true); // already connected
    c.SetHost("LocalHost");
    EXPECT_EQ(c.Host(), QString("localhost")); // same text but for case: kept
    pumpEvents(50);
    EXPECT_EQ(t.events, QStringList({"Lookup", "Connecting", "Connect", "Write"}));
    EXPECT_EQ(c.Socket()->SocketHandle(), socket);
    c.SetActive(false);
    EXPECT_EQ(t.events.last(), "Disconnect");
    EXPECT_FALSE(c.Active());
    EXPECT_TRUE(waitEof(peer));
}

TEST_F(ClientSocketTest, DisconnectWithAnotherHandleOnlyCancelsTheLookup) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    c.SetHost("localhost");
    c.SetPort(closedPort());
    c.SetActive(true);
    c.Socket()->Disconnect(c.Socket()->SocketHandle() + 100);
    pumpEvents(100);
    EXPECT_EQ(t.events, QStringList({"Lookup"}));
    c.Socket()->Close();
    EXPECT_EQ(t.events, QStringList({"Lookup", "Disconnect"}));
}

// A second activation while the first still connects gives the first up: one connection.
TEST_F(ClientSocketTest, SecondActivationWhileConnecting) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    quint16 port = 0;
    const int lfd = rawListen(&port);
    c.SetAddress("127.0.0.1");
    c.SetPort(port);
    c.SetActive(true);
    c.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.contains("Write"); }, 5000));
    pumpEvents(50);
    EXPECT_EQ(t.events,
              QStringList({"Lookup", "Connecting", "Lookup", "Connecting", "Connect", "Write"}));
    rawAccept(lfd);
    rawAccept(lfd);
}

// A notice that belongs to a closed socket never reaches the next socket of the object, even
// when that socket got the same descriptor number.
TEST_F(ClientSocketTest, StaleNoticeAfterDescriptorReuse) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    quint16 port = 0;
    const int lfd = rawListen(&port);
    c.SetAddress("not an address"); // its connect fails at once: the error notice is queued
    c.SetPort(port);
    c.SetActive(true);
    const int first = c.Socket()->SocketHandle();
    c.Socket()->Close();
    c.SetAddress("127.0.0.1");
    c.SetActive(true);
    EXPECT_EQ(c.Socket()->SocketHandle(), first) << "descriptor number not reused";
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.contains("Write"); }, 5000));
    pumpEvents(50);
    EXPECT_EQ(t.events, QStringList({"Lookup", "Connecting", "Disconnect", "Lookup", "Connecting",
                                     "Connect", "Write"}));
    rawAccept(lfd);
}

// 300 KB to a reader that takes its time: the part the system does not take at once is kept
// and sent in order, then a later text follows it.
TEST_F(ClientSocketTest, LargeSendToSlowReaderArrivesWholeAndInOrder) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    // Small buffers on both sides, whatever the machine's defaults: the system cannot take
    // 300 KB at once.
    const int peer = connectByAddress(c, t, 16384);
    int small = 4096;
    ::setsockopt(c.Socket()->SocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    QByteArray big(300 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 131 + i / 977) & 0xFF);
    const int writesBefore = int(t.events.count("Write"));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.count("Write") > writesBefore; }, 5000));
}

// A hard send failure on another thread: OnError and OnDisconnect run later on the GUI thread,
// and no notifier is touched from the sending thread (that would print a Qt warning).
TEST_F(ClientSocketTest, HardSendFailureOnAnotherThreadIsReportedOnTheGuiThread) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    const int peer = connectByAddress(c, t);
    resetRaw(peer);
    ASSERT_TRUE(waitResetArrived(c.Socket()->SocketHandle()));
    const int before = int(t.events.size());
    std::atomic<int> results[2] = {-2, -2};
    std::thread sender([&] {
        results[0] = c.Socket()->SendText("voice frame");
        results[1] = c.Socket()->SendText("next frame");
    });
    sender.join();
    EXPECT_EQ(results[0].load(), -1);
    EXPECT_EQ(results[1].load(), -1);
    EXPECT_EQ(t.events.size(), before) << "reported on the sending thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Disconnect"; }, 5000));
    EXPECT_EQ(t.events.mid(before), QStringList({"Error(Send)", "Disconnect"}));
    for (QThread *th : t.threads)
        EXPECT_EQ(th, QCoreApplication::instance()->thread());
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
}

// Sends from another thread that succeed are kept in order with those of the GUI thread.
TEST_F(ClientSocketTest, SendsFromAnotherThreadKeepTheirOrder) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    const int peer = connectByAddress(c, t);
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

TEST_F(ClientSocketTest, ExceptionInAHandlerIsReportedAndTheSocketCarriesOn) {
    QStringList reports;
    SetSocketExceptionReport([&](const QString &m) { reports << m; });
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    c.OnConnect = [&](QObject *, TCustomWinSocket *) {
        t.add("Connect");
        throw std::runtime_error("handler failed");
    };
    const int peer = connectByAddress(c, t);
    EXPECT_EQ(reports, QStringList({"handler failed"}));
    sendRaw(peer, "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.last() == "Read"; }, 5000));
    SetSocketExceptionReport(nullptr);
}

// A handler may free the component that raised its event.
TEST_F(ClientSocketTest, HandlerMayDestroyItsComponent) {
    auto *c = new TClientSocket;
    QPointer<TClientSocket> guard(c);
    Trace t;
    traceClient(*c, t);
    c->OnDisconnect = [&](QObject *, TCustomWinSocket *) {
        t.add("Disconnect");
        delete c;
    };
    const int peer = connectByAddress(*c, t);
    closeRaw(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_EQ(t.events.last(), "Disconnect");
}

// A disconnect handler that writes Active false (or closes) again runs once.
TEST_F(ClientSocketTest, DisconnectFromTheDisconnectHandler) {
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    c.OnDisconnect = [&](QObject *, TCustomWinSocket *s) {
        t.add("Disconnect");
        s->Close();
        c.SetActive(false);
    };
    connectByAddress(c, t);
    c.Socket()->Close();
    EXPECT_EQ(t.events.count("Disconnect"), 1);
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
}

TEST(ScktComp2Unit, ExposesTheSameClientClasses) {
    static_assert(std::is_same_v<ScktComp2::TClientSocket, TClientSocket>);
    static_assert(std::is_same_v<ScktComp2::TCustomWinSocket, TCustomWinSocket>);
    ScktComp2::TClientSocket c;
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
    EXPECT_FALSE(c.Active());
}

// A disconnect handler that throws: the socket is closed all the same, and the failure reported.
TEST_F(ClientSocketTest, ThrowingDisconnectHandlerStillCloses) {
    QStringList reports;
    SetSocketExceptionReport([&](const QString &m) { reports << m; });
    TClientSocket c;
    Trace t;
    traceClient(c, t);
    c.OnDisconnect = [&](QObject *, TCustomWinSocket *) {
        t.add("Disconnect");
        throw std::runtime_error("disconnect handler failed");
    };
    const int peer = connectByAddress(c, t);
    closeRaw(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 5000));
    EXPECT_EQ(reports, QStringList({"disconnect handler failed"}));
    EXPECT_EQ(c.Socket()->SocketHandle(), -1);
    EXPECT_FALSE(c.Active());
    SetSocketExceptionReport(nullptr);
}
