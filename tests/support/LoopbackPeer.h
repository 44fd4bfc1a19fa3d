// The far end of a connection under test: a plain listening socket on 127.0.0.1 with one
// accepted connection, driven by the test itself.
#pragma once

#include "platform/winsock/WinSock.h"
#include "tests/support/Timeout.h"

#include <QByteArray>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>

class TLoopbackPeer {
public:
    TLoopbackPeer() {
        FListener = winsock::socket();
        winsock::bind(FListener, {0x7F000001, 0});
        winsock::listen(FListener, 4);
        winsock::Endpoint local;
        winsock::getsockname(FListener, &local);
        FPort = local.port;
    }
    ~TLoopbackPeer() {
        Drop();
        winsock::closesocket(FListener);
    }
    TLoopbackPeer(const TLoopbackPeer &) = delete;
    TLoopbackPeer &operator=(const TLoopbackPeer &) = delete;

    int Port() const { return FPort; }
    bool Accept() {
        return QTest::qWaitFor(
            [&] {
                FConn = winsock::accept(FListener, nullptr);
                return FConn != winsock::INVALID_SOCKET;
            },
            kTimeout);
    }
    void Send(const QByteArray &bytes) {
        ASSERT_EQ(winsock::send(FConn, bytes.constData(), int(bytes.size())), bytes.size());
    }
    // Everything that arrives until `count` bytes are there (or the timeout passes).
    QByteArray Receive(qsizetype count) {
        QByteArray got;
        QTest::qWaitFor(
            [&] {
                char buf[65536];
                const int n = winsock::recv(FConn, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, n);
                return got.size() >= count;
            },
            kTimeout);
        return got;
    }
    // Closes the connection with a reset instead of an orderly close.
    void Reset() {
        const linger hard{1, 0};
        ::setsockopt(FConn, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Drop();
    }
    void Drop() {
        if (FConn != winsock::INVALID_SOCKET)
            winsock::closesocket(FConn);
        FConn = winsock::INVALID_SOCKET;
    }

private:
    winsock::TSocket FListener = winsock::INVALID_SOCKET;
    winsock::TSocket FConn = winsock::INVALID_SOCKET;
    int FPort = 0;
};
