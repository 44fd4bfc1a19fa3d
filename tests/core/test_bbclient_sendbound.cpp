// The media link's send bound, over a real loopback connection to a relay that stops reading:
// what waits for it stays within about a second of voice, the oldest messages going first, and
// once the relay reads again the newest messages arrive whole and in order.
#include "core/net/BBClient.h"

#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Accepts one connection on 127.0.0.1 and reads nothing until told.
class TDeafRelay {
public:
    TDeafRelay() {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small receive window, so that the system holds little of what is not read.
        const int small = 16384;
        ::setsockopt(FListener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListener, 1);
        socklen_t len = sizeof a;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
    }
    ~TDeafRelay() {
        FStop = true;
        if (FReader.joinable())
            FReader.join();
        if (FPeer >= 0)
            ::close(FPeer);
        ::close(FListener);
    }
    int Port() const { return FPort; }
    bool Accept() {
        FPeer = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        return FPeer >= 0;
    }
    // Reads from now on, on a thread of its own, into Messages.
    void StartReading() {
        FReader = std::thread([this] {
            char buf[65536];
            while (!FStop) {
                pollfd p{FPeer, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::recv(FPeer, buf, sizeof buf, 0);
                if (n <= 0)
                    return;
                std::lock_guard<std::mutex> guard(FLock);
                FReaderState.Append(QByteArray(buf, int(n)));
                while (FReaderState.Process({}, [this](const QByteArray &m) {
                    FMessages.append(m);
                    return true;
                })) {
                }
            }
        });
    }
    QList<QByteArray> Messages() const {
        std::lock_guard<std::mutex> guard(FLock);
        return FMessages;
    }

private:
    int FListener = -1;
    int FPeer = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FReader;
    mutable std::mutex FLock;
    TMediaLinkReader FReaderState;
    QList<QByteArray> FMessages;
};

QByteArray Numbered(quint32 n, qsizetype size) {
    QByteArray m(size, char(n));
    qToLittleEndian<quint32>(n, m.data());
    return m;
}

quint32 NumberOf(const QByteArray &m) { return qFromLittleEndian<quint32>(m.constData()); }

TEST(BBClientSendBound, RelayThatStopsReadingCostsASecondOfVoiceNotMemory) {
    struct TCase {
        const char *Name;
        bool FromMediaThread;
        qsizetype MessageBytes;
    };
    // 20 MB each: far more than the system holds for a peer that does not read.
    const TCase cases[] = {
        {"voice packets from the capture thread", true, 1000},
        {"large messages from the GUI thread", false, 200000},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDeafRelay relay;
        TBBClient client;
        client.SetAddress("127.0.0.1");
        client.SetPort(relay.Port());
        client.SetActive(true);
        ASSERT_TRUE(relay.Accept());
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, 10000));

        const quint32 count = quint32(20'000'000 / c.MessageBytes);
        const auto send = [&] {
            for (quint32 n = 1; n <= count; ++n)
                client.SendStream(Numbered(n, c.MessageBytes));
        };
        if (c.FromMediaThread)
            std::thread(send).join();
        else
            send();
        QCoreApplication::processEvents();

        // The socket holds back at most the rest of one message; the client at most the bound.
        const qsizetype frame = c.MessageBytes + 4;
        EXPECT_LE(client.Socket()->SendQueueLength(), frame);
        EXPECT_LE(client.WaitingMessages(), TBBClient::kMaxWaitingMessages);
        EXPECT_LE(client.WaitingBytes(), std::max(TBBClient::kMaxWaitingBytes, frame));
        EXPECT_GT(client.DroppedMessages(), 0);

        // The relay reads again: the newest message arrives, and what arrives is in order and
        // whole, the waiting ones last and without a gap.
        relay.StartReading();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<QByteArray> got = relay.Messages();
                return !got.isEmpty() && NumberOf(got.last()) == count;
            },
            20000));
        const QList<QByteArray> got = relay.Messages();
        for (qsizetype i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], Numbered(NumberOf(got[i]), c.MessageBytes)) << i;
            if (i > 0)
                ASSERT_LT(NumberOf(got[i - 1]), NumberOf(got[i])) << i;
        }
        const qsizetype kept = std::min<qsizetype>(TBBClient::kMaxWaitingMessages,
                                                   qsizetype(TBBClient::kMaxWaitingBytes / frame));
        ASSERT_GE(got.size(), kept);
        for (qsizetype i = got.size() - kept; i < got.size(); ++i)
            EXPECT_EQ(NumberOf(got[i]), count - quint32(got.size() - 1 - i));
        EXPECT_EQ(quint32(got.size()) + quint32(client.DroppedMessages()), count);
        client.SetActive(false);
    }
}

} // namespace
