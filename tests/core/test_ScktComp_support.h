// Helpers of the socket component tests: an event trace, plain POSIX peers on 127.0.0.1, and a
// fixture that checks no descriptor is left open and no Qt warning is printed.
#pragma once

#include "core/ScktComp.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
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

inline const char *errorEventName(TErrorEvent e) {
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
    QStringList events;
    QList<int> errorCodes;
    QList<QThread *> threads;
    void add(const QString &e) {
        events << e;
        threads << QThread::currentThread();
    }
};

// Records every event of a client component.
inline void traceClient(TClientSocket &c, Trace &t) {
    c.OnLookup = [&t](QObject *, TCustomWinSocket *) { t.add("Lookup"); };
    c.OnConnecting = [&t](QObject *, TCustomWinSocket *) { t.add("Connecting"); };
    c.OnConnect = [&t](QObject *, TCustomWinSocket *) { t.add("Connect"); };
    c.OnDisconnect = [&t](QObject *, TCustomWinSocket *) { t.add("Disconnect"); };
    c.OnRead = [&t](QObject *, TCustomWinSocket *) { t.add("Read"); };
    c.OnWrite = [&t](QObject *, TCustomWinSocket *) { t.add("Write"); };
    c.OnError = [&t](QObject *, TCustomWinSocket *, TErrorEvent e, int &code) {
        t.add(QStringLiteral("Error(%1)").arg(errorEventName(e)));
        t.errorCodes << code;
        code = 0;
    };
}

inline int countOpenFds() {
    return int(QDir("/proc/self/fd")
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
                   .size());
}

inline void pumpEvents(int ms = 0) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    if (ms > 0)
        QTest::qWait(ms);
    QCoreApplication::processEvents();
}

inline QStringList &qtWarnings() {
    static QStringList w;
    return w;
}

inline void warningHandler(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings() << msg;
}

// Counts descriptors before and after each test, and fails on any Qt warning (for example a
// socket notifier touched from the wrong thread or left on a closed descriptor).
class SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        pumpEvents();
        qtWarnings().clear();
        m_previousHandler = qInstallMessageHandler(warningHandler);
        m_fdsBefore = countOpenFds();
    }
    void TearDown() override {
        for (int fd : m_rawFds)
            ::close(fd);
        m_rawFds.clear();
        pumpEvents(20);
        EXPECT_EQ(countOpenFds(), m_fdsBefore) << "a descriptor was left open";
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join('\n').toStdString();
    }

    // A listening POSIX socket on 127.0.0.1 at an ephemeral port.
    int rawListen(quint16 *port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        EXPECT_EQ(::listen(fd, 8), 0);
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        *port = ntohs(sa.sin_port);
        m_rawFds << fd;
        return fd;
    }

    // A loopback port that nobody listens on: bound without listening and kept so until the
    // test ends, so that no other program can take it meanwhile; a connect to it is refused.
    quint16 closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        m_rawFds << fd;
        return localPort(fd);
    }

    // Accepts one connection, running the event loop while it waits.
    int rawAccept(int listenFd) {
        int fd = -1;
        (void)QTest::qWaitFor(
            [&] {
                fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                return fd >= 0;
            },
            5000);
        if (fd >= 0)
            m_rawFds << fd;
        return fd;
    }

    // A plain client connected to 127.0.0.1:port (non-blocking once connected).
    int rawConnect(quint16 port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_rawFds << fd;
        return fd;
    }

    void closeRaw(int fd) {
        m_rawFds.removeAll(fd);
        ::close(fd);
    }

    // Closes with a reset (RST) instead of an orderly FIN.
    void resetRaw(int fd) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        closeRaw(fd);
    }

    static void sendRaw(int fd, const QByteArray &bytes) {
        ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
                  ssize_t(bytes.size()));
    }

    // Reads until count bytes came (or the peer closed), running the event loop meanwhile.
    static QByteArray readRaw(int fd, int count, int timeoutMs = 5000) {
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

    // True when the peer has closed (recv gives 0) within the time.
    // Waits, handling no event meanwhile, until a reset of the peer has reached socket fd.
    static bool waitResetArrived(int fd, int timeoutMs = 5000) {
        pollfd p{fd, 0, 0};
        return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
    }

    static bool waitEof(int fd, int timeoutMs = 5000) {
        return QTest::qWaitFor(
            [&] {
                char c;
                const ssize_t n = ::recv(fd, &c, 1, 0);
                return n == 0 || (n < 0 && errno != EAGAIN);
            },
            timeoutMs);
    }

    static quint16 localPort(int fd) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        return ntohs(sa.sin_port);
    }

    QList<int> m_rawFds;
    int m_fdsBefore = 0;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace scktcomp_test
