// The data module's icon requests end to end: the chat connection's server gives the icon
// servers' host, the test server's icon ports (set through "Data\server.ini") serve the files,
// and what arrives lands in the icon folders and tables.
#include "tests/support/DispatchFakes.h"
#include "tests/support/Timeout.h"

#include "core/net/ComClient.h"
#include "core/net/QelFileClient.h"
#include "core/wire/ServerIni.h"
#include "testserver/ChatServer.h"
#include "testserver/IconServer.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

using namespace fakes;

namespace {

class IconsE2E : public DataModuleFixture {
protected:
    void BeforeCreate() override {
        TServerSettings settings;
        settings.ChatPort = 0;
        ASSERT_TRUE(chat.Listen(settings));
        userIcons.Files = testserver::IconServer::SeededUserIcons();
        roomIcons.Files = testserver::IconServer::SeededRoomIcons();
        ASSERT_TRUE(userIcons.Listen(0));
        ASSERT_TRUE(roomIcons.Listen(0));
        settings.ChatPort = chat.Port();
        settings.UserIconPort = userIcons.Port();
        settings.RoomIconPort = roomIcons.Port();
        ASSERT_TRUE(SaveServerIni(ResolveUnder(root.path(), "Data\\server.ini"), settings));
    }
    void Connect() {
        dm->ShowLogonWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dm->MainClient->Active(); }, kTimeout));
    }
    QByteArray Cached(const char *name) {
        QFile f(ResolveUnder(root.path(), name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Released(TQelFileClient *client) {
        return QTest::qWaitFor([&] { return client->findChildren<TClientSocket *>().isEmpty(); },
                               kTimeout);
    }

    testserver::ChatServer chat;
    testserver::IconServer userIcons, roomIcons;
};

TEST_F(IconsE2E, SeededUserIconArrivesAndIsCachedOnce) {
    Connect();
    dm->RequestUserIcon("Bob.bmp");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dm->IconsTable->Locate("iname", "bob.bmp"); }, kTimeout));
    EXPECT_EQ(dm->IconsTable->AsString("bicon"), userIcons.Files["bob.bmp"]);
    EXPECT_EQ(Cached("Data\\Icons\\Bob.bmp"), userIcons.Files["bob.bmp"]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return userIcons.Closes() == 1; }, kTimeout));
    ASSERT_TRUE(Released(dm->IconClient));

    // Cached now: asked again, it is not fetched again.
    dm->RequestUserIcon("bob.bmp");
    EXPECT_TRUE(dm->IconClient->findChildren<TClientSocket *>().isEmpty());
    EXPECT_EQ(userIcons.Requests(), QList<QByteArray>{"Bob.bmp"});
}

TEST_F(IconsE2E, MissingUserIconLeavesNoTrace) {
    Connect();
    dm->RequestUserIcon("nobody.bmp");
    ASSERT_TRUE(QTest::qWaitFor([&] { return userIcons.Requests().size() == 1; }, kTimeout));
    ASSERT_TRUE(Released(dm->IconClient));
    EXPECT_TRUE(dm->IconsTable->IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(ResolveUnder(root.path(), "Data\\Icons\\nobody.bmp")));
}

TEST_F(IconsE2E, RoomIconArrivesAsARoomPicture) {
    Connect();
    dm->RequestRoomIcon("music.bmp");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dm->RIconsTable->Locate("iname", "music.bmp"); }, kTimeout));
    EXPECT_EQ(dm->RIconsTable->AsInteger("listID"), 2);
    ASSERT_EQ(dm->RoomImages.size(), 3);
    // The 30 by 20 icon's red middle at the centre of the picture; its black margin and the
    // magenta around it see-through.
    EXPECT_EQ(dm->RoomImages[2].pixel(30, 25), qRgb(0xC0, 0x30, 0x30));
    EXPECT_EQ(qAlpha(dm->RoomImages[2].pixel(16, 16)), 0);
    EXPECT_EQ(qAlpha(dm->RoomImages[2].pixel(0, 0)), 0);
    EXPECT_EQ(Cached("Data\\RoomIcons\\music.bmp"), roomIcons.Files["music.bmp"]);
    EXPECT_TRUE(userIcons.Requests().isEmpty());
}

// Many unknown icons at once: a few connections at a time, the others waiting in order; a name
// already waiting or running is not asked for twice.
TEST_F(IconsE2E, ManyIconsAreFetchedAFewAtATime) {
    QList<QByteArray> names;
    for (int i = 0; i < 10; ++i) {
        names << "q" + QByteArray::number(i) + ".bmp";
        userIcons.Files[names.last()] = testserver::MakeBitmap(8, 8, 0xFFFFFF, 0x000000u + i);
    }
    Connect();
    int mostOpen = 0, mostRunning = 0;
    QObject::connect(&userIcons, &testserver::IconServer::RequestReceived, &userIcons, [&] {
        mostOpen = std::max(mostOpen, userIcons.OpenConnections());
        mostRunning = std::max(mostRunning, dm->IconClient->RunningRequests());
    });
    for (const QByteArray &name : names)
        dm->RequestUserIcon(name);
    dm->RequestUserIcon("Q0.BMP");
    dm->RequestUserIcon("q9.bmp");
    EXPECT_EQ(dm->IconClient->findChildren<TClientSocket *>().size(), kMaxRunningIconRequests);
    EXPECT_EQ(dm->IconClient->WaitingRequests(), 10 - kMaxRunningIconRequests);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dm->IconsTable->RecordCount() == names.size(); }, kTimeout));
    QList<QByteArray> asked = userIcons.Requests(); // those running at once come in any order
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, names) << "each name once";
    EXPECT_LE(mostOpen, kMaxRunningIconRequests);
    EXPECT_LE(mostRunning, kMaxRunningIconRequests);
    for (const QByteArray &name : names)
        EXPECT_EQ(Cached(("Data\\Icons\\" + name).constData()), userIcons.Files[name])
            << name.constData();
    ASSERT_TRUE(Released(dm->IconClient));
}

// A server that never answers holds a place only until the request's time is up.
TEST_F(IconsE2E, StalledRequestsGiveWayWhenTheirTimeIsUp) {
    QList<QByteArray> stalled;
    for (int i = 0; i < kMaxRunningIconRequests; ++i) {
        stalled << "stall" + QByteArray::number(i) + ".bmp";
        userIcons.RawReplies[stalled.last()] = QByteArray(); // the connection stays, silent
    }
    Connect();
    for (const QByteArray &name : stalled)
        dm->RequestUserIcon(name);
    dm->RequestUserIcon("bob.bmp");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return userIcons.Requests().size() == stalled.size(); }, kTimeout));
    for (const QByteArray &name : stalled)
        EXPECT_TRUE(userIcons.Requests().contains(name)) << name.constData();
    EXPECT_EQ(dm->IconClient->WaitingRequests(), 1);

    // The first stalled request's time is up.
    const QList<TClientSocket *> running = dm->IconClient->findChildren<TClientSocket *>();
    ASSERT_FALSE(running.isEmpty());
    QTimer *timer = running.first()->findChild<QTimer *>("RequestTimer");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), kIconRequestTimeoutMs);
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dm->IconsTable->Locate("iname", "bob.bmp"); }, kTimeout));
    EXPECT_EQ(dm->IconClient->WaitingRequests(), 0);
    // Its place is free again once the server closed its connection; the stalled ones keep theirs.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dm->IconClient->RunningRequests() == kMaxRunningIconRequests - 1; },
        kTimeout));
}

// An icon refused for its size is asked for once, then never again in the run, in any case.
TEST_F(IconsE2E, IconRefusedForItsSizeIsNotAskedAgain) {
    QByteArray tooLarge(4, '\0');
    qToLittleEndian<qint32>(kMaxIconBytes + 1, tooLarge.data());
    userIcons.RawReplies["big.bmp"] = tooLarge + "x";
    Connect();
    dm->RequestUserIcon("big.bmp");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return userIcons.Requests().contains("big.bmp"); }, kTimeout));
    ASSERT_TRUE(Released(dm->IconClient));
    dm->RequestUserIcon("big.bmp");
    dm->RequestUserIcon("BIG.BMP");
    EXPECT_TRUE(dm->IconClient->findChildren<TClientSocket *>().isEmpty());
    EXPECT_EQ(dm->IconClient->WaitingRequests(), 0);
    // A round trip: the next icon's request comes after anything the refused one would send.
    dm->RequestUserIcon("bob.bmp");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dm->IconsTable->Locate("iname", "bob.bmp"); }, kTimeout));
    EXPECT_EQ(userIcons.Requests(), (QList<QByteArray>{"big.bmp", "bob.bmp"}));
    EXPECT_FALSE(QFileInfo::exists(ResolveUnder(root.path(), "Data\\Icons\\big.bmp")));
}

} // namespace
