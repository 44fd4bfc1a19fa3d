// The two file-transfer components over loopback, and each of them against a plain POSIX peer
// that speaks the markers itself: whole files byte for byte, cut transfers, refused names and
// addresses, files created without following links.
#include "tests/support/ScktCompSupport.h"
#include "tests/support/Timeout.h"

#include "core/wire/ServerIni.h"
#include "media/SFileClient.h"
#include "media/SFileServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

using namespace scktcomp_test;

namespace {

constexpr int kWait = 2 * kTimeout; // a transfer under the sanitizers takes its time

// The generator is seeded from the size, so a second call with the same size gives the same bytes.
// The last test relies on this: it compares the stored file with a fresh RandomBytes(70000)
// instead of a kept copy. Two files of equal size are therefore identical and cannot be told apart
// by content.
QByteArray RandomBytes(qint64 size) {
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    QRandomGenerator generator(quint32(size) + 17);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(generator.generate() & 0xFF);
    return out;
}

// Runs the event loop until the condition holds, sleeping only while no event is pending
// (QTest::qWaitFor sleeps 10 ms between rounds, a round trip per block).
bool WaitFor(const std::function<bool()> &done, int ms = kWait) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(50); // wakes the loop to look at the clock
    // The condition is tested before the clock, so one that already holds returns without running
    // an event, and one that comes true in the last round still counts as success.
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A file that cannot be opened yields a text of its own, not an empty array. Otherwise a missing
// file would pass for the zero-byte file of the size cases.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Joins the three markers in the order the real sender uses, but without its pause after the
// first. The name and the From text are separate arguments so that a test can make them disagree.
QByteArray Announce(const QByteArray &name, qint64 size, const QByteArray &from) {
    return BeginMarker() + FromMarker(from) + FileMarker(name, size);
}

// The fixture holds one receiver and one sender whose callbacks only record: reports go into
// lists, events into counters. Tests run the event loop until those reach the expected values.
// Both components live in the test's own process, so waiting for one also lets the other work.
class FileTransferTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        ASSERT_TRUE(root.isValid());
        inbox = root.path() + "/Data/RFiles/alice";
        outbox = root.path() + "/out";
        ASSERT_TRUE(QDir().mkpath(inbox));
        ASSERT_TRUE(QDir().mkpath(outbox));
        server = std::make_unique<TSFileServer>();
        client = std::make_unique<TSFileClient>();
        server->OnGetFile = [this](QObject *, const TReceivedFile &rec, const QByteArray &from,
                                   const QByteArray &name) {
            EXPECT_EQ(rec.FileName, name);
            EXPECT_EQ(rec.From, from);
            got << rec;
        };
        server->OnGetPacket = [this](QObject *, quint8 p, qint64 size, qint64 received) {
            // Recorded before the nested event loop runs. A report raised inside that loop is then
            // appended after this one, and received_.last() stays the latest.
            received_.append({p, size, received});
            // As the send-file dialog does: pending events run inside the report.
            QCoreApplication::processEvents();
        };
        server->OnTCPConnect = [this] { ++serverConnects; };
        server->OnTCPError = [this] { ++serverErrors; };
        client->OnPacketSend = [this](QObject *, quint8 p, qint64 size, qint64 sent) {
            sent_.append({p, size, sent});
        };
        client->OnTCPConnect = [this] { ++clientConnects; };
        client->OnTCPError = [this] { ++clientErrors; };
        client->OnSend = [this] { ++clientDone; };
    }
    void TearDown() override {
        // The components must go here and not with the fixture's members. The lists their
        // callbacks append to are declared after them, so implicit destruction would take the
        // lists down first.
        client.reset();
        server.reset();
        SocketTest::TearDown();
    }

    // The receiver listens on an ephemeral port; the sender takes it from "Data\server.ini".
    void Listen(const QByteArray &peer = "127.0.0.1") {
        // The folder and the peer address are set before the port, because the receiver is already
        // listening once SetPort(0) returns, as the next check shows. The port then goes through a
        // save and a load of the ini file, which tests that path too. A failed ASSERT here leaves
        // only this helper, and the calling test goes on.
        server->SetReceiveFolder(inbox);
        server->SetPeerAddress(peer);
        server->SetPort(0);
        ASSERT_NE(server->ListeningPort(), 0);
        TServerSettings settings;
        settings.FilePort = quint16(server->ListeningPort());
        const QString ini = root.path() + "/Data/server.ini";
        ASSERT_TRUE(SaveServerIni(ini, settings));
        filePort = LoadServerIni(ini).FilePort;
        ASSERT_EQ(filePort, server->ListeningPort());
    }

    // Truncates, so a test may send different bytes under one name again, as the notes.txt test
    // does. The file is closed when f goes out of scope, so the bytes are written out before the
    // caller gets to send them.
    QString Outgoing(const QString &name, const QByteArray &bytes) {
        const QString path = outbox + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Starts the real sender and fires its pause once it waits in it.
    void Send(const QString &path, const QByteArray &from) {
        client->SetAddress("127.0.0.1");
        client->SetPort(filePort);
        client->SetFrom(from);
        client->SetFileName(path);
        client->SendFile();
        // SendFile only starts the connection; the sender reaches its pause once events have run.
        // Calling the timer's handler directly then saves the one-second interval on every
        // transfer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->PauseTimer()->isActive(); }, kWait));
        client->PauseTimerTimer();
    }

    QStringList Inbox() const {
        // Hidden and System entries are listed as well, so a leftover dot file or a dangling link
        // also makes an "inbox is empty" check fail.
        return QDir(inbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
    }

    // A plain peer connecting from the given loopback address.
    int RawConnectFrom(const char *local, quint16 port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, local, &sa.sin_addr);
        // The port in sa is still zero here, so the system picks the local one, and only the
        // source address is fixed. The same structure is then refilled with the destination.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        sa.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        // The connect may block although the receiver runs on this same thread: the kernel
        // completes the handshake for a listening socket without the event loop. The descriptor
        // becomes non-blocking only afterwards, which ReadUntil needs, since a blocking recv would
        // stall the receiver it waits for.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        FRawFds << fd;
        return fd;
    }

    // Reads until the bytes end with the marker, running the event loop meanwhile.
    static QByteArray ReadUntil(int fd, const QByteArray &marker) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                char buf[65536];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n > 0)
                    got.append(buf, n);
                // Ends on the marker, on end of stream, or when the wait runs out, and the caller
                // is not told which, so callers check the returned bytes. The marker has to be the
                // very end of what was read: bytes arriving behind it in the same read keep the
                // wait going.
                return got.endsWith(marker) || n == 0;
            },
            kWait);
        return got;
    }

    struct Packet {
        int percent;
        qint64 size, done;
    };

    // Declared before the components and therefore destroyed after them, so the directory tree is
    // removed last.
    QTemporaryDir root;
    QString inbox, outbox;
    quint16 filePort = 0;
    std::unique_ptr<TSFileServer> server;
    std::unique_ptr<TSFileClient> client;
    QList<TReceivedFile> got;
    QList<Packet> received_, sent_;
    int serverConnects = 0, serverErrors = 0;
    int clientConnects = 0, clientErrors = 0, clientDone = 0;
};

} // namespace

TEST_F(FileTransferTest, FilesArriveByteForByte) {
    Listen();
    // With this mask a file merely created with mode 0644 would end up as 0644 & ~077 = 0600. The
    // mode check below passes only if the receiver sets the permissions regardless of the mask.
    const mode_t umaskBefore = ::umask(077);
    // The mask belongs to the whole process, and an ASSERT returns early, so it is put back by a
    // guard and not by a last statement.
    auto restore = qScopeGuard([&] { ::umask(umaskBefore); });
    struct Case {
        qint64 size;
        int packets; // reports of the sender: one per block
    };
    // The count is the size divided by 32768, rounded up: 32769 needs a second block for one byte,
    // and 5 MB is 5242880 / 32768 = 160. An empty file has no block and so no report from the
    // sender.
    const Case cases[] = {{0, 0}, {1, 1}, {32768, 1}, {32769, 2}, {5 * 1024 * 1024, 160}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        ++round;
        got.clear();
        sent_.clear();
        received_.clear();
        const QByteArray name = "file" + QByteArray::number(c.size) + ".bin";
        const QByteArray bytes = RandomBytes(c.size);
        Send(Outgoing(QString::fromLatin1(name), bytes), name);
        // Either end may finish first, so both are awaited before the next round reuses them.
        // clientDone is not reset between rounds, which is why it is compared with the round
        // number, while the lists are cleared.
        ASSERT_TRUE(WaitFor([&] { return clientDone == round && got.size() == 1; }))
            << "sender errors " << clientErrors << ", receiver errors " << serverErrors;
        // The sender drops its file name when it is done, so each transfer has to set it again, as
        // Send does.
        EXPECT_TRUE(client->FileName().isEmpty());

        EXPECT_EQ(got[0].FileName, name);
        EXPECT_EQ(got[0].From, name);
        EXPECT_EQ(got[0].Size, c.size);
        EXPECT_EQ(got[0].Path, inbox + "/" + QString::fromLatin1(name));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of both arrays.
        EXPECT_TRUE(ReadAll(got[0].Path) == bytes) << "the received file differs";

        // A plain file, readable, not executable, whatever the umask.
        struct stat st {};
        // lstat does not follow a link, so a link in place of the file would fail the regular-file
        // check instead of passing through its target.
        ASSERT_EQ(::lstat(QFile::encodeName(got[0].Path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0644u);

        EXPECT_EQ(sent_.size(), c.packets);
        if (!sent_.isEmpty()) {
            EXPECT_EQ(sent_.last().percent, 100);
            EXPECT_EQ(sent_.last().done, c.size);
        }
        // Unlike the sender, the receiver reports even the zero-byte file, and at 100 percent, so
        // its percentage cannot come from a plain division by the size.
        ASSERT_FALSE(received_.isEmpty());
        EXPECT_EQ(received_.last().percent, 100);
        EXPECT_EQ(received_.last().size, c.size);
        EXPECT_EQ(received_.last().done, c.size);
        for (const Packet &p : received_)
            EXPECT_LE(p.done, c.size);
    }
    EXPECT_EQ(serverConnects, round);
    EXPECT_EQ(clientConnects, round);
    EXPECT_EQ(serverErrors, 0);
    EXPECT_EQ(clientErrors, 0);
    EXPECT_EQ(Inbox().size(), int(std::size(cases))) << Inbox().join(' ').toStdString();
    EXPECT_EQ(server->ActiveTransfers(), 0);
}

TEST_F(FileTransferTest, AnnouncementWaitsOnATimerNotInTheConnectHandler) {
    quint16 port = 0;
    const int listener = RawListen(&port);
    const QString path = Outgoing("report.pdf", "12345");
    client->SetAddress("127.0.0.1");
    client->SetPort(port);
    client->SetFrom("report.pdf");
    client->SetFileName(path);
    client->SendFile();
    const int peer = RawAccept(listener);
    ASSERT_GE(peer, 0);
    // An exact match: the begin marker comes alone, and nothing of the announcement goes out ahead
    // of the pause.
    EXPECT_EQ(ReadUntil(peer, BeginMarker()), BeginMarker());
    // The connect handler returned with the pause still to run: From is sent by its timer.
    ASSERT_TRUE(client->PauseTimer()->isActive());
    EXPECT_EQ(client->PauseTimer()->interval(), 1000);
    // The sender's connect event belongs to the announcement, not to the TCP connection: it is
    // still 0 here and becomes 1 after the timer's handler has run.
    EXPECT_EQ(clientConnects, 0);
    client->PauseTimerTimer();
    const QByteArray announcement = FromMarker("report.pdf") + FileMarker("report.pdf", 5);
    EXPECT_EQ(ReadUntil(peer, announcement), announcement);
    EXPECT_EQ(clientConnects, 1);

    // One block per "SRReady"; then "EndOK" ends it.
    SendRaw(peer, SRReadyMarker());
    EXPECT_EQ(ReadUntil(peer, "12345"), "12345");
    SendRaw(peer, EndOKMarker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clientDone == 1; }, kWait));
    EXPECT_TRUE(WaitEof(peer));
    EXPECT_EQ(clientErrors, 0);
}

// The 40000 bytes make two blocks, 32768 and 7232. Only one "SRReady" is sent, so the second block
// is never asked for, and neither a closed connection nor an early "EndOK" may count as success.
TEST_F(FileTransferTest, SenderReportsAReceiverThatDoesNotConfirm) {
    struct Case {
        const char *what;
        bool endEarly; // "EndOK" after the first of two blocks, else the receiver closes
    };
    for (const Case c : {Case{"receiver closes after one block", false},
                         Case{"EndOK after one block of two", true}}) {
        SCOPED_TRACE(c.what);
        // Both cases use the same sender, so its counters start again for each one.
        clientErrors = clientDone = 0;
        quint16 port = 0;
        const int listener = RawListen(&port);
        client->SetAddress("127.0.0.1");
        client->SetPort(port);
        client->SetFrom("big.bin");
        client->SetFileName(Outgoing("big.bin", RandomBytes(40000)));
        client->SendFile();
        const int peer = RawAccept(listener);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->PauseTimer()->isActive(); }, kWait));
        client->PauseTimerTimer();
        (void)ReadUntil(peer, FileMarker("big.bin", 40000));
        SendRaw(peer, SRReadyMarker());
        EXPECT_EQ(ReadRaw(peer, kPeerFileBlockSize).size(), kPeerFileBlockSize);
        if (c.endEarly)
            SendRaw(peer, EndOKMarker());
        else
            CloseRaw(peer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clientErrors == 1; }, kWait));
        EXPECT_EQ(clientDone, 0);
        CloseRaw(listener);
    }
}

// Of 100000 announced bytes the receiver gets 32768 + 1000 and then loses the peer. An orderly
// close and a reset reach a socket in different ways, yet each must give exactly one error, no
// received file and an inbox without the partial one.
TEST_F(FileTransferTest, TransferCutInTheMiddleLeavesNothing) {
    Listen();
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        serverErrors = 0;
        got.clear();
        const int peer = RawConnect(filePort);
        SendRaw(peer, Announce("movie.avi", 100000, "movie.avi"));
        EXPECT_TRUE(ReadUntil(peer, SRReadyMarker()).endsWith(SRReadyMarker()));
        SendRaw(peer, RandomBytes(kPeerFileBlockSize));
        // The acknowledgement shows the block was written before the peer goes.
        EXPECT_TRUE(ReadUntil(peer, POKMarker()).endsWith(POKMarker()));
        EXPECT_EQ(server->ActiveTransfers(), 1);
        SendRaw(peer, RandomBytes(1000));
        if (reset)
            ResetRaw(peer);
        else
            CloseRaw(peer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverErrors == 1; }, kWait));
        EXPECT_TRUE(got.isEmpty());
        EXPECT_EQ(server->ActiveTransfers(), 0);
        EXPECT_TRUE(Inbox().isEmpty()) << Inbox().join(' ').toStdString();
    }
}

TEST_F(FileTransferTest, BadNamesAndSizesAreRefused) {
    Listen();
    server->SetAcceptedName(QByteArray());
    struct Case {
        const char *what;
        QByteArray announcement;
        QByteArray accepted;
        QByteArray sizeText = QByteArray();
    };
    // The NUL name is built with an explicit length, since a plain literal would stop at the NUL
    // and announce a valid "a". The 256-byte name is one past the usual limit of 255. The
    // twenty-digit size is written as text because Announce takes a qint64, which ends at
    // 9223372036854775807. For the size texts, 5 bytes are not "4bytes", and 2048 / 1024 is 2.00,
    // not 2,01.
    const Case cases[] = {
        {"a size other than the one agreed", Announce("a.txt", 5, "a.txt"), "a.txt", "4bytes"},
        {"a size the agreed text does not describe", Announce("a.txt", 2048, "a.txt"), "",
         "2,01Kb"},
        {"a path that ends in a separator", Announce("sub/", 4, "sub/"), ""},
        {"a path up to ..", Announce("sub\\..", 4, "sub\\.."), ""},
        {"the name ..", Announce("..", 4, ".."), ""},
        {"the name .", Announce(".", 4, "."), ""},
        {"a NUL in the name", Announce(QByteArray("a\0b", 3), 4, QByteArray("a\0b", 3)), ""},
        {"a control character", Announce("a\x1b.txt", 4, "a\x1b.txt"), ""},
        {"longer than a file name", Announce(QByteArray(256, 'n'), 4, QByteArray(256, 'n')), ""},
        {"From and File differ", Announce("b.txt", 4, "a.txt"), ""},
        {"not the name the user accepted", Announce("b.txt", 4, "b.txt"), "a.txt"},
        {"a negative size",
         BeginMarker() + FromMarker("a.txt") + PeerFileMarker("File", {"a.txt", "-4"}), ""},
        {"a size past 64 bits",
         BeginMarker() + FromMarker("a.txt") +
             PeerFileMarker("File", {"a.txt", "99999999999999999999"}),
         ""},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        server->SetAcceptedName(c.accepted);
        server->SetAcceptedSizeText(c.sizeText);
        const int peer = RawConnect(filePort);
        SendRaw(peer, c.announcement);
        // Closed without "SRReady".
        EXPECT_TRUE(WaitEof(peer));
        // The errors add up over the cases, so the equality demands exactly one per refusal; a
        // second report for the same peer would run past the number and time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverErrors == round; }, kWait));
        CloseRaw(peer);
        EXPECT_TRUE(Inbox().isEmpty()) << Inbox().join(' ').toStdString();
    }
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(server->ActiveTransfers(), 0);
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/Data/RFiles/evil.sh"));

    // The name and the size the user accepted are received.
    server->SetAcceptedName("a.txt");
    // "data" is four bytes, so name and size both agree this time. The transfer also shows that
    // the receiver still takes connections after all the refusals.
    server->SetAcceptedSizeText("4bytes");
    Send(Outgoing("a.txt", "data"), "a.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, kWait));
    EXPECT_EQ(ReadAll(inbox + "/a.txt"), "data");
}

// A name taken in the folder, by a file received earlier or by a link, gets a number: nothing
// is replaced, and no link is followed.
TEST_F(FileTransferTest, TakenNamesGetANumber) {
    Listen();
    const QString outside = root.path() + "/outside.txt";
    Outgoing("unused", "");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // The link occupies the name and points outside the inbox. Writing through it would change
    // outside.txt, and replacing it would remove the link; both are checked at the end.
    ASSERT_TRUE(QFile::link(outside, inbox + "/notes.txt"));
    const QByteArray expected[] = {"notes (1).txt", "notes (2).txt"};
    for (int i = 0; i < 2; ++i) {
        Send(Outgoing("notes.txt", "notes " + QByteArray::number(i)), "notes.txt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == i + 1; }, kWait));
        // FileName stays the name the peer announced, while StoredName and Path tell where the
        // bytes went. The first round finds the link in the way and takes (1), the second finds
        // both and takes (2).
        EXPECT_EQ(got[i].FileName, "notes.txt");
        EXPECT_EQ(got[i].StoredName, expected[i]);
        EXPECT_EQ(got[i].Path, inbox + "/" + QString::fromLatin1(expected[i]));
    }
    EXPECT_EQ(ReadAll(outside), "keep me");
    EXPECT_TRUE(QFileInfo(inbox + "/notes.txt").isSymLink());
    EXPECT_EQ(ReadAll(inbox + "/notes (1).txt"), "notes 0");
    EXPECT_EQ(ReadAll(inbox + "/notes (2).txt"), "notes 1");
}

// A name that holds a path is written under its last component inside the folder; a long name
// under the name cut to the list's width, its extension kept.
TEST_F(FileTransferTest, PathsAndLongNamesAreStoredInsideTheFolder) {
    Listen();
    const QByteArray longName = QByteArray(40, 'x') + ".txt";
    struct Case {
        QByteArray from;
        QByteArray stored;
    };
    // The order matters, because the last case needs the file of the one before it. The long name
    // has 44 characters and is stored with 32: 28 + 4 for the extension. With the number it is 24
    // + 4 + 4, so the number takes its room from the stem and the total stays 32.
    const Case cases[] = {
        {"../evil.sh", "evil.sh"},
        {"sub/evil2.sh", "evil2.sh"},
        {"..\\..\\evil3.sh", "evil3.sh"},
        {longName, QByteArray(28, 'x') + ".txt"},
        {longName, QByteArray(24, 'x') + " (1).txt"},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        ++round;
        const int peer = RawConnect(filePort);
        SendRaw(peer, Announce(c.from, 4, c.from) + "data");
        EXPECT_TRUE(ReadUntil(peer, EndOKMarker()).endsWith(EndOKMarker()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == round; }, kWait));
        CloseRaw(peer);
        EXPECT_EQ(got.last().StoredName, c.stored);
        EXPECT_EQ(ReadAll(inbox + "/" + QString::fromLatin1(c.stored)), "data");
    }
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/Data/RFiles/evil.sh"));
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/evil3.sh"));
    // One entry per case also rules out a second copy under the unshortened or backslashed name.
    EXPECT_EQ(Inbox().size(), int(std::size(cases)));
}

TEST_F(FileTransferTest, MarkerAndDataInOneRead) {
    Listen();
    const int peer = RawConnect(filePort);
    // The announcement and the whole file in one send, before any "SRReady".
    SendRaw(peer, Announce("x.dat", 10, "x.dat") + "0123456789" + "after");
    EXPECT_TRUE(ReadUntil(peer, EndOKMarker()).endsWith(EndOKMarker()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, kWait));
    // Exactly the ten announced bytes: those that came in the same read as the markers belong to
    // the file, and the "after" behind them does not.
    EXPECT_EQ(ReadAll(inbox + "/x.dat"), "0123456789");
}

TEST_F(FileTransferTest, ServesTheAnnouncedAddressOnly) {
    struct Case {
        QByteArray peerAddress;
        const char *from;
        bool served;
    };
    // The comparison is by address: zero-padded parts equal the plain form, but a host name is not
    // resolved, so "localhost" does not admit 127.0.0.1. Another loopback address is refused
    // although it is the same machine.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.2", "127.0.0.2", true},
        {"127.000.000.001", "127.0.0.1", true},
        {"localhost", "127.0.0.1", false},
        {"", "127.0.0.1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.peerAddress.toStdString() + " / " + c.from);
        serverConnects = 0;
        got.clear();
        // Called once per case on the same receiver, which must take up the new peer address and
        // listen again; filePort follows it.
        Listen(c.peerAddress);
        const int peer = RawConnectFrom(c.from, filePort);
        SendRaw(peer, Announce("hello.txt", 2, "hello.txt") + "hi");
        if (c.served) {
            EXPECT_TRUE(ReadUntil(peer, EndOKMarker()).endsWith(EndOKMarker()));
            EXPECT_EQ(serverConnects, 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, kWait));
            // Removed so that the next served case finds the name free and the refused ones can
            // expect an empty inbox.
            ASSERT_TRUE(QFile::remove(inbox + "/hello.txt"));
        } else {
            // Closed at once, without a marker and without a report.
            EXPECT_EQ(ReadUntil(peer, EndOKMarker()), QByteArray());
            EXPECT_EQ(serverConnects, 0);
            EXPECT_EQ(serverErrors, 0);
            EXPECT_TRUE(Inbox().isEmpty());
        }
        CloseRaw(peer);
    }
}

TEST_F(FileTransferTest, ReceiverFreedFromItsFinishReport) {
    Listen();
    // The send-file dialog closes, with its components, when the file has arrived.
    server->OnGetFile = [this](QObject *, const TReceivedFile &rec, const QByteArray &,
                               const QByteArray &) {
        got << rec;
        // Must stay the last statement: it destroys the receiver in the middle of its own
        // callback, and the record, passed by reference, has been copied before that. The receiver
        // in turn may not touch itself after the report.
        server.reset();
    };
    Send(Outgoing("done.txt", RandomBytes(70000)), "done.txt");
    // clientDone shows that the sender still gets its "EndOK" although the receiver is gone by the
    // end of its report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1 && clientDone == 1; }, kWait));
    EXPECT_EQ(ReadAll(inbox + "/done.txt"), RandomBytes(70000));
}
