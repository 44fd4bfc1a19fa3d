// Settings and skin files: the first start's files byte for byte, reading them back, damaged
// files, the header pages, the skin on the open windows, the browser kind and the bad-word
// check. (The style source's side is tested with the ui layer, in test_skin_glue.)
#include "tests/support/FakeWindow.h"
#include "tests/support/ProgramFolderFixture.h"

#include "core/client/BrowserAndWords.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/client/SettingsFiles.h"
#include "core/wire/SkinFile.h"
#include "core/client/pub.h"
#include "platform/sysinfo/SysInfo.h"
#include "core/client/Boxes.h"
#include "platform/vcl/UrlOpener.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Tests the client's settings in two layers. The first half calls the pure readers and writers of
// the skin, lobby skin, font, colour and page files with bytes built by hand, including cut and
// damaged ones. The second half uses the Settings fixture: a test lays files into a temporary
// program folder, calls Start to bring up the data module dm, and checks both dm's fields and the
// files on disk. Because start-up reads, creates and rewrites files, anything that should be found
// by it has to be written before Start. Fake windows and recorded boxes stand in for the screen.
QByteArray Bytes(std::initializer_list<int> codes) {
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b;
}

// Four bytes, lowest first, the form of the colours and counts in both skin formats. The parameter
// is unsigned, so a negative number is given by its bit pattern: 0xFFFFFFF0 is -16 when read as
// signed.
QByteArray Word(std::uint32_t value) {
    QByteArray b(4, '\0');
    qToLittleEndian(value, b.data());
    return b;
}

// The default skin file, laid out field by field.
QByteArray DefaultSkinFile() {
    // Ten colours fill bytes 0 to 39, five one-byte codes 40 to 44, the menu font colour 45 to 48,
    // and 207 zero bytes lead up to the picture count at 256, so the file is 260 bytes. Written
    // without the code under test, so that a change of layout there cannot slip into the
    // expectation.
    QByteArray b;
    b += Bytes({0x7E, 0x7E, 0x7E, 0});    // talk button colour
    b += Bytes({0, 0, 0, 0});             // talk button font colour
    // Read lowest byte first this is 0x2D2B29, the form colour that the start-up tests expect when
    // a file lacks one.
    b += Bytes({0x29, 0x2B, 0x2D, 0});    // form colour
    b += Bytes({0xE5, 0xE8, 0xE8, 0});    // label colour
    b += Bytes({0x7E, 0x7E, 0x7E, 0});    // buttons colour
    b += Bytes({0, 0, 0, 0});             // buttons font colour
    b += Bytes({0x9B, 0x9B, 0x9B, 0});    // title colour
    b += Bytes({0, 0, 0, 0});             // edits colour
    b += Bytes({0x80, 0x80, 0x80, 0});    // border colour
    b += Bytes({0x80, 0x80, 0x80, 0});    // edits border colour
    b += Bytes({2, 3, 1, 1, 5});          // border width, main, main menu, popup, buttons styles
    b += Bytes({0x00, 0xFF, 0x00, 0x00}); // menu font colour at 45
    // 49 + 3 + 192 + 12 = 256: the filler has to end exactly there, since tests cut the file at
    // 256 to put in a count of their own.
    b += QByteArray(3 + 192 + 12, '\0');
    b += Bytes({0, 0, 0, 0}); // no picture
    return b;
}

// Encodes in memory, giving the same kind of bytes a skin file carries as its picture, ready to be
// measured and appended.
QByteArray BmpOf(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A format without transparency, so that a colour read back after the round trip through a BMP
// compares equal to the one filled in.
QImage Filled(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Settings that differ from the defaults in every field, to see which ones a read replaced.
TSkinSettings Marked() {
    // 0x111111 and 9 occur nowhere in the defaults. After a read, a field that still holds its
    // mark was not in the file, and one with a default was.
    TSkinSettings s;
    for (std::uint32_t *c : {&s.TalkButtonColor, &s.TalkButtonFontColor, &s.FormColor,
                             &s.LabelColor, &s.ButtonsColor, &s.ButtonsFontColor, &s.TitleColor,
                             &s.EditsColor, &s.BorderColor, &s.EditsBorderColor, &s.MenuFontColor})
        *c = 0x111111;
    s.BorderWidth = s.MainStyleCode = s.MainMenuStyleCode = s.PopupMenuStyleCode =
        s.ButtonsStyleCode = 9;
    return s;
}

// A file that cannot be opened gives "<missing>", so it cannot be mistaken for an empty one in a
// comparison.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the folders on the way, since tests write before Start has created any. The assertion
// leaves only this helper, not the calling test, and needs a void function. The file is flushed
// and closed when f goes out of scope, so its bytes are on disk on return.
void WriteAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// ---- The skin file ----

TEST(SkinFile, DefaultsAreTheFileLaidOutByHand) {
    const QByteArray file = SkinFileBytes(TSkinSettings(), {});
    // Checked apart from the contents, so a wrong length is reported as a number rather than as
    // two long dumps.
    EXPECT_EQ(file.size(), 260);
    EXPECT_EQ(file, DefaultSkinFile());
}

TEST(SkinFile, ReadsBackWhatItWrote) {
    TSkinSettings skin = Marked();
    // Values of their own in a colour before the codes, the colour after them and a code, to catch
    // fields that are swapped or read at the wrong offset.
    skin.EditsColor = 0x336699;
    skin.MenuFontColor = 0xA1B2C3;
    skin.ButtonsStyleCode = 1;
    const QByteArray picture = BmpOf(Filled(3, 2, Qt::red));
    const QByteArray file = SkinFileBytes(skin, picture);
    EXPECT_EQ(file.size(), 260 + picture.size());
    // The count is the picture's length alone, without the four bytes of the count itself.
    EXPECT_EQ(file.mid(256, 4), Word(std::uint32_t(picture.size())));
    // Starts from defaults, which differ from the marks, so equality below can come only from the
    // file.
    TSkinSettings read;
    EXPECT_EQ(ReadSkinFile(file, read), picture);
    EXPECT_EQ(read, skin);
}

TEST(SkinFile, ShortAndDamagedFilesNeverReadPastTheirEnd) {
    const QByteArray full = DefaultSkinFile();
    // Keeps the 256 bytes of settings and replaces the picture count and what follows it.
    auto withCount = [&](std::uint32_t count, const QByteArray &tail) {
        return full.left(256) + Word(count) + tail;
    };
    struct Case {
        const char *name;
        QByteArray file;
        // Counted in file order: colours are 0 to 9, codes 10 to 14 and the menu font colour 15. A
        // file of 30 bytes holds seven whole colours (28 bytes) and two bytes of the eighth, so 7
        // are read and the cut one keeps its mark.
        int settingsRead; // settings of the file's order that are read whole: 0 to 16
        // A count larger than the bytes left gives no picture at all, not a shortened one; a
        // smaller count takes that many bytes and ignores the rest. Counts of 2 GB and more must
        // not turn negative or wrap in the comparison.
        QByteArray picture;
    } cases[] = {
        {"empty", {}, 0, {}},
        {"ends inside the edits colour", full.left(30), 7, {}},
        {"ends after the buttons style", full.left(45), 15, {}},
        {"ends inside the menu font colour", full.left(48), 15, {}},
        {"ends after the menu font colour", full.left(49), 16, {}},
        {"ends inside the picture count", full.left(258), 16, {}},
        {"count 0 with bytes after it", withCount(0, "abc"), 16, {}},
        {"count larger than what follows", withCount(10, "12345"), 16, {}},
        {"count of 4 GB", withCount(0xFFFFFFFF, "12345"), 16, {}},
        {"count of 2 GB", withCount(0x80000000, "12345"), 16, {}},
        {"count with nothing after the header", withCount(1, ""), 16, {}},
        {"count exactly what follows", withCount(5, "12345"), 16, "12345"},
        {"count shorter than what follows", withCount(3, "12345"), 16, "123"},
    };
    for (const Case &c : cases) {
        // Marked afresh for each case, so nothing read from an earlier file can make a later one
        // pass.
        TSkinSettings skin = Marked();
        const QByteArray picture = ReadSkinFile(c.file, skin);
        EXPECT_EQ(picture, c.picture) << c.name;
        // The fields in the file's order: the first settingsRead take the defaults the file holds,
        // the others keep their marks.
        const TSkinSettings d, m = Marked();
        const std::uint32_t words[11] = {
            skin.TalkButtonColor, skin.TalkButtonFontColor, skin.FormColor,    skin.LabelColor,
            skin.ButtonsColor,    skin.ButtonsFontColor,    skin.TitleColor,   skin.EditsColor,
            skin.BorderColor,     skin.EditsBorderColor,    skin.MenuFontColor};
        const std::uint32_t defaults[11] = {
            d.TalkButtonColor, d.TalkButtonFontColor, d.FormColor,    d.LabelColor,
            d.ButtonsColor,    d.ButtonsFontColor,    d.TitleColor,   d.EditsColor,
            d.BorderColor,     d.EditsBorderColor,    d.MenuFontColor};
        // The position of each colour in the file. The last is 15 and not 10 because the five
        // codes lie before it: a file of 45 bytes has 15 settings, and this colour keeps its mark.
        const int order[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(words[i], order[i] < c.settingsRead ? defaults[i] : 0x111111u)
                << c.name << " colour " << i;
        const std::uint8_t codes[5] = {skin.BorderWidth, skin.MainStyleCode, skin.MainMenuStyleCode,
                                       skin.PopupMenuStyleCode, skin.ButtonsStyleCode};
        const std::uint8_t codeDefaults[5] = {d.BorderWidth, d.MainStyleCode, d.MainMenuStyleCode,
                                              d.PopupMenuStyleCode, d.ButtonsStyleCode};
        // Code i is setting 10 + i. BorderWidth serves as the mark for all five, as Marked gives
        // them the same 9.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(codes[i], 10 + i < c.settingsRead ? codeDefaults[i] : m.BorderWidth)
                << c.name << " code " << i;
    }
}

// ---- The lobby skin file ----

TEST(LobbySkinFile, SizesAndTwelvePictures) {
    // Twelve sizes of four bytes come first, then each picture behind its own count. Picture i is
    // i bytes long with a letter of its own, so the first is empty and a reader that steps wrongly
    // by even one byte gets wrong contents.
    QByteArray file;
    for (int i = 0; i < 12; ++i)
        file += Word(std::uint32_t(10 + i));
    for (int i = 0; i < 12; ++i) {
        const QByteArray picture(i, char('a' + i));
        file += Word(std::uint32_t(picture.size())) + picture;
    }
    const std::optional<TLobbySkin> skin = ReadLobbySkinFile(file);
    // Everything below dereferences the optional, so the test must stop here when the file was
    // refused.
    ASSERT_TRUE(skin);
    // The empty first picture is counted as well; the count tells how many were read, not how many
    // have contents.
    EXPECT_EQ(skin->PictureCount, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(skin->Sizes[i], 10 + i);
        EXPECT_EQ(skin->Pictures[i], QByteArray(i, char('a' + i)));
    }
}

TEST(LobbySkinFile, DamagedFilesGiveWhatLiesWholeInThem) {
    QByteArray sizes;
    for (int i = 0; i < 12; ++i)
        sizes += Word(std::uint32_t(i));
    // A sound start with two pictures, "ab" and "c"; the damage is appended, which shows that what
    // lies before it is kept.
    const QByteArray two = sizes + Word(2) + "ab" + Word(1) + "c";
    struct Case {
        const char *name;
        QByteArray file;
        // The twelve sizes need 48 bytes. One byte less and there is no skin at all, while 48
        // exactly give a skin with no pictures.
        bool read;
        // Reading stops at the first picture that is not whole, and counts with the top bit set
        // stop it as well. A count of 0 is a whole, empty picture and makes it three.
        int pictures;
    } cases[] = {
        {"empty", {}, false, 0},
        {"shorter than the sizes", sizes.left(47), false, 0},
        {"the sizes only", sizes, true, 0},
        {"two pictures, then the file ends", two, true, 2},
        {"a count cut short", two + Bytes({5, 0}), true, 2},
        {"a count past the end", two + Word(100) + "xyz", true, 2},
        {"a negative count", two + Word(0xFFFFFFF0) + "xyz", true, 2},
        {"a count of 2 GB", two + Word(0x7FFFFFFF) + "xyz", true, 2},
        {"an empty picture counts", two + Word(0), true, 3},
    };
    for (const Case &c : cases) {
        const std::optional<TLobbySkin> skin = ReadLobbySkinFile(c.file);
        ASSERT_EQ(skin.has_value(), c.read) << c.name;
        if (!skin)
            continue;
        EXPECT_EQ(skin->PictureCount, c.pictures) << c.name;
        EXPECT_EQ(skin->Sizes[11], 11) << c.name;
        // Places behind the last whole picture must be empty, not filled with the bytes that were
        // left over.
        for (int i = c.pictures; i < 12; ++i)
            EXPECT_TRUE(skin->Pictures[i].isEmpty()) << c.name << " picture " << i;
    }
    // A negative size is what the file says.
    const std::optional<TLobbySkin> negative = ReadLobbySkinFile(Word(0xFFFFFFFF) + sizes.mid(4));
    ASSERT_TRUE(negative);
    // Sizes are signed, so four bytes 0xFF come out as -1 and are handed on; the reader does not
    // correct them.
    EXPECT_EQ(negative->Sizes[0], -1);
}

// ---- Text settings ----

TEST(FontFile, DefaultsAndWhatAFileOfFewerLinesLeaves) {
    // Six lines: character set name, font name and four sizes. Lines that are missing, no number
    // or negative leave 0 or an empty text and not the default font, so a short file differs from
    // having no file. Either line ending is read, and lines past the sixth are ignored.
    EXPECT_EQ(FontFileBytes(DefaultFontSettings()), "Default\r\nTahoma\r\n8\r\n10\r\n8\r\n14\r\n");
    struct Case {
        const char *file;
        TFontSettings font;
    } cases[] = {
        {"Greek\r\nArial\r\n9\r\n11\r\n7\r\n16\r\n", {"Greek", "Arial", 9, 11, 7, 16}},
        {"Greek\nArial\n", {"Greek", "Arial", 0, 0, 0, 0}},
        {"Greek\r\nArial\r\nbig\r\n-1\r\n", {"Greek", "Arial", 0, 0, 0, 0}},
        {"", {}},
        {"A\nB\n1\n2\n3\n4\nextra\n", {"A", "B", 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        TFontSettings font;
        ReadFontFile(c.file, font);
        EXPECT_EQ(font, c.font) << c.file;
    }
    // Starts empty, so the defaults below must have passed through the text form.
    TFontSettings back;
    ReadFontFile(FontFileBytes(DefaultFontSettings()), back);
    EXPECT_EQ(back, DefaultFontSettings());
}

// The first line is the text colour, the second the name colour. A 0 counts as not chosen, the
// same as a missing line or one that is no number, and each colour falls back to green
// independently: "12\n" gives 12 and green.
TEST(ChatColorsFile, ZeroOrMissingColoursAreGreen) {
    struct Case {
        const char *file;
        std::uint32_t text, name;
    } cases[] = {{"0\r\n255\r\n", 0x00FF00, 0x0000FF},
                 {"16711680\r\n65280\r\n", 0xFF0000, 0x00FF00},
                 {"", 0x00FF00, 0x00FF00},
                 {"12\n", 12, 0x00FF00},
                 {"red\r\n-5\r\n", 0x00FF00, 0x00FF00}};
    for (const Case &c : cases) {
        const TChatColors colors = ReadChatColorsFile(c.file);
        EXPECT_EQ(colors.Text, c.text) << c.file;
        EXPECT_EQ(colors.Name, c.name) << c.file;
    }
    // The writer puts the 0 down as given; green takes its place when the file is read, not when
    // it is written.
    EXPECT_EQ(ChatColorsFileBytes(0, 255), "0\r\n255\r\n");
}

TEST(ChatColors, GridIndexAndBackgroundText) {
    struct Case {
        // Sixteen places for the sixteen basic colours. Black is 0, and so is a colour not in the
        // grid, such as 1,2,3, which means the index alone cannot tell the two apart.
        int r, g, b, index;
    } cases[] = {{128, 0, 0, 1},    {0, 128, 0, 2},    {128, 128, 0, 3},    {0, 0, 128, 4},
                 {128, 0, 128, 5},  {0, 128, 128, 6},  {192, 192, 192, 7},  {128, 128, 128, 8},
                 {255, 0, 0, 9},    {0, 255, 0, 10},   {255, 255, 0, 11},   {0, 0, 255, 12},
                 {255, 0, 255, 13}, {0, 255, 255, 14}, {255, 255, 255, 15}, {0, 0, 0, 0},
                 {1, 2, 3, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ColorGridIndex(RGBColor(c.r, c.g, c.b)), c.index)
            << c.r << "," << c.g << "," << c.b;
    // The number holds blue in the high byte and red in the low one, while the page wants red
    // first: 0x336699 has red 99, green 66 and blue 33, hence #996633.
    EXPECT_EQ(ChatBackgroundText(0x336699), "#996633");
    EXPECT_EQ(ChatBackgroundText(0x000000), "#000000");
    EXPECT_EQ(ChatBackgroundText(0x0A0B0C), "#0c0b0a");
}

TEST(HeaderPages, SecondLineCarriesTheBackground) {
    // A page made from nothing has HTML and BODY on one line, unlike a rewritten one, where BODY
    // is the whole second line.
    EXPECT_EQ(HeaderPageBytes("#996633"), "<HTML><BODY bgcolor=\"#996633\" topmargin=\"0\">\r\n");
    const QByteArray body = "<BODY bgcolor=\"#996633\" topmargin=\"0\">";
    struct Case {
        const char *name;
        // The second line is replaced whatever it holds, and the result ends its lines in \r\n,
        // the last one included, even if the page used bare line feeds. A page of one line gets
        // the body as its second; an empty page has no first line to keep, so the body stands
        // alone.
        QByteArray page, rewritten;
    } cases[] = {
        {"three lines", "<HTML>\r\n<BODY>\r\n<P>smile</P>\r\n",
         "<HTML>\r\n" + body + "\r\n<P>smile</P>\r\n"},
        {"line feeds only", "<HTML>\n<BODY bgcolor=x>\nrest", "<HTML>\r\n" + body + "\r\nrest\r\n"},
        {"one line: the body line is appended", "<HTML>", "<HTML>\r\n" + body + "\r\n"},
        {"empty page", "", body + "\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RewriteHeaderPage(c.page, "#996633"), c.rewritten) << c.name;
}

TEST(LobbySkinPathFile, OneLine) {
    EXPECT_EQ(LobbySkinPathFileBytes("/home/u/blue.msk"), "/home/u/blue.msk\r\n");
    // Only the first line is the path; anything after it is ignored, and an empty file gives an
    // empty path.
    EXPECT_EQ(LobbySkinPathFromFile("/home/u/blue.msk\r\nmore\r\n"), "/home/u/blue.msk");
    EXPECT_EQ(LobbySkinPathFromFile(""), "");
}

// ---- Browser and bad words ----

TEST(BrowserKind, FromTheOpenCommandCaseSensitive) {
    // The search is for lower-case parts of the command, so the same program written in capitals
    // gives None. When both names occur, IExplore wins.
    struct Case {
        const char *command, *kind;
    } cases[] = {{"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome", "IExplore"},
                 {"C:\\Netscape\\netscp6.exe \"%1\"", "Netscape"},
                 {"C:\\IEXPLORE.EXE", "None"},
                 {"NETSCAPE.EXE", "None"},
                 {"iexplore netscape", "IExplore"},
                 {"", "None"}};
    for (const Case &c : cases)
        EXPECT_EQ(BrowserKindFromCommand(c.command), QByteArray(c.kind)) << c.command;
}

TEST(BadWords, LowerCaseListAndMatchesInsideWords) {
    QList<QByteArray> words;
    AddBadWord(words, "Abc");
    AddBadWord(words, "abc");
    AddBadWord(words, "ABC");
    // Lowered by the character set's own table and not just A to Z, so the accented letters change
    // as well.
    AddBadWord(words, "\xC9T\xC9"); // ÉTÉ
    EXPECT_EQ(words, (QList<QByteArray>{"abc", "\xE9t\xE9"}));
    struct Case {
        QByteArray text;
        // The index of the matching word in the list, or -1. Words match inside others, so xxABCxx
        // finds abc at 0, but a space within breaks the match, as in "ab c".
        int found;
    } cases[] = {
        {"xxABCxx", 0}, {"fine text", -1}, {"un \xC9T\xC9 chaud", 1}, {"ab c", -1}, {"", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(FindBadWord(words, c.text), c.found) << c.text.constData();
    EXPECT_EQ(FindBadWord({}, "anything"), -1);
    EXPECT_EQ(FindBadWord({QByteArray(), "zz"}, "anything"), -1); // an empty word refuses nothing
    // The empty word is skipped but keeps its place, so zz is reported as 1.
    EXPECT_EQ(FindBadWord({QByteArray(), "zz"}, "a zz b"), 1);
}

TEST(BadWords, AnsiLowerCaseOfTheCharacterSet) {
    // The characters just before and after the two ranges of letters must stay as they are.
    EXPECT_EQ(AnsiLowerCase("AZaz09@[`{"), "azaz09@[`{");
    // Between the accented letters 0xD7, the multiplication sign, has no lower case and stays, as
    // does 0xDF, which is a small letter already.
    EXPECT_EQ(AnsiLowerCase("\xC0\xD6\xD7\xD8\xDE\xDF"), "\xE0\xF6\xD7\xF8\xFE\xDF");
    // These letters do not follow the usual distance of 0x20: 0x8A moves by 0x10 to 0x9A, and 0x9F
    // goes to 0xFF.
    EXPECT_EQ(AnsiLowerCase("\x8A\x8C\x8E\x9F"), "\x9A\x9C\x9E\xFF");
}

// ---- The data module's start-up and services ----

namespace {

// A window known by its object name, the same name dm looks it up by, that notes the calls it gets
// instead of drawing. Several of them share one list, so the order between windows can be checked.
class RecordingWindow : public FakeWindow, public ISkinnedWindow, public ILobbySkinWindow {
public:
    RecordingWindow(const char *name, QStringList &calls) : calls(calls) { setObjectName(name); }
    void ApplySkin() override { calls << objectName(); }
    void SetLobbySkin(const TLobbySkinLook &l) override {
        // Keeps the last look and a count of the calls, because a test must be able to tell "not
        // called again" from "called with the same look".
        look = l;
        ++lobbySkins;
    }
    // Held by reference: the list has to be declared before the windows so that it outlives them.
    QStringList &calls;
    TLobbySkinLook look;
    int lobbySkins = 0;
};

// Leaves Start to the test, so that files can be laid into the program folder first, and Start can
// be called again to play a second run on the same folder.
class Settings : public ProgramFolderFixture {
protected:
    boxes::TScriptedBoxes boxes; // the failed writes' and the bad words' boxes, which never wait
};

} // namespace

TEST_F(Settings, FirstStartWritesTheDefaultFilesByteForByte) {
    Start();
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), DefaultSkinFile());
    EXPECT_EQ(ReadAll(Path("Data/font.dat")), "Default\r\nTahoma\r\n8\r\n10\r\n8\r\n14\r\n");
    // Black, because the header pages take the edits colour, which is 0 in the default skin.
    const QByteArray header = "<HTML><BODY bgcolor=\"#000000\" topmargin=\"0\">\r\n";
    EXPECT_EQ(ReadAll(Path("Data/msg.html")), header);
    EXPECT_EQ(ReadAll(Path("Data/chat.html")), header);
    // The colour file is not part of the first start: green comes from the fallback for a missing
    // file, and nothing is written until the user chooses. The smile page is rewritten when it
    // exists but not created.
    EXPECT_FALSE(QFileInfo::exists(Path("Data/chcol.dat")));
    EXPECT_FALSE(QFileInfo::exists(Path("Data/smile.html")));
    EXPECT_EQ(dm->Skin, TSkinSettings());
    EXPECT_EQ(dm->Font, DefaultFontSettings());
    // 1 is the code for the character set name "Default" on the font file's first line.
    EXPECT_EQ(dm->CharsetCode, 1);
    EXPECT_EQ(dm->ChatTextColor, 0x00FF00u);
    EXPECT_EQ(dm->ChatNameColor, 0x00FF00u);
    EXPECT_EQ(dm->ChatColorIndex(), 10);
    EXPECT_EQ(dm->ChatBackground, "#000000");
    EXPECT_TRUE(dm->SkinBackground.isNull());
    EXPECT_EQ(dm->BrowserKind, "None");
    // A second start reads the files it wrote and leaves them as they are.
    Start();
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), DefaultSkinFile());
    EXPECT_EQ(dm->Skin, TSkinSettings());
    EXPECT_EQ(dm->Font, DefaultFontSettings());
}

TEST_F(Settings, ExistingFilesAreReadAndTheHeaderPagesTakeTheEditsColour) {
    TSkinSettings skin;
    skin.EditsColor = 0x336699;
    skin.ButtonsStyleCode = 4;
    const QByteArray skinFile = SkinFileBytes(skin, BmpOf(Filled(4, 3, Qt::blue)));
    // Capitals on purpose: start-up asks for this file in its own spelling and must find this one
    // instead of writing a default skin next to it.
    WriteAll(Path("Data/DEF.SKN"), skinFile);
    WriteAll(Path("Data/font.dat"), "Greek\r\nArial\r\n");
    WriteAll(Path("Data/chcol.dat"), "0\r\n255\r\n");
    WriteAll(Path("Data/smile.html"), "<HTML>\r\n<BODY>\r\n<IMG src=\"1.gif\">\r\n");
    // The numbered pages show where the rewriting ends: 1 and 20 are changed while 21 keeps its
    // bytes, line feeds included.
    WriteAll(Path("Data/1.html"), "<HTML>");
    WriteAll(Path("Data/20.html"), "<HTML>\n<BODY>\n");
    WriteAll(Path("Data/21.html"), "<HTML>\n<BODY>\n");
    Start();
    EXPECT_EQ(dm->Skin, skin);
    EXPECT_EQ(dm->SkinBackground.size(), QSize(4, 3));
    EXPECT_EQ(dm->SkinBackground.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(ReadAll(Path("Data/DEF.SKN")), skinFile) << "read, not written back";
    // The missing sizes stay 0. The file is not filled up with the default sizes, neither in
    // memory nor on disk.
    EXPECT_EQ(dm->Font, (TFontSettings{"Greek", "Arial", 0, 0, 0, 0}));
    EXPECT_EQ(ReadAll(Path("Data/font.dat")), "Greek\r\nArial\r\n");
    // The code is derived from the name Greek in the font file, not stored there itself.
    EXPECT_EQ(dm->CharsetCode, 161);
    EXPECT_EQ(dm->ChatTextColor, 0x00FF00u);
    EXPECT_EQ(dm->ChatNameColor, 0x0000FFu);
    const QByteArray body = "<BODY bgcolor=\"#996633\" topmargin=\"0\">";
    // These two did not exist and are made new, in the one-line form; the pages below existed, so
    // they keep their first line and get the body as the second.
    EXPECT_EQ(ReadAll(Path("Data/msg.html")), "<HTML>" + body + "\r\n");
    EXPECT_EQ(ReadAll(Path("Data/chat.html")), "<HTML>" + body + "\r\n");
    EXPECT_EQ(ReadAll(Path("Data/smile.html")),
              "<HTML>\r\n" + body + "\r\n<IMG src=\"1.gif\">\r\n");
    EXPECT_EQ(ReadAll(Path("Data/1.html")), "<HTML>\r\n" + body + "\r\n");
    EXPECT_EQ(ReadAll(Path("Data/20.html")), "<HTML>\r\n" + body + "\r\n");
    EXPECT_EQ(ReadAll(Path("Data/21.html")), "<HTML>\n<BODY>\n");
}

TEST_F(Settings, DamagedSkinFileAtStartUpKeepsTheDefaultsForWhatItLacks) {
    struct Case {
        const char *name;
        QByteArray file;
        // Expected after the start: 0x010203 where the file has a whole third colour, otherwise
        // the default 0x2D2B29.
        std::uint32_t formColor;
        std::uint8_t buttonsStyle;
    } cases[] = {
        {"empty", {}, 0x2D2B29, 5},
        {"form colour only", Word(1) + Word(2) + Word(0x010203), 0x010203, 5},
        {"picture count past the end", DefaultSkinFile().left(256) + Word(0x7FFFFFFF) + "BM",
         0x2D2B29, 5},
        {"a picture that is no bitmap", DefaultSkinFile().left(256) + Word(3) + "xyz", 0x2D2B29, 5},
        // A whole bitmap, but wider than a background may be.
        {"a picture 4097 pixels wide",
         [] {
             // Every byte of this picture is in order and its count is right, so it is its width
             // alone that gets it refused.
             const QByteArray bmp = BmpOf(Filled(4097, 1, Qt::red));
             return DefaultSkinFile().left(256) + Word(std::uint32_t(bmp.size())) + bmp;
         }(),
         0x2D2B29, 5},
    };
    for (const Case &c : cases) {
        WriteAll(Path("Data/def.skn"), c.file);
        // Brings dm up anew, so a case does not inherit settings from the previous file.
        Start();
        EXPECT_EQ(dm->Skin.FormColor, c.formColor) << c.name;
        EXPECT_EQ(dm->Skin.ButtonsStyleCode, c.buttonsStyle) << c.name;
        EXPECT_EQ(dm->Skin.BorderWidth, 2) << c.name;
        // A bad picture costs only the background; the settings in front of it are still taken.
        EXPECT_TRUE(dm->SkinBackground.isNull()) << c.name;
        // Start-up writes a default skin only when there is none. A damaged file stays byte for
        // byte, so the user's file is not lost.
        EXPECT_EQ(ReadAll(Path("Data/def.skn")), c.file) << c.name << ": left as it was";
    }
}

TEST_F(Settings, SkinPictureComesAndGoesWithTheFile) {
    Start();
    dm->SkinBackground = Filled(5, 4, Qt::green);
    ASSERT_TRUE(dm->SaveSkinColors(Path("Data/green.skn")));
    // Cleared in memory so that the size and colour checked below can come only from the saved
    // file.
    dm->SkinBackground = QImage();
    dm->LoadSkinColors(Path("Data/green.skn"));
    ASSERT_EQ(dm->SkinBackground.size(), QSize(5, 4));
    EXPECT_EQ(dm->SkinBackground.pixelColor(2, 2), QColor(Qt::green));
    // A skin without a picture after one with: no background.
    dm->LoadSkinColors(Path("Data/def.skn"));
    EXPECT_TRUE(dm->SkinBackground.isNull());
    // A missing file changes nothing.
    dm->Skin.FormColor = 0x123456;
    dm->LoadSkinColors(Path("Data/none.skn"));
    EXPECT_EQ(dm->Skin.FormColor, 0x123456u);
}

// A write that fails part way (here: the file size limit) leaves the old file whole and no
// partial file beside it.
TEST_F(Settings, FailedSkinWriteLeavesTheOldFileWhole) {
    Start();
    const QByteArray before = ReadAll(Path("Data/def.skn"));
    // Even at three bytes a pixel this is 120000 bytes, against a limit of 4096.
    dm->SkinBackground = Filled(200, 200, Qt::green); // a picture far over the limit
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error instead, which is what the test needs to see.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be put back without
    // special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = dm->SaveSkinColors(Path("Data/def.skn"));
    // Limit and handler are put back before the first check, as they hold for the whole process
    // and a check that fails writes output of its own.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), before);
    // The pattern also catches a temporary file named after the target with something appended.
    const QStringList left = QDir(Path("Data")).entryList({"def.skn*"}, QDir::Files);
    EXPECT_EQ(left, QStringList{"def.skn"});
}

TEST_F(Settings, SaveChatColorsWritesWhatItIsGiven) {
    Start();
    // The file gets the 0 as given, while dm at once shows green for it, the same answer a later
    // read would give.
    dm->SaveChatColors(0, 0x0000FF);
    EXPECT_EQ(ReadAll(Path("Data/chcol.dat")), "0\r\n255\r\n");
    EXPECT_EQ(dm->ChatTextColor, 0x00FF00u);
    EXPECT_EQ(dm->ChatNameColor, 0x0000FFu);
    // The colours change places: the text is now 0x0000FF, pure red, which is 9 in the grid, and
    // the name's 0 becomes green.
    dm->SaveChatColors(0x0000FF, 0);
    EXPECT_EQ(dm->ChatColorIndex(), 9);
    // Reads the file back, so the checks below show that writing and reading agree on which line
    // is which.
    dm->LoadChatColors();
    EXPECT_EQ(dm->ChatTextColor, 0x0000FFu);
    EXPECT_EQ(dm->ChatNameColor, 0x00FF00u);
}

// The user chose the colours: a file that cannot be written is named in an error box.
TEST_F(Settings, ChatColoursThatCannotBeWrittenAreToldToTheUser) {
    Start();
    ASSERT_TRUE(QDir(root.path()).mkpath("Data/chcol.dat")); // a folder where the file goes
    dm->SaveChatColors(0x0000FF, 0x00FF00);
    // The next lines look at the first box, so the test stops if there is none.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, boxes::TBoxKind::Error);
    EXPECT_EQ(boxes.shown[0].text, "The file \"Data\\chcol.dat\" could not be written.");
    EXPECT_EQ(dm->ChatTextColor, 0x0000FFu) << "the choice still holds for this run";
}

TEST_F(Settings, LobbySkinPathRoundTrip) {
    Start();
    // No path file exists yet, which reads as an empty path and not as an error.
    EXPECT_EQ(dm->LobbySkinPath(), "");
    // The space in the name must survive, as the path is the whole line.
    ASSERT_TRUE(dm->SaveLobbySkinPath(Path("Skins/blue sky.msk")));
    EXPECT_EQ(dm->LobbySkinPath(), Path("Skins/blue sky.msk"));
}

TEST_F(Settings, ApplySkinToFormsReachesTheFiveWindowsInOrder) {
    Start();
    QStringList calls;
    // The windows are made in another order than the skin is applied, so the expected list cannot
    // come from the order of creation. MsgForm could take a skin but is not one of the five and
    // must get no call.
    RecordingWindow info(FormNames::InfoForm, calls), logon(FormNames::FirstForm, calls),
        console(FormNames::ASD, calls), main(FormNames::MainForm, calls),
        editor(FormNames::SkinForm, calls), other("MsgForm", calls);
    dm->ApplySkinToForms();
    EXPECT_EQ(calls, (QStringList{"SkinForm", "MainForm", "FirstForm", "InfoForm", "ASD"}));
}

TEST_F(Settings, LobbySkinGoesToTheMainWindowAsFarAsTheFileHoldsIt) {
    Start();
    QStringList calls;
    RecordingWindow main(FormNames::MainForm, calls);
    QByteArray file;
    // Sizes 20 to 31, so the first and last values show that all twelve arrived in their places.
    for (int i = 0; i < 12; ++i)
        file += Word(std::uint32_t(20 + i));
    const QByteArray red = BmpOf(Filled(2, 6, Qt::red));
    file += Word(std::uint32_t(red.size())) + red;
    // Three whole bytes that do not decode: the picture keeps its place and counts, but its glyph
    // is null, so those after it do not move up.
    file += Word(3) + "xyz"; // no bitmap
    // Promises 1000 bytes and has five, so reading ends here and GlyphCount is 2.
    file += Word(1000) + "short";
    WriteAll(Path("Data/def.msk"), file);
    EXPECT_TRUE(dm->LoadLobbySkin(Path("Data/def.msk")));
    ASSERT_EQ(main.lobbySkins, 1);
    EXPECT_EQ(main.look.Sizes[0], 20);
    EXPECT_EQ(main.look.Sizes[11], 31);
    EXPECT_EQ(main.look.GlyphCount, 2);
    EXPECT_EQ(main.look.Glyphs[0].size(), QSize(2, 6));
    EXPECT_TRUE(main.look.Glyphs[1].isNull());
    // A file too short for its sizes, or none at all: nothing is set.
    WriteAll(Path("Data/short.msk"), file.left(40));
    EXPECT_FALSE(dm->LoadLobbySkin(Path("Data/short.msk")));
    EXPECT_FALSE(dm->LoadLobbySkin(Path("Data/none.msk")));
    // Still the one call from before: both failed loads left the window's look alone.
    EXPECT_EQ(main.lobbySkins, 1);
}

TEST_F(Settings, BadWordsAreRefusedWithOneMessage) {
    Start();
    // With no words in the list every text passes.
    EXPECT_TRUE(dm->CheckBadWords("anything at all"));
    dm->AddBadWord("abc");
    dm->AddBadWord("ABC");
    // An empty word is stored like any other but matches nothing; if it matched, every text after
    // this line would be refused.
    dm->AddBadWord("");
    EXPECT_EQ(dm->BadWords, (QList<QByteArray>{"abc", ""}));
    EXPECT_TRUE(dm->CheckBadWords("fine"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The text is lowered before the search, and the word counts even in the middle of another.
    EXPECT_FALSE(dm->CheckBadWords("xxABCxx"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, boxes::TBoxKind::Plain);
    EXPECT_EQ(boxes.shown[0].text, "We don't like bad words in our chat! Be careful!");
}

TEST_F(Settings, OpenUrlGoesToTheDesktopsHandler) {
    Start();
    // Puts itself in place as the opener when built and takes itself out when destroyed, so later
    // tests do not call into an object that is gone.
    struct Recorder : vcl::UrlOpener {
        Recorder() { vcl::InstallUrlOpener(this); }
        ~Recorder() override { vcl::InstallUrlOpener(nullptr); }
        bool Open(const QUrl &url) override {
            opened << url.toString();
            return true;
        }
        QStringList opened;
    } urls;
    // The answer says whether anything opened (the favorites' "Go" tells the user when not).
    EXPECT_FALSE(dm->OpenUrl(""));
    EXPECT_TRUE(dm->OpenUrl("http://127.0.0.1/help.html"));
    EXPECT_FALSE(dm->OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(dm->OpenUrl("http://127.0.0.1/a page"));
    EXPECT_EQ(urls.opened, QStringList{"http://127.0.0.1/help.html"});
}

TEST_F(Settings, MachineIdAndMacTextComeFromMInfo) {
    Start();
    QTemporaryDir machine;
    // The trailing space after the model name must be trimmed; otherwise the id would have two
    // spaces in the middle.
    WriteAll(machine.path() + "/proc/cpuinfo", "model name\t: Test CPU \n");
    WriteAll(machine.path() + "/sys/class/dmi/id/board_name", "Board\n");
    // Turns the lookups under /proc and /sys to the temporary folder, so the answer does not
    // depend on the computer running the test.
    dm->MInfo->Root = machine.path();
    // Replaces the query for network adapters with one fixed card, for the same reason.
    dm->MInfo->FetchAdapters = [] {
        return std::optional<QList<sysinfo::TAdapter>>(
            QList<sysinfo::TAdapter>{{"eth0", Bytes({0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF}),
                                      "192.0.2.5", "255.255.255.0", "192.0.2.1"}});
    };
    // Processor name and board name joined by one space.
    EXPECT_EQ(dm->GetMachineId(), "Test CPU Board");
    // The six address bytes in capital hexadecimal, two digits each and no separators, so 0x00 and
    // 0x0C keep their leading zeros.
    EXPECT_EQ(dm->GetMacText(), "000C29ABCDEF");
}
