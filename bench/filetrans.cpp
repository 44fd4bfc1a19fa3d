// A 50 MB file between the two file-transfer components on loopback, beside a plain TCP copy
// of the same file in the same run (read from disk, sent in blocks of 32768 bytes, written to
// disk, without acknowledgements). Each acknowledged block costs the components one round
// trip; the counters give both rates and their ratio.
#include "media/SFileClient.h"
#include "media/SFileServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// 52,428,800 bytes: 1600 whole blocks of 32768, and a multiple of 4, so the fill by 32-bit words
// below leaves no byte unset.
constexpr qint64 kFileSize = 50 * 1024 * 1024;

// Runs the event loop until done() holds (at most a minute).
bool RunUntil(const std::function<bool()> &done) {
    QElapsedTimer clock;
    clock.start();
    // WaitForMoreEvents sleeps until something happens. The tick wakes it every 50 ms, so done()
    // and the deadline are still checked when the sockets are silent.
    QTimer tick;
    tick.start(50);
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The directory and all in it go when this object is destroyed, so it must outlive every transfer
// that uses the paths.
struct Files {
    QTemporaryDir dir;
    QString source, inbox, plainTarget;
    Files() {
        source = dir.path() + "/source.bin";
        inbox = dir.path() + "/inbox";
        plainTarget = dir.path() + "/plain.bin";
        QDir().mkpath(inbox);
        QByteArray bytes(kFileSize, Qt::Uninitialized);
        // A fixed seed gives the same file contents in every run.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile f(source);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
};

// The components: from SendFile to the sender's OnSend, the announcement pause fired at once.
double ComponentSeconds(const Files &files) {
    TSFileServer server;
    TSFileClient client;
    bool received = false, sent = false, failed = false;
    server.SetReceiveFolder(files.inbox);
    server.SetPeerAddress("127.0.0.1");
    server.OnGetFile = [&](QObject *, const TReceivedFile &, const QByteArray &,
                           const QByteArray &) { received = true; };
    server.OnTCPError = [&] { failed = true; };
    client.OnSend = [&] { sent = true; };
    client.OnTCPError = [&] { failed = true; };
    // Port 0 lets the system choose a free port, so ListeningPort can be asked only after this
    // call.
    server.SetPort(0);
    client.SetAddress("127.0.0.1");
    client.SetPort(server.ListeningPort());
    client.SetFrom("source.bin");
    client.SetFileName(files.source);

    const auto start = std::chrono::steady_clock::now();
    client.SendFile();
    // Waits until the client has started its pause timer, then runs the timer's handler by hand,
    // so the pause's length stays out of the measured time. If an error ended this wait, failed
    // stays set and the next wait returns at once.
    RunUntil([&] { return client.PauseTimer()->isActive() || failed; });
    client.PauseTimerTimer();
    // Both ends must report: the client that it has sent, the server that it has the file. An
    // error or a timeout gives -1.
    if (!RunUntil([&] { return (sent && received) || failed; }) || failed)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same file over a plain loopback TCP connection: a thread reads and sends it, this one
// receives and writes it.
double PlainSeconds(const Files &files) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // sa starts with port 0, so bind picks a free one and getsockname writes it back into sa,
    // where the sender thread finds it for connect.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        ::close(listener);
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    // The thread uses sa and files by reference; the join below keeps them valid for as long as it
    // runs.
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) {
            QFile in(files.source);
            if (in.open(QIODevice::ReadOnly)) {
                for (;;) {
                    const QByteArray block = in.read(32768);
                    if (block.isEmpty())
                        break;
                    qsizetype off = 0;
                    // send may take only part of a block: if 20000 of 32768 bytes go out, off
                    // moves to 20000 and the next call offers the other 12768. MSG_NOSIGNAL turns
                    // a closed connection into an error return instead of a SIGPIPE that would end
                    // the program.
                    while (off < block.size()) {
                        const ssize_t n = ::send(fd, block.constData() + off,
                                                 size_t(block.size() - off), MSG_NOSIGNAL);
                        if (n <= 0)
                            break;
                        off += n;
                    }
                }
            }
        }
        ::close(fd);
    });
    const int peer = ::accept(listener, nullptr, nullptr);
    QFile out(files.plainTarget);
    qint64 total = 0;
    if (peer >= 0 && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        static char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            // 0 means the sender has closed its end, a negative value an error. Both end the loop,
            // and the byte total tells them apart afterwards.
            if (n <= 0)
                break;
            out.write(buf, n);
            total += n;
        }
        // Closing flushes QFile's buffer, so that work falls inside the measured time.
        out.close();
    }
    sender.join();
    ::close(peer);
    ::close(listener);
    if (total != kFileSize)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FileTransfer50MB(benchmark::State &state) {
    // Static, so the 50 MB are generated once and outside the timed part, however often the
    // function is called.
    static Files files;
    double componentTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        const double components = ComponentSeconds(files);
        const double plain = PlainSeconds(files);
        if (components <= 0 || plain <= 0) {
            state.SkipWithError("a transfer failed");
            return;
        }
        // Only the components' time is reported as the iteration's time. The plain copy runs in
        // the same iteration, under like conditions, but shows up in the counters alone.
        state.SetIterationTime(components);
        componentTotal += components;
        plainTotal += plain;
    }
    const double bytes = double(kFileSize) * double(state.iterations());
    state.counters["components_MBps"] = bytes / componentTotal / 1e6;
    state.counters["plain_tcp_MBps"] = bytes / plainTotal / 1e6;
    // The byte count cancels out, leaving the components' rate as a share of the plain rate. With
    // totals of 1.5 s and 0.3 s the value is 0.2, a fifth of plain TCP's speed.
    state.counters["components_vs_plain"] = plainTotal / componentTotal;
    state.SetBytesProcessed(int64_t(bytes));
}
// UseManualTime makes the library take the time from SetIterationTime instead of its own clock.
BENCHMARK(BM_FileTransfer50MB)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Must exist before the benchmarks run, since RunUntil's event loop and timer depend on it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
