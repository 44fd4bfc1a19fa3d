// "Data\server.ini": written with the defaults when missing, read back, and every bad value
// falling back to its default without touching the others.
#include "core/wire/ServerIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test has its own temporary folder. It starts without "Data", so there is no settings file
// until a test or LoadServerIni makes one.
class ServerIni : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("Data/server.ini")); }

    // Opening with WriteOnly empties an older file, so a loop can call this again for each case. F
    // closes on return, which puts the text on disk before the next load.
    void Write(const QByteArray &Text) {
        QDir().mkpath(Dir.filePath(QStringLiteral("Data")));
        QFile F(Path());
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Text);
    }
    // Missing and empty files both read as empty here, so a test that cares about the difference
    // has to ask QFile::exists.
    QByteArray Read() const {
        QFile F(Path());
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
};

// Compared byte for byte, so key order, the blank line between sections and the line ends all
// count. A changed default in TServerSettings has to be changed here as well.
const QByteArray DefaultFile = "[server]\n"
                               "address=127.0.0.1\n"
                               "chat_port=6534\n"
                               "voice_port=3345\n"
                               "video_port=3346\n"
                               "user_icon_port=3347\n"
                               "room_icon_port=3348\n"
                               "file_port=3350\n"
                               "http_port=80\n"
                               "\n"
                               "[envelope]\n"
                               "prefix=91,225,60,151,42,212,113,182,15,142\n"
                               "shift=17,203,88,5,141,62,230,119,34,176,9,251,73,158,44,199,"
                               "21,110,237,66,135,3,92,168\n"
                               "offset_min=1\n"
                               "offset_max=99\n";

} // namespace

// The first load has a side effect: it creates the folder and the file. The second therefore goes
// through the reading code, and the order of the two calls matters.
TEST_F(ServerIni, MissingFileIsWrittenWithTheDefaults) {
    ASSERT_FALSE(QFile::exists(Path()));
    EXPECT_EQ(LoadServerIni(Path()), TServerSettings());
    ASSERT_TRUE(QFile::exists(Path()));
    EXPECT_EQ(Read(), DefaultFile);
    // What we wrote reads back as the defaults.
    EXPECT_EQ(LoadServerIni(Path()), TServerSettings());
}

// No value equals its default and no two ports are alike, so a key that is ignored or stored in
// the wrong field shows up. The shift list holds both ends of its range, 0 and 255.
TEST_F(ServerIni, HandWrittenFileIsRead) {
    Write("[server]\n"
          "address=10.1.2.3\n"
          "chat_port=40001\n"
          "voice_port=40002\n"
          "video_port=40003\n"
          "user_icon_port=40004\n"
          "room_icon_port=40005\n"
          "file_port=40006\n"
          "http_port=8080\n"
          "[envelope]\n"
          "prefix=1,2,3,4,5,6,7,8,9,10\n"
          "shift=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,255\n"
          "offset_min=30\n"
          "offset_max=40\n");
    const TServerSettings S = LoadServerIni(Path());
    EXPECT_EQ(S.Address, "10.1.2.3");
    EXPECT_EQ(S.ChatPort, 40001);
    EXPECT_EQ(S.VoicePort, 40002);
    EXPECT_EQ(S.VideoPort, 40003);
    EXPECT_EQ(S.UserIconPort, 40004);
    EXPECT_EQ(S.RoomIconPort, 40005);
    EXPECT_EQ(S.FilePort, 40006);
    EXPECT_EQ(S.HttpPort, 8080);
    EXPECT_EQ(S.Envelope.Prefix, (std::array<uint8_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The first 23 items equal their own index, so this also proves the position; the last breaks
    // the pattern with 255.
    EXPECT_EQ(S.Envelope.Shift[22], 22);
    EXPECT_EQ(S.Envelope.Shift[23], 255);
    EXPECT_EQ(S.Envelope.OffsetMin, 30);
    EXPECT_EQ(S.Envelope.OffsetMax, 40);
    // An existing file is not rewritten.
    EXPECT_TRUE(Read().contains("http_port=8080\n"));
}

// Uses the limits that are still valid: ports 1 and 65535, and an offset range of the single value
// 99. Shifts may repeat, unlike prefix codes, which must all differ.
TEST_F(ServerIni, SaveAndLoadAgree) {
    TServerSettings S;
    S.Address = "localhost";
    S.ChatPort = 1;
    S.HttpPort = 65535;
    S.Envelope.Shift.fill(7);
    S.Envelope.OffsetMin = S.Envelope.OffsetMax = 99;
    ASSERT_TRUE(SaveServerIni(Path(), S));
    EXPECT_EQ(LoadServerIni(Path()), S);
    // Saving checks the settings too: a blank in the address makes it refuse with false.
    S.Address = "no good";
    EXPECT_FALSE(SaveServerIni(Path(), S));
}

// A list with one bad item or a wrong count is dropped whole, never repaired. The offsets are
// judged as a pair: for 0 and 5 the valid 5 is dropped too. A lone offset_min=50 falls back as
// well, although it would fit under the default maximum of 99.
TEST_F(ServerIni, BadValuesFallBackOneByOne) {
    const TServerSettings D;
    struct {
        const char *Name;
        QByteArray Text;
    } Cases[] = {
        {"port not a number", "[server]\nchat_port=abc\n"},
        {"port 0", "[server]\nchat_port=0\n"},
        {"port too large", "[server]\nchat_port=65536\n"},
        {"port negative", "[server]\nchat_port=-5\n"},
        {"port in hex", "[server]\nchat_port=0x1000\n"},
        {"empty address", "[server]\naddress=\n"},
        {"address with a blank", "[server]\naddress=1.2.3.4 evil\n"},
        {"address as a list", "[server]\naddress=1.2.3.4,5.6.7.8\n"},
        {"nine prefix codes", "[envelope]\nprefix=1,2,3,4,5,6,7,8,9\n"},
        {"eleven prefix codes", "[envelope]\nprefix=1,2,3,4,5,6,7,8,9,10,11\n"},
        {"prefix code twice", "[envelope]\nprefix=1,2,3,4,5,6,7,8,9,1\n"},
        {"prefix code above 255", "[envelope]\nprefix=1,2,3,4,5,6,7,8,9,256\n"},
        {"prefix code a word", "[envelope]\nprefix=1,2,3,4,5,6,7,8,9,x\n"},
        {"23 shifts", "[envelope]\nshift=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"},
        {"shift above 255",
         "[envelope]\nshift=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,300\n"},
        {"offset 0", "[envelope]\noffset_min=0\noffset_max=5\n"},
        {"offset 100", "[envelope]\noffset_min=5\noffset_max=100\n"},
        {"offsets crossed", "[envelope]\noffset_min=50\noffset_max=40\n"},
        {"offset max missing", "[envelope]\noffset_min=50\n"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        // One good value beside the bad one must survive.
        Write(C.Text + "\n[server]\nfile_port=4444\n");
        // Want differs from the defaults in one field only, so the comparison also catches a bad
        // value that disturbs some other setting.
        TServerSettings Want = D;
        Want.FilePort = 4444;
        EXPECT_EQ(LoadServerIni(Path()), Want);
    }
}

TEST_F(ServerIni, UnreadableFileGivesTheDefaultsAndIsKept) {
    // The explicit length keeps the bytes after the leading zero. Unlike a missing file, one that
    // exists but makes no sense is not replaced with the defaults.
    const QByteArray Junk("\x00\xFF\x9F garbage\n=\n[[[", 16);
    Write(Junk);
    EXPECT_EQ(LoadServerIni(Path()), TServerSettings());
    EXPECT_EQ(Read(), Junk);
}

TEST_F(ServerIni, BlanksAroundListItems) {
    // What QSettings itself writes for a list ("a, b, c"), and hand-made spacing.
    Write("[envelope]\nprefix=10, 20,30 ,40,50,60,70,80,90,100\n");
    // Blanks around list items are dropped, whereas a blank inside the address makes that value
    // bad.
    const TServerSettings S = LoadServerIni(Path());
    EXPECT_EQ(S.Envelope.Prefix,
              (std::array<uint8_t, 10>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST_F(ServerIni, UnwritableFolderGivesTheDefaults) {
    // The "Data" name is taken by a file: nothing can be written, the defaults still come.
    QFile F(Dir.filePath(QStringLiteral("Data")));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    EXPECT_EQ(LoadServerIni(Path()), TServerSettings());
    EXPECT_FALSE(SaveServerIni(Path(), TServerSettings()));
}
