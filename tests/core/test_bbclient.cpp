// The media links' stream client: the message reader's rules on their own, then the client over
// a real loopback connection.
#include "core/net/BBClient.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Timeout.h"

#include <QPointer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the length prefix by hand: four bytes, least significant first, so 5 becomes 05 00 00 00.
// The tests need it for prefixes that carry no payload or announce an oversized one.
QByteArray Length(uint32_t n) {
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(n, b.data());
    return b;
}

// Drives the reader without a socket and keeps what its two callbacks deliver, progress as
// (announced length, payload bytes so far).
struct TRecorder {
    TMediaLinkReader Reader;
    QList<QByteArray> Messages;
    QList<QPair<uint32_t, uint32_t>> Progress;
    // True means the reader stopped with bytes still to handle, so another pass is due.
    bool Pass() {
        return Reader.Process([this](uint32_t all, uint32_t cur,
                                     const QByteArray &) { Progress << qMakePair(all, cur); },
                              [this](const QByteArray &m) {
                                  Messages << m;
                                  return true;
                              });
    }
    // Stands for one socket read: appends the bytes, then runs passes until none is due. A test
    // about the pass limit must call Pass itself, since this loop hides it.
    void Read(const QByteArray &bytes) {
        Reader.Append(bytes);
        while (Pass()) {
        }
    }
};

TEST(MediaLinkReader, TwoMessagesInOneRead) {
    TRecorder r;
    r.Read(FrameMediaLinkMessage("one") + FrameMediaLinkMessage("second"));
    EXPECT_EQ(r.Messages, (QList<QByteArray>{"one", "second"}));
}

TEST(MediaLinkReader, MessageOverThreeReads) {
    TRecorder r;
    const QByteArray frame = FrameMediaLinkMessage("abcdefghij");
    // The frame is 14 bytes, 4 of length and 10 of payload. The cuts give payload totals of 0, 3,
    // 7 and 10, and each read reports progress, even the first, which completes only the length.
    r.Read(frame.left(4));
    r.Read(frame.mid(4, 3));
    r.Read(frame.mid(7, 4));
    EXPECT_TRUE(r.Messages.isEmpty());
    r.Read(frame.mid(11));
    using P = QPair<uint32_t, uint32_t>;
    EXPECT_EQ(r.Progress, (QList<P>{P(10, 0), P(10, 3), P(10, 7), P(10, 10)}));
    EXPECT_EQ(r.Messages, QList<QByteArray>{"abcdefghij"});
}

TEST(MediaLinkReader, LengthCutByTheEndOfARead) {
    TRecorder r;
    const QByteArray frame = FrameMediaLinkMessage("xy");
    // Half of the length is not enough to judge the message, so the reader has to keep these two
    // bytes until the others come.
    r.Read(frame.left(2));
    r.Read(frame.mid(2));
    EXPECT_EQ(r.Messages, QList<QByteArray>{"xy"});
}

TEST(MediaLinkReader, LengthLimit) {
    struct TCase {
        uint32_t Length;
        bool Accepted;
    };
    // The largest accepted length, one above it, and one with the top bit set, which would turn
    // negative and slip under the limit if compared as a signed 32-bit number.
    for (const TCase c : {TCase{921600, true}, TCase{921601, false}, TCase{0x80000010, false}}) {
        TRecorder r;
        // The payload is capped so that the last case does not build 2 GB.
        QByteArray bytes =
            Length(c.Length) + QByteArray(int(std::min<uint32_t>(c.Length, 921600)), 'z');
        r.Read(bytes + FrameMediaLinkMessage("after"));
        if (c.Accepted) {
            ASSERT_EQ(r.Messages.size(), 2) << c.Length;
            EXPECT_EQ(r.Messages[0].size(), int(c.Length));
        } else {
            EXPECT_TRUE(r.Messages.isEmpty()) << c.Length; // the rest of that read is dropped
            r.Read(FrameMediaLinkMessage("next"));
            EXPECT_EQ(r.Messages, QList<QByteArray>{"next"}) << c.Length;
        }
    }
}

TEST(MediaLinkReader, EmptyMessageRaisesProgressOnly) {
    TRecorder r;
    // The zero length is written by hand because FrameMediaLinkMessage gives no bytes at all for
    // an empty message.
    r.Read(Length(0) + FrameMediaLinkMessage("m"));
    EXPECT_EQ(r.Messages, QList<QByteArray>{"m"});
    EXPECT_EQ(r.Progress.first(), qMakePair(uint32_t(0), uint32_t(0)));
}

TEST(MediaLinkReader, PassLimitKeepsTheRestForLater) {
    TRecorder r;
    QByteArray bytes;
    for (int i = 0; i < 1500; ++i)
        bytes += FrameMediaLinkMessage("m");
    r.Reader.Append(bytes);
    EXPECT_TRUE(r.Pass()); // the limit was reached with bytes left
    EXPECT_LT(r.Messages.size(), 1500);
    while (r.Pass()) {
    }
    EXPECT_EQ(r.Messages.size(), 1500); // nothing was dropped
}

TEST(MediaLinkReader, FramingSendsNothingEmpty) {
    EXPECT_TRUE(FrameMediaLinkMessage("").isEmpty());
    // The length counts the payload only, not its own four bytes.
    EXPECT_EQ(FrameMediaLinkMessage("ab"), Length(2) + "ab");
}

class BBClientTest : public ::testing::Test {
protected:
    // The handlers are set before SetActive so that the connect event cannot be missed. Active
    // turns true only while the event loop runs, hence the wait after the accept.
    void Connect() {
        Client->SetAddress("127.0.0.1");
        Client->SetPort(Peer.Port());
        Client->OnConnect = [&](TCustomWinSocket *) { Events << "connect"; };
        Client->OnDisconnect = [&](TCustomWinSocket *) { Events << "disconnect"; };
        Client->OnRead = [&](TCustomWinSocket *, const QByteArray &m) { Messages << m; };
        Client->SetActive(true);
        ASSERT_TRUE(Peer.Accept());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Client->Active(); }, kTimeout));
    }
    TLoopbackPeer Peer;
    std::unique_ptr<TBBClient> Client = std::make_unique<TBBClient>();
    QStringList Events;
    QList<QByteArray> Messages;
};

TEST_F(BBClientTest, MessagesBothWays) {
    Connect();
    Client->SendStream("hello");
    Client->SendStream(""); // nothing
    Client->SendStream("world");
    // 18 is two frames of 4 + 5 bytes; a frame for the empty message would put four zero bytes
    // between them.
    EXPECT_EQ(Peer.Receive(18), Length(5) + "hello" + Length(5) + "world");
    Peer.Send(FrameMediaLinkMessage("a") + FrameMediaLinkMessage("bb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Messages.size() == 2; }, kTimeout));
    EXPECT_EQ(Messages, (QList<QByteArray>{"a", "bb"}));
    Peer.Drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Client->Active(); }, kTimeout));
    EXPECT_EQ(Events, (QStringList{"connect", "disconnect"}));
}

TEST_F(BBClientTest, HandlerMayDestroyTheClient) {
    Connect();
    Client->OnRead = [&](TCustomWinSocket *, const QByteArray &m) {
        Messages << m;
        // Destroys the client inside its own callback, with a second frame already sent behind
        // this one; that frame must not be delivered. The message is recorded first, while the
        // client still exists.
        Client.reset(); // the room window closes on this message
    };
    Peer.Send(FrameMediaLinkMessage("last") + FrameMediaLinkMessage("never"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Client; }, kTimeout));
    EXPECT_EQ(Messages, QList<QByteArray>{"last"});
}

TEST_F(BBClientTest, RestAfterThePassLimitArrivesWithoutAnotherRead) {
    Connect();
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += FrameMediaLinkMessage(QByteArray::number(i));
    // 1200 frames, 8490 bytes in all, and then the peer stays silent. Whatever a pass leaves over
    // gets no new data to wake the client, which must schedule the next pass itself.
    Peer.Send(bytes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Messages.size() == 1200; }, kTimeout));
    EXPECT_EQ(Messages.last(), "1199");
}

} // namespace
