// Shows the favorites window with a folder tree, records and the thumbnail just captured from a
// page window in front, on a real display, and saves a picture for scripts/screenshot.sh
// favorites. Skipped unless TRELWYN_FAVORITES_SCREENSHOT names the file for the picture.
#include "COMPONENTS/SKIN/SKEdit.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/wire/FavoritesTree.h"
#include "core/wire/FileWrite.h"
#include "core/wire/TableFile.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"
#include "windows/Favorites.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A page in a browser-like window: a tool strip, a heading, a picture and some lines.
class PageWindow : public QWidget {
protected:
    // Paints with fixed offsets plus the current width, so the long bars follow the window's size.
    // The test's page is 560 by 340, and the worked numbers below use that width.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 250, 245));
        p.fillRect(0, 0, width(), 34, QColor(60, 90, 150));
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSize(12);
        f.setBold(true);
        // QPainter keeps its own copy of the font, so a later change to f has no effect until
        // setFont is called again. That is why the call is repeated after each change of size or
        // weight.
        p.setFont(f);
        p.drawText(QRect(12, 0, width() - 24, 34), Qt::AlignVCenter, "Town News");
        p.fillRect(16, 52, 150, 110, QColor(230, 150, 40));
        p.fillRect(40, 80, 100, 60, QColor(250, 210, 90));
        p.setPen(QColor(40, 40, 40));
        f.setPointSize(14);
        p.setFont(f);
        p.drawText(182, 74, "Market day on Saturday");
        f.setBold(false);
        f.setPointSize(10);
        p.setFont(f);
        // At a width of 560 the bars are 360, 320 and 280 pixels long in turn, since i % 3 takes
        // off 0, 40 or 80. This gives the ragged edge of a paragraph.
        for (int i = 0; i < 8; ++i)
            p.fillRect(182, 92 + i * 16, width() - 200 - (i % 3) * 40, 6, QColor(150, 150, 150));
        p.fillRect(16, 180, width() - 32, 2, QColor(60, 90, 150));
        for (int i = 0; i < 6; ++i)
            p.fillRect(16, 196 + i * 16, width() - 48 - (i % 2) * 60, 6, QColor(170, 170, 170));
    }
};

// The store is written to disk first, then the page is brought to the front and captured, and the
// favorites window is shown last. That order matters, because the capture is taken of a page
// window and the favorites window must not cover it yet.
TEST(FavoritesScreenshot, FolderTreeRecordsAndACapturedThumbnail) {
    const QString out = qEnvironmentVariable("TRELWYN_FAVORITES_SCREENSHOT");
    // An unset variable and an empty one both read as an empty string, so both skip the test
    // before any data or window is made.
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_FAVORITES_SCREENSHOT to the file for the picture";
    TestDataModule program;
    ASSERT_TRUE(program.Start({}, {}, TestDataModule::Resources::Without));

    // A store from an earlier run: folders and records, one with a thumbnail.
    ASSERT_TRUE(QDir().mkpath(program.Path() + "/Favorites/Images"));
    // The number before a name is its depth, and the entries run from parent to child: News at 1
    // lies under Favorites at 0, and Local at 2 lies under News. The path Favorites, News is
    // looked up again further down.
    ASSERT_TRUE(
        WriteFileBytes(ProgramPath("Favorites\\tree.dat"), BuildFolderTree({{0, "Favorites"},
                                                                            {1, "News"},
                                                                            {2, "Local"},
                                                                            {1, "Work"},
                                                                            {2, "Tools"},
                                                                            {1, "Recipes"}})));
    MemTable records(favorites::FavoritesTableDesign());
    // The last field holds the folder's name. These three records are in News, which is the count
    // the grid is checked for at the end.
    for (const char *name : {"City Paper", "Weather", "Radio One"})
        records.AppendRecord({QByteArray(name), QByteArray("http://news.example/"),
                              QByteArray("Daily reading"), QByteArray(), QByteArray("News")});
    // This one belongs to Work, so a grid that ignored the chosen folder would show four names and
    // fail the check.
    records.AppendRecord({QByteArray("Bug tracker"), QByteArray("http://tracker.example/"),
                          QByteArray(), QByteArray(), QByteArray("Work")});
    // The table reaches the window through this file alone, so it has to be saved before the form
    // is made.
    ASSERT_TRUE(SaveTableFile(records, ProgramPath("Favorites\\base.dat")));

    PageWindow page;
    page.setWindowFlag(Qt::FramelessWindowHint);
    page.setWindowTitle("Town News - Market day");
    page.setGeometry(24, 24, 560, 340);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    // Activation is a request to the window system and takes effect later. The loop waits until
    // the front window carries the page's title, and the test on front covers the moments when
    // there is none.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto front = screencap::CurrentScreen().FrontWindow();
            return front && front->Title == page.windowTitle();
        },
        kTimeout));
    PaintNow(&page);

    // Ctrl+F12's road: made, adding mode, the capture, then shown in front.
    QPointer<TFavoritesForm> w = new TFavoritesForm;
    w->SetAddingMode(true);
    // Called while the form is still hidden. Once shown, it could be the front window itself.
    w->CaptureBrowserPage();
    ASSERT_FALSE(w->Picture().isNull());
    w->Edit2->setText("http://town.example/market");
    w->move(200, 120);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTreeWidgetItem *news = w->Folder({"Favorites", "News"});
    ASSERT_TRUE(news);
    w->FTree->expandAll();
    w->FTree->setCurrentItem(news);
    // Selecting the item in code involves no mouse event, so the handler is called directly to
    // have the grid filled for News.
    w->FTreeMouseUp();
    ASSERT_EQ(w->GridNames().size(), 3);
    // The page spans 24 to 584 across and 24 to 364 down, so it would lie behind the form placed
    // at 200, 120. It is hidden before the picture is taken.
    page.hide();
    const QPixmap picture = ScreenPicture(w);
    ASSERT_TRUE(picture.save(out));
    // The form is deleted while DM is still set, and the global pointer is cleared after that.
    delete w.data();
    DM = nullptr;
}

} // namespace
