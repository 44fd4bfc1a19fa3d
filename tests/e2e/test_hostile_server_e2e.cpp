// A hostile chat server against the real client (data module, chat connection, dispatcher,
// message boxes) over the loopback test server: a flood of box-opening commands that nobody
// answers, a message box text of megabytes, and windows that close while their boxes are up.
// The client stays up, stays within its bounds and keeps answering the keep-alive.
#include "tests/support/DispatchMsgFakes.h"
#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKComboBox.h"
#include "core/client/BoxText.h"
#include "core/client/Boxes.h"
#include "core/net/ComClient.h"
#include "core/net/ReadNesting.h"
#include "core/ui/First.h"
#include "core/ui/New.h"
#include "core/wire/ServerIni.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace fakes;

namespace {

// The real boxes that are up, as the user sees them.
QList<QPointer<QMessageBox>> BoxesUp() {
    QList<QPointer<QMessageBox>> up;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            up << box;
    return up;
}

QSet<QString> TextsUp() {
    QSet<QString> texts;
    for (const QPointer<QMessageBox> &box : BoxesUp())
        texts << box->text();
    return texts;
}

class HostileServerE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override { ASSERT_TRUE(ListenForProgram(server, root.path())); }
    void SetUp() override {
        DataModuleFixture::SetUp();
        // The real box service: the test main installs it for this suite. Boxes other tests
        // left up go first, so that the counts are this test's own.
        ASSERT_NE(boxes::Queue().Service(), nullptr);
        vcl::DeleteOpenBoxes();
        boxes::Queue().Clear();
    }
    void TearDown() override {
        vcl::DeleteOpenBoxes();
        boxes::Queue().Clear();
        for (const QPointer<QWidget> &w : made)
            delete w.data();
        DataModuleFixture::TearDown();
    }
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

public:
    // The logon window the connection was made from.
    QWidget *LogonForm() const { return Logon(); }

protected:
    // The keep-alive is answered: the round trip that shows the connection still reads.
    bool KeepAliveAnswered() {
        const qsizetype before = Got("p").size();
        server.SendKeepAlive(Session());
        return Wait([&] { return Got("p").size() == before + 1; });
    }

    testserver::ChatServer server;
    QList<QPointer<QWidget>> made;
};

// 3,000 TechMsg frames, with keep-alives among them, and nobody closes a box. No box runs a loop
// of its own, so the connection goes on reading: every keep-alive is answered while the boxes
// stand. At most kBoxesOnScreen boxes are up and kBoxesWaiting texts wait, the rest counted into
// the newest waiting one; when the user closes the boxes, the waiting texts come in order.
TEST_F(HostileServerE2E, FloodOfBoxesNobodyClosesKeepsTheConnectionAnswering) {
    constexpr int kNotices = 3000;
    constexpr int kKeepAliveEvery = 250;
    Connect();
    QList<QByteArray> flood;
    int keepAlives = 0;
    for (int i = 1; i <= kNotices; ++i) {
        flood << MakeCommand("TechMsg", {"notice " + QByteArray::number(i)});
        if (i % kKeepAliveEvery == 0) {
            flood << MakeCommand("p", {});
            ++keepAlives;
        }
    }

    int mostOnScreen = 0, mostWaiting = 0, mostBoxesUp = 0, deepest = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        mostOnScreen = std::max(mostOnScreen, boxes::Queue().OnScreen());
        mostWaiting = std::max(mostWaiting, boxes::Queue().Waiting());
        mostBoxesUp = std::max(mostBoxesUp, vcl::OpenBoxCount());
        deepest = std::max(deepest, dm->MainClient->Nesting().Depth());
    });
    watch.start();
    server.Flood(Session(), flood);
    ASSERT_TRUE(Wait([&] { return Got("p").size() == keepAlives; }, 6 * kTimeout))
        << Got("p").size() << " of " << keepAlives << " keep-alives answered";
    ASSERT_TRUE(Wait([&] { return !server.Flooding(Session()); }, 6 * kTimeout));
    ASSERT_TRUE(KeepAliveAnswered());
    watch.stop();

    EXPECT_EQ(mostOnScreen, boxes::kBoxesOnScreen);
    EXPECT_EQ(mostWaiting, boxes::kBoxesWaiting);
    EXPECT_EQ(mostBoxesUp, boxes::kBoxesOnScreen);
    EXPECT_EQ(deepest, 0) << "no frame was read inside another's handler";
    const qint64 counted = kNotices - boxes::kBoxesOnScreen - boxes::kBoxesWaiting;
    EXPECT_EQ(boxes::Queue().Counted(), counted);
    EXPECT_TRUE(dm->MainClient->Active());

    // The user closes what is up, a screenful at a time: the texts come in their order, and the
    // newest waiting box tells how many more there were.
    QStringList expected;
    for (int i = 1; i <= boxes::kBoxesOnScreen + boxes::kBoxesWaiting; ++i)
        expected << QString("notice %1").arg(i);
    expected.last() = boxes::TextWithCount(expected.last(), counted);
    for (qsizetype first = 0; first < expected.size(); first += boxes::kBoxesOnScreen) {
        const QStringList screen = expected.mid(first, boxes::kBoxesOnScreen);
        ASSERT_EQ(TextsUp(), QSet<QString>(screen.begin(), screen.end())) << "from " << first;
        for (const QPointer<QMessageBox> &box : BoxesUp())
            if (box && screen.contains(box->text()))
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }
    EXPECT_TRUE(TextsUp().isEmpty());
    EXPECT_EQ(boxes::Queue().OnScreen(), 0);
    EXPECT_EQ(boxes::Queue().Waiting(), 0);
    ASSERT_TRUE(KeepAliveAnswered());
}

// A TechMsg of 5 MiB through the real message box: the box shows the cut text at once, and the
// keep-alive sent while it stands open is answered.
TEST_F(HostileServerE2E, HugeBoxTextIsCutAndTheKeepAliveIsAnswered) {
    Connect();
    QByteArray huge;
    huge.reserve(5 << 20);
    while (huge.size() < (5 << 20))
        huge += "All rooms close for maintenance. ";
    server.Send(Session(), MakeCommand("TechMsg", {huge}) + MakeCommand("RLob", {"AfterBox", ""}));
    ASSERT_TRUE(Wait([&] { return Logon()->lobbies.contains("AfterBox"); }, 6 * kTimeout));
    ASSERT_EQ(BoxesUp().size(), 1);
    const QString boxText = BoxesUp()[0]->text();
    EXPECT_TRUE(KeepAliveAnswered()) << "answered while the box is up";
    EXPECT_LE(boxText.size(), kBoxTextMaxChars + int(qstrlen(kBoxTextCutMark)));
    EXPECT_TRUE(boxText.startsWith("All rooms close for maintenance. All rooms"));
    EXPECT_TRUE(boxText.endsWith(QLatin1String(kBoxTextCutMark)));
    EXPECT_TRUE(dm->MainClient->Active());
}

// Each box a handler opens, with the window it belongs to closed while it is up: the box goes
// down with the window (none is a child that the window's deletion would free), what follows the
// box runs, and the connection goes on. Run under the sanitizers too.
struct ClosingCase {
    const char *name;
    QByteArray command;
    // Makes the window the box belongs to (shown, registered); answers it.
    std::function<QWidget *(HostileServerE2E &)> window;
    const char *box;
};

void PrintTo(const ClosingCase &c, std::ostream *os) { *os << c.name; }

class WindowClosesUnderItsBox : public HostileServerE2E,
                                public ::testing::WithParamInterface<ClosingCase> {
public:
    template <class W> W *Made(W *w) {
        made << w;
        w->show();
        return w;
    }
    using DataModuleFixture::dm;
};

TEST_P(WindowClosesUnderItsBox, BoxGoesDownFirstAndTheConnectionGoesOn) {
    Connect();
    QPointer<QWidget> window = GetParam().window(*this);
    ASSERT_TRUE(window);
    server.Send(Session(), GetParam().command);
    ASSERT_TRUE(Wait([&] { return BoxesUp().size() == 1; }));
    EXPECT_EQ(BoxesUp()[0]->text(), GetParam().box);
    EXPECT_EQ(BoxesUp()[0]->parent(), nullptr);
    window->close();
    ASSERT_TRUE(Wait([&] { return BoxesUp().isEmpty() && vcl::OpenBoxCount() == 0; }));
    EXPECT_TRUE(WindowGone(window));
    EXPECT_EQ(boxes::Queue().OnScreen(), 0);
    EXPECT_TRUE(KeepAliveAnswered());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, WindowClosesUnderItsBox,
    ::testing::Values(
        ClosingCase{"VersionRefusedOverTheLogonWindow", MakeCommand("VINV", {"http://x.example/"}),
                    [](HostileServerE2E &t) -> QWidget * { return t.LogonForm(); },
                    "Your client version can't work! Please download a new version!"},
        ClosingCase{"LogonRefusedOverTheLogonWindow", MakeCommand("RLogin", {"NO"}),
                    [](HostileServerE2E &t) -> QWidget * { return t.LogonForm(); },
                    "Name or Password incorrect!"},
        ClosingCase{"NameTakenOverTheRegistrationWindow", MakeCommand("RNewUser", {"NO"}),
                    [](HostileServerE2E &t) -> QWidget * {
                        return static_cast<WindowClosesUnderItsBox &>(t).Made(new TNewForm);
                    },
                    "NickName allready exists!"},
        ClosingCase{"KickOverTheLobbyWindow", MakeCommand("WKick", {}),
                    [](HostileServerE2E &t) -> QWidget * {
                        return static_cast<WindowClosesUnderItsBox &>(t).Made(new MainWindow);
                    },
                    "Warning!!! Your account has been kicked from the server. Please read the "
                    "Terms of service!"},
        ClosingCase{"CodecChangeOverTheRoomWindow", MakeCommand("ChCodec", {}),
                    [](HostileServerE2E &t) -> QWidget * {
                        auto &c = static_cast<WindowClosesUnderItsBox &>(t);
                        auto *room = new fakes::RoomWindow("chat1");
                        room->setAttribute(Qt::WA_DeleteOnClose);
                        c.dm->ChatFormTable->AppendRecord({"chat1", "Lounge"});
                        return c.Made(room);
                    },
                    "Room audio codec was changed! Please reenter chat room!"},
        ClosingCase{"RedDotOverTheRoomWindow", MakeCommand("SetRDot", {"", "1111"}),
                    [](HostileServerE2E &t) -> QWidget * {
                        auto &c = static_cast<WindowClosesUnderItsBox &>(t);
                        auto *room = new fakes::RoomWindow("chat1");
                        room->setAttribute(Qt::WA_DeleteOnClose);
                        c.dm->ChatFormTable->AppendRecord({"chat1", "Lounge"});
                        return c.Made(room);
                    },
                    "Your red dot was changed! Please reenter chat!"},
        ClosingCase{"RefusedFileOverTheFileDialog", MakeCommand("RFile", {"NO", "alice", "bob"}),
                    [](HostileServerE2E &t) -> QWidget * {
                        auto *dialog = new msgfakes::FileWindow;
                        dialog->otherUser = "bob";
                        return static_cast<WindowClosesUnderItsBox &>(t).Made(dialog);
                    },
                    "User bob don't want receive file!"},
        ClosingCase{"ConsoleReplyOverTheConsole", MakeCommand("RAddInfoList", {"rule 1"}),
                    [](HostileServerE2E &t) -> QWidget * {
                        auto *console = new ConsoleWindow;
                        console->setAttribute(Qt::WA_DeleteOnClose);
                        return static_cast<WindowClosesUnderItsBox &>(t).Made(console);
                    },
                    "Info rule 1 Added OK"},
        ClosingCase{"RoomRefusedOverTheCreateRoomDialog", MakeCommand("RNewRoom", {"NO", "1"}),
                    [](HostileServerE2E &t) -> QWidget * {
                        return static_cast<WindowClosesUnderItsBox &>(t).Made(new NewRoomDialog);
                    },
                    "Can't create room!"}),
    [](const auto &info) { return std::string(info.param.name); });

// A logon answer "OK" without the account's fields, over the real logon window, with the saved
// accounts' file unwritable: the handler reports the failed write in an error box and closes the
// logon window itself while that box is up. The box has no parent that goes with the window, and
// stays up for the user.
TEST_F(HostileServerE2E, LogonAnswerWithoutTheAccountClosesTheLogonWindowUnderItsBox) {
    ASSERT_TRUE(QDir(root.path()).mkpath("Data/user.dat")); // a folder where the file goes
    QPointer<TFirstForm> logon;
    dm->CreateLogonWindow = [&] {
        logon = new TFirstForm;
        made << logon.data();
        return logon.data();
    };
    dm->ShowLogonWindow();
    ASSERT_TRUE(Wait([&] { return logon && logon->LobbyBox->count() == 3; }));
    server.Send(Session(), MakeCommand("RLogin", {"OK"}));
    EXPECT_TRUE(WindowGone(logon));
    ASSERT_EQ(BoxesUp().size(), 1);
    EXPECT_EQ(BoxesUp()[0]->text(), "The file \"Data\\user.dat\" could not be written.");
    EXPECT_EQ(BoxesUp()[0]->parent(), nullptr);
    EXPECT_TRUE(KeepAliveAnswered());
    EXPECT_TRUE(dm->MainClient->Active());
}

} // namespace
