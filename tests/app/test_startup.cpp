// Start-up in an empty folder, the tray menu and the roads by which the program ends.
#include "COMPONENTS/SKIN/SKLib.h"
#include "app/Program.h"
#include "core/net/ComClient.h"
#include "core/client/Countries.h"
#include "core/client/Data.h"
#include "core/ui/DataUi.h"
#include "core/ui/Res.h"
#include "core/client/pub.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/DispatchFakes.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Lists everything below root as sorted relative paths, since QDirIterator promises no order. The
// extra 1 drops the slash: with root "/tmp/x", "/tmp/x/Data/opt.dat" becomes "Data/opt.dat".
// Hidden entries count too, so a stray dot file would fail an exact comparison.
QStringList Tree(const QString &root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next().mid(root.size() + 1));
    entries.sort();
    return entries;
}

// Each test gets a new fixture and so its own empty folder. TearDown stops the program while root
// and dialogs still exist, because members are destroyed only after it, and it runs even when an
// assertion has ended the test early.
class Startup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    void TearDown() override { StopProgram(); }
    bool Start() { return StartProgram({"trelwyn", "--root", root.path()}); }
    void Write(const QString &name, const QByteArray &bytes) {
        // Creates the parent folder with the case given in name, which lets a test set up "data"
        // instead of "Data".
        QDir(root.path()).mkpath(QFileInfo(root.path() + "/" + name).path());
        QFile f(root.path() + "/" + name);
        // A failure here leaves only this helper; the test itself carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs the message loop until the program ends; the time it took, or -1 past the limit.
    qint64 RunUntilEnd(int limitMs) {
        // Tells the two ways out of exec apart: the guard sets it before quitting, while an
        // ordinary end leaves it false. Whatever is to end the program must already be queued or
        // running on a timer, because exec blocks until then.
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        guard.start(limitMs);
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::exec();
        return timedOut ? -1 : clock.elapsed();
    }
    QTemporaryDir root;
    // Start-up connects to the chat server; a connection message must not block a test.
    vcl::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(Startup, EmptyFolderGetsExactlyTheFoldersAndOptionFile) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(ProgramFolder(), root.path() + "/");
    EXPECT_EQ(Tree(root.path()),
              (QStringList{"Data", "Data/History", "Data/Icons", "Data/RFiles", "Data/RoomIcons",
                           "Data/chat.html", "Data/country.dat", "Data/def.skn", "Data/font.dat",
                           "Data/msg.html", "Data/opt.dat", "Data/server.ini", "Favorites",
                           "WebPages", "WebPages/Images"}));
    QFile opt(root.path() + "/Data/opt.dat");
    ASSERT_TRUE(opt.open(QIODevice::ReadOnly));
    EXPECT_EQ(opt.readAll(), "\r\n");
    EXPECT_EQ(DM->LastAccountIndex, 0);
    EXPECT_EQ(DM->ChatFontName, "Tahoma");
    EXPECT_EQ(TrayIconOf(*DM)->TrayIcon->toolTip(), "Chat");
    EXPECT_EQ(DM->ServerPort, 6534);
    EXPECT_EQ(DM->ServerAddress, "127.0.0.1");
    for (MemTable *t : {DM->AccountTable, DM->BuddyTable, DM->FileTable, DM->IgnoreTable})
        EXPECT_TRUE(t->IsEmpty()) << t->objectName().toStdString();
    // The shipped country table, written for the registration and user information windows.
    EXPECT_EQ(DM->CountryTable->RecordCount(), DefaultCountries().size());
    EXPECT_EQ(QApplication::applicationDisplayName(), "Trelwyn");
    EXPECT_FALSE(ResForm->isVisible());
    EXPECT_EQ(DM->SLib->MBStyle(), TSKUIStyle::Protein);
    EXPECT_EQ(DM->SLib->MTStyle(), TSKUIStyle::DeepBlue);
    EXPECT_EQ(DM->SLib->ButtonColor, 0x7E7E7Eu); // the default skin's buttons colour
    EXPECT_FALSE(DM->SLib->ButtonPicture(TSKLib::bsNormal).isNull());
}

TEST_F(Startup, ExistingFilesAreReadAndKept) {
    // File and folder names differ in case from the ones start-up creates, so on a case-sensitive
    // file system they are found only by a search that ignores case. The second line, "keep",
    // shows whether the file is rewritten.
    Write("data/OPT.DAT", "4\r\nkeep\r\n");
    Write("data/Server.ini", "[server]\naddress=127.0.0.2\nchat_port=7001\n");
    // Both pictures are 60 by 50, the size start-up accepts; plain colours let one pixel show
    // which file landed at which index.
    QImage open(60, 50, QImage::Format_RGB32), locked(60, 50, QImage::Format_RGB32);
    open.fill(Qt::red);
    locked.fill(Qt::green);
    QDir(root.path()).mkpath("data");
    ASSERT_TRUE(open.save(root.path() + "/data/rdef.bmp"));
    ASSERT_TRUE(locked.save(root.path() + "/data/rdeflock.bmp"));
    ASSERT_TRUE(Start());
    EXPECT_EQ(DM->LastAccountIndex, 4);
    EXPECT_EQ(DM->ServerAddress, "127.0.0.2");
    EXPECT_EQ(DM->ServerPort, 7001);
    QFile opt(root.path() + "/data/OPT.DAT");
    ASSERT_TRUE(opt.open(QIODevice::ReadOnly));
    EXPECT_EQ(opt.readAll(), "4\r\nkeep\r\n");
    // The program's folders are the existing ones, whatever their case.
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/Data"));
    ASSERT_EQ(DM->RoomImages.size(), 2);
    EXPECT_EQ(DM->RoomImages[0].pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(DM->RoomImages[1].pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(Startup, RoomPicturesOfTheWrongSizeAreIgnored) {
    // Only the locked picture is a pixel too wide, yet the check is on the open one: a correctly
    // sized picture is left out too when its partner does not fit.
    QImage open(60, 50, QImage::Format_RGB32), locked(61, 50, QImage::Format_RGB32);
    open.fill(Qt::red);
    locked.fill(Qt::green);
    QDir(root.path()).mkpath("Data");
    ASSERT_TRUE(open.save(root.path() + "/Data/rdef.bmp"));
    ASSERT_TRUE(locked.save(root.path() + "/Data/rdeflock.bmp"));
    ASSERT_TRUE(Start());
    EXPECT_NE(DM->RoomImages[0].pixelColor(5, 5), QColor(Qt::red));
}

// Tray "Close": the ticker stops at once and the program goes on until the close timer fires;
// then the hidden main form closes, which ends the program.
TEST_F(Startup, TrayCloseStopsTheTickerAndEndsOnTheCloseTimer) {
    ASSERT_TRUE(Start());
    // Guarded because ending the program may destroy the window; deleting a null pointer at the
    // end does nothing.
    QPointer<fakes::MainWindow> main = new fakes::MainWindow;
    main->show();
    TrayIconOf(*DM)->Close1->trigger();
    EXPECT_EQ(main->tickerStops, 1);
    EXPECT_TRUE(DM->CloseTimer->isActive());
    EXPECT_TRUE(main->isVisible()) << "not at once";
    // Calls the timer's handler directly instead of waiting out its interval. It is queued so that
    // it runs inside exec, since a quit made before the loop starts has no effect.
    QTimer::singleShot(0, [] { DM->CloseTimerTimer(); });
    EXPECT_GE(RunUntilEnd(5000), 0) << "the program did not end";
    EXPECT_FALSE(DM->CloseTimer->isActive());
    delete main.data();
}

TEST_F(Startup, TrayShowWithOnlyTheLogonWindowShowsIt) {
    ASSERT_TRUE(Start());
    // No main window is made in this test, so the tray's show and hide entries have only the logon
    // window to act on.
    QPointer<QWidget> logon = vcl::FindForm("FirstForm");
    ASSERT_TRUE(logon) << "start-up shows the logon window";
    logon->hide();
    TrayIconOf(*DM)->Show1->trigger();
    EXPECT_TRUE(logon->isVisible());
    TrayIconOf(*DM)->Hide1->trigger();
    EXPECT_FALSE(logon->isVisible());
}

// The program's own road after a disconnect: the reconnect timer, fired, closes the main window
// as one closed for the reconnect (the program goes on) and shows a fresh logon window.
TEST_F(Startup, DisconnectRoadClosesTheMainWindowAndOpensAFreshLogon) {
    ASSERT_TRUE(Start());
    int logons = 0;
    // Lives on the stack, so the program may show and close it but must not delete it.
    QWidget fresh;
    DM->CreateLogonWindow = [&]() -> QWidget * {
        ++logons;
        // Named only when the maker runs, so the search for "FirstForm" further down finds the
        // start-up window and not this one.
        fresh.setObjectName("FirstForm");
        return &fresh;
    };
    QPointer<fakes::MainWindow> main = new fakes::MainWindow;
    main->show();
    // Logged on: the start-up logon window has closed.
    QPointer<QWidget> first = vcl::FindForm("FirstForm");
    ASSERT_TRUE(first);
    first->close();
    // No event loop is running here, so the deletion requested by close has to be carried out by
    // hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    DM->MainClientDisconnect(nullptr, DM->MainClient->Socket());
    ASSERT_TRUE(DM->WaitTimer->isActive());
    // Fires the handler by hand, so the test does not depend on the timer's interval.
    DM->WaitTimerTimer();
    EXPECT_FALSE(DM->WaitTimer->isActive());
    EXPECT_EQ(logons, 1);
    // The window must still exist at this point, closed but not yet deleted, because the next line
    // reads its flag.
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->closedForReconnect);
    EXPECT_TRUE(fakes::WindowGone(main));
    EXPECT_TRUE(fresh.isVisible());
    // The hidden main form is still there, which shows that this road did not end the program.
    EXPECT_NE(ResForm, nullptr);
}

// Both cases pass a program name first, as a real argument list does; the second has no --root and
// so falls back to the executable's folder.
TEST(ProgramFolder, RootArgumentWinsElseTheExecutableFolder) {
    EXPECT_EQ(ProgramFolderFromArguments({"x", "--root", "/tmp/somewhere"}), "/tmp/somewhere");
    EXPECT_EQ(ProgramFolderFromArguments({"x"}), QCoreApplication::applicationDirPath());
}
