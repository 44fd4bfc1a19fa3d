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

} // namespace
