// The favorites window offscreen over a private program folder: its rules as tables (thumbnail
// numbers and names, folder names as edits end, the capture's offsets), the folder tree and the
// records as the user edits them, the store read back after a restart, and the capture from a
// scripted screen.
#include "tests/support/DispatchFakes.h"
#include "tests/support/ProgramFolderFixture.h"

#include "COMPONENTS/SKIN/MBut.h"
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/DataWindows.h"
#include "core/wire/FavoritesTree.h"
#include "core/wire/TableFile.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Favorites.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace favorites;

namespace {

// ---- Rules ----

struct NumberCase {
    const char *what;
    QList<QByteArray> imgs;
    int deleteRow; // -1: none
    int expected;
};

// The suite adds nothing to the gtest base. It only gives the table below a name and carries one
// NumberCase into each run of the test.
class ThumbnailNumbers : public ::testing::TestWithParam<NumberCase> {};

// The expected numbers follow one rule: begin at record count + 1 and go up while that number's
// .jpg is in use. With 1, 2 and 3.jpg and the second record deleted, two records are left, so the
// search begins at 3, finds 3.jpg taken and ends at 4.
TEST_P(ThumbnailNumbers, SkipTheNamesInUse) {
    const NumberCase &c = GetParam();
    MemTable table(FavoritesTableDesign());
    // Values go in by field position: name, address, description, image, folder. Only the image
    // varies between the records, since the number depends on the image names and the record count
    // alone.
    for (const QByteArray &img : c.imgs)
        table.AppendRecord({QByteArray("n"), QByteArray("u"), QByteArray(), img, QByteArray("F")});
    if (c.deleteRow >= 0) {
        // Delete works on the current record, so the cursor has to be moved first. Rows count from
        // zero: deleteRow 1 removes the second record.
        table.MoveTo(c.deleteRow);
        table.Delete();
    }
    EXPECT_EQ(ThumbnailNumber(table), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailNumbers,
    ::testing::Values(NumberCase{"no record", {}, -1, 1},
                      NumberCase{"second of three deleted: 3.jpg is not overwritten",
                                 {"1.jpg", "2.jpg", "3.jpg"},
                                 1,
                                 4},
                      NumberCase{"count + 1 when free", {"7.jpg", "9.jpg"}, -1, 3},
                      NumberCase{"up past a run in use", {"2.jpg", "3.jpg"}, -1, 4},
                      NumberCase{"other names do not count", {"2.JPG", "2.jpeg", ""}, -1, 4}));

// Two checks of different strength run over the same names. A thumbnail name is digits followed by
// a lower-case .jpg; a plain name only has to be non-empty, free of both kinds of slash and not
// "..". Each thumbnail name in the table is also plain, while notes such as "1.jpg.png" are plain
// without being thumbnails.
TEST(FavoritesNames, OnlyPlainNumberedJpegsAreThumbnailsToDelete) {
    struct Case {
        QByteArray img;
        bool thumbnail, plain;
    };
    const Case cases[] = {
        {"4.jpg", true, true},        {"123.jpg", true, true},    {".jpg", false, true},
        {"a.jpg", false, true},       {"-1.jpg", false, true},    {"1.JPG", false, true},
        {"1.jpg.png", false, true},   {"../1.jpg", false, false}, {"sub/1.jpg", false, false},
        {"..\\1.jpg", false, false},  {"..", false, false},       {"", false, false},
        {"/etc/passwd", false, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(IsThumbnailName(c.img), c.thumbnail) << c.img.constData();
        EXPECT_EQ(IsPlainFileName(c.img), c.plain) << c.img.constData();
    }
}

// Leading tabs carry a folder's level in tree.dat and a line break ends its entry, so neither may
// survive inside a name. Trailing and inner blanks do no harm there and are kept; a name of blanks
// alone becomes empty.
TEST(FavoritesNames, FolderNamesLoseLeadingBlanksAndLineBreaksAsTheirEditEnds) {
    const QList<std::pair<QString, QString>> cases = {
        {"Work", "Work"},         {" Work", "Work"}, {"\t  Work", "Work"}, {"Work  ", "Work  "},
        {"My Links", "My Links"}, {"A\r\nB", "AB"},  {"   ", ""},          {"", ""}};
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(FolderNameFromEdit(typed), kept) << typed.toStdString();
}

struct PlanCase {
    const char *what;
    QRect window;
    QSize client, screen;
    // Holds the bitmap's size, the area of the screen to read and the point in the bitmap where
    // that area's top left corner goes. It is empty when there is nothing to capture.
    std::optional<TCapturePlan> plan;
};

class CapturePlans : public ::testing::TestWithParam<PlanCase> {};

// The rows fit dx = (client width - right edge) / 2 and dy = client height - bottom edge - dx,
// with the edges taken before they are held to the screen. For the window at 100, 60 the edges are
// 300 and 160, so dx = (200 - 300) / 2 = -50 and dy = 100 - 160 + 50 = -10; its corner goes to 100
// - 100 - 50 = -50 across and -10 down.
TEST_P(CapturePlans, FollowTheCaptureRule) {
    const PlanCase &c = GetParam();
    EXPECT_EQ(PlanCapture(c.window, c.client, c.screen), c.plan) << c.what;
}

// The screen for the rows of this table except the last, which passes an empty size. The window
// tests further down use a smaller picture of their own.
const QSize kScreen(1024, 768);

// In the row partly left of the screen the right edge is 150, so dx = (200 - 150) / 2 = 25 and dy
// = -25. The first 50 window columns are off the screen, which moves the target from 25 to 75. The
// area read is bitmap size plus shift, 175 by 75, less those 50 columns: 125 by 75. Tests are
// named by index because gtest allows no blanks or punctuation in a parameter name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapturePlans,
    ::testing::Values(
        PlanCase{"at the origin, no frame: the window as it is", QRect(0, 0, 200, 100),
                 QSize(200, 100), kScreen,
                 TCapturePlan{QSize(200, 100), QRect(0, 0, 200, 100), QPoint(0, 0)}},
        PlanCase{"a frame of 4 and a caption of 26: the client area lands at 0, 0",
                 QRect(0, 0, 208, 130), QSize(200, 100), kScreen,
                 TCapturePlan{QSize(208, 130), QRect(0, 0, 204, 104), QPoint(-4, -26)}},
        PlanCase{"away from the origin: shifted by dx = -50, dy = -10", QRect(100, 60, 200, 100),
                 QSize(200, 100), kScreen,
                 TCapturePlan{QSize(300, 160), QRect(100, 60, 200, 100), QPoint(-50, -10)}},
        PlanCase{"an odd right edge: dx truncates toward zero", QRect(101, 0, 200, 100),
                 QSize(200, 100), kScreen,
                 TCapturePlan{QSize(301, 100), QRect(101, 0, 200, 100), QPoint(-50, 50)}},
        PlanCase{"larger than the screen: held to the screen", QRect(0, 0, 3000, 2000),
                 QSize(3000, 2000), kScreen,
                 TCapturePlan{QSize(1024, 768), QRect(0, 0, 1024, 768), QPoint(0, 0)}},
        PlanCase{"partly left of the screen: only its pixels on the screen",
                 QRect(-50, 0, 200, 100), QSize(200, 100), kScreen,
                 TCapturePlan{QSize(150, 100), QRect(0, 0, 125, 75), QPoint(75, -25)}},
        PlanCase{"wholly right of the screen: nothing", QRect(2000, 0, 100, 100), QSize(100, 100),
                 kScreen, std::nullopt},
        PlanCase{"no client area: nothing", QRect(0, 0, 100, 100), QSize(0, 0), kScreen,
                 std::nullopt},
        PlanCase{"no screen: nothing", QRect(0, 0, 100, 100), QSize(100, 100), QSize(),
                 std::nullopt}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// ---- The window ----

// A screen of grey with a window of known content: its left half red, its right half blue.
QImage ScreenWithWindow(const QRect &window) {
    // This picture is the whole screen for the window tests, so a window at x 5000 lies wholly
    // outside it.
    QImage screen(640, 480, QImage::Format_RGB32);
    screen.fill(QColor(128, 128, 128));
    QPainter p(&screen);
    // Two different halves let a test tell a horizontal shift from a correct picture. The window's
    // width should be even, since each half is width / 2 and an odd column would stay grey.
    p.fillRect(QRect(window.topLeft(), QSize(window.width() / 2, window.height())), Qt::red);
    p.fillRect(
        QRect(window.x() + window.width() / 2, window.y(), window.width() / 2, window.height()),
        Qt::blue);
    return screen;
}

// Compares channel by channel with a margin below 40, which leaves room for the blending that
// scaling brings. Red, blue and black differ by 255 in at least one channel, so the margin can't
// mix them up.
bool Near(QColor got, QColor want) {
    return std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
           std::abs(got.blue() - want.blue()) < 40;
}

// Drives a real TFavoritesForm by calling its handlers directly, with dialogs, screen and opened
// addresses replaced by the members at the end. Most helpers work on the window passed in; the
// Stored and FileBytes helpers read the disk instead and so show only what has already been
// written.
class FavoritesWindowTest : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        Start();
        // The picture and the front window must name the same rectangle, or the colours checked
        // after a capture would lie elsewhere. Client size equals window size, so this window has
        // no frame, and its title becomes the name of a captured page.
        screen.Screen = ScreenWithWindow(QRect(100, 60, 200, 100));
        screen.Front = screencap::TFrontWindow{QRect(100, 60, 200, 100), QSize(200, 100),
                                               QStringLiteral("Example Page")};
    }
    void TearDown() override {
        // The windows go before the base fixture is torn down, while the folder and data they work
        // with are still set up. A window already destroyed leaves a null QPointer, and deleting
        // null does nothing.
        for (QPointer<TFavoritesForm> &w : windows)
            delete w.data();
        ProgramFolderFixture::TearDown();
    }
    // The fixture owns the window through the list, so a test must not delete it. Waiting for
    // exposure makes sure the first show has been handled before the test goes on.
    TFavoritesForm *Open() {
        auto *w = new TFavoritesForm;
        windows.append(w);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    // Closes the window (its store is written) and opens a fresh one, as a restart would.
    TFavoritesForm *Reopen(TFavoritesForm *w) {
        // The order matters: the new window reads the files the old one writes on closing. The
        // result is a different object, so callers replace their pointer and look up tree items
        // again.
        w->close();
        return Open();
    }
    // Setting the current item sends no mouse event, so the handler that follows a click is called
    // by hand. A null folder ends only this helper, not the calling test, because ASSERT returns
    // from the function it stands in.
    void Select(TFavoritesForm *w, QTreeWidgetItem *folder) {
        ASSERT_TRUE(folder);
        w->FTree->setCurrentItem(folder);
        w->FTreeMouseUp();
    }
    // The tree's in-place editor while a folder name is edited.
    QLineEdit *Editor(TFavoritesForm *w) {
        // A closed editor is deleted later through the event loop. Carrying out those deletions
        // first keeps an old editor from being found next to the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QLineEdit *> editors = w->FTree->viewport()->findChildren<QLineEdit *>();
        editors.removeIf([](QLineEdit *e) { return !e->isVisible(); });
        // Anything but exactly one visible editor counts as none, so a caller never types into an
        // arbitrary one of several.
        return editors.size() == 1 ? editors[0] : nullptr;
    }
    // Types a name into the open editor and ends the edit with Enter.
    void TypeName(TFavoritesForm *w, const QString &name) {
        QLineEdit *editor = Editor(w);
        ASSERT_TRUE(editor);
        editor->setText(name);
        // Ending with Enter goes through the view's own commit, so the form sees the edit end as
        // it does for a user. Setting the item's text directly would bypass that.
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes its editor from the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Editor(w); }));
    }
    // The click handler makes a child of the current item, makes it current and opens its editor,
    // so the new item can be read back as the current one before it is named. The item stays the
    // same object through the naming, and the returned pointer is good until the folder is deleted
    // or the window goes.
    QTreeWidgetItem *AddFolder(TFavoritesForm *w, QTreeWidgetItem *parent, const QString &name) {
        w->FTree->setCurrentItem(parent);
        w->AddTreeButClick();
        QTreeWidgetItem *item = w->FTree->currentItem();
        EXPECT_EQ(item->parent(), parent);
        EXPECT_TRUE(parent->isExpanded());
        TypeName(w, name);
        return item;
    }
    // Writes all three fields on each call; leaving out the description clears the memo, so no
    // text from an earlier record is carried into the next.
    void Fill(TFavoritesForm *w, const QString &name, const QString &url,
              const QString &descr = {}) {
        w->Edit1->setText(name);
        w->Edit2->setText(url);
        w->Memo1->setPlainText(descr);
    }
    // The record is filed under the folder selected at that moment, so tests call Select first
    // when the folder matters.
    void AddRecord(TFavoritesForm *w, const QString &name, const QString &url) {
        Fill(w, name, url);
        w->MBut4Click();
    }
    // A file that is missing or can't be opened gives empty bytes, just like an empty file. Where
    // the difference matters the tests ask QFile::exists.
    QByteArray FileBytes(const QString &name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Loads base.dat into a table of its own, apart from the one the window holds in memory, so
    // that a test can tell a change already written from one still pending.
    std::unique_ptr<MemTable> StoredRecords() const {
        auto t = std::make_unique<MemTable>();
        LoadTableFile(*t, Path("Favorites/base.dat"));
        return t;
    }
    // Gives each stored record as name@folder, for example "Inbox@Mail", in file order. The ID
    // field holds the folder's name, not its path.
    QStringList StoredIds() const {
        const auto stored = StoredRecords();
        const MemTable &t = *stored;
        QStringList ids;
        for (int r = 0; r < t.RecordCount(); ++r)
            ids << QString::fromLatin1(t.Text(r, t.FieldIndex("Name")) + "@" +
                                       t.Text(r, t.FieldIndex("ID")));
        return ids;
    }

    // These are built before SetUp and destroyed after TearDown, so the fakes outlast every window
    // made by a test.
    vcl::ScriptedDialogs dialogs;
    screencap::ScopedScreen screen;
    fakes::UrlRecorder urls;
    QList<QPointer<TFavoritesForm>> windows;
};

// Starts with no store on disk. The form must make the image folder itself, begin with a single
// root at level 0, and report -1 as the current record because the root is empty; none of this may
// raise a dialog.
TEST_F(FavoritesWindowTest, FirstShowMakesTheFoldersAndShowsTheRootAlone) {
    TFavoritesForm *w = Open();
    EXPECT_TRUE(QDir(Path("Favorites/Images")).exists());
    EXPECT_EQ(w->Folders(), (QList<TFolderLine>{{0, "Favorites"}}));
    EXPECT_EQ(w->FTree->currentItem(), w->Root());
    EXPECT_EQ(w->Label5->text(), "Favorites");
    EXPECT_EQ(w->windowTitle(), "Favorites");
    EXPECT_EQ(w->MBut3->Caption(), "Go");
    EXPECT_EQ(w->CurrentRecord(), -1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FavoritesWindowTest, FoldersAndRecordsAreThereAfterARestart) {
    TFavoritesForm *w = Open();
    QTreeWidgetItem *work = AddFolder(w, w->Root(), "Work");
    AddFolder(w, work, "Mail");
    AddFolder(w, w->Root(), "Books");
    // AddFolder left Books as the current folder. Without this step the record would not be filed
    // under Work.
    Select(w, work);
    screen.Front.reset();
    AddRecord(w, "Tracker", "http://tracker.example/");
    w = Reopen(w);
    // Each leading tab is one level and lines end in CR LF. Books was added after Work but stands
    // before it, with Mail still under Work: siblings are sorted by name and children move along
    // with their parent.
    EXPECT_EQ(FileBytes("Favorites/tree.dat"),
              QByteArray("Favorites\r\n\tBooks\r\n\tWork\r\n\t\tMail\r\n"));
    EXPECT_EQ(w->Folders(),
              (QList<TFolderLine>{{0, "Favorites"}, {1, "Books"}, {1, "Work"}, {2, "Mail"}}));
    EXPECT_TRUE(w->GridNames().isEmpty()) << "the root holds no record";
    Select(w, w->Folder({"Favorites", "Work"}));
    EXPECT_EQ(w->GridNames(), QStringList{"Tracker"});
    EXPECT_EQ(w->Edit2->text(), "http://tracker.example/");
    EXPECT_EQ(w->Label5->text(), "Work");
}

TEST_F(FavoritesWindowTest, DeletingTheRootAsksNothingASubfolderGoesWithItsSubfolders) {
    TFavoritesForm *w = Open();
    QTreeWidgetItem *work = AddFolder(w, w->Root(), "Work");
    QTreeWidgetItem *mail = AddFolder(w, work, "Mail");
    Select(w, mail);
    AddRecord(w, "Inbox", "http://mail.example/");
    Select(w, work);
    AddRecord(w, "Wiki", "http://wiki.example/");

    // The rows run in order against the same window, so the one that really deletes has to be
    // last.
    struct Case {
        const char *what;
        QStringList folder;
        vcl::DialogResult answer;
        int questions;
        QList<TFolderLine> left;
    };
    const Case cases[] = {
        {"the root: nothing, no question",
         {"Favorites"},
         vcl::DialogResult::Yes,
         0,
         {{0, "Favorites"}, {1, "Work"}, {2, "Mail"}}},
        {"a subfolder answered No: it stays",
         {"Favorites", "Work"},
         vcl::DialogResult::No,
         1,
         {{0, "Favorites"}, {1, "Work"}, {2, "Mail"}}},
        {"a subfolder answered Yes: with its subfolder",
         {"Favorites", "Work"},
         vcl::DialogResult::Yes,
         1,
         {{0, "Favorites"}}},
    };
    for (const Case &c : cases) {
        dialogs.shown.clear();
        // Replaces the list rather than adding to it. The root row asks nothing and leaves its Yes
        // unused, which must not answer the next row's question.
        dialogs.answers = {c.answer};
        w->FTree->setCurrentItem(w->Folder(c.folder));
        w->DelTreeButClick();
        ASSERT_EQ(dialogs.shown.size(), c.questions) << c.what;
        if (c.questions) {
            EXPECT_EQ(dialogs.shown[0].text, "Delete: Work?") << c.what;
        }
        EXPECT_EQ(w->Folders(), c.left) << c.what;
    }
    // The tree is written at once; the records stay filed under the deleted names.
    EXPECT_EQ(FileBytes("Favorites/tree.dat"), QByteArray("Favorites\r\n"));
    // Deleting a folder removes no records: Inbox and Wiki still carry the names Mail and Work,
    // and would show again in any folder given those names.
    EXPECT_EQ(StoredIds(), (QStringList{"Inbox@Mail", "Wiki@Work"}));
    // Qt keeps the current item and the selection apart, so both are cleared to reach the state
    // without a folder.
    w->FTree->setCurrentItem(nullptr);
    w->FTree->clearSelection();
    dialogs.shown.clear();
    w->DelTreeButClick();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no folder selected";
}

// Records are tied to a folder by name alone. Both folders called News therefore show Paper,
// "news" does not, and renaming one of them to Press rewrites the ID of the shared record, which
// leaves the other News empty.
TEST_F(FavoritesWindowTest, FoldersOfOneNameShareRecordsARenameMovesThemAll) {
    TFavoritesForm *w = Open();
    QTreeWidgetItem *a = AddFolder(w, w->Root(), "A");
    QTreeWidgetItem *b = AddFolder(w, w->Root(), "B");
    QTreeWidgetItem *newsA = AddFolder(w, a, "News");
    QTreeWidgetItem *newsB = AddFolder(w, b, "News");
    AddFolder(w, b, "news"); // case counts: another name
    Select(w, newsA);
    AddRecord(w, "Paper", "http://paper.example/");
    Select(w, newsB);
    EXPECT_EQ(w->GridNames(), QStringList{"Paper"});
    Select(w, w->Folder({"Favorites", "B", "news"}));
    EXPECT_TRUE(w->GridNames().isEmpty());

    // A rename in place, through the tree's own editor.
    w->FTree->setCurrentItem(newsB);
    w->Rename1Click();
    TypeName(w, "Press");
    EXPECT_EQ(newsB->text(0), "Press");
    EXPECT_EQ(StoredIds(), QStringList{"Paper@Press"}) << "written at once";
    EXPECT_EQ(w->GridNames(), QStringList{"Paper"});
    Select(w, newsA);
    EXPECT_TRUE(w->GridNames().isEmpty()) << "the other News folder's records moved as well";
}

// The stored IDs must get the stripped name too. If the folder became "Projects" while its record
// kept "  Projects", the record would no longer show in it.
TEST_F(FavoritesWindowTest, AFolderNameWithLeadingBlanksIsStrippedAndReadBackAtItsLevel) {
    TFavoritesForm *w = Open();
    QTreeWidgetItem *work = AddFolder(w, w->Root(), "Work");
    Select(w, work);
    AddRecord(w, "Wiki", "http://wiki.example/");
    w->FTree->setCurrentItem(work);
    w->Rename1Click();
    TypeName(w, "  Projects");
    EXPECT_EQ(work->text(0), "Projects");
    EXPECT_EQ(StoredIds(), QStringList{"Wiki@Projects"});
    w = Reopen(w);
    EXPECT_EQ(w->Folders(), (QList<TFolderLine>{{0, "Favorites"}, {1, "Projects"}}));
    // A name written with a blank by another program reads back one level deeper, without it.
    w->close();
    // Written while no window is open, since closing one writes its own tree over the file. The
    // blank counts like a tab when levels are read: one tab and one space put Play at level 2,
    // under Work.
    ASSERT_TRUE(WriteFileBytes(Path("Favorites/tree.dat"), "Favorites\r\n\tWork\r\n\t Play\r\n"));
    w = Open();
    EXPECT_EQ(w->Folders(), (QList<TFolderLine>{{0, "Favorites"}, {1, "Work"}, {2, "Play"}}));
}

TEST_F(FavoritesWindowTest, ATreeThatStopsLoadingIsKeptAsACopyBeforeItIsOverwritten) {
    // Deep jumps from level 1 to level 3, and an item may be only one level below the one before
    // it. Loading stops there, so Later is lost from the tree as well, although its own level is
    // valid.
    const QByteArray bad = "Favorites\r\n\tWork\r\n\t\t\tDeep\r\n\tLater\r\n";
    ASSERT_TRUE(QDir().mkpath(Path("Favorites")));
    ASSERT_TRUE(WriteFileBytes(Path("Favorites/tree.dat"), bad));
    TFavoritesForm *w = Open();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "Invalid level (3) for item \"Deep\"");
    EXPECT_EQ(w->Folders(), (QList<TFolderLine>{{0, "Favorites"}, {1, "Work"}}));
    w->close();
    EXPECT_EQ(FileBytes("Favorites/tree.dat.bak"), bad);
    EXPECT_EQ(FileBytes("Favorites/tree.dat"), QByteArray("Favorites\r\n\tWork\r\n"));
    // A good tree leaves the copy as it was.
    ASSERT_TRUE(WriteFileBytes(Path("Favorites/tree.dat.bak"), "old copy"));
    Open()->close();
    EXPECT_EQ(FileBytes("Favorites/tree.dat.bak"), QByteArray("old copy"));
}

TEST_F(FavoritesWindowTest, ANewRecordAfterDeletingTheSecondOfThreeGets4Jpg) {
    TFavoritesForm *w = Open();
    w->SetAddingMode(true);
    // The captured picture stays after adding mode is switched off, so each of the following adds
    // has something to save as a thumbnail.
    w->CaptureBrowserPage(); // a picture for the thumbnails
    w->SetAddingMode(false);
    for (const char *name : {"one", "two", "three"})
        AddRecord(w, name, QStringLiteral("http://%1.example/").arg(name));
    for (const char *k : {"1", "2", "3"})
        ASSERT_TRUE(QFile::exists(Path(QStringLiteral("Favorites/Images/%1.jpg").arg(k))));
    const QByteArray third = FileBytes("Favorites/Images/3.jpg");
    // The thumbnails all come from the same picture and could be equal byte for byte. The added
    // mark makes 3.jpg unique, so that writing over it would show.
    ASSERT_TRUE(WriteFileBytes(Path("Favorites/Images/3.jpg"), third + "mark"));

    // Row 1 is the second record. The mouse handler then loads it into the edits, and the delete
    // that follows acts on it.
    w->FGrid->setCurrentIndex(w->FGrid->model()->index(1, 0));
    w->FGridMouseUp();
    ASSERT_EQ(w->Edit1->text(), "two");
    dialogs.answers = {vcl::DialogResult::Yes};
    w->MBut6Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Confirmation);
    EXPECT_EQ(dialogs.shown[0].text, "Delete: two?");
    EXPECT_FALSE(QFile::exists(Path("Favorites/Images/2.jpg")));
    EXPECT_EQ(w->GridNames(), (QStringList{"one", "three"}));

    AddRecord(w, "four", "http://four.example/");
    const MemTable &t = w->Table();
    ASSERT_EQ(t.RecordCount(), 3);
    // Two records were left, so the search began at 3, found 3.jpg in use and went on to 4. The
    // new record is the third row, at index 2.
    EXPECT_EQ(t.Text(2, t.FieldIndex("Img")), "4.jpg");
    EXPECT_TRUE(QFile::exists(Path("Favorites/Images/4.jpg")));
    EXPECT_EQ(FileBytes("Favorites/Images/3.jpg"), third + "mark") << "3.jpg not overwritten";
}

TEST_F(FavoritesWindowTest, AThumbnailIsDeletedOnlyWhenItsNameIsANumberedJpegInTheFolder) {
    ASSERT_TRUE(QDir().mkpath(Path("Favorites/Images")));
    ASSERT_TRUE(WriteFileBytes(Path("victim.jpg"), "keep"));
    ASSERT_TRUE(WriteFileBytes(Path("Favorites/Images/notes.txt"), "keep"));
    ASSERT_TRUE(WriteFileBytes(Path("Favorites/Images/5.jpg"), "thumb"));
    MemTable records(FavoritesTableDesign());
    // Seen from Favorites/Images, "../../victim.jpg" is the file in the program folder itself. The
    // name doubles as the record's name, and the folder is the root, so that all three records
    // show as soon as the window opens.
    for (const char *img : {"../../victim.jpg", "notes.txt", "5.jpg"})
        records.AppendRecord({QByteArray(img), QByteArray("http://x/"), QByteArray(),
                              QByteArray(img), QByteArray("Favorites")});
    ASSERT_TRUE(SaveTableFile(records, Path("Favorites/base.dat")));
    TFavoritesForm *w = Open();
    ASSERT_EQ(w->GridNames().size(), 3);
    // Each delete brings the next record to the front, so three rounds empty the table. All three
    // records go, but only 5.jpg takes its file along.
    for (int i = 0; i < 3; ++i) {
        dialogs.answers = {vcl::DialogResult::Yes};
        w->MBut6Click(); // the first record of the view each time
    }
    EXPECT_TRUE(w->GridNames().isEmpty());
    EXPECT_EQ(FileBytes("victim.jpg"), QByteArray("keep"));
    EXPECT_EQ(FileBytes("Favorites/Images/notes.txt"), QByteArray("keep"));
    EXPECT_FALSE(QFile::exists(Path("Favorites/Images/5.jpg")));
    w->close();
    EXPECT_FALSE(QFile::exists(Path("Favorites/base.dat"))) << "an empty table deletes the file";
}

TEST_F(FavoritesWindowTest, AddNeedsANameAnAddressAndANameOtherThanTheCurrentRecords) {
    TFavoritesForm *w = Open();
    struct Case {
        const char *what;
        QString name, url;
        QStringList grid;
    };
    const Case cases[] = {
        {"no name", "", "http://a/", {}},
        {"no address", "a", "", {}},
        {"added", "a", "http://a/", {"a"}},
        {"the current record's name again", "a", "http://other/", {"a"}},
        {"another name", "b", "http://b/", {"a", "b"}},
        {"the first record stays current after an add: b again is added",
         "b",
         "http://b2/",
         {"a", "b", "b"}},
    };
    // The grid grows from row to row, so their order counts. The name is compared with the current
    // record only, which stays at the first: a second "a" is refused even with another address,
    // while a second "b" is accepted.
    for (const Case &c : cases) {
        AddRecord(w, c.name, c.url);
        EXPECT_EQ(w->GridNames(), c.grid) << c.what;
        if (!c.grid.isEmpty()) {
            EXPECT_EQ(w->CurrentRecord(), 0) << c.what;
        }
    }
}

TEST_F(FavoritesWindowTest, DeleteAndEditInAFolderWithoutRecordsDoNothing) {
    TFavoritesForm *w = Open();
    QTreeWidgetItem *empty = AddFolder(w, w->Root(), "Empty");
    Select(w, w->Root());
    AddRecord(w, "kept", "http://kept/");
    Select(w, empty);
    // The edits hold new text while no record of this folder is current. Edit and delete must then
    // leave the only record alone, although it belongs to the root.
    Fill(w, "changed", "http://changed/");
    w->MBut7Click();
    w->MBut6Click();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    const MemTable &t = w->Table();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Text(0, t.FieldIndex("Name")), "kept");

    // Edit in the folder of the record changes it, written when the window closes.
    Select(w, w->Root());
    Fill(w, "changed", "http://changed/", "new words");
    w->MBut7Click();
    EXPECT_EQ(w->GridNames(), QStringList{"changed"});
    EXPECT_EQ(w->CurrentRecord(), 0);
    // Closing comes before the read because an edit stays in memory until then, unlike a folder
    // rename, which is written at once.
    w->close();
    const auto stored = StoredRecords();
    ASSERT_EQ(stored->RecordCount(), 1);
    EXPECT_EQ(stored->Text(0, stored->FieldIndex("Descr")), "new words");
}

TEST_F(FavoritesWindowTest, GoOpensTheAddressAndAddsInAddingMode) {
    TFavoritesForm *w = Open();
    Fill(w, "site", "http://site.example/");
    w->MBut3Click();
    EXPECT_EQ(urls.opened, QStringList{"http://site.example/"});
    EXPECT_TRUE(w->GridNames().isEmpty());
    Fill(w, "site", "");
    w->MBut3Click();
    EXPECT_EQ(urls.opened.size(), 1) << "no address: nothing";

    // In adding mode the same button files the page instead of opening it: the list of opened
    // addresses stays at one. A successful add also ends the mode and changes the caption from ADD
    // to GO.
    w->SetAddingMode(true);
    w->CaptureBrowserPage();
    EXPECT_EQ(w->MBut3->Caption(), "ADD");
    w->Edit2->setText("http://page.example/");
    w->MBut3Click();
    EXPECT_EQ(w->GridNames(), QStringList{"Example Page"});
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_FALSE(w->AddingMode());
    EXPECT_EQ(w->MBut3->Caption(), "GO");
}

// A capture while a record is shown: the new page is not filed under the shown record's address.
TEST_F(FavoritesWindowTest, ACapturedPageIsNotFiledUnderTheAddressShownBefore) {
    TFavoritesForm *w = Open();
    AddRecord(w, "Old Page", "http://old.example/");
    ASSERT_EQ(w->CurrentRecord(), 0);
    ASSERT_EQ(w->Edit2->text(), "http://old.example/");
    w->SetAddingMode(true);
    w->CaptureBrowserPage();
    EXPECT_EQ(w->Edit1->text(), "Example Page");
    EXPECT_TRUE(w->Edit2->text().isEmpty());
    // Refused for want of an address, and the window stays in adding mode with the captured name
    // kept. That is why the second click, after an address is typed, adds the page instead of
    // opening it.
    w->MBut3Click();
    EXPECT_EQ(w->GridNames(), QStringList{"Old Page"}) << "ADD needs the page's own address";
    w->Edit2->setText("http://new.example/");
    w->MBut3Click();
    EXPECT_EQ(w->GridNames(), (QStringList{"Old Page", "Example Page"}));
    const MemTable &t = w->Table();
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Text(1, t.FieldIndex("Name")), "Example Page");
    EXPECT_EQ(t.Text(1, t.FieldIndex("URL")), "http://new.example/");
    EXPECT_EQ(t.Text(0, t.FieldIndex("URL")), "http://old.example/");
}

// "Go" gives an address without a scheme its scheme, keeps an openable one, and says so when
// nothing can be opened.
TEST_F(FavoritesWindowTest, GoNormalizesTheAddressAndSaysWhenNothingCanBeOpened) {
    TFavoritesForm *w = Open();
    struct Case {
        const char *typed;
        const char *opened; // null: nothing opens and a box says so
    };
    // Outer blanks are trimmed and a missing scheme becomes http, while https and ftp pass
    // unchanged. A blank inside the address or a javascript scheme opens nothing and brings up one
    // box.
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"  www.example.com/a  ", "http://www.example.com/a"},
        {"https://secure.example/", "https://secure.example/"},
        {"ftp://files.example/x", "ftp://files.example/x"},
        {"www.exa mple.com", nullptr},
        {"http://site.example/a page", nullptr},
        {"javascript:alert(1)", nullptr},
    };
    for (const Case &c : cases) {
        // Both recorders keep what earlier rows produced, so they are emptied before each row to
        // let the checks speak of this address alone.
        urls.opened.clear();
        dialogs.shown.clear();
        w->Edit2->setText(QString::fromLatin1(c.typed));
        w->MBut3Click();
        if (c.opened) {
            EXPECT_EQ(urls.opened, QStringList{QString::fromLatin1(c.opened)}) << c.typed;
            EXPECT_TRUE(dialogs.shown.isEmpty()) << c.typed;
        } else {
            EXPECT_TRUE(urls.opened.isEmpty()) << c.typed;
            ASSERT_EQ(dialogs.shown.size(), 1) << c.typed;
            EXPECT_TRUE(dialogs.shown[0].text.startsWith("Can't open the address")) << c.typed;
        }
    }
}

TEST_F(FavoritesWindowTest, TheCaptureShowsTheWindowInFrontShiftedAtAQuarter) {
    TFavoritesForm *w = Open();
    w->Edit2->setText("http://kept.example/");
    // With this kind no browser is asked for the page's address, which leaves the window title as
    // the only source for the name.
    dm->BrowserKind = "None";
    w->SetAddingMode(true);
    w->CaptureBrowserPage();
    // 300 by 160 (the rule's bitmap for a window at 100, 60) at a quarter: 75 by 40; window pixel
    // (x, y) lies at (x - 50, y - 10) of the bitmap.
    const QImage &p = w->Picture();
    ASSERT_EQ(p.size(), QSize(75, 40));
    // Picture pixel (5, 10) is bitmap pixel (20, 40), hence window pixel (70, 50), in the red half
    // that ends at 100. Likewise x 45 gives 180 + 50 = 230, past the width of 200, and y 36 gives
    // 144 + 10 = 154, past the height of 100; the bitmap is black there.
    EXPECT_TRUE(Near(p.pixelColor(5, 10), Qt::red)) << "window x 70";
    EXPECT_TRUE(Near(p.pixelColor(25, 10), Qt::blue)) << "window x 150";
    EXPECT_TRUE(Near(p.pixelColor(45, 10), Qt::black)) << "right of the window";
    EXPECT_TRUE(Near(p.pixelColor(25, 36), Qt::black)) << "below the window";
    // No browser answers: the window's title is the name, the address is not known (the one
    // shown before goes), the description says when.
    EXPECT_EQ(w->Edit1->text(), "Example Page");
    EXPECT_TRUE(w->Edit2->text().isEmpty());
    EXPECT_EQ(w->Memo1->toPlainText(),
              "Added: " + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // In adding mode a click on the tree leaves what was captured.
    Select(w, w->Root());
    EXPECT_EQ(w->Picture().size(), QSize(75, 40));
    EXPECT_EQ(w->Edit1->text(), "Example Page");
    // Add writes the quarter picture as the thumbnail.
    w->Edit2->setText("http://page.example/");
    w->MBut4Click();
    EXPECT_EQ(QImage(Path("Favorites/Images/1.jpg")).size(), QSize(75, 40));
}

TEST_F(FavoritesWindowTest, AFailedGrabLeavesThePictureAsItWas) {
    TFavoritesForm *w = Open();
    w->SetAddingMode(true);
    w->CaptureBrowserPage();
    const QImage before = w->Picture();
    // Without a real picture to begin with, the comparisons below would also pass if a capture
    // never gave any.
    ASSERT_FALSE(before.isNull());
    struct Case {
        const char *what;
        bool fail;
        std::optional<screencap::TFrontWindow> front;
    };
    const Case cases[] = {
        {"the screen cannot be read", true,
         screencap::TFrontWindow{QRect(0, 0, 64, 64), QSize(64, 64), QString()}},
        {"no window in front", false, std::nullopt},
        {"a window off the screen", false,
         screencap::TFrontWindow{QRect(5000, 0, 64, 64), QSize(64, 64), QString()}},
    };
    for (const Case &c : cases) {
        // Both settings are replaced in each row, so a failure set by one does not leak into the
        // next. The third row can read the screen but has no pixel on it, which gives an empty
        // plan.
        screen.Fail = c.fail;
        screen.Front = c.front;
        w->Edit1->setText("typed");
        // Cleared so that the date line found afterwards must come from this capture. The name and
        // description are handled even when no picture could be taken.
        w->Memo1->clear();
        w->CaptureBrowserPage();
        EXPECT_EQ(w->Picture(), before) << c.what;
        EXPECT_EQ(w->Edit1->text(), "typed") << c.what << ": a window without a title";
        EXPECT_TRUE(w->Memo1->toPlainText().startsWith("Added: ")) << c.what;
    }
}

} // namespace
