// Utility routines at their boundaries.
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>

namespace {

// Checks free helper functions where their answer changes: number and size texts, paths, dates,
// text filters, lookups, program files and waiting. The helpers on plain values are mostly driven
// by tables of cases, with the input streamed into the failure message so that the failing row can
// be told. Those that touch the program folder run in the ProgramFiles fixture, which points it at
// a fresh temporary folder before each test. The waiting test relies on a Qt application object,
// since it posts to qApp.
QByteArray Bytes(std::initializer_list<int> codes) {
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b;
}

} // namespace

// Accepts one to nine digits and nothing else; other texts give 0. 999999999 is the largest value,
// and 1234567890 gives 0 although an int could hold it. Leading zeros count towards the nine
// characters, so 000000012 is still read as 12.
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

// A unit is left only once its limit is exceeded: 1024 stays in bytes and 1025 becomes 1.00Kb,
// just as 1048576 is still 1024.00Kb and one byte more is 1.00Mb. Plain bytes have no decimals.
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

// The size text of an offer binds the transfer: it must describe the announced size, whatever
// decimal separator the sender's locale wrote.
TEST(FormatByteSize, SizeTextMatchesTheSize) {
    // 1040 / 1024 = 1.0156, which rounds to 1.02, so 1.01Kb is refused. A comma passes in place of
    // the point, but another character there, another unit, an added space or an empty text does
    // not match.
    struct Case {
        qint64 bytes;
        const char *text;
        bool matches;
    } cases[] = {{12, "12bytes", true},       {12, "13bytes", false},   {12, "12 bytes", false},
                 {1025, "1.00Kb", true},      {1025, "1,00Kb", true},   {1025, "1.00Mb", false},
                 {1040, "1.02Kb", true},      {1040, "1.01Kb", false},  {1025, "1x00Kb", false},
                 {0, "0bytes", true},         {0, "", false},           {1025, "", false},
                 {qint64(5) << 30, "5,00Gb", true}};
    for (const Case &c : cases)
        EXPECT_EQ(SizeTextMatches(c.bytes, c.text), c.matches) << c.bytes << " " << c.text;
}

TEST(Paths, FileNameOnlyAndShortenPath) {
    // Both kinds of slash separate folders, mixed in one path too, and the last one decides. A
    // path that ends in a slash has an empty file name.
    EXPECT_EQ(FileNameOnly(QByteArray("C:\\a\\b/c.txt")), "c.txt");
    EXPECT_EQ(FileNameOnly(QByteArray("dir\\")), "");
    EXPECT_EQ(FileNameOnly(QByteArray("plain.txt")), "plain.txt");
    EXPECT_EQ(FileNameOnly(QString("/home/u/x\\y.bmp")), "y.bmp");

    // 32 characters is the longest path returned unchanged.
    const QString p32(32, 'a');
    EXPECT_EQ(ShortenPath(p32), p32);
    // 11 + 22 = 33 characters, one over the limit. The result is "..." and the last 22 characters,
    // so 25 in all: a shortened path is clearly shorter than the limit, not cut to fit it exactly.
    const QString p33 = QString(11, 'x') + QString("0123456789012345678901");
    // Guards the test's own input; with another length the checks below would no longer stand at
    // the boundary.
    ASSERT_EQ(p33.size(), 33);
    EXPECT_EQ(ShortenPath(p33), "...0123456789012345678901");
    EXPECT_EQ(ShortenPath(p33).size(), 25);
}

TEST(DateText, Fields) {
    // The text is year, month, day in eight digits. The year comes back as an index and not as a
    // number: 2005 gives 3. A text of another length, such as seven digits, gives 0 for a field.
    EXPECT_EQ(DayOfDateText("20050317"), 17);
    EXPECT_EQ(MonthOfDateText("20050317"), 3);
    EXPECT_EQ(YearIndexOfDateText("20050317"), 3);
    EXPECT_EQ(DayOfDateText("2005031"), 0);
    EXPECT_EQ(YearIndexOfDateText(""), 0);
}

TEST(TextFilters, StripMarkers) {
    EXPECT_EQ(StripMarkers(Bytes({'a', 0xAE, 'b', 0xA9, 'c'})), "abc");
    // At most 1000 of each marker are removed. Of 1001 bytes 0xAE one stays and of 1002 bytes 0xA9
    // two stay, each kind counted separately, with the text after them untouched.
    const QByteArray many = QByteArray(1001, char(0xAE)) + QByteArray(1002, char(0xA9)) + "x";
    EXPECT_EQ(StripMarkers(many), Bytes({0xAE, 0xA9, 0xA9, 'x'}));
}

// The address itself is the answer when it is accepted and an empty text when not. There must be
// something before the @, and a dot after it that is not the last character: .ann@mail fails
// because its dot stands on the wrong side.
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

// Link and picture elements pass whole, while for other markup just the angle brackets are dropped
// and the words between them stay. The result ends in a single \r whether or not the input had a
// line end. Matching is by lower-case letters, so <A HREF=...> loses its brackets like any other
// element.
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
        // Elements right after a picture, as the link panel puts them in one after another.
        {"<img src=\"a.gif\"><a href=\"h\">h</a>", "<img src=\"a.gif\"><a href=\"h\">h</a>\r"},
        {"<img src=\"a.gif\"><img src=\"b.jpg\">", "<img src=\"a.gif\"><img src=\"b.jpg\">\r"},
        {"<img src=\"a.gif\">>x<y", "<img src=\"a.gif\">xy\r"},
        {"a > b < c", "a  b  c\r"},
        {"<script>evil()</script>", "scriptevil()/script\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeepLinksAndImages(c.in), QByteArray(c.out)) << c.in;
}

TEST(Styles, SkinStyleFromByte) {
    EXPECT_EQ(SkinStyleFromByte(1), TSKUIStyle::WinXP);
    EXPECT_EQ(SkinStyleFromByte(2), TSKUIStyle::MacOS);
    EXPECT_EQ(SkinStyleFromByte(3), TSKUIStyle::DeepBlue);
    EXPECT_EQ(SkinStyleFromByte(4), TSKUIStyle::BlueGlass);
    EXPECT_EQ(SkinStyleFromByte(5), TSKUIStyle::Protein);
    // Codes outside 1 to 5 fall back to DeepBlue, the style of code 3, so a damaged settings byte
    // still gives a usable style.
    EXPECT_EQ(SkinStyleFromByte(0), TSKUIStyle::DeepBlue);
    EXPECT_EQ(SkinStyleFromByte(6), TSKUIStyle::DeepBlue);
}

TEST(RedDotFlags, NeedFourCharacters) {
    // A text of fewer than four characters leaves the flags as they were. From four on, the first
    // four decide, 1 for true and any other character for false: "1x1 9" gives true, false, true,
    // false and its 9 is ignored.
    struct Case {
        const char *text;
        // The starting flags are the opposite of the expected ones wherever the text should change
        // something, so a flag left untouched cannot pass by chance.
        std::array<bool, 4> before, after;
    } cases[] = {
        {"111", {false, true, false, true}, {false, true, false, true}},
        {"", {true, true, true, true}, {true, true, true, true}},
        {"1010", {false, true, false, true}, {true, false, true, false}},
        {"0000", {true, true, true, true}, {false, false, false, false}},
        {"1x1 9", {false, false, false, false}, {true, false, true, false}},
    };
    for (const Case &c : cases) {
        bool flags[4] = {c.before[0], c.before[1], c.before[2], c.before[3]};
        SetRedDotFlags(c.text, flags);
        EXPECT_EQ((std::array<bool, 4>{flags[0], flags[1], flags[2], flags[3]}), c.after) << c.text;
    }
}

TEST(CharsetFromName, SetsTheCodeOfAListedName) {
    struct Case {
        const char *name;
        // An unknown name must leave the caller's code alone, so those cases start from 7 and 5,
        // values that no listed name here would give.
        int before, after;
    } cases[] = {{"Cyrillic", 0, 204},
                 {"cyrillic", 7, 7}, // names match exactly
                 {"Default", 0, 1},
                 {"Western", 204, 0},
                 {"", 5, 5}};
    for (const Case &c : cases) {
        int code = c.before;
        CharsetFromName(c.name, code);
        EXPECT_EQ(code, c.after) << c.name;
    }
}

TEST(CountryLookups, ExactMatchesInTheGivenTable) {
    // Codes are kept as text, which is why "049" does not find "49" even though the numbers are
    // equal.
    MemTable countries({{"N", FieldKind::Text, 4}, {"Name", FieldKind::Text, 24}});
    countries.AppendRecord({QByteArray("49"), QByteArray("Germany")});
    countries.AppendRecord({QByteArray("1"), QByteArray("USA")});
    EXPECT_EQ(CountryNameFromCode(countries, "49"), "Germany");
    EXPECT_EQ(CountryNameFromCode(countries, "0"), "");
    EXPECT_EQ(CountryNameFromCode(countries, "049"), ""); // the code must equal N exactly
    EXPECT_EQ(CountryNameFromCode(countries, "7"), "");
    EXPECT_EQ(CountryCodeFromName(countries, "USA"), "1");
    // Country names are compared with their case, unlike the file names further down.
    EXPECT_EQ(CountryCodeFromName(countries, "usa"), "");
    // A table without rows is a normal answer of "not found", not an error.
    const MemTable empty({{"N", FieldKind::Text, 4}, {"Name", FieldKind::Text, 24}});
    EXPECT_EQ(CountryNameFromCode(empty, "49"), "");
}

// Gives each test a program folder of its own with a Data folder in it. The folder lives as long
// as the fixture and is removed with it, so a test may leave any files behind.
class ProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a folder the tests would go on to read and write relative to an empty path.
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        QDir(root.path()).mkpath("Data");
    }
    // The "<missing>" text keeps a file that cannot be opened apart from an empty one, a
    // difference SetOptLine depends on.
    QByteArray Read(const QString &name) {
        QFile f(ProgramPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir root;
};

TEST_F(ProgramFiles, NamesResolveWithoutRegardToCase) {
    QFile f(root.path() + "/Data/Opt.DAT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The stored spelling wins over the asked one, and a backslash works as a separator. For a
    // file that does not exist yet, the folder still takes its stored spelling and the file name
    // is used as given.
    EXPECT_EQ(ProgramPath("data\\opt.dat"), root.path() + "/Data/Opt.DAT");
    EXPECT_EQ(ProgramPath("DATA/new.dat"), root.path() + "/Data/new.dat");
}

// Lines count from 0 and end in \r\n. A file that exists only has lines replaced, never added, yet
// the call still answers true; a missing file is created with enough lines to reach the index.
TEST_F(ProgramFiles, SetOptLine) {
    EXPECT_TRUE(SetOptLine(0, "3"));
    EXPECT_EQ(Read("Data\\opt.dat"), "3\r\n");
    EXPECT_TRUE(SetOptLine(0, "5"));
    EXPECT_EQ(Read("Data\\opt.dat"), "5\r\n");
    EXPECT_TRUE(SetOptLine(2, "x")); // no line 2 in an existing file: nothing added
    EXPECT_EQ(Read("Data\\opt.dat"), "5\r\n");

    QFile::remove(ProgramPath("Data\\opt.dat"));
    // The file is gone, so it is built anew: index 2 needs two empty lines in front of the 7.
    EXPECT_TRUE(SetOptLine(2, "7"));
    EXPECT_EQ(Read("Data\\opt.dat"), "\r\n\r\n7\r\n");

    QFile empty(ProgramPath("Data\\opt.dat"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    EXPECT_TRUE(SetOptLine(0, "3"));
    EXPECT_EQ(Read("Data\\opt.dat"), "");
}

// A file that can be neither read nor written (a folder of that name, whatever the user's
// rights) is reported, not taken for written.
TEST_F(ProgramFiles, FailedWritesAreReported) {
    QDir(root.path()).mkpath("Data/opt.dat");
    EXPECT_FALSE(SetOptLine(0, "3"));
    // The folder must still be there: a failed write may not clear the obstacle away to make room.
    EXPECT_TRUE(QFileInfo(ProgramPath("Data\\opt.dat")).isDir());

    QFile src(root.path() + "/a.bin");
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("x");
    // Closed before the copy so that the byte has left QFile's buffer and is really in the file.
    src.close();
    QDir(root.path()).mkpath("target");
    EXPECT_FALSE(CopyFileBytes(root.path() + "/a.bin", root.path() + "/target"));
}

TEST_F(ProgramFiles, CopyFileBytes) {
    QFile src(root.path() + "/a.bin");
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    // The length is given because the first byte is zero; without it QByteArray would take the
    // literal for an empty text. It also shows that the copy does not stop at a zero byte.
    src.write(QByteArray("\x00\x01xyz", 5));
    src.close();
    EXPECT_TRUE(CopyFileBytes(root.path() + "/a.bin", root.path() + "/b.bin"));
    QFile dst(root.path() + "/b.bin");
    ASSERT_TRUE(dst.open(QIODevice::ReadOnly));
    EXPECT_EQ(dst.readAll(), QByteArray("\x00\x01xyz", 5));
    EXPECT_TRUE(CopyFileBytes(root.path() + "/missing", root.path() + "/c.bin")); // nothing to do
    EXPECT_FALSE(QFile::exists(root.path() + "/c.bin"));
}

TEST(ChooseProgramFolder, FallsBackWhenNotWritable) {
    QTemporaryDir fallback;
    // Not even root can make files under /proc.
    EXPECT_EQ(ChooseProgramFolder({"/proc", fallback.path()}), fallback.path());
    // The first usable candidate in the list's order is taken, so /proc after it is not reached.
    EXPECT_EQ(ChooseProgramFolder({fallback.path(), "/proc"}), fallback.path());
}

TEST(WaitMs, WaitsWhileHandlingEvents) {
    bool fired = false;
    // Fires only if WaitMs runs the event loop; a plain sleep would leave it pending.
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    WaitMs(60);
    EXPECT_TRUE(fired);
    // One millisecond below the requested 60 leaves room for rounding between the two clocks.
    EXPECT_GE(clock.elapsed(), 59);
    bool posted = false;
    QMetaObject::invokeMethod(
        qApp, [&] { posted = true; }, Qt::QueuedConnection);
    // A wait of zero still has to handle what is already queued, which callers may use to let
    // pending events through.
    WaitMs(0);
    EXPECT_TRUE(posted);
}
