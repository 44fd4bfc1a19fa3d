// The HTTP getter against real servers on 127.0.0.1: Python's http.server serving a temporary
// folder, and a scripted server of the test that gives broken answers piece by piece.
#include "core/net/HttpGet.h"
#include "tests/support/Timeout.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A server on 127.0.0.1 that answers each connection in turn with its script: it reads the
// request up to its blank line, sends the pieces a little apart, then closes or stays open.
class ScriptedServer {
public:
    // One connection's answer. With close set the server hangs up after the last piece; with it
    // unset it holds the socket open, so a test can see whether the getter hangs up by itself. An
    // empty list of pieces makes a server that takes the request and never answers.
    struct Script {
        QList<QByteArray> pieces;
        bool close = true;
    };

    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
    // back. When bind or listen fails, the constructor returns early with Port() still 0 and no
    // thread running, so a test can check the port before it fetches.
    explicit ScriptedServer(QList<Script> scripts) : FScripts(std::move(scripts)) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(FListen, 8) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        // Started last: the listening socket and the port are set by now, and the member
        // initializers further down have all run before this body began, so Serve() finds its
        // flags and lists ready.
        FThread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        // The order matters. The flag ends a waiting Serve() within one poll interval, the join
        // ends its use of the sockets, and only then are they closed. Closing first could hand a
        // reused descriptor number to a thread still polling it.
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        for (int fd : FOpen)
            ::close(fd);
        ::close(FListen);
    }
    quint16 Port() const { return FPort; }
    // Returns a copy taken under the lock, because tests poll this from their own thread while
    // Serve() may be appending.
    QList<QByteArray> Requests() const {
        std::lock_guard<std::mutex> g(FMutex);
        return FRequests;
    }
    // The client closed the connection of the script (read end of file).
    int ClientCloses() const { return FClientCloses; }

private:
    // Polls in slices of 20 ms so that a raised FStop is noticed even if nothing ever arrives. A
    // hang-up also makes poll return, so true means that recv will not block, not that there is
    // data; the callers tell the end by n <= 0.
    bool WaitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!FStop) {
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }
    // Serves the scripts strictly one after another on one thread. A script that stays open holds
    // up the next accept until the client closes, while a new connection already waits in the
    // listen backlog. Once the scripts are used up, nothing more is accepted.
    void Serve() {
        for (const Script &script : FScripts) {
            if (!WaitReadable(FListen))
                return;
            const int fd = ::accept(FListen, nullptr, nullptr);
            QByteArray request;
            char buf[4096];
            // The blank line may be split over several recv calls, so the whole text gathered so
            // far is searched each time. A client that hangs up early ends the loop, and what it
            // sent is still recorded.
            while (!request.contains("\r\n\r\n") && WaitReadable(fd)) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            {
                // Recorded before the first piece goes out, so a test can wait for the request
                // even when the script sends no answer at all.
                std::lock_guard<std::mutex> g(FMutex);
                FRequests.append(request);
            }
            for (const QByteArray &piece : script.pieces) {
                qsizetype sent = 0;
                // send may take only part of a piece, which is likely with the bodies of several
                // megabytes, so it goes on from the bytes already taken.
                while (sent < piece.size()) {
                    // MSG_NOSIGNAL turns a write to a connection the getter has closed into an
                    // error return. Without it SIGPIPE would end the whole test process, as the
                    // getter is expected to hang up in the middle of some answers.
                    const ssize_t n =
                        ::send(fd, piece.constData() + sent, piece.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
                // Pacing only, so that the pieces tend to arrive as reads of their own.
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            if (script.close) {
                ::close(fd);
            } else {
                // Stays open until the client closes it (or the test ends).
                FOpen.append(fd);
                // Bytes that still arrive are read and dropped; only an end of file or an error
                // counts as the client's close. The descriptor itself stays open in FOpen until
                // the destructor.
                while (WaitReadable(fd)) {
                    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    if (n <= 0) {
                        ++FClientCloses;
                        break;
                    }
                }
            }
        }
    }

    QList<Script> FScripts;
    int FListen = -1;
    quint16 FPort = 0;
    std::thread FThread;
    // Written by the test's thread and read by the server's, hence atomic; FClientCloses goes the
    // other way.
    std::atomic<bool> FStop{false};
    std::atomic<int> FClientCloses{0};
    // Guards FRequests alone. It is mutable so that the const Requests() can lock it.
    mutable std::mutex FMutex;
    QList<QByteArray> FRequests;
    // Needs no lock: the server thread appends to it, and the destructor reads it only after the
    // join.
    QList<int> FOpen;
};

// One call of OnHttpGet, kept with its arguments in the order they came.
struct Delivery {
    QByteArray body, typ, url;
};

// Records each callback of the getter in a list, so that a test can check both what came and how
// often. The lists are never cleared within a test. root is declared before get, so the cache
// folder outlives the getter that uses it.
class HttpGetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no fetch runs without a valid
        // cache folder.
        ASSERT_TRUE(root.isValid());
        get.CacheRoot = root.path();
        get.OnHttpGet = [&](const QByteArray &ms, const QByteArray &typ, const QByteArray &url) {
            delivered.append({ms, typ, url});
        };
        get.OnNotFound = [&](const QByteArray &typ, const QByteArray &url) {
            notFound << typ + " " + url;
        };
        get.OnHttpStatus = [&](const QString &, const QString &eng) { statuses << eng; };
        // Stored as "total/so far": 4 bytes of a 10 byte body become "10/4".
        get.OnImgProgress = [&](int lmax, int lcurr) {
            progress << QByteArray::number(lmax) + "/" + QByteArray::number(lcurr);
        };
    }
    // The close of a fetch is the sentinel: what was to be delivered has been by then.
    bool Closed(int count = 1) {
        // The count covers the whole test, so the second fetch is awaited with Closed(2). qWaitFor
        // runs the event loop meanwhile, which the getter needs to make progress.
        return QTest::qWaitFor([&] { return statuses.count("Disconnected") >= count; }, kTimeout);
    }

    QTemporaryDir root;
    THttpGet get;
    QList<Delivery> delivered;
    QList<QByteArray> notFound;
    QStringList statuses;
    QList<QByteArray> progress;
};

// Runs Python's own web server on a port the system picks and learns that port from its output.
// Port() stays 0 if the server did not start in time, and the test has to check that.
class PythonHttpServer {
public:
    explicit PythonHttpServer(const QString &folder) {
        FProcess.setProgram("python3");
        FProcess.setArguments(
            {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
        // Puts both output streams into one, so the port is found whichever of them carries it.
        // The -u argument keeps Python from holding the line back in a buffer.
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start();
        const QRegularExpression port("port (\\d+)");
        QTest::qWaitFor(
            [&] {
                // The output is gathered over the passes, as the line may come in parts. A process
                // that ended, or was never found, stops the wait at once instead of using up the
                // timeout.
                FOutput += FProcess.readAll();
                const auto m = port.match(QString::fromLatin1(FOutput));
                if (m.hasMatch())
                    FPort = quint16(m.captured(1).toUInt());
                return FPort != 0 || FProcess.state() == QProcess::NotRunning;
            },
            kTimeout);
    }
    ~PythonHttpServer() {
        // Waits after the kill so that the process is gone before its QProcess is destroyed and
        // before the test's folder, declared earlier, is removed.
        FProcess.kill();
        FProcess.waitForFinished(kTimeout);
    }
    quint16 Port() const { return FPort; }

private:
    QProcess FProcess;
    QByteArray FOutput;
    quint16 FPort = 0;
};

TEST_F(HttpGetTest, FetchesFromARealServerAndMakesTheCacheFolders) {
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    // 7 is odd, so each run of 256 bytes holds every byte value once, zero, CR and LF among them.
    // A getter that treated the body as text would change it.
    QByteArray picture;
    for (int i = 0; i < 200000; ++i)
        picture.append(char(i * 7));
    QFile file(site.path() + "/smile.gif");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(picture);
    file.close();
    PythonHttpServer server(site.path());
    ASSERT_NE(server.Port(), 0) << "python3 -m http.server did not start";
    // The port is set on the getter because the url cannot carry it: SplitHttpUrl refuses a host
    // such as "host:8080".
    get.SetPort(server.Port());

    const QByteArray url = "http://127.0.0.1/smile.gif";
    get.Get(url);
    ASSERT_TRUE(Closed());
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].body, picture);
    EXPECT_EQ(delivered[0].typ, "GIF");
    EXPECT_EQ(delivered[0].url, url);
    EXPECT_EQ(get.FetchState(), "ready");
    EXPECT_EQ(statuses.first(), "Host Connected");
    EXPECT_TRUE(statuses.contains("OK"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), "200000/200000");
    EXPECT_TRUE(QFileInfo(root.path() + "/WebPages/Images").isDir());

    // A picture the server does not have.
    get.Get("http://127.0.0.1/missing.jpg");
    // The first fetch already left one "Disconnected" in the list, so this waits for the second.
    ASSERT_TRUE(Closed(2));
    EXPECT_EQ(notFound, QList<QByteArray>{"JPG http://127.0.0.1/missing.jpg"});
    EXPECT_EQ(delivered.size(), 1);
}

// In each case below exactly one side is to end the connection: clientCloses is the opposite of
// the script's close.
struct BrokenCase {
    const char *name;
    ScriptedServer::Script script;
    // An empty list means that OnHttpGet was never called, which differs from one call with an
    // empty body.
    QList<QByteArray> bodies; // what is delivered
    int notFounds;
    bool clientCloses; // the getter ends the connection itself
};

class HttpGetBrokenTest : public HttpGetTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(HttpGetBrokenTest, ServerAnswer) {
    ScriptedServer server({GetParam().script});
    ASSERT_NE(server.Port(), 0);
    get.SetPort(server.Port());
    get.Get("http://127.0.0.1/pic.bmp");
    // Seen from the server's side and only where it is expected: a script that closes by itself
    // never counts a client close, so waiting for one would run into the timeout.
    if (GetParam().clientCloses)
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.ClientCloses() == 1; }, kTimeout));
    ASSERT_TRUE(Closed());
    QList<QByteArray> bodies;
    for (const Delivery &d : delivered)
        bodies << d.body;
    // Comparing whole lists also catches a body that is delivered twice.
    EXPECT_EQ(bodies, GetParam().bodies);
    EXPECT_EQ(notFound.size(), GetParam().notFounds);
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_TRUE(server.Requests()[0].startsWith("GET /pic.bmp HTTP/1.1\r\n"));
}

// Only the status line: a case adds its headers and then the blank line, so kOk + "\r\n" is a
// complete header without a length.
const QByteArray kOk = "HTTP/1.1 200 OK\r\n";

// The pieces of CutHeaders split the status code, a header name, the blank line and the body, yet
// join to a plain 5 byte answer. HugeLength is 2 to the power of 32, which would wrap to 0 in 32
// bits. EndlessBody sends 3145728 + 2097152 = 5242880 bytes, more than the 4194304 the reader
// accepts, so the getter has to hang up. The names become parts of test names, so they hold
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpGetBrokenTest,
    ::testing::Values(
        BrokenCase{"CutHeaders",
                   {{"HTTP/1.1 2", "00 OK\r\nContent-Le", "ngth: 5\r\n\r", "\nhel", "lo"}, false},
                   {"hello"},
                   0,
                   true},
        BrokenCase{"LengthShorterThanTheBody",
                   {{kOk + "Content-Length: 3\r\n\r\nhello"}, false},
                   {"hel"},
                   0,
                   true},
        // A body cut short by the server's close is not whole: nothing is handed on.
        BrokenCase{"LengthLongerThanTheBody",
                   {{kOk + "Content-Length: 10\r\n\r\nhello"}, true},
                   {},
                   0,
                   false},
        BrokenCase{"PictureCutShort",
                   {{kOk + "Content-Length: 1000\r\n\r\n", QByteArray(100, 'g')}, true},
                   {},
                   0,
                   false},
        BrokenCase{
            "HeaderOnlyThenClose", {{kOk + "Content-Length: 1000\r\n\r\n"}, true}, {}, 0, false},
        BrokenCase{"ChunkedCutShort",
                   {{kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n wo"}, true},
                   {},
                   0,
                   false},
        BrokenCase{"NoLength", {{kOk + "\r\nab", "cd"}, true}, {"abcd"}, 0, false},
        BrokenCase{"Chunked",
                   {{kOk + "Transfer-Encoding: chunked\r\n\r\n5\r", "\nhello\r\n6\r\n wor",
                     "ld\r\n0\r\n\r\n"},
                    false},
                   {"hello world"},
                   0,
                   true},
        BrokenCase{
            "BadChunk", {{kOk + "Transfer-Encoding: chunked\r\n\r\nnope\r\n"}, false}, {}, 0, true},
        BrokenCase{
            "HugeLength", {{kOk + "Content-Length: 4294967296\r\n\r\nabc"}, false}, {}, 0, true},
        BrokenCase{"EndlessBody",
                   {{kOk + "\r\n", QByteArray(3 << 20, 'a'), QByteArray(2 << 20, 'b')}, false},
                   {},
                   0,
                   true},
        BrokenCase{"NotFoundStaysOpenUntilTheServerCloses",
                   {{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n", "not 404 !"}, true},
                   {},
                   1,
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpGetTest, StatusOfAnEarlierFetchDoesNotCarryOver) {
    // The second status line has no space after 200, so the table's " 200 " does not match and no
    // status is found. If the 404 were still remembered, notFound would get a second entry.
    ScriptedServer server({{{"HTTP/1.1 404 Not Found\r\n\r\n"}, true},
                           {{"HTTP/1.1 200\r\n\r\nno status text"}, true}});
    get.SetPort(server.Port());
    get.Get("http://127.0.0.1/a.gif");
    ASSERT_TRUE(Closed(1));
    get.Get("http://127.0.0.1/b.gif");
    ASSERT_TRUE(Closed(2));
    EXPECT_EQ(notFound, QList<QByteArray>{"GIF http://127.0.0.1/a.gif"});
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(get.FetchState(), "error");
}

TEST_F(HttpGetTest, LineBreaksInTheUrlNeverReachTheRequest) {
    ScriptedServer server({{{kOk + "Content-Length: 1\r\n\r\nx"}, true}});
    get.SetPort(server.Port());
    // A host with a line break is refused: nothing connects.
    get.Get("http://127.0.0.1\r\nX-Evil: 1/a.gif");
    // Checked straight after Get, without running the event loop: the refusal happens inside the
    // call.
    EXPECT_EQ(get.ClientSocket()->Socket()->SocketHandle(), winsock::INVALID_SOCKET);
    // The next fetch is the server's first request; its path is encoded.
    get.Get("http://127.0.0.1/a b\r\nX-Evil: 1\r\n\r\n.gif");
    ASSERT_TRUE(Closed());
    ASSERT_EQ(server.Requests().size(), 1);
    const QByteArray request = server.Requests()[0];
    // The space, CR and LF are percent-encoded while the colon stays, so the whole path remains on
    // the request line.
    EXPECT_TRUE(request.startsWith("GET /a%20b%0D%0AX-Evil:%201%0D%0A%0D%0A.gif HTTP/1.1\r\n"))
        << request.constData();
    EXPECT_FALSE(request.contains("\r\nX-Evil"));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].body, "x");
}

// A new fetch gives up the one under way: that one delivers nothing, so its owner's queue is not
// moved on by it (which fetched the next picture twice), and each picture is asked for once.
TEST_F(HttpGetTest, NextFetchGivesUpTheEarlierOneWhichDeliversNothing) {
    // The second connection is accepted only after the server has seen the first one close, so the
    // order of the requests is fixed.
    ScriptedServer server({{{kOk + "Content-Length: 10\r\n\r\npart"}, false},
                           {{kOk + "Content-Length: 2\r\n\r\nok"}, true}});
    get.SetPort(server.Port());
    get.Get("http://127.0.0.1/first.gif");
    // 4 of 10 bytes have come, so the first fetch really holds a part of a body when the next one
    // begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.contains("10/4"); }, kTimeout));
    get.Get("http://127.0.0.1/second.jpg");
    EXPECT_TRUE(delivered.isEmpty()) << "the earlier fetch was handed on";
    // The fetch that was given up reports its own "Disconnected", so the second close belongs to
    // second.jpg.
    ASSERT_TRUE(Closed(2));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].url, "http://127.0.0.1/second.jpg");
    EXPECT_EQ(delivered[0].typ, "JPG");
    EXPECT_EQ(delivered[0].body, "ok");
    // No wait is needed: the server must have counted this close before it could answer the second
    // request. The second connection is closed by the server and does not count.
    EXPECT_EQ(server.ClientCloses(), 1);
    const QList<QByteArray> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].startsWith("GET /first.gif "));
    EXPECT_TRUE(requests[1].startsWith("GET /second.jpg "));
}

// The owner gives up a fetch whose time ran out: one that stopped half-way and one whose server
// never answered both close and deliver nothing; the getter then fetches as before.
TEST_F(HttpGetTest, AbortGivesUpTheFetchUnderWay) {
    // Three answers: one that stops after 100 of 1000 bytes, one that never comes, and a whole one
    // that shows the getter still works.
    ScriptedServer server({{{kOk + "Content-Length: 1000\r\n\r\n" + QByteArray(100, 'g')}, false},
                           {{}, false},
                           {{kOk + "Content-Length: 2\r\n\r\nok"}, true}});
    get.SetPort(server.Port());
    get.Abort(); // nothing under way: nothing happens
    EXPECT_TRUE(statuses.isEmpty());

    get.Get("http://127.0.0.1/half.gif");
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.contains("1000/100"); }, kTimeout));
    get.Abort();
    ASSERT_TRUE(Closed(1));
    // Closed() shows only the getter's side; the server's thread notices the close a little later,
    // so it is awaited as well. It also has to finish this script before it can accept the next
    // fetch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ClientCloses() == 1; }, kTimeout));

    get.Get("http://127.0.0.1/silent.gif");
    // A silent server gives no progress to wait for, so the recorded request shows that the fetch
    // is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 2; }, kTimeout));
    get.Abort();
    ASSERT_TRUE(Closed(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ClientCloses() == 2; }, kTimeout));
    EXPECT_TRUE(delivered.isEmpty());

    get.Get("http://127.0.0.1/whole.gif");
    // Each of the two aborts reported one close, so the whole fetch is the third.
    ASSERT_TRUE(Closed(3));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].url, "http://127.0.0.1/whole.gif");
    EXPECT_EQ(delivered[0].body, "ok");
    EXPECT_EQ(server.Requests().size(), 3);
}

} // namespace
