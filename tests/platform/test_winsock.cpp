// The winsock stand-in: error codes, address texts, how host names are answered, and the
// notification rules of the sink against real sockets on 127.0.0.1.
#include "platform/winsock/AsyncSelect.h"
#include "platform/winsock/HostLookup.h"
#include "platform/winsock/WinSock.h"
#include "tests/support/Timeout.h"

#include "tests/support/ScktCompSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace winsock;
using scktcomp_test::CountOpenFds;
using scktcomp_test::LoopRoundTrip;

namespace {

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoopRoundTrip());
        FFds = CountOpenFds();
    }
    void TearDown() override {
        for (int fd : FOpen)
            ::close(fd);
        EXPECT_TRUE(LoopRoundTrip());
        EXPECT_EQ(CountOpenFds(), FFds) << "a descriptor was left open";
    }
    int Keep(int fd) {
        FOpen << fd;
        return fd;
    }
    // A listening socket of ours on 127.0.0.1 at an ephemeral port.
    TSocket Listener(quint16 *port) {
        const TSocket s = Keep(winsock::socket());
        EXPECT_EQ(winsock::bind(s, Endpoint{0x7F000001u, 0}), 0);
        EXPECT_EQ(winsock::listen(s, 4), 0);
        Endpoint local;
        getsockname(s, &local);
        *port = local.port;
        return s;
    }

    QList<int> FOpen;
    int FFds = 0;
};

struct Notice {
    int Kind, Error;
    bool operator==(const Notice &o) const { return Kind == o.Kind && Error == o.Error; }
};
std::ostream &operator<<(std::ostream &os, const Notice &n) {
    return os << "{" << n.Kind << "," << n.Error << "}";
}

} // namespace

TEST(Winsock, AddressTexts) {
    struct Case {
        QByteArray text;
        quint32 address;
    } cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"10.1.2.3", 0x0A010203u},
        {"not an address", 0xFFFFFFFFu},
        {"", 0xFFFFFFFFu},
        {"1.2.3", 0xFFFFFFFFu},
        {"1.2.3.256", 0xFFFFFFFFu},
        {QByteArray("1.2.3.4\0x", 9), 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inet_addr(c.text), c.address) << c.text.toStdString();
    EXPECT_EQ(inet_ntoa(0x7F000001u), QByteArray("127.0.0.1"));
    EXPECT_EQ(inet_ntoa(0xC0A80AFEu), QByteArray("192.168.10.254"));
}

// Which names may ever reach the name server: only plausible names of real hosts.
TEST(Winsock, LookupRoutes) {
    using R = HostLookup::Route;
    struct Case {
        QByteArray name;
        R route;
    } cases[] = {
        {"127.0.0.1", R::Literal},
        {"10.0.0.255", R::Literal},
        {"localhost", R::Loopback},
        {"LocalHost.", R::Loopback},
        {"db.localhost", R::Loopback},
        {"no-such-host.invalid", R::Invalid},
        {"INVALID", R::Invalid},
        {"", R::Invalid},
        {".", R::Invalid},
        {"a..b", R::Invalid},
        {".example.org", R::Invalid},
        {"bad name", R::Invalid},
        {"bad/name", R::Invalid},
        {"1.2.3.999", R::Invalid},
        {"1.2.3", R::Invalid},
        {QByteArray(64, 'a') + ".org", R::Invalid},
        {"chat.example.org", R::Resolver},
        {"server-1", R::Resolver},
    };
    for (const Case &c : cases)
        EXPECT_EQ(int(HostLookup::RouteOf(c.name)), int(c.route)) << c.name.toStdString();
}

// Answers come later, never inside start; a cancelled lookup or one whose context is gone is
// never answered.
TEST_F(WinsockTest, LookupAnswersLaterAndCancelDropsTheAnswer) {
    struct Case {
        QByteArray name;
        int error;
        QList<quint32> addresses;
    } cases[] = {
        {"127.0.0.1", 0, {0x7F000001u}},
        {"localhost", 0, {0x7F000001u}},
        {"127.0.0.1.", 0, {0x7F000001u}}, // a literal with the root's dot
        {"no-such-host.invalid", WSAHOST_NOT_FOUND, {}},
    };
    QObject context;
    for (const Case &c : cases) {
        int calls = 0, error = -1;
        QList<quint32> addresses;
        HostLookup::Start(c.name, &context, [&](int e, const QList<quint32> &a) {
            ++calls;
            error = e;
            addresses = a;
        });
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, kTimeout)) << c.name.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(addresses, c.addresses);
    }

    int calls = 0;
    const quint64 h = HostLookup::Start("localhost", &context, [&](int, auto &) { ++calls; });
    EXPECT_NE(h, 0u);
    EXPECT_EQ(HostLookup::Cancel(h), 0);
    EXPECT_EQ(HostLookup::Cancel(h), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    {
        QObject gone;
        HostLookup::Start("127.0.0.1", &gone, [&](int, auto &) { ++calls; });
    }
    // Answers come in order: once a later lookup's has come, the dropped ones would have too.
    bool marker = false;
    HostLookup::Start("127.0.0.1", &context, [&](int, auto &) { marker = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, kTimeout));
    EXPECT_EQ(calls, 0);
}

// The sink's rules on a real connection: connect, then one write; one read until the next
// receive; one close.
TEST_F(WinsockTest, SinkNotificationRules) {
    quint16 port = 0;
    const TSocket l = Listener(&port);
    const TSocket c = Keep(winsock::socket());
    AsyncSelect sink;
    QList<Notice> got;
    sink.SetHandler([&](TSocket s, int kind, int error) {
        EXPECT_EQ(s, c);
        got << Notice{kind, error};
    });
    sink.Select(c, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    EXPECT_EQ(sink.Connect(Endpoint{0x7F000001u, port}), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, kTimeout));
    EXPECT_EQ(got, QList<Notice>({{FD_CONNECT, 0}, {FD_WRITE, 0}}));

    const int peer = Keep(winsock::accept(l, nullptr));
    ASSERT_GE(peer, 0);
    ::send(peer, "ab", 2, MSG_NOSIGNAL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 3; }, kTimeout));
    ::send(peer, "cd", 2, MSG_NOSIGNAL);
    int waiting = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytesAvailable(c, &waiting) == 0 && waiting == 4; },
                                kTimeout));
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(got.mid(2), QList<Notice>({{FD_READ, 0}}));
    char buf[8];
    EXPECT_EQ(sink.Recv(buf, 8), 4);
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(got.size(), 3); // nothing waits now
    ::shutdown(peer, SHUT_WR);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 4; }, kTimeout));
    EXPECT_EQ(got.last(), (Notice{FD_CLOSE, 0}));
    EXPECT_EQ(sink.Recv(buf, 8), 0);
    ASSERT_TRUE(LoopRoundTrip());
    EXPECT_EQ(got.size(), 4);
    sink.Select(INVALID_SOCKET, 0);
}

// A refused connect and one that fails at once are both reported later as FD_CONNECT with the
// error; queued notices of an earlier subscription are dropped.
TEST_F(WinsockTest, ConnectFailuresAndStaleNotices) {
    // Bound without listening, and kept so: connects to it are refused, and no other program
    // can take the port meanwhile.
    const TSocket l = Keep(winsock::socket());
    ASSERT_EQ(winsock::bind(l, Endpoint{0x7F000001u, 0}), 0);
    Endpoint bound;
    getsockname(l, &bound);
    const quint16 port = bound.port;
    struct Case {
        quint32 address;
        bool atOnce;
    } cases[] = {{0x7F000001u, false}, {0xFFFFFFFFu, true}};
    for (const Case &k : cases) {
        const TSocket c = Keep(winsock::socket());
        AsyncSelect sink;
        QList<Notice> got;
        sink.SetHandler([&](TSocket, int kind, int error) { got << Notice{kind, error}; });
        sink.Select(c, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
        const int r = sink.Connect(Endpoint{k.address, port});
        EXPECT_EQ(r, SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError() != WSAEWOULDBLOCK, k.atOnce);
        EXPECT_TRUE(got.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, kTimeout));
        ASSERT_TRUE(LoopRoundTrip());
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].Kind, FD_CONNECT);
        EXPECT_NE(got[0].Error, 0);
        if (!k.atOnce) {
            EXPECT_EQ(got[0].Error, WSAECONNREFUSED);
        }
    }

    // A notice queued for one subscription is not delivered after a new select.
    const TSocket c = Keep(winsock::socket());
    AsyncSelect sink;
    QList<Notice> got;
    sink.SetHandler([&](TSocket, int kind, int error) { got << Notice{kind, error}; });
    sink.Select(c, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    sink.Post(FD_CLOSE, WSAECONNRESET);
    sink.Select(c, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    // A notice of the new subscription, posted after the stale one, is the marker.
    sink.Post(FD_READ, WSAECONNRESET);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, kTimeout));
    EXPECT_EQ(got, QList<Notice>({{FD_READ, WSAECONNRESET}}));
}

// Posting and re-arming from another thread reach the sink's thread only.
TEST_F(WinsockTest, PostFromAnotherThread) {
    const TSocket c = Keep(winsock::socket());
    AsyncSelect sink;
    QList<Notice> got;
    QThread *seen = nullptr;
    sink.SetHandler([&](TSocket, int kind, int error) {
        seen = QThread::currentThread();
        got << Notice{kind, error};
    });
    sink.Select(c, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    std::thread t([&] {
        sink.Post(FD_WRITE, WSAECONNRESET);
        sink.RequestWrite();
    });
    t.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, kTimeout));
    EXPECT_EQ(got[0], (Notice{FD_WRITE, WSAECONNRESET}));
    EXPECT_EQ(seen, QCoreApplication::instance()->thread());
    sink.Select(INVALID_SOCKET, 0);
}
