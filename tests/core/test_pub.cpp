// Utility routines at their boundaries.
#include "core/Data.h"
#include "core/pub.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Takes int codes so that values above 127, such as 0xAE, can stand in the braces without a
// narrowing error. Each becomes exactly one byte, with no text encoding in between.
QByteArray Bytes(std::initializer_list<int> codes) {
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b;
}

} // namespace

// Only plain digits count, nine at most. The limit is on length and not on value: 1234567890 would
// fit an int, yet its ten characters give 0. Leading zeros use up places too, so "000000012" is
// just short enough and gives 12. Since refused text also gives 0, the result alone can't tell it
// from a real "0".
TEST(SafeStrToInt, Boundaries) {
    struct Case {
        const char *text;
        int value;
    } cases[] = {{"", 0},
                 {"0", 0},
                 {"7", 7},
                 {"123456789", 123456789},
                 {"999999999", 999999999},
                 {"1234567890", 0},
                 {"-5", 0},
                 {"+5", 0},
                 {" 5", 0},
                 {"5 ", 0},
                 {"12a", 0},
                 {"000000012", 12}};
    for (const Case &c : cases)
        EXPECT_EQ(SafeStrToInt(c.text), c.value) << c.text;
}

// A unit is left only when its 1024 is exceeded: 1024 stays in bytes, while 1025 is divided once
// and shows as 1.00Kb. The same step repeats at 1048576 and at 1 << 30. The shifts start from
// qint64 because 5 << 30 does not fit a 32-bit int.
TEST(FormatByteSize, UnitBoundaries) {
    struct Case {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0bytes"},
                 {1024, "1024bytes"},
                 {1025, "1.00Kb"},
                 {1048576, "1024.00Kb"},
                 {1048577, "1.00Mb"},
                 {qint64(1) << 30, "1024.00Mb"},
                 {(qint64(1) << 30) + 1, "1.00Gb"},
                 {qint64(5) << 30, "5.00Gb"}};
    for (const Case &c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes), QByteArray(c.text)) << c.bytes;
}

// Both kinds of slash separate, even mixed in one path, and the last of either kind decides. A
// path that ends in a separator has an empty file name.
TEST(Paths, FileNameOnlyAndShortenPath) {
    EXPECT_EQ(FileNameOnly(QByteArray("C:\\a\\b/c.txt")), "c.txt");
    EXPECT_EQ(FileNameOnly(QByteArray("dir\\")), "");
    EXPECT_EQ(FileNameOnly(QByteArray("plain.txt")), "plain.txt");
    EXPECT_EQ(FileNameOnly(QString("/home/u/x\\y.bmp")), "y.bmp");

    // 32 characters is the longest path left whole. At 33 the text is cut to "..." and its last 22
    // characters, 25 in all, so the eleven x in front vanish.
    const QString p32(32, 'a');
    EXPECT_EQ(ShortenPath(p32), p32);
    const QString p33 = QString(11, 'x') + QString("0123456789012345678901");
    ASSERT_EQ(p33.size(), 33);
    EXPECT_EQ(ShortenPath(p33), "...0123456789012345678901");
    EXPECT_EQ(ShortenPath(p33).size(), 25);
}

// The text is read by position as four digits of year, two of month and two of day. Seven
// characters or none give 0 and not a partial reading. The year comes back as an index, 3 for
// 2005.
TEST(DateText, Fields) {
    EXPECT_EQ(DayOfDateText("20050317"), 17);
    EXPECT_EQ(MonthOfDateText("20050317"), 3);
    EXPECT_EQ(YearIndexOfDateText("20050317"), 3);
    EXPECT_EQ(DayOfDateText("2005031"), 0);
    EXPECT_EQ(YearIndexOfDateText(""), 0);
}

TEST(TextFilters, StripMarkers) {
    EXPECT_EQ(StripMarkers(Bytes({'a', 0xAE, 'b', 0xA9, 'c'})), "abc");
    // At most 1000 of each marker are removed, counted separately: 1001 - 1000 leaves one 0xAE and
    // 1002 - 1000 leaves two 0xA9.
    const QByteArray many = QByteArray(1001, char(0xAE)) + QByteArray(1002, char(0xA9)) + "x";
    EXPECT_EQ(StripMarkers(many), Bytes({0xAE, 0xA9, 0xA9, 'x'}));
}

// An accepted address is returned unchanged and a refused one as empty text, so the result serves
// as both answer and value. A dot must follow the "@" with something after it: ".ann@mail" has its
// dot on the wrong side, and "ann@mail." ends with it.
TEST(TextFilters, CheckEmail) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"ann@mail.com", true}, {"ann@mailcom", false}, {"@mail.com", false}, {"ann@", false},
        {".ann@mail", false},   {"ann@mail.", false},   {"", false},          {"a@b.c", true}};
    for (const Case &c : cases)
        EXPECT_EQ(CheckEmail(c.text), c.ok ? QByteArray(c.text) : QByteArray()) << c.text;
}

TEST(TextFilters, NormalizeUrl) {
    EXPECT_EQ(NormalizeUrl(""), "");
    EXPECT_EQ(NormalizeUrl("HTTP://Example.org"), "HTTP://Example.org");
    EXPECT_EQ(NormalizeUrl("ftp://host/x"), "ftp://host/x");
    EXPECT_EQ(NormalizeUrl("MailTo:a@b.c"), "MailTo:a@b.c");
    EXPECT_EQ(NormalizeUrl("www.example.org"), "http://www.example.org");
    EXPECT_EQ(NormalizeUrl("https://x.org"), "http://https://x.org");
}

// Every result ends in a single "\r", whether or not the input had a line end. Unkept tags lose
// only their angle brackets, so their names and the text between them remain. The link tag is
// matched in lower case: "<A HREF" is treated like any unkept tag.
TEST(TextFilters, KeepLinksAndImages) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"hi", "hi\r"},
        {"hi\r\n", "hi\r"},
        {"<a href=\"http://x.org\">site</a> ok", "<a href=\"http://x.org\">site</a> ok\r"},
        {"<A HREF=\"http://x.org\">site</A>", "A HREF=\"http://x.org\"site/A\r"},
        {"<b>bold</b>", "bbold/b\r"},
        {"x <img src=\"a.gif\"> y", "x <img src=\"a.gif\"> y\r"},
        {"a > b < c", "a  b  c\r"},
        {"<script>evil()</script>", "scriptevil()/script\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeepLinksAndImages(c.in), QByteArray(c.out)) << c.in;
}

// 0 and 6 lie just outside the known codes 1 to 5 and both fall back to DeepBlue, the style of
// code 3.
TEST(Styles, SkinStyleFromByte) {
    EXPECT_EQ(SkinStyleFromByte(1), TSKUIStyle::WinXP);
    EXPECT_EQ(SkinStyleFromByte(2), TSKUIStyle::MacOS);
    EXPECT_EQ(SkinStyleFromByte(3), TSKUIStyle::DeepBlue);
    EXPECT_EQ(SkinStyleFromByte(4), TSKUIStyle::BlueGlass);
    EXPECT_EQ(SkinStyleFromByte(5), TSKUIStyle::Protein);
    EXPECT_EQ(SkinStyleFromByte(0), TSKUIStyle::DeepBlue);
    EXPECT_EQ(SkinStyleFromByte(6), TSKUIStyle::DeepBlue);
}

// The functions under test work on the global DM, which only borrows the object that dm owns. Each
// test gets a new TDM, so flags, charset and table rows start fresh.
class DataModuleState : public ::testing::Test {
protected:
    void SetUp() override {
        dm = std::make_unique<TDM>();
        DM = dm.get();
    }
    void TearDown() override { dm.reset(); }
    std::unique_ptr<TDM> dm;
};

TEST_F(DataModuleState, RedDotFlagsNeedFourCharacters) {
    SetRedDotFlags("111");
    EXPECT_FALSE(DM->RedDotFlags[0] || DM->RedDotFlags[1] || DM->RedDotFlags[2]);
    // Flags 1 and 3 are set beforehand so that "1010" has to clear them: a "0" writes false and
    // does not merely skip its flag.
    DM->RedDotFlags[1] = true;
    DM->RedDotFlags[3] = true;
    SetRedDotFlags("1010");
    EXPECT_TRUE(DM->RedDotFlags[0]);
    EXPECT_FALSE(DM->RedDotFlags[1]);
    EXPECT_TRUE(DM->RedDotFlags[2]);
    EXPECT_FALSE(DM->RedDotFlags[3]);
}

TEST_F(DataModuleState, CharsetFromName) {
    EXPECT_EQ(DM->CharsetCode, 0);
    CharsetFromName("Cyrillic");
    EXPECT_EQ(DM->CharsetCode, 204);
    CharsetFromName("cyrillic"); // names match exactly
    EXPECT_EQ(DM->CharsetCode, 204);
    CharsetFromName("Default");
    EXPECT_EQ(DM->CharsetCode, 1);
}

TEST_F(DataModuleState, CountryLookups) {
    // A record is the code followed by the name. The lookups search one column and return the
    // other, with empty text when no row matches.
    DM->CountryTable->AppendRecord({QByteArray("49"), QByteArray("Germany")});
    DM->CountryTable->AppendRecord({QByteArray("1"), QByteArray("USA")});
    EXPECT_EQ(CountryNameFromCode("49"), "Germany");
    EXPECT_EQ(CountryNameFromCode("0"), "");
    EXPECT_EQ(CountryNameFromCode("049"), ""); // the code must equal N exactly
    EXPECT_EQ(CountryNameFromCode("7"), "");
    EXPECT_EQ(CountryCodeFromName("USA"), "1");
    EXPECT_EQ(CountryCodeFromName("usa"), "");
}

// Points the program folder at a temporary one, new for each test and deleted with root, so no
// test sees another's files.
class ProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        QDir(root.path()).mkpath("Data");
    }
    // A missing file reads as "<missing>", which keeps it apart from an empty one. The last check
    // of SetOptLine depends on that difference.
    QByteArray Read(const QString &name) {
        QFile f(ProgramPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir root;
};

// Parts that exist take their spelling from the disk, and backslashes work as separators. A file
// that does not exist yet keeps the spelling asked for, inside the resolved folder.
TEST_F(ProgramFiles, NamesResolveWithoutRegardToCase) {
    QFile f(root.path() + "/Data/Opt.DAT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(ProgramPath("data\\opt.dat"), root.path() + "/Data/Opt.DAT");
    EXPECT_EQ(ProgramPath("DATA/new.dat"), root.path() + "/Data/new.dat");
}

TEST_F(ProgramFiles, SetOptLine) {
    SetOptLine(0, "3");
    EXPECT_EQ(Read("Data\\opt.dat"), "3\r\n");
    SetOptLine(0, "5");
    EXPECT_EQ(Read("Data\\opt.dat"), "5\r\n");
    SetOptLine(2, "x"); // no line 2 in an existing file: nothing added
    EXPECT_EQ(Read("Data\\opt.dat"), "5\r\n");

    QFile::remove(ProgramPath("Data\\opt.dat"));
    // With no file at all, one is made and padded with blank lines, so index 2, counted from 0,
    // lands on the third line.
    SetOptLine(2, "7");
    EXPECT_EQ(Read("Data\\opt.dat"), "\r\n\r\n7\r\n");

    QFile empty(ProgramPath("Data\\opt.dat"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    SetOptLine(0, "3");
    EXPECT_EQ(Read("Data\\opt.dat"), "");
}

TEST_F(ProgramFiles, CopyFileBytes) {
    QFile src(root.path() + "/a.bin");
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    // The length is given because the leading zero byte would otherwise end the literal at once.
    src.write(QByteArray("\x00\x01xyz", 5));
    src.close();
    CopyFileBytes(root.path() + "/a.bin", root.path() + "/b.bin");
    QFile dst(root.path() + "/b.bin");
    ASSERT_TRUE(dst.open(QIODevice::ReadOnly));
    EXPECT_EQ(dst.readAll(), QByteArray("\x00\x01xyz", 5));
    CopyFileBytes(root.path() + "/missing", root.path() + "/c.bin");
    EXPECT_FALSE(QFile::exists(root.path() + "/c.bin"));
}

TEST(ChooseProgramFolder, FallsBackWhenNotWritable) {
    QTemporaryDir fallback;
    // Not even root can make files under /proc.
    EXPECT_EQ(ChooseProgramFolder({"/proc", fallback.path()}), fallback.path());
    // Candidates are tried in order, so the usable first one is taken before "/proc" matters.
    EXPECT_EQ(ChooseProgramFolder({fallback.path(), "/proc"}), fallback.path());
}

TEST(DrawColorTag, BoxAndCentredName) {
    QImage img(100, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before pixels
        // are read.
        QPainter p(&img);
        p.setBrush(Qt::NoBrush);
        // 255 = 0x0000FF: red in the colour word's BGR order.
        DrawColorTag(10, 60, 20, "", "255", p);
    }
    EXPECT_EQ(img.pixelColor(10, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(55, 19), QColor(255, 0, 0)); // right edge at right - 5
    EXPECT_EQ(img.pixelColor(56, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(10, 19), QColor(255, 0, 0));

    // The colour word "0" means no box, so the pixel where its corner would be stays white.
    QImage plain(100, 20, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter p(&plain);
        DrawColorTag(10, 60, 20, "", "0", p);
    }
    EXPECT_EQ(plain.pixelColor(10, 0), QColor(Qt::white));
}

TEST(WaitMs, WaitsWhileHandlingEvents) {
    bool fired = false;
    // The timer can fire only if WaitMs runs the event loop during its 60 ms.
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    WaitMs(60);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 59);
    bool posted = false;
    QMetaObject::invokeMethod(
        qApp, [&] { posted = true; }, Qt::QueuedConnection);
    // The queued call does not run when it is posted, even on the same thread. A wait of 0 must
    // still handle pending events once.
    WaitMs(0);
    EXPECT_TRUE(posted);
}
