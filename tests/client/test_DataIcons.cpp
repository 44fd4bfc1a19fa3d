// The data module's icon caches: the disk caches loaded at start-up, the room pictures built
// from icons, requests only for what is missing, and arriving icons stored and shown.
#include "tests/support/DispatchFakes.h"

#include "core/net/ComClient.h"
#include "core/client/DataIcons.h"
#include "core/net/QelFileClient.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace fakes;

namespace {

// An icon: white (its see-through colour, top-left) with a red block over its middle half.
QImage Icon(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    // At 32 by 32 the red runs from 8 to 23 both ways. Pixel (0, 0) stays white, which is what
    // makes white the see-through colour.
    for (int y = h / 4; y < h - h / 4; ++y)
        for (int x = w / 4; x < w - w / 4; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

QByteArray Bmp(const QImage &img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

void Write(const QString &path, const QByteArray &bytes) {
    // QFile makes no folders, so the path has to stand before the file is opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed assertion here leaves only this helper; the test goes on, already marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Read(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a comparison with expected bytes fails
    // plainly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SeeThrough(const QImage &img, int x, int y) { return qAlpha(img.pixel(x, y)) == 0; }
// qRgb sets full opacity, so a see-through red pixel does not count as red.
bool Red(const QImage &img, int x, int y) { return img.pixel(x, y) == qRgb(255, 0, 0); }

// A main window with a room table and a visible list. The list is two parallel lists, captions and
// picture indexes, which AddRoom lengthens together so that one item number fits both.
class RoomListMain : public MainWindow, public IRoomListWindow {
public:
    RoomListMain() {
        rooms = new MemTable({{"Name", FieldKind::Text, 32},
                              {"Users", FieldKind::Text, 4},
                              {"Status", FieldKind::Text, 1},
                              {"Lock", FieldKind::Text, 1},
                              {"URL", FieldKind::Text, 250},
                              {"RIcon", FieldKind::Text, 30}},
                             this);
    }
    void AddRoom(const QByteArray &name, const QByteArray &icon, bool listed = true) {
        rooms->Append();
        rooms->SetAsString("Name", name);
        rooms->SetAsString("RIcon", icon);
        // An unlisted room gets its table row but no list item, so the table can hold more rooms
        // than the list shows. A listed one starts with picture 0.
        if (listed) {
            captions << name;
            images << 0;
        }
    }
    MemTable *RoomsTable() override { return rooms; }
    int RoomItemCount() const override { return int(captions.size()); }
    QByteArray RoomItemCaption(int item) const override { return captions.value(item); }
    // The item has to exist: unlike the caption lookup, which gives an empty text for a wrong
    // number, this indexes the list directly.
    void SetRoomItemImage(int item, int index) override { images[item] = index; }
    void RepaintRooms() override { ++roomRepaints; }

    MemTable *rooms;
    QList<QByteArray> captions;
    QList<int> images;
    int roomRepaints = 0;
};

class DataIconsTest : public DataModuleFixture {
protected:
    QString Path(const char *name) { return ResolveUnder(root.path(), name); }
    // Counts the sockets below the client, so a request that was begun shows as one more and a
    // refused one leaves the count alone.
    int Requests(TQelFileClient *client) {
        return int(client->findChildren<TClientSocket *>().size());
    }
};

class StartUpCaches : public DataIconsTest {
protected:
    // The files must be in place before the data module is made, since it fills its icon tables
    // from both folders as it starts.
    void BeforeCreate() override {
        Write(Path("Data\\Icons\\Bob.BMP"), Bmp(Icon(32, 32)));
        Write(Path("Data\\Icons\\big.bmp"), Bmp(Icon(200, 200))); // over 102400 bytes
        Write(Path("Data\\Icons\\notes.txt"), "not an icon");
        Write(Path("Data\\RoomIcons\\wide.bmp"), Bmp(Icon(120, 100)));
        Write(Path("Data\\RoomIcons\\small.bmp"), Bmp(Icon(30, 20)));
        Write(Path("Data\\RoomIcons\\broken.bmp"), "BM not really");
        Write(Path("Data\\RoomIcons\\Lounge.bmp"), Bmp(Icon(60, 50)));
    }
};

TEST_F(StartUpCaches, LoadsTheSmallBitmapsOfBothFolders) {
    // The test's own premise: 200 by 200 pixels at three bytes each are 120000 bytes, past the
    // bound of 102400.
    ASSERT_GE(QFileInfo(Path("Data\\Icons\\big.bmp")).size(), 102400);
    // Of the three files one is loaded: big.bmp is too large and notes.txt is no bitmap.
    ASSERT_EQ(dm->IconsTable->RecordCount(), 1);
    ASSERT_TRUE(dm->IconsTable->Locate("iname", "bob.bmp"));
    // The name from disk is stored in lower case, while the bytes are kept exactly as the file has
    // them.
    EXPECT_EQ(dm->IconsTable->AsString("iname"), "bob.bmp");
    EXPECT_EQ(dm->IconsTable->AsString("bicon"), Read(Path("Data\\Icons\\Bob.BMP")));
    EXPECT_TRUE(QFileInfo::exists(Path("Data\\Icons\\big.bmp"))) << "a large file stays on disk";

    QList<QByteArray> names;
    QList<int> ids;
    for (int r = 0; r < dm->RIconsTable->RecordCount(); ++r) {
        dm->RIconsTable->MoveTo(r);
        names << dm->RIconsTable->AsString("iname");
        ids << dm->RIconsTable->AsInteger("listID");
    }
    // The rows come sorted by their lower-case names, not in the order in which the files were
    // written.
    EXPECT_EQ(names, (QList<QByteArray>{"broken.bmp", "lounge.bmp", "small.bmp", "wide.bmp"}));
    // listID is the index into RoomImages. Two pictures stand there before any icon, so the four
    // files get 2 to 5 and the list ends with six.
    EXPECT_EQ(ids, (QList<int>{2, 3, 4, 5}));
    ASSERT_EQ(dm->RoomImages.size(), 6);
    for (const QImage &img : dm->RoomImages)
        EXPECT_EQ(img.size(), QSize(60, 50));

    // A file that cannot be decoded still takes its row and its place in the list, so the numbers
    // after it stay in step with the pictures.
    const QImage &broken = dm->RoomImages[2];
    EXPECT_TRUE(SeeThrough(broken, 0, 0) && SeeThrough(broken, 30, 25)) << "blank picture";
    const QImage &lounge = dm->RoomImages[3];
    EXPECT_TRUE(SeeThrough(lounge, 0, 0)) << "its white is see-through";
    EXPECT_TRUE(Red(lounge, 30, 25));
    // 120 by 100, centred: its red middle half covers the whole picture.
    const QImage &wide = dm->RoomImages[5];
    // The icon's corner lands at 30 - 60 = -30 and 25 - 50 = -25, so its red from (30, 25) to (89,
    // 74) falls on (0, 0) to (59, 49).
    for (auto [x, y] : {std::pair{0, 0}, {59, 49}, {0, 49}, {30, 25}})
        EXPECT_TRUE(Red(wide, x, y)) << x << "," << y;
    // 30 by 20 at (15, 15): red from (22, 20) to (37, 29), see-through around it.
    const QImage &small = dm->RoomImages[4];
    EXPECT_TRUE(Red(small, 22, 20));
    EXPECT_TRUE(Red(small, 37, 29));
    // The first four points lie one pixel outside each edge of the red; (16, 16) is the icon's own
    // white and (0, 0) lies outside the icon.
    for (auto [x, y] : {std::pair{21, 20}, {38, 29}, {22, 19}, {37, 30}, {16, 16}, {0, 0}})
        EXPECT_TRUE(SeeThrough(small, x, y)) << x << "," << y;
}

TEST(RoomPictures, CentredCutAndMasked) {
    // Odd sizes round toward zero: a 3 by 3 icon sits at (29, 24).
    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(Qt::white);
    dot.setPixel(1, 1, qRgb(0, 0, 255));
    // Half of 3 counts as 1, so the corner is at 30 - 1 and 25 - 1, and the blue pixel (1, 1)
    // lands on (30, 25).
    const QImage pic = RoomPictureFromIcon(dot);
    EXPECT_EQ(pic.pixel(30, 25), qRgb(0, 0, 255));
    EXPECT_TRUE(SeeThrough(pic, 29, 24));
    // An empty image gives a blank picture instead of failing.
    EXPECT_TRUE(SeeThrough(RoomPictureFromIcon(QImage()), 30, 25));
    QImage magenta(60, 50, QImage::Format_RGB32);
    // The see-through colour is taken from the picture itself and is not fixed to white: here the
    // magenta goes and the one other pixel stays opaque.
    magenta.fill(qRgb(255, 0, 255));
    magenta.setPixel(1, 1, qRgb(1, 2, 3));
    const QImage masked = MaskedRoomPicture(magenta);
    EXPECT_TRUE(SeeThrough(masked, 0, 0));
    EXPECT_EQ(masked.pixel(1, 1), qRgb(1, 2, 3));
}

TEST_F(DataIconsTest, RequestsOnlyWhatIsMissingUnderAPlainName) {
    // Written after the data module started, so its tables do not hold these icons; the requests
    // below have to find them on disk.
    Write(Path("Data\\Icons\\cached.bmp"), Bmp(Icon(8, 8)));
    Write(Path("Data\\RoomIcons\\room.bmp"), Bmp(Icon(8, 8)));
    dm->RequestUserIcon("missing.bmp");
    EXPECT_EQ(Requests(dm->IconClient), 0) << "no server address yet";

    dm->MainClient->SetAddress("127.0.0.1");
    dm->ServerSettings.UserIconPort = 1; // nothing listens there: the request just fails
    dm->ServerSettings.RoomIconPort = 1;
    // Names that are empty, only dots, or hold a separator or control character are refused. The
    // last one needs its length of 6, as a plain literal would end at the zero byte.
    for (const QByteArray &name :
         {QByteArray(""), QByteArray("."), QByteArray(".."), QByteArray("../x.bmp"),
          QByteArray("a\\x.bmp"), QByteArray("x\n.bmp"), QByteArray("x\0.bmp", 6)}) {
        dm->RequestUserIcon(name);
        dm->RequestRoomIcon(name);
    }
    dm->RequestUserIcon("cached.bmp");
    dm->RequestUserIcon("CACHED.BMP");
    dm->RequestRoomIcon("room.bmp");
    // The counts add up over the test, so zero here covers the refused names and the cached ones
    // together, the one in capitals included.
    EXPECT_EQ(Requests(dm->IconClient), 0);
    EXPECT_EQ(Requests(dm->RIClient), 0);

    // The same calls with a good, missing name do open a socket, so the zeros above came from the
    // names and not from the settings.
    dm->RequestUserIcon("missing.bmp");
    dm->RequestRoomIcon("missing.bmp");
    EXPECT_EQ(Requests(dm->IconClient), 1);
    EXPECT_EQ(Requests(dm->RIClient), 1);
    EXPECT_EQ(dm->IconClient->Host, "127.0.0.1");
    EXPECT_EQ(dm->IconClient->Port, 1);
    EXPECT_EQ(Requests(dm->PhotoClient), 0);
}

TEST_F(DataIconsTest, ArrivingUserIconIsSavedStoredAndShown) {
    // A user in the lobby list and in the room list: both lists redraw with the new icon.
    dm->AUserTable->AppendRecord({QByteArray("bob")});
    dm->LobbyUsers->AddUser("bob", "0", "");
    dm->RoomUsers->UserTable()->AppendRecord({QByteArray("bob")});
    dm->RoomUsers->AddUser("bob", "", "0", "");
    // The spies start after bob was added, so the signals of adding him are not taken for a
    // redraw.
    QSignalSpy lobbyShown(dm->LobbyUsers, &QAbstractItemModel::dataChanged);
    QSignalSpy roomShown(dm->RoomUsers, &QAbstractItemModel::dataChanged);
    // Two sizes give different bytes, so a replaced icon can be told from a kept one.
    const QByteArray first = Bmp(Icon(16, 16)), second = Bmp(Icon(20, 20));

    // The handler is called directly, without a transfer. The file name differs from the user name
    // in case and still finds bob in both lists.
    dm->IconClientGetFile("icon", "Bob.bmp", first);
    EXPECT_EQ(Read(Path("Data\\Icons\\Bob.bmp")), first);
    ASSERT_EQ(dm->IconsTable->RecordCount(), 1);
    EXPECT_EQ(dm->IconsTable->AsString("iname"), "Bob.bmp");
    EXPECT_EQ(dm->IconsTable->AsString("bicon"), first);
    EXPECT_FALSE(lobbyShown.isEmpty());
    EXPECT_FALSE(roomShown.isEmpty());

    // The same name in another case replaces the row and the file.
    dm->IconClientGetFile("icon", "BOB.BMP", second);
    ASSERT_EQ(dm->IconsTable->RecordCount(), 1);
    // The row takes the newer spelling, yet the folder keeps a single file, which the first
    // spelling still reaches.
    EXPECT_EQ(dm->IconsTable->AsString("iname"), "BOB.BMP");
    EXPECT_EQ(dm->IconsTable->AsString("bicon"), second);
    EXPECT_EQ(QDir(Path("Data\\Icons")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(Read(Path("Data\\Icons\\Bob.bmp")), second);

    // A bad name leaves no row and no file; the first one would have landed one folder up, in
    // Data.
    for (const char *bad : {"../evil.bmp", "a\\b.bmp", "..", ""})
        dm->IconClientGetFile("icon", bad, first);
    EXPECT_EQ(dm->IconsTable->RecordCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("Data\\evil.bmp")));
    EXPECT_EQ(QDir(Path("Data\\Icons")).entryList(QDir::Files).size(), 1);
}

TEST_F(DataIconsTest, ArrivingRoomIconGoesToTheFirstRoomThatShowsIt) {
    auto *mainWindow = new RoomListMain;
    // The room named Lounge uses another icon, so a match by room name instead of by RIcon would
    // show up as a wrong picture.
    mainWindow->AddRoom("Lounge", "music.bmp");
    mainWindow->AddRoom("Chess", "lounge.bmp");
    mainWindow->AddRoom("Music", "lounge.bmp");
    mainWindow->AddRoom("Unlisted", "lounge.bmp", false);
    const QByteArray icon = Bmp(Icon(60, 50));

    dm->RIClientGetFile("icon", "lounge.bmp", icon);
    EXPECT_EQ(Read(Path("Data\\RoomIcons\\lounge.bmp")), icon);
    ASSERT_EQ(dm->RoomImages.size(), 3);
    ASSERT_TRUE(dm->RIconsTable->Locate("iname", "lounge.bmp"));
    EXPECT_EQ(dm->RIconsTable->AsInteger("listID"), 2);
    // Only Chess, the first listed room with this icon, gets picture 2; Music uses the same icon
    // and keeps 0.
    EXPECT_EQ(mainWindow->images, (QList<int>{0, 2, 0}));
    EXPECT_EQ(mainWindow->roomRepaints, 1);

    // A second arrival, in any case, changes nothing.
    dm->RIClientGetFile("icon", "LOUNGE.bmp", Bmp(Icon(8, 8)));
    // A room icon that is already there is kept, whereas a user icon is replaced by a later
    // arrival.
    EXPECT_EQ(dm->RoomImages.size(), 3);
    EXPECT_EQ(dm->RIconsTable->RecordCount(), 1);
    EXPECT_EQ(mainWindow->roomRepaints, 1);
    EXPECT_EQ(Read(Path("Data\\RoomIcons\\lounge.bmp")), icon);

    dm->RIClientGetFile("icon", "../up.bmp", icon);
    EXPECT_EQ(dm->RIconsTable->RecordCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("Data\\up.bmp")));
}

} // namespace
