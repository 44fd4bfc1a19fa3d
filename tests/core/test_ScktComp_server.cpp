// The server socket component against plain POSIX clients on 127.0.0.1.
#include "test_ScktComp_support.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

using namespace scktcomp_test;

namespace {

class ServerSocketTest : public SocketTest {
protected:
    // Records the component's and the connections' events; "ClientConnect#1" names the
    // connection by its order of arrival.
    void traceServer(TServerSocket &s, Trace &t) {
        s.OnListen = [&t](QObject *, TCustomWinSocket *) { t.add("Listen"); };
        s.OnAccept = [&, sp = &s](QObject *sender, TCustomWinSocket *c) {
            EXPECT_EQ(sender, sp);
            t.add("Accept#" + QString::number(indexOf(c)));
        };
        s.OnClientConnect = [&, sp = &s](QObject *sender, TCustomWinSocket *c) {
            EXPECT_EQ(sender, sp->Socket());
            m_clients << QPointer<TCustomWinSocket>(c);
            t.add("ClientConnect#" + QString::number(indexOf(c)));
        };
        s.OnClientRead = [&t, this](QObject *, TCustomWinSocket *c) {
            t.add("ClientRead#" + QString::number(indexOf(c)));
        };
        s.OnClientDisconnect = [&t, this](QObject *, TCustomWinSocket *c) {
            t.add("ClientDisconnect#" + QString::number(indexOf(c)));
        };
        s.OnClientError = [&t, this](QObject *, TCustomWinSocket *c, TErrorEvent e, int &code) {
            t.add(QStringLiteral("ClientError#%1(%2)").arg(indexOf(c)).arg(errorEventName(e)));
            t.errorCodes << code;
            code = 0;
        };
    }
    int indexOf(TCustomWinSocket *c) const {
        for (int i = 0; i < m_clients.size(); ++i)
            if (m_clients[i] == c)
                return i + 1;
        return 0;
    }
    static quint16 listeningPort(TServerSocket &s) { return localPort(s.Socket()->SocketHandle()); }

    QList<QPointer<TCustomWinSocket>> m_clients;
};

} // namespace

TEST_F(ServerSocketTest, ListenAcceptReadAndPeerClose) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.SetPort(0);
    // No effect on a server: it listens on every local address.
    s.SetHost("no-such-host.invalid");
    s.SetAddress("10.255.255.1");
    s.SetActive(true);
    EXPECT_EQ(t.events, QStringList({"Listen"}));
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(s.Socket()->GetLocalAddress(), QByteArray("0.0.0.0"));
    const quint16 port = listeningPort(s);
    ASSERT_NE(port, 0);

    const int a = rawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.size() == 3; }, 5000));
    EXPECT_EQ(t.events, QStringList({"Listen", "ClientConnect#1", "Accept#1"}));
    ASSERT_EQ(s.Socket()->ActiveConnections(), 1);
    TCustomWinSocket *conn = s.Socket()->Connections(0);
    EXPECT_EQ(conn->RemoteAddress(), QByteArray("127.0.0.1"));
    EXPECT_EQ(conn->RemotePort(), localPort(a));
    EXPECT_TRUE(conn->Connected());

    // Echo through the connection object.
    s.OnClientRead = [&](QObject *, TCustomWinSocket *c) {
        t.add("ClientRead#" + QString::number(indexOf(c)));
        c->SendText(c->ReceiveText());
    };
    sendRaw(a, "ping");
    EXPECT_EQ(readRaw(a, 4), QByteArray("ping"));
    pumpEvents(30);
    EXPECT_EQ(t.events.mid(3), QStringList({"ClientRead#1"}));

    closeRaw(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.size() == 5; }, 5000));
    EXPECT_EQ(t.events.mid(4), QStringList({"ClientDisconnect#1"}));
    // Freed once the posted free request has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients[0].isNull(); }, 5000));
    EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
    pumpEvents(30);
    EXPECT_EQ(t.events.count("ClientDisconnect#1"), 1);
}

TEST_F(ServerSocketTest, HandleIsGoneAfterTheDisconnectReport) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.SetActive(true);
    const int a = rawConnect(listeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    TCustomWinSocket *conn = m_clients[0];
    s.OnClientDisconnect = [&](QObject *, TCustomWinSocket *c) {
        t.add("ClientDisconnect");
        EXPECT_NE(c->SocketHandle(), -1); // still open while reported
    };
    conn->Disconnect(conn->SocketHandle());
    EXPECT_EQ(t.events.last(), "ClientDisconnect");
    ASSERT_FALSE(m_clients[0].isNull()); // freed later, not inside the call
    EXPECT_EQ(conn->SocketHandle(), -1);
    EXPECT_TRUE(waitEof(a));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients[0].isNull(); }, 5000));
}

TEST_F(ServerSocketTest, TwoPeersGetTwoConnections) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.SetActive(true);
    const quint16 port = listeningPort(s);
    const int a = rawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    const int b = rawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.size() == 5; }, 5000));
    EXPECT_EQ(t.events, QStringList({"Listen", "ClientConnect#1", "Accept#1", "ClientConnect#2",
                                     "Accept#2"}));
    EXPECT_NE(m_clients[0]->SocketHandle(), m_clients[1]->SocketHandle());
    sendRaw(b, "b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.size() == 6; }, 5000));
    EXPECT_EQ(t.events.last(), "ClientRead#2");
    EXPECT_EQ(m_clients[1]->ReceiveText(), QByteArray("b"));
    Q_UNUSED(a);
}

// Closing the server destroys its connections at once, without client reports.
TEST_F(ServerSocketTest, CloseWithOpenConnections) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.SetActive(true);
    const quint16 port = listeningPort(s);
    const int a = rawConnect(port);
    const int b = rawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 2; }, 5000));
    const int before = int(t.events.size());
    s.SetActive(false);
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(t.events.size(), before);
    EXPECT_TRUE(m_clients[0].isNull());
    EXPECT_TRUE(m_clients[1].isNull());
    EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
    EXPECT_EQ(s.Socket()->SocketHandle(), -1);
    EXPECT_TRUE(waitEof(a));
    EXPECT_TRUE(waitEof(b));
    s.SetActive(false); // not listening: nothing
    pumpEvents(30);
    EXPECT_EQ(t.events.size(), before);
}

// The server closes first, so its side of the old connection lingers in TIME_WAIT; listening
// again on the same port at once still works.
TEST_F(ServerSocketTest, ReListenAtOnceOnTheSamePort) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.SetActive(true);
    const quint16 port = listeningPort(s);
    const int a = rawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    m_clients[0]->Close();
    EXPECT_TRUE(waitEof(a));
    closeRaw(a);
    pumpEvents(20);
    s.SetActive(false);
    s.SetPort(port);
    s.SetActive(true);
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(listeningPort(s), port);
    rawConnect(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 2; }, 5000));
    EXPECT_EQ(t.events.count("Listen"), 2);
    s.SetActive(true); // already listening: nothing
    EXPECT_EQ(t.events.count("Listen"), 2);
}

// A port that another socket holds: still OnListen and Active, and no connection arrives.
TEST_F(ServerSocketTest, PortTakenStillReportsListen) {
    quint16 port = 0;
    rawListen(&port);
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.SetPort(port);
    s.SetActive(true);
    EXPECT_EQ(t.events, QStringList({"Listen"}));
    EXPECT_TRUE(s.Active());
    rawConnect(port);
    pumpEvents(100);
    EXPECT_EQ(t.events, QStringList({"Listen"}));
    s.SetActive(false);
}

// A handler that closes its connection and then runs a nested loop: the connection object stays
// valid until the handler has returned.
TEST_F(ServerSocketTest, FreeWaitsForTheHandlerThatRunsANestedLoop) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.OnClientRead = [&](QObject *, TCustomWinSocket *c) {
        t.add("ClientRead");
        c->ReceiveText();
        c->Close();
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(c->SocketHandle(), -1); // c is still there to ask
        t.add("HandlerDone");
    };
    s.SetActive(true);
    const int a = rawConnect(listeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    sendRaw(a, "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients[0].isNull(); }, 5000));
    EXPECT_EQ(t.events.mid(3), QStringList({"ClientRead", "ClientDisconnect#1", "HandlerDone"}));
}

TEST_F(ServerSocketTest, PeerResetReachesClientError) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.OnClientError = [&](QObject *, TCustomWinSocket *c, TErrorEvent e, int &code) {
        t.add(QStringLiteral("ClientError(%1)").arg(errorEventName(e)));
        t.errorCodes << code;
        code = 0;
        c->Disconnect(c->SocketHandle());
    };
    s.SetActive(true);
    const int a = rawConnect(listeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    resetRaw(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients[0].isNull(); }, 5000));
    EXPECT_EQ(t.events.mid(3), QStringList({"ClientError(Disconnect)", "ClientDisconnect#1"}));
    EXPECT_EQ(t.errorCodes, QList<int>({winsock::WSAECONNRESET}));
}

// Destroying the component while connections are open reports nothing and leaves nothing open.
TEST_F(ServerSocketTest, DestroyWhileConnected) {
    Trace t;
    int a = -1;
    {
        TServerSocket s;
        traceServer(s, t);
        s.SetActive(true);
        a = rawConnect(listeningPort(s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    }
    EXPECT_TRUE(m_clients[0].isNull());
    EXPECT_EQ(t.events, QStringList({"Listen", "ClientConnect#1", "Accept#1"}));
    EXPECT_TRUE(waitEof(a));
}

// A client handler that stops the server: its own connection goes with the others.
TEST_F(ServerSocketTest, StopTheServerFromAClientHandler) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.OnClientRead = [&](QObject *, TCustomWinSocket *) {
        t.add("ClientRead");
        s.SetActive(false);
    };
    s.SetActive(true);
    const int a = rawConnect(listeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    sendRaw(a, "stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.Active(); }, 5000));
    EXPECT_TRUE(m_clients[0].isNull());
    EXPECT_EQ(t.events.mid(3), QStringList({"ClientRead"}));
    EXPECT_TRUE(waitEof(a));
}

// A peer that connects and resets before the server has taken the connection: the connection
// object still hears of it (as it would of any reset) and can be closed and freed.
TEST_F(ServerSocketTest, PeerResetBeforeTheAccept) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.OnClientError = [&](QObject *, TCustomWinSocket *c, TErrorEvent e, int &code) {
        t.add(QStringLiteral("ClientError#%1(%2)").arg(indexOf(c)).arg(errorEventName(e)));
        t.errorCodes << code;
        code = 0;
        c->Disconnect(c->SocketHandle());
    };
    s.SetActive(true);
    const int a = rawConnect(listeningPort(s));
    resetRaw(a); // no event handled in between: the server has not accepted yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients.size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients[0].isNull(); }, 5000));
    EXPECT_EQ(t.events, QStringList({"Listen", "ClientConnect#1", "Accept#1",
                                     "ClientError#1(Disconnect)", "ClientDisconnect#1"}));
    EXPECT_EQ(t.errorCodes, QList<int>({winsock::WSAECONNRESET}));
    EXPECT_EQ(s.Socket()->ActiveConnections(), 0);
}

// The connect handler refuses the connection and then runs a nested loop (a message box): the
// connection object stays valid until the accept notification has been handled.
TEST_F(ServerSocketTest, FreeWaitsForTheConnectHandlerThatRunsANestedLoop) {
    TServerSocket s;
    Trace t;
    traceServer(s, t);
    s.OnClientConnect = [&](QObject *, TCustomWinSocket *c) {
        m_clients << QPointer<TCustomWinSocket>(c);
        t.add("ClientConnect");
        c->Close();
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(m_clients[0].isNull());
        if (m_clients[0]) {
            EXPECT_EQ(c->SocketHandle(), -1);
        }
        t.add("HandlerDone");
    };
    s.SetActive(true);
    const int a = rawConnect(listeningPort(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.events.contains("HandlerDone"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clients[0].isNull(); }, 5000));
    EXPECT_EQ(t.events, QStringList({"Listen", "ClientConnect", "ClientDisconnect#1", "HandlerDone",
                                     "Accept#1"}));
    EXPECT_TRUE(waitEof(a));
}
