// The server socket component against plain POSIX clients; it listens on 127.0.0.1 only.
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

class ServerSocketTest : public SocketTest {
protected:
    // Records the component's and the connections' events; "ClientConnect#1" names the
    // connection by its order of arrival. The server listens on the loopback address.
    void TraceServer(TServerSocket &s, Trace &t) {
        s.SetBindAddress("127.0.0.1");
        s.OnListen = [&t](QObject *, TCustomWinSocket *) { t.Add("Listen"); };
        s.OnError = [&t](QObject *, TCustomWinSocket *, TErrorEvent e, int &code) {
            t.Add(QStringLiteral("Error(%1)").arg(ErrorEventName(e)));
            t.ErrorCodes << code;
        };
        s.OnAccept = [&, sp = &s](QObject *sender, TCustomWinSocket *c) {
            EXPECT_EQ(sender, sp);
            t.Add("Accept#" + QString::number(IndexOf(c)));
        };
        s.OnClientConnect = [&, sp = &s](QObject *sender, TCustomWinSocket *c) {
            EXPECT_EQ(sender, sp->Socket());
            FClients << QPointer<TCustomWinSocket>(c);
            t.Add("ClientConnect#" + QString::number(IndexOf(c)));
        };
        s.OnClientRead = [&t, this](QObject *, TCustomWinSocket *c) {
            t.Add("ClientRead#" + QString::number(IndexOf(c)));
        };
        s.OnClientDisconnect = [&t, this](QObject *, TCustomWinSocket *c) {
            t.Add("ClientDisconnect#" + QString::number(IndexOf(c)));
        };
        s.OnClientError = [&t, this](QObject *, TCustomWinSocket *c, TErrorEvent e, int &code) {
            t.Add(QStringLiteral("ClientError#%1(%2)").arg(IndexOf(c)).arg(ErrorEventName(e)));
            t.ErrorCodes << code;
            code = 0;
        };
    }
    int IndexOf(TCustomWinSocket *c) const {
        for (int i = 0; i < FClients.size(); ++i)
            if (FClients[i] == c)
                return i + 1;
        return 0;
    }
    static quint16 ListeningPort(TServerSocket &s) { return LocalPort(s.Socket()->SocketHandle()); }

    QList<QPointer<TCustomWinSocket>> FClients;
};

} // namespace

TEST_F(ServerSocketTest, ListenAcceptReadAndPeerClose) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.SetPort(0);
    // No effect on a server: it listens on its bind address.
    s.SetHost("no-such-host.invalid");
    s.SetAddress("10.255.255.1");
    s.SetActive(true);
    EXPECT_EQ(t.Events, QStringList({"Listen"}));
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(s.Socket()->GetLocalAddress(), QByteArray("127.0.0.1"));
    const quint16 port = ListeningPort(s);
    ASSERT_NE(port, 0);

    const int a = RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.size() == 3; }, kTimeout));
    EXPECT_EQ(t.Events, QStringList({"Listen", "ClientConnect#1", "Accept#1"}));
    ASSERT_EQ(s.Socket()->ActiveConnections(), 1);
    TCustomWinSocket *conn = s.Socket()->Connections(0);
    EXPECT_EQ(conn->RemoteAddress(), QByteArray("127.0.0.1"));
    EXPECT_EQ(conn->RemotePort(), LocalPort(a));
    EXPECT_TRUE(conn->Connected());

    // Echo through the connection object.
    s.OnClientRead = [&](QObject *, TCustomWinSocket *c) {
        t.Add("ClientRead#" + QString::number(IndexOf(c)));
        c->SendText(c->ReceiveText());
    };
    SendRaw(a, "ping");
    EXPECT_EQ(ReadRaw(a, 4), QByteArray("ping"));

    CloseRaw(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "ClientDisconnect#1"; }, kTimeout));
    // Freed once the posted free request has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
    EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
    // A second peer is the marker: nothing more came of the first.
    RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.last() == "Accept#2"; }, kTimeout));
    EXPECT_EQ(t.Events, QStringList({"Listen", "ClientConnect#1", "Accept#1", "ClientRead#1",
                                     "ClientDisconnect#1", "ClientConnect#2", "Accept#2"}));
}

TEST_F(ServerSocketTest, HandleIsGoneAfterTheDisconnectReport) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.SetActive(true);
    const int a = RawConnect(ListeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    TCustomWinSocket *conn = FClients[0];
    s.OnClientDisconnect = [&](QObject *, TCustomWinSocket *c) {
        t.Add("ClientDisconnect");
        EXPECT_NE(c->SocketHandle(), -1); // still open while reported
    };
    conn->Disconnect(conn->SocketHandle());
    EXPECT_EQ(t.Events.last(), "ClientDisconnect");
    ASSERT_FALSE(FClients[0].isNull()); // freed later, not inside the call
    EXPECT_EQ(conn->SocketHandle(), -1);
    EXPECT_TRUE(WaitEof(a));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
}

TEST_F(ServerSocketTest, TwoPeersGetTwoConnections) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.SetActive(true);
    const quint16 port = ListeningPort(s);
    RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    const int b = RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.size() == 5; }, kTimeout));
    EXPECT_EQ(t.Events, QStringList({"Listen", "ClientConnect#1", "Accept#1", "ClientConnect#2",
                                     "Accept#2"}));
    EXPECT_NE(FClients[0]->SocketHandle(), FClients[1]->SocketHandle());
    SendRaw(b, "b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.size() == 6; }, kTimeout));
    EXPECT_EQ(t.Events.last(), "ClientRead#2");
    EXPECT_EQ(FClients[1]->ReceiveText(), QByteArray("b"));
}

// Closing the server destroys its connections at once, without client reports.
TEST_F(ServerSocketTest, CloseWithOpenConnections) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.SetActive(true);
    const quint16 port = ListeningPort(s);
    const int a = RawConnect(port);
    const int b = RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 2; }, kTimeout));
    const int before = int(t.Events.size());
    s.SetActive(false);
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(t.Events.size(), before);
    EXPECT_TRUE(FClients[0].isNull());
    EXPECT_TRUE(FClients[1].isNull());
    EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
    EXPECT_EQ(s.Socket()->SocketHandle(), -1);
    EXPECT_TRUE(WaitEof(a));
    EXPECT_TRUE(WaitEof(b));
    s.SetActive(false); // not listening: nothing
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(t.Events.size(), before);
}

// The server closes first, so its side of the old connection lingers in TIME_WAIT; listening
// again on the same port at once still works.
TEST_F(ServerSocketTest, ReListenAtOnceOnTheSamePort) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.SetActive(true);
    const quint16 port = ListeningPort(s);
    const int a = RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    FClients[0]->Close();
    EXPECT_TRUE(WaitEof(a));
    CloseRaw(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
    s.SetActive(false);
    s.SetPort(port);
    s.SetActive(true);
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(ListeningPort(s), port);
    RawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 2; }, kTimeout));
    EXPECT_EQ(t.Events.count("Listen"), 2);
    s.SetActive(true); // already listening: nothing
    EXPECT_EQ(t.Events.count("Listen"), 2);
}

// A bind that fails is reported (OnError, eeGeneral, the platform's code) inside the write of
// Active; the component stays inactive, listens nowhere, and listens once the cause is gone.
TEST_F(ServerSocketTest, FailedBindIsReportedAndLeavesTheComponentInactive) {
    quint16 taken = 0;
    RawListen(&taken);
    struct Case {
        const char *name;
        QString bindAddress;
        quint16 port;
        int code;
    } cases[] = {
        {"port in use", "127.0.0.1", taken, winsock::WSAEADDRINUSE},
        {"address of no interface here", "10.255.255.1", 0, winsock::WSAEADDRNOTAVAIL},
        {"address that does not parse", "not an address", 0, winsock::WSAEADDRNOTAVAIL},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TServerSocket s;
        Trace t;
        TraceServer(s, t);
        s.SetBindAddress(k.bindAddress);
        s.SetPort(k.port);
        s.SetActive(true);
        EXPECT_EQ(t.Events, QStringList({"Error(General)"}));
        EXPECT_EQ(t.ErrorCodes, QList<int>({k.code}));
        EXPECT_FALSE(s.Active());
        EXPECT_FALSE(s.Socket()->Connected());
        EXPECT_EQ(s.Socket()->SocketHandle(), -1);

        s.SetBindAddress("127.0.0.1");
        s.SetPort(0);
        s.SetActive(true);
        EXPECT_EQ(t.Events, QStringList({"Error(General)", "Listen"}));
        EXPECT_TRUE(s.Active());
    }
}

// Handlers that close their connection and then run a nested loop (a message box), in which the
// posted free request is handled: the connection object stays valid until the handler has
// returned, and is freed after that.
TEST_F(ServerSocketTest, FreeWaitsForTheHandlerThatRunsANestedLoop) {
    struct Case {
        const char *name;
        QStringList events; // after Listen
    } cases[] = {
        {"read handler closes",
         {"ClientConnect#1", "Accept#1", "ClientRead", "ClientDisconnect#1", "HandlerDone"}},
        {"connect handler closes",
         {"ClientConnect", "ClientDisconnect#1", "HandlerDone", "Accept#1"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FClients.clear();
        TServerSocket s;
        Trace t;
        TraceServer(s, t);
        const QString which = k.name;
        // Closes, then waits in a nested loop through the posted free request.
        const auto closeAndWait = [&](TCustomWinSocket *c) {
            c->Close();
            EXPECT_TRUE(LoopRoundTrip());
            EXPECT_FALSE(FClients[0].isNull());
            if (FClients[0]) {
                EXPECT_EQ(c->SocketHandle(), -1);
            }
            t.Add("HandlerDone");
        };
        if (which.startsWith("read")) {
            s.OnClientRead = [&](QObject *, TCustomWinSocket *c) {
                t.Add("ClientRead");
                c->ReceiveText();
                closeAndWait(c);
            };
        } else {
            s.OnClientConnect = [&](QObject *, TCustomWinSocket *c) {
                FClients << QPointer<TCustomWinSocket>(c);
                t.Add("ClientConnect");
                closeAndWait(c);
            };
        }
        s.SetActive(true);
        const int a = RawConnect(ListeningPort(s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return t.Events.contains("ClientConnect#1") || t.Events.contains("HandlerDone");
            },
            kTimeout));
        if (which.startsWith("read"))
            SendRaw(a, "x");
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.Events.contains("HandlerDone"); }, kTimeout));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
        EXPECT_EQ(t.Events.mid(1), k.events);
        EXPECT_TRUE(WaitEof(a));
    }
}

TEST_F(ServerSocketTest, PeerResetReachesClientError) {
    // Reset after the accept, and reset before the server has taken the connection: the
    // connection object hears of it either way and can be closed and freed.
    for (bool beforeAccept : {false, true}) {
        SCOPED_TRACE(beforeAccept ? "before the accept" : "after the accept");
        FClients.clear();
        TServerSocket s;
        Trace t;
        TraceServer(s, t);
        s.OnClientError = [&](QObject *, TCustomWinSocket *c, TErrorEvent e, int &code) {
            t.Add(QStringLiteral("ClientError#%1(%2)").arg(IndexOf(c)).arg(ErrorEventName(e)));
            t.ErrorCodes << code;
            code = 0;
            c->Disconnect(c->SocketHandle());
        };
        s.SetActive(true);
        const int a = RawConnect(ListeningPort(s));
        if (!beforeAccept) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
        }
        ResetRaw(a); // before the accept: no event handled in between
        ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
        EXPECT_EQ(t.Events, QStringList({"Listen", "ClientConnect#1", "Accept#1",
                                         "ClientError#1(Disconnect)", "ClientDisconnect#1"}));
        EXPECT_EQ(t.ErrorCodes, QList<int>({winsock::WSAECONNRESET}));
        EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
    }
}

// Destroying the component while connections are open reports nothing and leaves nothing open.
TEST_F(ServerSocketTest, DestroyWhileConnected) {
    Trace t;
    int a = -1;
    {
        TServerSocket s;
        TraceServer(s, t);
        s.SetActive(true);
        a = RawConnect(ListeningPort(s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    }
    EXPECT_TRUE(FClients[0].isNull());
    EXPECT_EQ(t.Events, QStringList({"Listen", "ClientConnect#1", "Accept#1"}));
    EXPECT_TRUE(WaitEof(a));
}

// A client handler that stops the server: its own connection goes with the others.
TEST_F(ServerSocketTest, StopTheServerFromAClientHandler) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.OnClientRead = [&](QObject *, TCustomWinSocket *) {
        t.Add("ClientRead");
        s.SetActive(false);
    };
    s.SetActive(true);
    const int a = RawConnect(ListeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    SendRaw(a, "stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.Active(); }, kTimeout));
    EXPECT_TRUE(FClients[0].isNull());
    EXPECT_EQ(t.Events.mid(3), QStringList({"ClientRead"}));
    EXPECT_TRUE(WaitEof(a));
}

// A connection's disconnect handler that raises: reported once, and the connection is still
// closed and freed (it does not stay until the server closes).
TEST_F(ServerSocketTest, RaisingDisconnectHandlerStillFreesTheConnection) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    s.OnClientDisconnect = [&](QObject *, TCustomWinSocket *) {
        t.Add("ClientDisconnect");
        throw std::runtime_error("handler failed");
    };
    s.SetActive(true);
    const int a = RawConnect(ListeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    CloseRaw(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
    EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
    EXPECT_EQ(t.Events.mid(3), QStringList({"ClientDisconnect"}));
    EXPECT_EQ(FWarnings.Take(), QStringList({"socket notification failed: handler failed"}));
}

// While a connection's disconnect handler runs a nested loop, a send on it from another thread
// returns at once.
TEST_F(ServerSocketTest, SendFromAnotherThreadWhileTheDisconnectHandlerRunsANestedLoop) {
    TServerSocket s;
    Trace t;
    TraceServer(s, t);
    bool sentInsideTheHandler = false;
    std::atomic<bool> sent{false};
    std::thread voice;
    // Joined once the handler has returned (also when an assertion ends the test early).
    const auto joinVoice = qScopeGuard([&] {
        if (voice.joinable())
            voice.join();
    });
    s.OnClientDisconnect = [&](QObject *, TCustomWinSocket *c) {
        t.Add("ClientDisconnect");
        voice = std::thread([&, c] {
            c->SendText("voice frame");
            sent = true;
        });
        sentInsideTheHandler = QTest::qWaitFor([&] { return sent.load(); }, kTimeout);
    };
    s.SetActive(true);
    const int a = RawConnect(ListeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients.size() == 1; }, kTimeout));
    FClients[0]->Close();
    if (voice.joinable())
        voice.join();
    EXPECT_TRUE(sentInsideTheHandler) << "the send waited for the handler";
    EXPECT_EQ(ReadRaw(a, 11), QByteArray("voice frame"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FClients[0].isNull(); }, kTimeout));
}
