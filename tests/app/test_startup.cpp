// Start-up in an empty folder, the tray menu and the roads by which the program ends.
#include "COMPONENTS/SKIN/SKLib.h"
#include "app/Program.h"
#include "core/Data.h"
#include "core/Res.h"
#include "core/pub.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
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

QStringList Tree(const QString &root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next().mid(root.size() + 1));
    entries.sort();
    return entries;
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    void TearDown() override { StopProgram(); }
    bool Start() { return StartProgram({"trelwyn", "--root", root.path()}); }
    void Write(const QString &name, const QByteArray &bytes) {
        QDir(root.path()).mkpath(QFileInfo(root.path() + "/" + name).path());
        QFile f(root.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs the message loop until the program ends; the time it took, or -1 past the limit.
    qint64 RunUntilEnd(int limitMs) {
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
    EXPECT_EQ(Tree(root.path()), (QStringList{"Data", "Data/History", "Data/Icons", "Data/RFiles",
                                              "Data/RoomIcons", "Data/opt.dat", "Data/server.ini",
                                              "Favorites", "WebPages", "WebPages/Images"}));
    QFile opt(root.path() + "/Data/opt.dat");
    ASSERT_TRUE(opt.open(QIODevice::ReadOnly));
    EXPECT_EQ(opt.readAll(), "\r\n");
    EXPECT_EQ(DM->LastAccountIndex, 0);
    EXPECT_EQ(DM->ChatFontName, "Tahoma");
    EXPECT_EQ(DM->TrayIcon->toolTip(), "Chat");
    EXPECT_EQ(DM->ServerPort, 6534);
    EXPECT_EQ(DM->ServerAddress, "127.0.0.1");
    for (MemTable *t :
         {DM->CountryTable, DM->AccountTable, DM->BuddyTable, DM->FileTable, DM->IgnoreTable})
        EXPECT_TRUE(t->IsEmpty()) << t->objectName().toStdString();
    EXPECT_EQ(QApplication::applicationDisplayName(), "Trelwyn");
    EXPECT_FALSE(ResForm->isVisible());
    EXPECT_EQ(DM->SLib->MBStyle(), TSKUIStyle::Protein);
    EXPECT_EQ(DM->SLib->MTStyle(), TSKUIStyle::DeepBlue);
    EXPECT_EQ(DM->SLib->ButtonColor, clSilver);
    EXPECT_FALSE(DM->SLib->ButtonPicture(TSKLib::bsNormal).isNull());
}

TEST_F(Startup, ExistingFilesAreReadAndKept) {
    Write("data/OPT.DAT", "4\r\nkeep\r\n");
    Write("data/Server.ini", "[server]\naddress=127.0.0.2\nchat_port=7001\n");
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
    QImage open(60, 50, QImage::Format_RGB32), locked(61, 50, QImage::Format_RGB32);
    open.fill(Qt::red);
    locked.fill(Qt::green);
    QDir(root.path()).mkpath("Data");
    ASSERT_TRUE(open.save(root.path() + "/Data/rdef.bmp"));
    ASSERT_TRUE(locked.save(root.path() + "/Data/rdeflock.bmp"));
    ASSERT_TRUE(Start());
    EXPECT_NE(DM->RoomImages[0].pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(Startup, TrayCloseEndsTheProgramAfterHalfASecond) {
    ASSERT_TRUE(Start());
    QWidget main;
    main.setObjectName("MainForm");
    main.show();
    QTimer::singleShot(0, [] { DM->Close1->trigger(); });
    const qint64 took = RunUntilEnd(5000);
    ASSERT_GE(took, 0) << "the program did not end";
    EXPECT_EQ(DM->CloseTimer->interval(), 500);
    EXPECT_GE(took, 400); // not at once
}

TEST_F(Startup, TrayShowWithOnlyTheLogonWindowShowsIt) {
    ASSERT_TRUE(Start());
    QPointer<QWidget> logon = vcl::FindForm("FirstForm");
    ASSERT_TRUE(logon) << "start-up shows the logon window";
    logon->hide();
    DM->Show1->trigger();
    EXPECT_TRUE(logon->isVisible());
    DM->Hide1->trigger();
    EXPECT_FALSE(logon->isVisible());
}

TEST_F(Startup, DisconnectRoadClosesTheMainWindowAndOpensAFreshLogon) {
    ASSERT_TRUE(Start());
    int logons = 0;
    QWidget fresh;
    DM->CreateLogonWindow = [&]() -> QWidget * {
        ++logons;
        fresh.setObjectName("FirstForm");
        return &fresh;
    };
    QWidget main;
    main.setObjectName("MainForm");
    main.show();
    // Logged on: the start-up logon window has closed.
    QPointer<QWidget> first = vcl::FindForm("FirstForm");
    ASSERT_TRUE(first);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    DM->WaitTimer->start();
    QElapsedTimer clock;
    clock.start();
    while (logons == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(DM->WaitTimer->interval(), 2000);
    EXPECT_GE(clock.elapsed(), 1500); // not at once
    EXPECT_EQ(logons, 1);
    EXPECT_TRUE(main.property("ClosingForReconnect").toBool());
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_FALSE(DM->WaitTimer->isActive());
}

TEST_F(Startup, FillLobbyBoxesAddsEachLobbyOnce) {
    ASSERT_TRUE(Start());
    QWidget main;
    main.setObjectName("MainForm");
    auto *box = new QComboBox(&main);
    box->setObjectName("GroupBox");
    box->addItem("General Chat");
    DM->FillLobbyBoxes(); // no lobbies yet: nothing happens
    EXPECT_EQ(box->count(), 1);
    DM->LobbyTable->AppendRecord({QByteArray("General Chat"), QByteArray()});
    DM->LobbyTable->AppendRecord({QByteArray("Music"), QByteArray("1")});
    DM->LobbyTable->AppendRecord({QByteArray("music"), QByteArray()});
    DM->FillLobbyBoxes();
    DM->FillLobbyBoxes();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    EXPECT_EQ(items, (QStringList{"General Chat", "Music", "music"}));
}

TEST(ProgramFolder, RootArgumentWinsElseTheExecutableFolder) {
    EXPECT_EQ(ProgramFolderFromArguments({"x", "--root", "/tmp/somewhere"}), "/tmp/somewhere");
    EXPECT_EQ(ProgramFolderFromArguments({"x"}), QCoreApplication::applicationDirPath());
}
