// The real client (data module, chat connection, dispatcher) against the loopback test chat
// server on an ephemeral port, set through "Data\server.ini"; windows are stand-ins.
#include "tests/support/DispatchFakes.h"
#include "tests/support/Timeout.h"

#include "core/net/ComClient.h"
#include "core/ui/DataUi.h"
#include "core/wire/ServerIni.h"
#include "testserver/ChatServer.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace fakes;

namespace {

class LogonE2E : public DataModuleFixture {
protected:
    // The server listens first; the client's settings file names its port.
    void BeforeCreate() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        settings.ChatPort = PortForClient();
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
    }
    virtual quint16 PortForClient() { return server.Port(); }

    bool Wait(const std::function<bool()> &done, int ms = kTimeout) {
        return QTest::qWaitFor(done, ms);
    }
    QList<testserver::ReceivedCommand> Got(const QByteArray &word) const {
        return server.ReceivedWord(word);
    }
    // Connects as the program does and waits for the lobby list.
    void ConnectAndGetLobbies() {
        dm->ShowLogonWindow();
        ASSERT_TRUE(Logon());
        ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
    }
    int Session() const { return server.Sessions().value(0); }
    QList<QByteArray> Words() const {
        QList<QByteArray> out;
        for (const auto &c : server.Received())
            out << c.Word;
        return out;
    }

    // The disconnect road's reconnect timer, fired as soon as the disconnect started it.
    void FireReconnectTimer() {
        ASSERT_TRUE(Wait([&] { return dm->WaitTimer->isActive(); }));
        dm->WaitTimerTimer();
    }

    testserver::ChatServer server;
};

TEST_F(LogonE2E, ConnectGetLobbiesLogOnAndAnswerKeepAlive) {
    vcl::ScriptedDialogs dialogs;
    ConnectAndGetLobbies();
    ASSERT_EQ(Got("GetLob").size(), 1);
    EXPECT_EQ(Got("GetLob")[0].Fields, QList<QByteArray>{"8.55"});
    EXPECT_EQ(Logon()->statuses, (QStringList{"Lookup...", "Connecting...", "Connect"}));
    EXPECT_EQ(Logon()->connectionUps, 1);
    EXPECT_EQ(Logon()->lobbies, (QStringList{"General Chat", "Games", "Private Club"}));
    ASSERT_TRUE(dm->LobbyTable->Locate("Name", "Private Club"));
    EXPECT_EQ(dm->LobbyTable->AsString("hp"), "1");
    EXPECT_EQ(dm->LocalAddress, "127.0.0.1");

    // The keep-alive before logon is answered with an empty name.
    server.SendKeepAlive(Session());
    ASSERT_TRUE(Wait([&] { return Got("p").size() == 1; }));
    EXPECT_TRUE(Got("p")[0].Fields.isEmpty());

    dm->SendCommand(MakeCommand("Login", {"alice", "secret1", "General Chat", "machine", ""}));
    ASSERT_TRUE(Wait([&] { return Got("GetBInfo").size() == 1; }));
    EXPECT_EQ(dm->OwnName, "alice");
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(main->windowTitle(), "alice");
    EXPECT_EQ(Got("GetBInfo")[0].Fields, QList<QByteArray>{"alice"});
    ASSERT_EQ(Got("GetRooms").size(), 1);
    EXPECT_EQ(Got("GetRooms")[0].Fields, (QList<QByteArray>{"General Chat", "", "1"}));
    EXPECT_TRUE(Got("GetIList").isEmpty()) << "a free user asks for no icon list";
    EXPECT_EQ(Words().mid(Words().indexOf("Login")),
              (QList<QByteArray>{"Login", "GetRooms", "GetBInfo"}));

    server.SendKeepAlive(Session());
    ASSERT_TRUE(Wait([&] { return Got("p").size() == 2; }));
    EXPECT_EQ(Got("p")[1].Fields, QList<QByteArray>{"alice"});
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

struct IconListCase {
    const char *name, *password, *lobby;
};

class IconListE2E : public LogonE2E, public ::testing::WithParamInterface<IconListCase> {};

// A paid member or a moderator asks for the rooms, then for the announcements and the icon list
// together in one envelope.
TEST_P(IconListE2E, AsksForTheIconListInTheSameEnvelope) {
    vcl::ScriptedDialogs dialogs;
    ConnectAndGetLobbies();
    dm->SendCommand(
        MakeCommand("Login", {GetParam().name, GetParam().password, GetParam().lobby, "m", ""}));
    ASSERT_TRUE(Wait([&] { return Got("GetIList").size() == 1; }));
    EXPECT_EQ(Words().mid(Words().indexOf("Login")),
              (QList<QByteArray>{"Login", "GetRooms", "GetBInfo", "GetIList"}));
    EXPECT_EQ(Got("GetRooms")[0].Fields.value(0), GetParam().lobby);
    EXPECT_EQ(Got("GetIList")[0].Payload, Got("GetBInfo")[0].Payload);
    EXPECT_LT(Got("GetRooms")[0].Payload, Got("GetBInfo")[0].Payload);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Types, IconListE2E,
                         ::testing::Values(IconListCase{"bob", "secret2", "Games"},
                                           IconListCase{"moddy", "secret3", "General Chat"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogonE2E, RefusedLogonAndRegistration) {
    vcl::ScriptedDialogs dialogs;
    ConnectAndGetLobbies();
    dm->SendCommand(MakeCommand("Login", {"alice", "wrong", "General Chat", "machine", ""}));
    ASSERT_TRUE(Wait([&] { return dialogs.shown.size() == 1; }));
    EXPECT_EQ(dialogs.shown[0].text, "Name or Password incorrect!");
    dm->SendCommand(MakeCommand(
        "NewUser", {"carol", "pass55", "1", "Female", "22", "hi", "carol@example.org", "machine"}));
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "carol"; }));
    ASSERT_TRUE(Wait([&] { return Got("GetRooms").size() == 1; }));
    EXPECT_EQ(Got("GetRooms")[0].Fields, (QList<QByteArray>{"General Chat"}));
    EXPECT_EQ(Words().mid(Words().indexOf("NewUser")),
              (QList<QByteArray>{"NewUser", "GetBInfo", "GetRooms"}));
}

class RefusedPortE2E : public LogonE2E {
protected:
    quint16 PortForClient() override {
        // A port of the loopback address with nothing listening on it.
        testserver::ChatServer probe;
        TServerSettings s;
        s.ChatPort = 0;
        probe.Listen(s);
        refused = probe.Port();
        probe.Close();
        return refused;
    }
    quint16 refused = 0;
};

TEST_F(RefusedPortE2E, ShowsTheServerDownMessageOnce) {
    vcl::ScriptedDialogs dialogs;
    dm->ShowLogonWindow();
    ASSERT_TRUE(Wait([&] { return !dialogs.shown.isEmpty(); }));
    // A second attempt could only come from the disconnect road: it is not started, and a
    // marker posted after the box comes back with nothing else shown.
    bool marker = false;
    QTimer::singleShot(0, [&] { marker = true; });
    ASSERT_TRUE(Wait([&] { return marker; }));
    EXPECT_FALSE(dm->WaitTimer->isActive());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              "Heads Up! The server is down for repairs try back in 15 Min.");
    EXPECT_FALSE(dm->MainClient->Active());
    EXPECT_EQ(logons.size(), 1);
    EXPECT_FALSE(logons[0].isNull()) << "the logon window stays";
}

// The server down at the start: the logon window waits and tries again on the retry timer (one
// box for the run of failures), logs on once a server listens on the port, and a later run of
// failures shows the box again.
TEST_F(RefusedPortE2E, TriesAgainUntilTheServerIsUpAndThenLogsOn) {
    vcl::ScriptedDialogs dialogs;
    const QString waiting = "Server not reachable, trying again...";
    dm->ShowLogonWindow();
    ASSERT_TRUE(Wait([&] { return dm->RetryTimer->isActive(); }));
    ASSERT_TRUE(Logon());
    EXPECT_EQ(Logon()->statuses.value(Logon()->statuses.size() - 1), waiting);
    ASSERT_EQ(dialogs.shown.size(), 1);

    // Still down: another attempt, no second box.
    const int statuses = Logon()->statuses.size();
    dm->RetryTimerTimer();
    ASSERT_TRUE(Wait([&] { return dm->RetryTimer->isActive(); }));
    EXPECT_EQ(Logon()->statuses.mid(statuses),
              (QStringList{"Lookup...", "Connecting...", waiting}));
    EXPECT_EQ(dialogs.shown.size(), 1) << "one box for the run of failed attempts";

    // The server comes up on the port: the next attempt connects and the logon completes.
    testserver::ChatServer late;
    TServerSettings settings;
    settings.ChatPort = refused;
    ASSERT_TRUE(late.Listen(settings));
    dm->RetryTimerTimer();
    ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
    EXPECT_EQ(Logon()->statuses.last(), "Connect");
    EXPECT_EQ(Logon()->connectionUps, 1);
    EXPECT_FALSE(dm->RetryTimer->isActive());
    EXPECT_EQ(logons.size(), 1) << "the same logon window logs on";
    dm->SendCommand(MakeCommand("Login", {"alice", "secret1", "General Chat", "machine", ""}));
    ASSERT_TRUE(Wait([&] { return dm->OwnName == "alice"; }));
    EXPECT_EQ(dialogs.shown.size(), 1);

    // The server goes away: the disconnect road's fresh attempt fails and the box shows again.
    late.Close();
    ASSERT_TRUE(Wait([&] { return !dm->MainClient->Active(); }));
    FireReconnectTimer();
    ASSERT_TRUE(Wait([&] { return dialogs.shown.size() == 2; }));
    EXPECT_EQ(dialogs.shown[1].text,
              "Heads Up! The server is down for repairs try back in 15 Min.");
    ASSERT_TRUE(Wait([&] { return dm->RetryTimer->isActive(); }));
}

TEST_F(LogonE2E, ServerClosingLeadsToAFreshConnectionOnTheReconnectTimer) {
    vcl::ScriptedDialogs dialogs;
    ConnectAndGetLobbies();
    dm->SendCommand(MakeCommand("Login", {"alice", "secret1", "General Chat", "machine", ""}));
    ASSERT_TRUE(Wait([&] { return Got("GetBInfo").size() == 1; }));
    QPointer<MainWindow> oldMain = main;
    ASSERT_FALSE(oldMain.isNull());

    server.Disconnect(Session());
    ASSERT_TRUE(Wait([&] { return !dm->MainClient->Active(); }));
    EXPECT_TRUE(dm->LobbyTable->IsEmpty());
    EXPECT_TRUE(dm->AUserTable->IsEmpty());
    EXPECT_EQ(Got("GetLob").size(), 1) << "no new connection before the timer";
    FireReconnectTimer();
    ASSERT_TRUE(Wait([&] { return Got("GetLob").size() == 2; }));

    // The fresh logon window connects and gets the whole lobby list again; GetLob comes first on
    // the new connection.
    ASSERT_EQ(logons.size(), 2);
    ASSERT_TRUE(Wait([&] { return Logon() && Logon()->lobbies.size() == 3; }));
    EXPECT_EQ(Logon()->statuses, (QStringList{"Lookup...", "Connecting...", "Connect"}));
    const int fresh = Got("GetLob")[1].Session;
    EXPECT_NE(fresh, Got("GetLob")[0].Session);
    for (const auto &c : server.Received())
        if (c.Session == fresh) {
            EXPECT_EQ(c.Word, "GetLob");
            break;
        }
    EXPECT_EQ(dm->LobbyTable->RecordCount(), 3);
    EXPECT_TRUE(WindowGone(oldMain)) << "the main window closed on the disconnect road";
    EXPECT_TRUE(dialogs.shown.isEmpty())
        << "a disconnect shows no message: " << dialogs.shown.value(0).text.toStdString();
}

TEST_F(LogonE2E, DisconnectBeforeLogonReconnectsTheOpenLogonWindow) {
    vcl::ScriptedDialogs dialogs;
    ConnectAndGetLobbies();
    ASSERT_TRUE(Logon()->isVisible());
    server.Disconnect(Session());
    FireReconnectTimer();
    ASSERT_TRUE(Wait([&] { return Got("GetLob").size() == 2; }));
    ASSERT_TRUE(Wait([&] { return dm->LobbyTable->RecordCount() == 3; }));
    EXPECT_EQ(logons.size(), 1) << "no second logon window";
    EXPECT_EQ(Logon()->lobbies, (QStringList{"General Chat", "Games", "Private Club"}));
    EXPECT_EQ(Logon()->statuses, (QStringList{"Lookup...", "Connecting...", "Connect", "Lookup...",
                                              "Connecting...", "Connect"}));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "a disconnect shows no message";
}

// The logon window hidden from the tray menu is the one that comes back and connects again.
TEST_F(LogonE2E, DisconnectWithTheLogonWindowHiddenReusesIt) {
    vcl::ScriptedDialogs dialogs;
    ConnectAndGetLobbies();
    TrayIconOf(*dm)->Hide1->trigger();
    ASSERT_FALSE(Logon()->isVisible());
    server.Disconnect(Session());
    FireReconnectTimer();
    ASSERT_TRUE(Wait([&] { return Got("GetLob").size() == 2; }));
    ASSERT_TRUE(Wait([&] { return dm->LobbyTable->RecordCount() == 3; }));
    EXPECT_EQ(logons.size(), 1) << "no second logon window";
    EXPECT_TRUE(Logon()->isVisible());
    EXPECT_EQ(Logon()->statuses.mid(3), (QStringList{"Lookup...", "Connecting...", "Connect"}));
    int named = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        named += w->objectName() == FormNames::FirstForm;
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LogonE2E, VersionRefusedOpensOnlyAWebAddress) {
    vcl::ScriptedDialogs dialogs;
    server.Data.ClientVersion = "9.99";
    server.Data.DownloadUrl = "file:///etc/passwd";
    dm->ShowLogonWindow();
    ASSERT_TRUE(Wait([&] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(dialogs.shown[0].text,
              "Your client version can't work! Please download a new version!");
    EXPECT_TRUE(urls.opened.isEmpty());
}

// A host name in "Data\server.ini" is looked up and connected to.
class LocalhostE2E : public LogonE2E {
protected:
    void BeforeCreate() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(server.Listen(settings));
        settings.ChatPort = server.Port();
        settings.Address = "localhost";
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
    }
};

TEST_F(LocalhostE2E, ConnectsThroughTheLookup) {
    vcl::ScriptedDialogs dialogs;
    ASSERT_EQ(dm->ServerAddress, "localhost");
    ConnectAndGetLobbies();
    EXPECT_EQ(dm->MainClient->Host(), "localhost");
    EXPECT_TRUE(dm->MainClient->Address().isEmpty());
    EXPECT_EQ(Logon()->statuses, (QStringList{"Lookup...", "Connecting...", "Connect"}));
    ASSERT_EQ(Got("GetLob").size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Back to a dotted address: the name no longer takes precedence.
    dm->ServerAddress = "127.0.0.1";
    server.Disconnect(Session());
    FireReconnectTimer();
    ASSERT_TRUE(Wait([&] { return Got("GetLob").size() == 2; }));
    EXPECT_TRUE(dm->MainClient->Host().isEmpty());
    EXPECT_EQ(dm->MainClient->Address(), "127.0.0.1");
}

// A real box stays up while the server sends more frames: it runs no loop of its own, so they are
// dispatched in order, replies included, while it stands; so are the commands that followed the
// box's own command in its payload.
TEST_F(LogonE2E, FramesAreDispatchedInOrderWhileABoxIsUp) {
    ConnectAndGetLobbies();
    const int session = Session();
    server.Send(session, MakeCommand("TechMsg", {"<b>Restart</b> at ten"}) +
                             MakeCommand("RLob", {"AfterBox", ""}));
    ASSERT_TRUE(Wait([&] { return Logon()->lobbies.contains("AfterBox"); }));
    QPointer<QMessageBox> box;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            box = b;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "<b>Restart</b> at ten");

    server.Send(session, MakeCommand("RLob", {"Inside1", ""}));
    server.SendKeepAlive(session);
    server.Send(session, MakeCommand("RLob", {"Inside2", ""}));
    ASSERT_TRUE(Wait([&] { return Logon()->lobbies.contains("Inside2") && !Got("p").isEmpty(); }));
    EXPECT_EQ(Logon()->lobbies, (QStringList{"General Chat", "Games", "Private Club", "AfterBox",
                                             "Inside1", "Inside2"}));
    EXPECT_EQ(Got("p").size(), 1);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible()) << "nobody closed it";
    box->done(QMessageBox::Ok);
    EXPECT_TRUE(dm->MainClient->Active());
}

} // namespace
