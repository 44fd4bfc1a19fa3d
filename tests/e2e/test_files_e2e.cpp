// Files between two users, the whole road: the program started as its main starts it, logged
// on as alice through its logon window, and bob on a chat connection of our own to the
// loopback test server with the program's own file components. The offers and answers go
// through the test server; the files go from one file component to the other over loopback.
#include "tests/e2e/ProgramRun.h"
#include "tests/support/RawSession.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/wire/TableFile.h"
#include "media/SFileClient.h"
#include "media/SFileServer.h"
#include "media/Table.h"
#include "media/sfile.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"
#include "windows/Main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, 2 * kTimeout); }

// A port of 127.0.0.1 that was free a moment ago: the file port both programs' settings name.
quint16 FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return port;
}

QByteArray RandomBytes(qint64 size) {
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    QRandomGenerator generator(quint32(size) * 7 + 1);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(generator.generate() & 0xFF);
    return out;
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FilesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(bobFolder.isValid());
        TServerSettings settings;
        settings.FilePort = FreePort();
        ASSERT_NE(settings.FilePort, 0);
        filePort = settings.FilePort;
        ASSERT_TRUE(ListenForProgram(server, root.path(), settings));
        ASSERT_TRUE(StartProgram({"trelwyn", "--root", root.path()}));
        started = true;
        ASSERT_TRUE(LogOnThroughWindow("General Chat", "alice", "secret1"));
        ASSERT_TRUE(Wait([] { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); }));
        ASSERT_TRUE(bob.LogOn(server.Port(), "bob", "secret2"));
        // Alice's lobby list knows bob, with the address the server sees.
        ASSERT_TRUE(Wait([] { return DM->LobbyUsers->HasUser("bob"); }));
    }
    void TearDown() override {
        if (started)
            StopProgram();
    }

    static TFileForm *FileForm() { return vcl::FindFormAs<TFileForm>(FormNames::FileForm); }
    static TFileTableForm *FilesWindow() {
        return vcl::FindFormAs<TFileTableForm>(FormNames::RFilesForm);
    }
    QString BobsFile(const QString &name, const QByteArray &bytes) {
        const QString path = bobFolder.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The file client's pause between "Begin" and the announcement, fired once it runs.
    static bool FirePause(TSFileClient &client) {
        if (!Wait([&] { return client.PauseTimer()->isActive(); }))
            return false;
        client.PauseTimerTimer();
        return true;
    }

    QTemporaryDir root, bobFolder;
    testserver::ChatServer server;
    vcl::ScriptedDialogs dialogs;
    TRawSession bob;
    quint16 filePort = 0;
    bool started = false;
};

TEST_F(FilesE2E, AcceptedOfferArrivesWholeAndIsListed) {
    const QByteArray bytes = RandomBytes(100000);
    const QString path = BobsFile("holiday photos.zip", bytes);
    const QByteArray sizeText = FormatByteSize(bytes.size());
    bob.Send(MakeCommand("SFile", {"bob", "alice", "", "", "holiday photos.zip", sizeText}));

    // The box asks; the answer Yes opens the receiving dialog, which listens before it answers.
    ASSERT_TRUE(Wait([] { return FileForm() && FileForm()->isVisible(); }));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "User: bob sending file:holiday photos.zip size: " +
                                         vcl::FromAnsi(sizeText) + ". Do you want receive file?");
    TFileForm *dialog = FileForm();
    EXPECT_EQ(dialog->Label1->text(), "Receive file");
    EXPECT_EQ(dialog->windowTitle(), "Receive file");
    EXPECT_EQ(dialog->UserLab->text(), "From: bob");
    EXPECT_EQ(dialog->Label3->text(), "File size: " + vcl::FromAnsi(sizeText));
    EXPECT_EQ(dialog->FileEdit->text(), "holiday photos.zip");
    EXPECT_FALSE(dialog->FileEdit->isEnabled());
    EXPECT_FALSE(dialog->SendBut->isEnabled());
    ASSERT_TRUE(bob.WaitFor("RFile"));
    EXPECT_EQ(bob.Got("RFile")[0],
              (TRawCommand{"RFile", {"YES", "bob", "alice", "127.0.0.1", "127.0.0.1"}}));

    // Bob's file client sends to the address and port the answer and the settings give.
    TSFileClient client;
    int sent = 0;
    client.OnSend = [&] { ++sent; };
    client.SetAddress("127.0.0.1");
    client.SetPort(filePort);
    client.SetFrom("holiday photos.zip");
    client.SetFileName(path);
    client.SendFile();
    ASSERT_TRUE(FirePause(client));
    ASSERT_TRUE(Wait([&] { return sent == 1 && !FileForm(); })) << "the dialog closes at the end";

    const QString received = root.path() + "/Data/RFiles/bob/holiday photos.zip";
    EXPECT_TRUE(ReadAll(received) == bytes) << "the received file differs";
    ASSERT_EQ(DM->FileTable->RecordCount(), 1);
    EXPECT_EQ(DM->FileTable->Text(0, 0), "bob");
    EXPECT_EQ(DM->FileTable->Text(0, 1), "holiday photos.zip");
    EXPECT_EQ(DM->FileTable->Text(0, 3), sizeText);
    EXPECT_FALSE(DM->FileTable->Text(0, 2).isEmpty());
    // "Data\Files.dat" holds the row, as the next start reads it.
    MemTable saved;
    LoadTableFile(saved, root.path() + "/Data/Files.dat");
    ASSERT_EQ(saved.RecordCount(), 1);
    EXPECT_EQ(saved.Text(0, 1), "holiday photos.zip");
    // The received-files window opened and lists it.
    ASSERT_TRUE(FilesWindow());
    EXPECT_TRUE(FilesWindow()->isVisible());
    EXPECT_EQ(FilesWindow()->windowTitle(), "Received Files");
    QAbstractItemModel *grid = FilesWindow()->TableGrid->model();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->index(0, TFileTableForm::FileNameColumn).data().toString(),
              "holiday photos.zip");
    EXPECT_EQ(grid->index(0, TFileTableForm::FromColumn).data().toString(), "bob");
    EXPECT_EQ(dialogs.shown.size(), 1) << "no other box";
}

TEST_F(FilesE2E, SendingAsksTheOtherUserAndARefusalEnablesSendAgain) {
    const QByteArray bytes = RandomBytes(70000);
    const QString path = bobFolder.path() + "/alice-out/report.pdf";
    ASSERT_TRUE(QDir().mkpath(bobFolder.path() + "/alice-out"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The lobby list's "Send File" opens the dialog for bob.
    ASSERT_TRUE(DM->OpenSendFileWindow);
    DM->OpenSendFileWindow("bob");
    ASSERT_TRUE(Wait([] { return FileForm() && FileForm()->isVisible(); }));
    TFileForm *dialog = FileForm();
    EXPECT_EQ(dialog->windowTitle(), "Send File");
    EXPECT_EQ(dialog->UserLab->text(), "To: bob");
    dialog->OpenD = [&] { return path; };
    QTest::mouseClick(dialog->SKButton2, Qt::LeftButton);
    const QByteArray sizeText = FormatByteSize(bytes.size());
    EXPECT_EQ(dialog->Label3->text(), "File size: " + vcl::FromAnsi(sizeText));
    EXPECT_EQ(dialog->FileEdit->text(), path);

    // Bob refuses.
    QTest::mouseClick(dialog->SendBut, Qt::LeftButton);
    EXPECT_EQ(dialog->Label4->text(), "Sending request. Please wait!");
    EXPECT_FALSE(dialog->SendBut->isEnabled());
    ASSERT_TRUE(bob.WaitFor("SFile"));
    EXPECT_EQ(bob.Got("SFile")[0], (TRawCommand{"SFile",
                                                {"alice", "bob", "127.0.0.1", "127.0.0.1",
                                                 "report.pdf", sizeText}}));
    bob.Send(MakeCommand("RFile", {"NO", "alice", "bob"}));
    ASSERT_TRUE(Wait([&] { return dialog->SendBut->isEnabled(); }));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "User bob don't want receive file!");

    // Bob accepts the second offer: his file server listens, then he answers.
    TSFileServer inbox;
    QList<TReceivedFile> got;
    inbox.OnGetFile = [&](QObject *, const TReceivedFile &f, const QByteArray &,
                          const QByteArray &) { got << f; };
    inbox.SetReceiveFolder(bobFolder.path());
    inbox.SetPeerAddress("127.0.0.1");
    inbox.SetAcceptedName("report.pdf");
    inbox.SetAcceptedSizeText(sizeText);
    inbox.SetPort(filePort);
    ASSERT_EQ(inbox.ListeningPort(), filePort);
    QTest::mouseClick(dialog->SendBut, Qt::LeftButton);
    ASSERT_TRUE(bob.WaitFor("SFile", 2));
    bob.Send(MakeCommand("RFile", {"YES", "alice", "bob", "127.0.0.1", "127.0.0.1"}));
    ASSERT_TRUE(FirePause(*dialog->FileClient));
    ASSERT_TRUE(Wait([&] { return got.size() == 1 && dialog->SendBut->isEnabled(); }));
    EXPECT_EQ(dialog->Label4->text(), "File Sent");
    EXPECT_EQ(dialog->PBar->value(), dialog->PBar->maximum());
    EXPECT_TRUE(ReadAll(got[0].Path) == bytes) << "the sent file differs";
    EXPECT_EQ(dialogs.shown.size(), 1);
}

} // namespace
