// A hostile chat server against the real client (data module, chat connection, dispatcher) over
// the loopback test server: a flood of box-opening commands, and a message box text of
// megabytes. The client stays up, stays within its bounds and keeps answering the keep-alive.
#include "tests/support/DispatchFakes.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "core/client/BoxText.h"
#include "core/net/ComClient.h"
#include "core/net/ReadNesting.h"
#include "core/wire/ServerIni.h"
#include "testserver/ChatServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace fakes;

namespace {

// Message boxes that stay open, each in its own nested loop as a real box, until the test closes
// the innermost one.
class NestingDialogs : public vcl::Dialogs {
public:
    NestingDialogs() { vcl::InstallDialogs(this); }
    ~NestingDialogs() override { vcl::InstallDialogs(nullptr); }

    vcl::DialogResult Show(vcl::DialogKind, const QString &text) override {
        texts << text;
        QEventLoop loop;
        open.append(&loop);
        deepest = std::max<int>(deepest, int(open.size()));
        loop.exec();
        return vcl::DialogResult::Ok;
    }
    void CloseInnermost() {
        if (!open.isEmpty())
            open.takeLast()->quit();
    }

    QStringList texts;
    QList<QEventLoop *> open;
    int deepest = 0;
};

class HostileServerE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override { ASSERT_TRUE(ListenForProgram(server, root.path())); }
    bool Wait(const std::function<bool()> &done, int ms = kTimeout) {
        return QTest::qWaitFor(done, ms);
    }
    QList<testserver::ReceivedCommand> Got(const QByteArray &word) const {
        return server.ReceivedWord(word);
    }
    void Connect() {
        dm->ShowLogonWindow();
        ASSERT_TRUE(Logon());
        ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
    }
    int Session() const { return server.Sessions().value(0); }

    testserver::ChatServer server;
};

// 3,000 TechMsg frames, each arriving while the boxes of the ones before stand open: without a
// bound every frame opens one more nested loop, until the stack runs out. The boxes never stand
// deeper than the bound; the test closes the innermost box whenever the bound is reached, and
// every box once the server has sent everything. Every text comes, in order, and the keep-alive
// sent behind them is answered once the boxes are closed.
TEST_F(HostileServerE2E, FloodOfBoxesStaysWithinTheBoundAndLosesNothing) {
    constexpr int kBoxes = 3000;
    constexpr int kBound = TReadNesting::kDefaultLimit;
    Connect();
    NestingDialogs dialogs;
    QStringList expected;
    QList<QByteArray> flood;
    for (int i = 1; i <= kBoxes; ++i) {
        expected << QString("notice %1").arg(i);
        flood << MakeCommand("TechMsg", {"notice " + QByteArray::number(i)});
    }
    flood << MakeCommand("p", {});

    bool answeredBeforeLastBox = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!Got("p").isEmpty() && dialogs.texts.size() < kBoxes)
            answeredBeforeLastBox = true;
        const bool giveUp = clock.elapsed() > 90000; // a failure fails instead of hanging
        if (giveUp || int(dialogs.open.size()) >= kBound || !server.Flooding(Session()))
            dialogs.CloseInnermost();
    });
    driver.start();
    server.Flood(Session(), flood);
    ASSERT_TRUE(Wait(
        [&] {
            return dialogs.texts.size() == kBoxes && dialogs.open.isEmpty() && !Got("p").isEmpty();
        },
        100000));
    driver.stop();

    EXPECT_EQ(dialogs.texts, expected);
    EXPECT_EQ(dialogs.deepest, kBound) << "the flood nested up to the bound, and no deeper";
    EXPECT_FALSE(answeredBeforeLastBox) << "the keep-alive came behind every box";
    EXPECT_EQ(dm->MainClient->Nesting().Depth(), 0);
    EXPECT_TRUE(dm->MainClient->Active());

    // And the next keep-alive is answered as usual.
    server.SendKeepAlive(Session());
    ASSERT_TRUE(Wait([&] { return Got("p").size() == 2; }));
    EXPECT_TRUE(Got("p")[1].Fields.isEmpty()) << "before logon the name is empty";
}

// A TechMsg of 5 MiB through the real message box: the box shows the cut text at once, and the
// keep-alive sent while it stands open is answered inside its loop.
TEST_F(HostileServerE2E, HugeBoxTextIsCutAndTheKeepAliveIsAnswered) {
    Connect();
    const int session = Session();
    QByteArray huge;
    huge.reserve(5 << 20);
    while (huge.size() < (5 << 20))
        huge += "All rooms close for maintenance. ";

    QPointer<QMessageBox> box;
    QString boxText;
    bool answeredInsideBox = false;
    QElapsedTimer clock;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!box) {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxText = box->text();
            clock.start();
            server.SendKeepAlive(session);
            return;
        }
        // Past the deadline the box closes anyway, so that a failure fails instead of hanging.
        answeredInsideBox = !Got("p").isEmpty();
        if (answeredInsideBox || clock.elapsed() > 4000)
            box->done(QMessageBox::Ok);
    });
    driver.start();
    server.Send(session, MakeCommand("TechMsg", {huge}) + MakeCommand("RLob", {"AfterBox", ""}));
    ASSERT_TRUE(Wait([&] { return Logon()->lobbies.contains("AfterBox"); }, 6 * kTimeout));
    driver.stop();

    EXPECT_TRUE(answeredInsideBox);
    EXPECT_LE(boxText.size(), kBoxTextMaxChars + int(qstrlen(kBoxTextCutMark)));
    EXPECT_TRUE(boxText.startsWith("All rooms close for maintenance. All rooms"));
    EXPECT_TRUE(boxText.endsWith(QLatin1String(kBoxTextCutMark)));
    EXPECT_TRUE(dm->MainClient->Active());
}

} // namespace
