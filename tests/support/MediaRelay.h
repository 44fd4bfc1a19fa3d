// A small media-link relay for tests and benchmarks, on a thread of its own: it listens on
// 127.0.0.1 (an ephemeral port), keeps the first message of each connection (its greeting) and
// every later whole message, and passes each later message on to every other connection. It
// records what each connection sent, in order.
#pragma once

#include "core/net/BBClient.h"

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One thread polls the listener, the connections and a wake-up pipe, and does the accepting,
// reading and relaying, while the test looks at the records through the public methods. Both sides
// share FConnections under FLock. A connection that closes is marked and keeps its place, so an
// index stays valid for the relay's lifetime. The destructor stops the thread through the flag and
// the pipe before it closes the descriptors.
class TMediaRelay {
public:
    TMediaRelay() {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(FListener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FListener, 8);
        socklen_t len = sizeof a;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        if (::pipe2(FWake, O_CLOEXEC) != 0)
            FWake[0] = FWake[1] = -1;
        // Started last, because Run uses the listener and the pipe set up above.
        FThread = std::thread([this] { Run(); });
    }
    ~TMediaRelay() {
        // The flag is set before the byte is written, so that the thread finds it true when poll
        // wakes. After the join nothing else uses the connections, and they are closed without the
        // lock.
        FStop = true;
        if (FWake[1] >= 0)
            (void)!::write(FWake[1], "x", 1);
        FThread.join();
        for (auto &c : FConnections)
            ::close(c->Fd);
        ::close(FListener);
        ::close(FWake[0]);
        ::close(FWake[1]);
    }
    TMediaRelay(const TMediaRelay &) = delete;
    TMediaRelay &operator=(const TMediaRelay &) = delete;

    int Port() const { return FPort; }
    // Counts closed connections too.
    int Connections() const {
        std::lock_guard<std::mutex> guard(FLock);
        return int(FConnections.size());
    }
    // What connection i (in accept order) sent, its greeting first.
    QList<QByteArray> MessagesFrom(int i) const {
        std::lock_guard<std::mutex> guard(FLock);
        // Returns a copy made under the lock; an index past the last connection gives an empty
        // list.
        return i < int(FConnections.size()) ? FConnections[size_t(i)]->Messages
                                            : QList<QByteArray>();
    }
    qsizetype MessageCount(int i) const {
        std::lock_guard<std::mutex> guard(FLock);
        return i < int(FConnections.size()) ? FConnections[size_t(i)]->Messages.size() : 0;
    }
    // False once connection i has been closed by its far end.
    bool IsOpen(int i) const {
        std::lock_guard<std::mutex> guard(FLock);
        return i < int(FConnections.size()) && FConnections[size_t(i)]->Open;
    }
    // Closes connection i from the relay's side.
    void Drop(int i) {
        // Shuts the socket down without closing it. The thread then reads the end of the stream
        // and clears Open, so IsOpen may stay true for a moment.
        std::lock_guard<std::mutex> guard(FLock);
        if (i < int(FConnections.size()))
            ::shutdown(FConnections[size_t(i)]->Fd, SHUT_RDWR);
    }

private:
    struct TConnection {
        int Fd = -1;
        bool Open = true;
        TMediaLinkReader Reader;
        QList<QByteArray> Messages;
    };

    void Run() {
        std::vector<pollfd> fds;
        char buf[65536];
        while (!FStop) {
            fds.clear();
            fds.push_back({FWake[0], POLLIN, 0});
            fds.push_back({FListener, POLLIN, 0});
            {
                std::lock_guard<std::mutex> guard(FLock);
                // A closed connection gets -1, which poll ignores, so that entry k still belongs
                // to connection k - 2: entry 4 is connection 2.
                for (auto &c : FConnections)
                    fds.push_back({c->Open ? c->Fd : -1, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // Each message goes on at once, as a voice relay must.
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    auto c = std::make_unique<TConnection>();
                    c->Fd = fd;
                    std::lock_guard<std::mutex> guard(FLock);
                    // Its poll entry comes with the next round, as fds was built before it was
                    // accepted.
                    FConnections.push_back(std::move(c));
                }
            }
            for (size_t k = 2; k < fds.size(); ++k) {
                if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const size_t i = k - 2;
                // A hang-up or an error also leads here, where recv returns zero or less and the
                // connection is marked closed.
                const ssize_t n = ::recv(fds[k].fd, buf, sizeof buf, 0);
                std::lock_guard<std::mutex> guard(FLock);
                TConnection &c = *FConnections[i];
                if (n <= 0) {
                    c.Open = false;
                    continue;
                }
                // Runs with FLock held. With A, B and C connected, A's first message is just
                // stored; its second is stored, framed again and sent to B and C, even if they
                // have not sent a greeting yet.
                const TMediaLinkReader::TMessage relay = [this, &c](const QByteArray &m) {
                    const bool greeting = c.Messages.isEmpty();
                    c.Messages.append(m);
                    if (!greeting)
                        for (auto &other : FConnections)
                            if (other.get() != &c && other->Open)
                                SendAll(other->Fd, FrameMediaLinkMessage(m));
                    return true;
                };
                c.Reader.Append(QByteArray(buf, int(n)));
                // One read may complete several messages, so the reader is run until it has no
                // more to give.
                while (c.Reader.Process({}, relay)) {
                }
            }
        }
    }

    static void SendAll(int fd, const QByteArray &bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    int FListener = -1;
    int FWake[2] = {-1, -1};
    int FPort = 0;
    std::atomic<bool> FStop{false};
    // Mutable so that the const methods can lock it.
    mutable std::mutex FLock;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    std::thread FThread;
};
