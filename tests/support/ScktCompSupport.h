// Helpers of the socket tests: an event trace, plain POSIX peers on 127.0.0.1, a round trip
// through the event loop to show that nothing more came, and a fixture that checks no descriptor
// is left open and no unexpected Qt warning is printed.
#pragma once

#include "core/net/ScktComp.h"
#include "tests/support/Timeout.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scktcomp_test {

inline const char *ErrorEventName(TErrorEvent e) {
    switch (e) {
    case eeGeneral:
        return "General";
    case eeSend:
        return "Send";
    case eeReceive:
        return "Receive";
    case eeConnect:
        return "Connect";
    case eeDisconnect:
        return "Disconnect";
    case eeAccept:
        return "Accept";
    }
    return "?";
}

// Events in the order they ran; "Error(Connect)" style for errors, codes kept apart.
struct Trace {
    QStringList Events;
    QList<int> ErrorCodes;
    QList<QThread *> Threads;
    void Add(const QString &e) {
        Events << e;
        Threads << QThread::currentThread();
    }
};

// Records every event of a client component.
inline void TraceClient(TClientSocket &c, Trace &t) {
    c.OnLookup = [&t](QObject *, TCustomWinSocket *) { t.Add("Lookup"); };
    c.OnConnecting = [&t](QObject *, TCustomWinSocket *) { t.Add("Connecting"); };
    c.OnConnect = [&t](QObject *, TCustomWinSocket *) { t.Add("Connect"); };
    c.OnDisconnect = [&t](QObject *, TCustomWinSocket *) { t.Add("Disconnect"); };
    c.OnRead = [&t](QObject *, TCustomWinSocket *) { t.Add("Read"); };
    c.OnWrite = [&t](QObject *, TCustomWinSocket *) { t.Add("Write"); };
    c.OnError = [&t](QObject *, TCustomWinSocket *, TErrorEvent e, int &code) {
        t.Add(QStringLiteral("Error(%1)").arg(ErrorEventName(e)));
        t.ErrorCodes << code;
        code = 0;
    };
}

inline int CountOpenFds() {
    return int(QDir("/proc/self/fd")
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
                   .size());
}

// A round trip through the event loop: a byte written into a socket pair is seen by a notifier
// of the loop, which posts an event that posts another. Readiness that existed when it started,
// and every notice that readiness posts, has been handled by the time the last one runs: after
// it, "nothing more came" holds. True when the round trip completed.
inline bool LoopRoundTrip(int timeoutMs = kTimeout) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    bool done = false;
    {
        QObject context;
        QSocketNotifier notifier(pair[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &context, [&] {
            notifier.setEnabled(false);
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    QMetaObject::invokeMethod(
                        &context, [&] { done = true; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
        const char byte = 0;
        if (::write(pair[1], &byte, 1) == 1)
            (void)QTest::qWaitFor([&] { return done; }, timeoutMs);
    }
    ::close(pair[0]);
    ::close(pair[1]);
    return done;
}

// Collects Qt's warnings while it lives and puts the earlier message handler back when it goes,
// also when a test fails on the way.
class ScopedWarningCapture {
public:
    ScopedWarningCapture() {
        Captured().clear();
        FPrevious = qInstallMessageHandler(&ScopedWarningCapture::Handler);
    }
    ~ScopedWarningCapture() { qInstallMessageHandler(FPrevious); }
    ScopedWarningCapture(const ScopedWarningCapture &) = delete;
    ScopedWarningCapture &operator=(const ScopedWarningCapture &) = delete;

    // The warnings so far; they are taken out of the capture.
    QStringList Take() {
        const QStringList taken = Captured();
        Captured().clear();
        return taken;
    }

private:
    static QStringList &Captured() {
        static QStringList captured;
        return captured;
    }
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            Captured() << message;
    }
    QtMessageHandler FPrevious = nullptr;
};

// Counts descriptors before and after each test, and fails on any Qt warning the test did not
// take (for example a socket notifier touched from the wrong thread or left on a closed
// descriptor).
class SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoopRoundTrip());
        FWarnings.Take();
        FFdsBefore = CountOpenFds();
    }
    void TearDown() override {
        for (int fd : FRawFds)
            ::close(fd);
        FRawFds.clear();
        // Connection objects free themselves through posted requests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(LoopRoundTrip());
        EXPECT_TRUE(QTest::qWaitFor([&] { return CountOpenFds() == FFdsBefore; }, kTimeout))
            << "a descriptor was left open";
        const QStringList warnings = FWarnings.Take();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // A listening POSIX socket on 127.0.0.1 at an ephemeral port.
    int RawListen(quint16 *port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        EXPECT_EQ(::listen(fd, 8), 0);
        *port = LocalPort(fd);
        FRawFds << fd;
        return fd;
    }

    // A loopback port that nobody listens on: bound without listening and kept so until the
    // test ends, so that no other program can take it meanwhile; a connect to it is refused.
    quint16 ClosedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        FRawFds << fd;
        return LocalPort(fd);
    }

    // Accepts one connection, running the event loop while it waits.
    int RawAccept(int listenFd) {
        int fd = -1;
        (void)QTest::qWaitFor(
            [&] {
                fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                return fd >= 0;
            },
            kTimeout);
        if (fd >= 0)
            FRawFds << fd;
        return fd;
    }

    // A plain client connected to 127.0.0.1:port (non-blocking once connected).
    int RawConnect(quint16 port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        FRawFds << fd;
        return fd;
    }

    void CloseRaw(int fd) {
        FRawFds.removeAll(fd);
        ::close(fd);
    }

    // Closes with a reset (RST) instead of an orderly FIN.
    void ResetRaw(int fd) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        CloseRaw(fd);
    }

    static void SendRaw(int fd, const QByteArray &bytes) {
        ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
                  ssize_t(bytes.size()));
    }

    // Reads until count bytes came (or the peer closed), running the event loop meanwhile.
    static QByteArray ReadRaw(int fd, int count, int timeoutMs = kTimeout) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                char buf[65536];
                for (;;) {
                    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n > 0) {
                        got.append(buf, n);
                        continue;
                    }
                    return n == 0 || got.size() >= count;
                }
            },
            timeoutMs);
        return got;
    }

    // Waits, handling no event meanwhile, until a reset of the peer has reached socket fd.
    static bool WaitResetArrived(int fd, int timeoutMs = kTimeout) {
        pollfd p{fd, 0, 0};
        return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
    }

    // Waits, handling no event meanwhile, until the peer's orderly close has reached socket fd.
    static bool WaitPeerClosed(int fd, int timeoutMs = kTimeout) {
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLRDHUP) != 0;
    }

    // True when the peer has closed (recv gives 0) within the time.
    static bool WaitEof(int fd, int timeoutMs = kTimeout) {
        return QTest::qWaitFor(
            [&] {
                char c;
                const ssize_t n = ::recv(fd, &c, 1, 0);
                return n == 0 || (n < 0 && errno != EAGAIN);
            },
            timeoutMs);
    }

    static quint16 LocalPort(int fd) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        return ntohs(sa.sin_port);
    }

    ScopedWarningCapture FWarnings;
    QList<int> FRawFds;
    int FFdsBefore = 0;
};

} // namespace scktcomp_test
