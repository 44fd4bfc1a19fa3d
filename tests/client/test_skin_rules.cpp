// The skin editor's rules without its window: the node table and what each node edits, the style
// Save per node, the slider, edit and border width rules, the swatches, the saved skin file's
// name; and the bounds that pictures and skin files from outside are read within.
#include "core/client/SkinEdit.h"
#include "core/client/SkinPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace skinedit;

namespace {

// A row's position is the node's number, and Parent is such a number too: the three rows with
// parent 1 hang under "Form", while -1 marks a top node. The other tests address nodes by these
// numbers (0, 12, 13 and 14 for the styles), so moving a row here means renumbering them there.
TEST(SkinEditorNodes, TheTreeOf22NodesAndWhatEachOneEdits) {
    using A = TNodeAction;
    using Colour = std::uint32_t TSkinSettings::*;
    // The colour is kept as a pointer to a member, not to a value, so one row can be applied both
    // to the skin under test and to the expected one.
    struct Case {
        const char *caption;
        A action;
        int parent;
        Colour colour; // null: the node edits no colour
    } cases[] = {
        {"Main Style", A::StylePanel, -1, nullptr},
        {"Form", A::Nothing, -1, nullptr},
        {"Color", A::ColourPanel, 1, &TSkinSettings::FormColor},
        {"Border color", A::ColourPanel, 1, &TSkinSettings::BorderColor},
        {"Border width", A::SizePanel, 1, nullptr},
        {"Background Image", A::PicturePanel, -1, nullptr},
        {"Buttons color", A::ColourPanel, -1, &TSkinSettings::ButtonsColor},
        {"Buttons font color", A::ColourPanel, -1, &TSkinSettings::ButtonsFontColor},
        {"Edits color", A::ColourPanel, -1, &TSkinSettings::EditsColor},
        {"Edits border color", A::ColourPanel, -1, &TSkinSettings::EditsBorderColor},
        {"Title color", A::ColourPanel, -1, &TSkinSettings::TitleColor},
        {"Label color", A::ColourPanel, -1, &TSkinSettings::LabelColor},
        {"Buttons style", A::StylePanel, -1, nullptr},
        {"Main Menu style", A::StylePanel, -1, nullptr},
        {"Popup menu style", A::StylePanel, -1, nullptr},
        {"Save skin", A::SaveSkin, -1, nullptr},
        {"Load skin", A::LoadSkin, -1, nullptr},
        {"Default skin", A::DefaultSkin, -1, nullptr},
        {"Lobby Skin", A::LobbySkinPanel, -1, nullptr},
        {"Talk button color", A::ColourPanel, -1, &TSkinSettings::TalkButtonColor},
        {"Talk button font color", A::ColourPanel, -1, &TSkinSettings::TalkButtonFontColor},
        {"Menu Font Color", A::ColourPanel, -1, &TSkinSettings::MenuFontColor},
    };
    // The array takes its size from its rows, so a node added to the program without a row here
    // stops the build instead of letting the loop read past the end.
    static_assert(std::size(cases) == kNodeCount);
    for (int i = 0; i < kNodeCount; ++i) {
        const Case &c = cases[i];
        const TNode &node = Nodes()[std::size_t(i)];
        EXPECT_STREQ(node.Caption, c.caption) << i;
        EXPECT_EQ(node.Action, c.action) << c.caption;
        EXPECT_EQ(node.Parent, c.parent) << c.caption;
        TSkinSettings skin;
        // NodeColour answers with a pointer into the skin it was given, so writing through it
        // changes that skin directly.
        std::uint32_t *colour = NodeColour(skin, i);
        // Nodes such as "Form" or "Save skin" must answer null; the loop then moves on, because
        // the checks below write through the pointer.
        if (!c.colour) {
            EXPECT_EQ(colour, nullptr) << c.caption;
            continue;
        }
        // The node's colour is that setting and no other.
        ASSERT_EQ(colour, &(skin.*c.colour)) << c.caption;
        *colour = 0x123456;
        // Comparing whole skins, defaults plus one changed field, also shows that no second
        // setting moved along with the first.
        TSkinSettings expected;
        expected.*c.colour = 0x123456;
        EXPECT_EQ(skin, expected) << c.caption;
    }
    // 22 is one past the last node and -1 is the parent value of the top nodes; both must give
    // null. Dereferencing the unique_ptr yields an lvalue, as a parameter that can be written
    // through needs, and the skin lives until the comparison is done.
    EXPECT_EQ(NodeColour(*std::make_unique<TSkinSettings>(), kNodeCount), nullptr);
    EXPECT_EQ(NodeColour(*std::make_unique<TSkinSettings>(), -1), nullptr);
}

// Main Style hands the chosen code to all four style settings, while the other three style nodes
// set just their own. Choosing 2 on node 0 gives 2, 2, 2, 2 and turns form and border to E7E7E7h;
// the same choice on node 12 changes the buttons code from 5 to 2 and leaves the colours alone.
TEST(SkinEditorStyles, SaveSetsTheCodesOfItsNodeAndMacOSColoursOnTheMainStyleOnly) {
    struct Case {
        const char *name;
        int node;
        int chosen;
        // This tells whether the node has a style to save, not whether anything changed: choice 0
        // on Main Style answers true and leaves every code at its default.
        bool saved;
        std::uint8_t main, buttons, mainMenu, popupMenu;
        std::uint32_t form, border;
    } cases[] = {
        // The defaults: main 3, buttons 5, main menu 1, popup menu 1; form 2D2B29h, border 808080h.
        {"Mac OS on Main Style", 0, 2, true, 2, 2, 2, 2, 0xE7E7E7, 0xE7E7E7},
        {"Win XP on Main Style", 0, 1, true, 1, 1, 1, 1, 0x2D2B29, 0x808080},
        {"Mac OS on Buttons style", 12, 2, true, 3, 2, 1, 1, 0x2D2B29, 0x808080},
        {"Style 2 on Main Menu style", 13, 4, true, 3, 5, 4, 1, 0x2D2B29, 0x808080},
        {"Style 3 on Popup menu style", 14, 5, true, 3, 5, 1, 5, 0x2D2B29, 0x808080},
        {"none chosen on Main Style", 0, 0, true, 3, 5, 1, 1, 0x2D2B29, 0x808080},
        {"Mac OS on Form", 1, 2, false, 3, 5, 1, 1, 0x2D2B29, 0x808080},
        {"Mac OS on Background Image", 5, 2, false, 3, 5, 1, 1, 0x2D2B29, 0x808080},
        {"Mac OS on Lobby Skin", 18, 2, false, 3, 5, 1, 1, 0x2D2B29, 0x808080},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh skin, so a column holding a default value proves that the
        // setting was left untouched.
        TSkinSettings skin;
        EXPECT_EQ(SaveStyle(skin, c.node, c.chosen), c.saved) << c.name;
        EXPECT_EQ(skin.MainStyleCode, c.main) << c.name;
        EXPECT_EQ(skin.ButtonsStyleCode, c.buttons) << c.name;
        EXPECT_EQ(skin.MainMenuStyleCode, c.mainMenu) << c.name;
        EXPECT_EQ(skin.PopupMenuStyleCode, c.popupMenu) << c.name;
        EXPECT_EQ(skin.FormColor, c.form) << c.name;
        EXPECT_EQ(skin.BorderColor, c.border) << c.name;
        // The Mac OS choice recolours form and border but must not reach the buttons' own colour.
        EXPECT_EQ(skin.ButtonsColor, TSkinSettings().ButtonsColor) << c.name;
    }
    // The node's code is what the style panel shows.
    TSkinSettings skin;
    // Node 0 reads the main code and node 12 the buttons code. Node 4, the border width, has no
    // style, so callers must be ready for null.
    EXPECT_EQ(*NodeStyleCode(skin, 0), 3);
    EXPECT_EQ(*NodeStyleCode(skin, 12), 5);
    EXPECT_EQ(NodeStyleCode(skin, 4), nullptr);
}

// The same text is read by two rules. A colour part stops at 255, while a border width keeps the
// low byte: 300 gives 255 and 300 - 256 = 44, and 256 gives 255 and 0. Signs, blanks, letters and
// empty text give 0 in both. Nine digits are still read, but the ten of 1234567890 give 0, not
// their low byte of 210.
TEST(SkinEditorNumbers, SlidersHoldTheirValueAndTheBorderWidthIsOneByte) {
    struct Case {
        const char *text;
        int colourPart;
        int borderWidth;
    } cases[] = {
        {"300", 255, 44},
        {"255", 255, 255},
        {"256", 255, 0},
        {"0", 0, 0},
        {"7", 7, 7},
        {"000000012", 12, 12},
        {"999999999", 255, 255},
        {"1234567890", 0, 0},
        {"-5", 0, 0},
        {"", 0, 0},
        {" 5", 0, 0},
        {"12a", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ColourEditValue(c.text), c.colourPart) << c.text;
        EXPECT_EQ(BorderWidthFromText(c.text), c.borderWidth) << c.text;
    }
    // The slider rule clamps at both ends, so -1 becomes 0 and does not wrap round to 255.
    EXPECT_EQ(SliderValue(-1), 0);
    EXPECT_EQ(SliderValue(1000), 255);
    // Red is the low byte, blue the high one.
    EXPECT_EQ(ColourOfParts(0x11, 0x22, 0x33), 0x332211u);
    // These three undo ColourOfParts: the parts 11h, 22h, 33h packed above come back out of
    // 332211h in the same order.
    EXPECT_EQ(RedOf(0x332211), 0x11);
    EXPECT_EQ(GreenOf(0x332211), 0x22);
    EXPECT_EQ(BlueOf(0x332211), 0x33);
}

TEST(SkinEditorSwatches, TwoRowsOfSevenShowTheSkinColoursInTheirPlaces) {
    // Eight different values, one per setting, make two exchanged swatches visible in the
    // comparison.
    TSkinSettings skin;
    skin.FormColor = 1, skin.BorderColor = 2, skin.ButtonsColor = 3, skin.ButtonsFontColor = 4;
    skin.EditsColor = 5, skin.EditsBorderColor = 6, skin.TitleColor = 7, skin.LabelColor = 8;
    // Places that show no setting hold the plain colour: the last five of the first row and the
    // first of the second, which are indexes 2 to 7.
    const std::uint32_t w = kPlainSwatchColour;
    const std::array<std::uint32_t, kSwatchCount> expected{1, 2, w, w, w, w, w,
                                                           w, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SwatchColours(skin), expected);
}

// Text need not equal its background to be replaced. E8E8E5h on E7E7E7h differs by at most 2 in a
// byte and turns black, whereas 9B9B9Bh differs by 76 and stays. The replacement contrasts with
// the background: black on the light form, white on black.
TEST(SkinEditorTexts, KeepTheirColourUnlessItVanishesOnTheBackground) {
    struct Case {
        const char *name;
        std::uint32_t text, background, shown;
    } cases[] = {
        {"labels of the first start", 0xE8E8E5, 0x2D2B29, 0xE8E8E5},
        {"titles of the first start", 0x9B9B9B, 0x2D2B29, 0x9B9B9B},
        {"labels on the Mac OS form", 0xE8E8E5, 0xE7E7E7, 0x000000},
        {"titles on the Mac OS form", 0x9B9B9B, 0xE7E7E7, 0x9B9B9B},
        {"black on black", 0x000000, 0x000000, 0xFFFFFF},
        {"dark blue on black", 0x400000, 0x000000, 0xFFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LegibleTextColour(c.text, c.background), c.shown) << c.name;
}

// The cut is made at the first dot after the last slash. In "my.skins/blue.theme.old" the folder
// keeps its dot and "blue" gets the new ending; ".hidden" starts with its dot, so nothing is left
// before ".skn". A name without a dot just gains the ending.
TEST(SkinFileNames, TheFileNameFromItsFirstDotBecomesSknAndFoldersKeepTheirDots) {
    struct Case {
        const char *chosen;
        const char *saved;
    } cases[] = {
        {"/home/u/Data/blue.skn", "/home/u/Data/blue.skn"},
        {"/home/u/my.skins/blue.theme.old", "/home/u/my.skins/blue.skn"},
        {"/home/u/my.skins/plain", "/home/u/my.skins/plain.skn"},
        {"/home/u/a.b/c.d.e.f", "/home/u/a.b/c.skn"},
        {"/home/u/x.y/.hidden", "/home/u/x.y/.skn"},
        {"/home/u/night.", "/home/u/night.skn"},
        {"relative.txt", "relative.skn"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SkinFileName(c.chosen), c.saved) << c.chosen;
}

TEST(SkinEditorNamedColours, SixteenNamesWithTheirColourWords) {
    // The size is asserted, not just expected, since the lines below index up to 12 and would read
    // past a shorter table.
    ASSERT_EQ(NamedColours().size(), 16u);
    EXPECT_STREQ(NamedColours()[9].Name, "Red");
    EXPECT_EQ(NamedColours()[9].Colour, 0x0000FFu); // red is the low byte
    EXPECT_STREQ(NamedColours()[12].Name, "Blue");
    EXPECT_EQ(NamedColours()[12].Colour, 0xFF0000u);
}

// ---- Bounds of pictures and files from outside ----

QByteArray BmpOf(int w, int h) {
    // Builds a well-formed bitmap in memory, so the picture test needs no files and can derive its
    // damaged inputs from a good one.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file ending from which Qt could take it.
    img.save(&buffer, "BMP");
    return bytes;
}

// A bitmap whose header claims another size than its pixels hold.
QByteArray WithClaimedSize(QByteArray bmp, std::int32_t w, std::int32_t h) {
    // In a BMP file the width stands at byte 18 and the height at byte 22, both little-endian on
    // any machine. The array came by value and data() detaches it, so the caller's bitmap keeps
    // its true header and can serve further cases.
    qToLittleEndian(w, bmp.data() + 18);
    qToLittleEndian(h, bmp.data() + 22);
    return bmp;
}

TEST(SkinPictures, AreReadWithinTheirBoundsBeforeTheirPixels) {
    // Width and height differ, so a reader that exchanged them would fail the size check at the
    // end.
    const QByteArray small = BmpOf(5, 3);
    struct Case {
        const char *name;
        QByteArray bytes;
        // Size is judged by the header alone: the oversized claims sit on a 5 by 3 file and still
        // give TooLarge. 4096 by 2049 claims 8392704 pixels. A negative height means rows stored
        // top-down and counts by its magnitude, so -3 passes. A claim of 400 by 400 gets past the
        // bounds and then fails for want of pixels.
        TPictureRead result;
    } cases[] = {
        {"a bitmap", small, TPictureRead::Ok},
        {"the largest side", BmpOf(kMaxSkinPictureSide, 2), TPictureRead::Ok},
        {"a side too long", WithClaimedSize(small, kMaxSkinPictureSide + 1, 2),
         TPictureRead::TooLarge},
        {"a top-down bitmap", WithClaimedSize(small, 5, -3), TPictureRead::Ok},
        {"too many pixels", WithClaimedSize(small, 4096, 2049), TPictureRead::TooLarge},
        {"a top-down bitmap too high", WithClaimedSize(small, 2, -(kMaxSkinPictureSide + 1)),
         TPictureRead::TooLarge},
        // The reader refuses such a header itself, before any pixel.
        {"a header of 2 billion pixels", WithClaimedSize(small, 0x7FFFFFFF, 0x7FFFFFFF),
         TPictureRead::NotABitmap},
        {"pixels that the header promises and the file lacks", WithClaimedSize(small, 400, 400),
         TPictureRead::NotABitmap},
        {"cut in its header", small.left(20), TPictureRead::NotABitmap},
        {"not a bitmap", QByteArray("GIF89a and then some bytes"), TPictureRead::NotABitmap},
        {"nothing", QByteArray(), TPictureRead::NotABitmap},
    };
    for (const Case &c : cases) {
        const TSkinPicture picture = ReadSkinPicture(c.bytes);
        EXPECT_EQ(picture.Result, c.result) << c.name;
        // The picture is null exactly when the result is not Ok, so no half-read image comes out
        // beside an error.
        EXPECT_EQ(picture.Picture.isNull(), c.result != TPictureRead::Ok) << c.name;
    }
    const TSkinPicture read = ReadSkinPicture(small);
    EXPECT_EQ(read.Picture.size(), QSize(5, 3));
    // (4, 2) is the last column of the last row, so the pixels were read to their end.
    EXPECT_EQ(read.Picture.pixelColor(4, 2), QColor(Qt::red));
}

TEST(SkinFiles, AreReadWholeOrNotAtAll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ten = dir.filePath("ten.skn"), eleven = dir.filePath("eleven.skn");
    // The two sizes lie on either side of the bound of 10 used below. Each file is closed at the
    // end of its round, which flushes it before it is read.
    for (const auto &[path, size] : {std::pair{ten, 10}, {eleven, 11}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // The bound is inclusive: ten bytes under a bound of 10 are read in full.
    const TWholeFile whole = ReadWholeFile(ten, 10);
    EXPECT_EQ(whole.Result, TFileRead::Ok);
    EXPECT_EQ(whole.Bytes, QByteArray(10, 'x'));
    EXPECT_EQ(ReadWholeFile(eleven, 10).Result, TFileRead::TooLarge);
    // A file that is too large yields no bytes at all, not its first ten, so a cut skin cannot be
    // taken for a whole one.
    EXPECT_TRUE(ReadWholeFile(eleven, 10).Bytes.isEmpty());
    EXPECT_EQ(ReadWholeFile(dir.filePath("missing.skn")).Result, TFileRead::Unreadable);
    // A folder is no file, whatever its name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.skn"));
    EXPECT_EQ(ReadWholeFile(dir.filePath("folder.skn")).Result, TFileRead::Unreadable);
    // The bound of the program: a file one byte above it is refused without being read (it is
    // sparse: its size is all it has).
    const QString huge = dir.filePath("huge.skn");
    {
        // The inner block closes the file before ReadWholeFile opens it by its path.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxSkinFileBytes + 1));
    }
    // Called without a bound, the function falls back on its default, which this file exceeds by
    // one byte.
    EXPECT_EQ(ReadWholeFile(huge).Result, TFileRead::TooLarge);
}

} // namespace
