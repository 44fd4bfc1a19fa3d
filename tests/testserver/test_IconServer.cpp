// The icon client against the test server's icon port: seeded icons arrive whole (also when the
// answer comes in small pieces), missing and oversized ones do not, and requests that may not
// start open no connection.
#include "core/net/QelFileClient.h"
#include "tests/support/Timeout.h"
#include "testserver/IconServer.h"

#include <QImage>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testserver::IconServer;

namespace {

// One OnGetFile call, kept so that a test can check id, name and bytes once its wait is over.
struct Arrived {
    QByteArray id, fnam, bytes;
};

// Client and server talk over a real loopback socket, so a test has to run the event loop with
// QTest::qWaitFor before it can expect an answer. The callbacks fill the lists and counters below
// during those waits.
class IconClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Files = IconServer::SeededUserIcons();
        // Port 0 lets the system pick a free port, so server.Port() can be read only after Listen
        // has succeeded.
        ASSERT_TRUE(server.Listen(0));
        client.Host = "127.0.0.1";
        client.Port = server.Port();
        client.OnGetFile = [&](const QByteArray &id, const QByteArray &fnam,
                               const QByteArray &mms) {
            files.append({id, fnam, mms});
        };
        // Each progress report becomes one string: all 3000 and curr 1000 for "icon" give
        // "3000/1000/icon".
        client.OnGetPacket = [&](int all, int curr, const QByteArray &id) {
            packets << QByteArray::number(all) + "/" + QByteArray::number(curr) + "/" + id;
        };
        client.OnTCPConnect = [&] { ++connects; };
        client.OnTCPError = [&] { ++errors; };
    }
    // A running request is counted by its socket, which is a child object of the client until it
    // is deleted. This works only as long as request sockets are parented to the client.
    int Requests() const { return int(client.findChildren<TClientSocket *>().size()); }
    // Every request's connection has been released by the client.
    bool AllReleased() {
        return QTest::qWaitFor([&] { return Requests() == 0; }, kTimeout);
    }

    // Members are destroyed in reverse order, so the server outlives the client that is connected
    // to it.
    IconServer server;
    TQelFileClient client;
    QList<Arrived> files;
    QList<QByteArray> packets;
    int connects = 0;
    int errors = 0;
};

TEST_F(IconClientTest, SeededIconArrivesWholeThenCloseIsSent) {
    for (bool pieces : {false, true}) {
        SCOPED_TRACE(pieces ? "in pieces" : "at once");
        files.clear();
        packets.clear();
        server.SendInPieces = pieces;
        // Closes() keeps counting over both passes, so the wait needs a starting value: the first
        // pass waits for 1, the second for 2.
        const int closesBefore = server.Closes();
        client.RequestFile("icon", "bob.bmp", "bob.bmp");
        // The close follows the delivery of the file, so once it is counted the file must already
        // be in the list and needs no wait of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Closes() == closesBefore + 1; }, kTimeout))
            << files.size() << " " << packets.join(" ").constData();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].id, "icon");
        EXPECT_EQ(files[0].fnam, "bob.bmp");
        EXPECT_EQ(files[0].bytes, server.Files["bob.bmp"]);
        // Equal bytes would not show that the seed itself is a picture; decoding it does.
        EXPECT_EQ(QImage::fromData(files[0].bytes, "BMP").size(), QSize(32, 32));
        ASSERT_FALSE(packets.isEmpty());
        const QByteArray size = QByteArray::number(server.Files["bob.bmp"].size());
        // However many reports came, the last one must have both numbers equal to the size of the
        // icon alone.
        EXPECT_EQ(packets.last(), size + "/" + size + "/icon");
        // In pieces, the number of reports depends on how the bytes fall into reads, so a count is
        // fixed only for the answer sent at once.
        if (!pieces)
            EXPECT_EQ(packets.size(), 1);
        EXPECT_TRUE(AllReleased()) << "the server's close releases the request";
    }
    // These totals are not cleared between the passes: two requests, each with a connection of its
    // own.
    EXPECT_EQ(server.Requests(), (QList<QByteArray>{"bob.bmp", "bob.bmp"}));
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(errors, 0);
}

TEST_F(IconClientTest, TwoRequestsFinishEachOnItsOwn) {
    client.RequestFile("icon", "bob.bmp", "bob.bmp");
    client.RequestFile("icon", "star.bmp", "star.bmp");
    // Checked before the event loop runs again: RequestFile has created its socket by the time it
    // returns.
    EXPECT_EQ(Requests(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 2; }, kTimeout));
    // The two answers may arrive in either order, so they are sorted by file name. Comparing with
    // the whole of server.Files also requires that exactly these two icons are seeded.
    QMap<QByteArray, QByteArray> got;
    for (const Arrived &a : files)
        got[a.fnam] = a.bytes;
    EXPECT_EQ(got, server.Files);
    EXPECT_TRUE(AllReleased());
}

// The server closes without an answer, or announces more than an icon may hold: nothing is
// handed on, and the request's connection goes.
TEST_F(IconClientTest, MissingAndOversizedIconsDeliverNothing) {
    // The answer starts with a four-byte little-endian length. One byte above the limit is the
    // smallest value that must be refused, and the 1000 bytes behind it must not be handed on as
    // an icon.
    QByteArray huge(4, '\0');
    qToLittleEndian<qint32>(kMaxIconBytes + 1, huge.data());
    server.RawReplies["huge.bmp"] = huge + QByteArray(1000, 'x');
    for (const char *name : {"nobody.bmp", "huge.bmp"}) {
        SCOPED_TRACE(name);
        client.RequestFile("icon", name, name);
        // Seeing the name at the server first proves that the request got through, so the release
        // that follows is not that of a failed connection.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().contains(name); }, kTimeout));
        ASSERT_TRUE(AllReleased());
        // The server's end may close later than the client's. With both gone, nothing more can
        // arrive that would upset the checks after the loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.OpenConnections() == 0; }, kTimeout));
    }
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(server.Closes(), 0) << "no CLOSE## for a file that did not arrive";
}

TEST_F(IconClientTest, RequestsThatMayNotStartOpenNoConnection) {
    struct Case {
        const char *why;
        QString host;
        int port;
        QByteArray fnam, name;
    };
    // The first four rows spoil one argument each; the others put the same bad name in both. The
    // NUL row gives its length of 6 because a plain C string would end at the NUL and leave the
    // harmless name "x".
    const QList<Case> cases = {
        {"no host", "", 3347, "bob.bmp", "bob.bmp"},
        {"port 0", "127.0.0.1", 0, "bob.bmp", "bob.bmp"},
        {"no file name", "127.0.0.1", 3347, "", "bob.bmp"},
        {"no name", "127.0.0.1", 3347, "bob.bmp", ""},
        {"slash", "127.0.0.1", 3347, "../x.bmp", "../x.bmp"},
        {"backslash", "127.0.0.1", 3347, "a\\x.bmp", "a\\x.bmp"},
        {"dot dot", "127.0.0.1", 3347, "..", ".."},
        {"line break", "127.0.0.1", 3347, "x\r\n.bmp", "x\r\n.bmp"},
        {"NUL", "127.0.0.1", 3347, QByteArray("x\0.bmp", 6), QByteArray("x\0.bmp", 6)},
    };
    for (const Case &c : cases) {
        TQelFileClient other;
        other.Host = c.host;
        other.Port = c.port;
        other.RequestFile("icon", c.fnam, c.name);
        // No wait is needed: an accepted request would already have its socket as a child here. A
        // new client for each row keeps the rows apart.
        EXPECT_TRUE(other.findChildren<TClientSocket *>().isEmpty()) << c.why;
    }
}

TEST_F(IconClientTest, RefusedConnectionRaisesTcpError) {
    // A port that was just free and is closed again.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves sin_port at 0, so bind picks a free port and getsockname reads it
    // back. The socket never listens, and after the close a connection to that port is refused.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    // Replaces the server's port from SetUp; sin_port is in network byte order and has to be
    // turned round.
    client.Port = ntohs(a.sin_port);
    client.RequestFile("icon", "bob.bmp", "bob.bmp");
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors == 1; }, kTimeout));
    EXPECT_TRUE(AllReleased());
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(connects, 0);
}

} // namespace
