// The send-file dialog and the received-files window under a data module of their own: the
// dialog's statuses against real transfers over loopback (a cut one, one of another size than
// agreed, a list file that cannot be written), and the window's grid and row actions on files
// in "Data\RFiles" (programs refused, other files opened after a question, paths kept inside
// the folder, deletes, copies).
#include "tests/support/ModalLoop.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/Timeout.h"
#include "tests/support/UrlRecorder.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/pub.h"
#include "core/wire/PeerFile.h"
#include "core/wire/TableFile.h"
#include "media/SFileClient.h"
#include "media/SFileServer.h"
#include "media/Table.h"
#include "media/sfile.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/UrlOpener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <QProgressBar>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// qWaitFor runs the event loop between checks. The forms, their sockets and the test share one
// thread, so a plain sleep would keep the awaited change from ever happening.
bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, 2 * kTimeout); }

// A plain POSIX peer on 127.0.0.1 that speaks the markers itself.
class RawPeer {
public:
    ~RawPeer() { Close(); }
    // The kernel completes a loopback connect from the listen backlog, so this blocking call
    // returns before the form's server has run its accept in the event loop.
    bool Connect(quint16 port) {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(FFd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    // Listens on a free port; Accept takes the one connection.
    quint16 Listen() {
        // sin_port stays 0 from the zeroed struct, so the kernel picks the port, and getsockname
        // reads it back into sa. The socket turns non-blocking last, so that Accept can poll it
        // without stopping the event loop.
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        ::bind(FListen, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(FListen, 1);
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&sa), &len);
        ::fcntl(FListen, F_SETFL, O_NONBLOCK);
        return ntohs(sa.sin_port);
    }
    bool Accept() {
        // While nobody has connected, accept gives -1 and the wait goes on. On Linux the accepted
        // socket does not inherit O_NONBLOCK, so Send on it blocks until WaitEof sets the flag.
        return Wait([&] { return (FFd = ::accept(FListen, nullptr, nullptr)) >= 0; });
    }
    // The send blocks the thread that also runs the receiving form, so the bytes must fit the
    // socket buffers. A larger payload would wait for a reader that cannot run.
    void Send(const QByteArray &bytes) const { ::send(FFd, bytes.constData(), bytes.size(), 0); }
    // True once the other side closed (what it sent before is dropped).
    bool WaitEof() const {
        ::fcntl(FFd, F_SETFL, O_NONBLOCK);
        return Wait([&] {
            char buf[4096];
            // recv gives 0 at the orderly end of the stream. A positive count (data, dropped) or
            // -1 (nothing there yet) keeps the wait going.
            return ::recv(FFd, buf, sizeof buf, 0) == 0;
        });
    }
    // Resetting each descriptor to -1 makes a second call harmless: tests close the peer in the
    // middle of a transfer and the destructor calls this again.
    void Close() {
        for (int *fd : {&FFd, &FListen})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

private:
    int FFd = -1;
    int FListen = -1;
};

// Creates the missing parent folders first, so a test can name a path several levels deep. The
// file is closed when f goes out of scope, so the contents can be read back right after the call.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the text "<missing>" and not an empty array, so a comparison
// tells it from an empty file and the failure message names the reason.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Tests call the windows' click handlers directly and then look at what is left: the labels and
// grid, the rows of dm->FileTable, the files under Path(), and the boxes and links recorded by the
// two members below.
class FileForms : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        Start();
    }
    void TearDown() override {
        // QPointer turns null if deleting one window takes another along, and deleting null does
        // nothing, so qDeleteAll cannot delete a window twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFileForm *>(w) || qobject_cast<TFileTableForm *>(w))
                windows << w;
        // The windows go before the base's TearDown, while the fixture they were made under still
        // stands.
        qDeleteAll(windows);
        ProgramFolderFixture::TearDown();
    }
    QString Inbox() const { return Path("Data/RFiles/bob"); }
    // Hidden entries are listed too, so a partial file kept under a dotted name would also show up
    // in the tests that expect an empty folder. A folder that does not exist gives an empty list
    // as well.
    QStringList InboxEntries() const {
        return QDir(Inbox()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A receiving dialog as the dispatcher sets it up, listening on a free port.
    TFileForm *Receiving(const QByteArray &name, const QByteArray &sizeText) {
        auto *form = new TFileForm;
        form->SetUpReceive("bob", name, sizeText, "Receive file", "File size: " + sizeText,
                           "From: bob");
        // The sender's folder has to be there before the form listens, since an arriving file is
        // written into it. The last argument, port 0, lets the system choose; tests read the real
        // port from FileServer->ListeningPort(). TearDown deletes the form if it has not gone by
        // itself.
        EXPECT_TRUE(QDir().mkpath(Inbox()));
        form->ListenForFile(Inbox() + "/", "127.0.0.1", name, sizeText, 0);
        form->show();
        return form;
    }
    TFileTableForm *FilesWindow() {
        // The data module makes its windows by name from this map, so the maker must be registered
        // before ShowSingleWindow. The cast gives null if no such window came, which callers check
        // first.
        dm->WindowMakers[FormNames::RFilesForm] = [] { return new TFileTableForm; };
        return qobject_cast<TFileTableForm *>(dm->ShowSingleWindow(FormNames::RFilesForm));
    }
    // A row of the list and its file in the sender's folder.
    void AddRow(const QByteArray &from, const QByteArray &file, const QByteArray &bytes = "data") {
        // The fields are in the table's order: sender, file name, time, size. The file is written
        // just for plain names, so a row such as ".." / "secret.txt" leaves the disk alone and the
        // test itself must create whatever that row would reach.
        dm->FileTable->AppendRecord({from, file, QByteArray("26.12.26  23:00:00"), "4bytes"});
        if (IsPlainPeerFileName(from) && IsPlainPeerFileName(file))
            ASSERT_TRUE(WriteFile(Path("Data/RFiles/" + QString::fromLatin1(from) + "/" +
                                       QString::fromLatin1(file)),
                                  bytes));
    }

    // Message boxes are recorded in shown and answered from answers, so none of them waits for a
    // user.
    vcl::ScriptedDialogs dialogs;
    UrlRecorder urls;
};

// ---- The send-file dialog ----

TEST_F(FileForms, CutTransferLeavesNothingAndTheDialogSaysSo) {
    TFileForm *form = Receiving("movie.avi", FormatByteSize(5000));
    const quint16 port = quint16(form->FileServer->ListeningPort());
    ASSERT_NE(port, 0);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    // The raw peer sends its markers and the first 1000 of 5000 bytes in one go, without waiting
    // for the receiver's ready marker.
    peer.Send(BeginMarker() + FromMarker("movie.avi") + FileMarker("movie.avi", 5000) +
              QByteArray(1000, 'm'));
    // Waiting for the count proves that the 1000 bytes were taken in before the cut; closing at
    // once would not show that a half-received file is cleaned up. 5000 / 1024 = 4.88, while 1000
    // is below 1024 and stays in bytes.
    ASSERT_TRUE(Wait([&] { return form->Label4->text() == "Received 1000bytes of 4.88Kb"; }))
        << form->Label4->text().toStdString();
    EXPECT_EQ(form->PBar->value(), 1000);
    EXPECT_EQ(form->PBar->maximum(), 5000);
    peer.Close();
    ASSERT_TRUE(Wait([&] { return form->Label4->text() == sfile::kReceiveCut; }));
    EXPECT_TRUE(InboxEntries().isEmpty()) << InboxEntries().join(' ').toStdString();
    // A row stands for a complete file, so a cut transfer must not add one.
    EXPECT_EQ(dm->FileTable->RecordCount(), 0);
}

TEST_F(FileForms, AnotherSizeThanTheAgreedOneIsRefused) {
    TFileForm *form = Receiving("a.txt", "5bytes");
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(quint16(form->FileServer->ListeningPort())));
    // The dialog agreed on "5bytes" but the marker announces 6, and the content really has 6, so
    // the announced size alone is what differs from the agreement.
    peer.Send(BeginMarker() + FromMarker("a.txt") + FileMarker("a.txt", 6) + "123456");
    EXPECT_TRUE(peer.WaitEof()) << "closed without SRReady";
    ASSERT_TRUE(Wait([&] { return form->Label4->text() == sfile::kReceiveCut; }));
    EXPECT_TRUE(InboxEntries().isEmpty());
}

TEST_F(FileForms, ReceivedFileWhoseListCannotBeWrittenIsReported) {
    ASSERT_TRUE(QDir().mkpath(Path("Data/Files.dat"))); // a folder where the file should be
    // The dialog closes after a complete transfer and may be deleted by then, so it is held by a
    // QPointer and the wait below accepts either a null or a hidden form.
    QPointer<TFileForm> form = Receiving("a.txt", "4bytes");
    TSFileClient client;
    client.SetAddress("127.0.0.1");
    client.SetPort(form->FileServer->ListeningPort());
    client.SetFrom("a.txt");
    ASSERT_TRUE(WriteFile(Path("out/a.txt"), "abcd"));
    client.SetFileName(Path("out/a.txt"));
    client.SendFile();
    ASSERT_TRUE(Wait([&] { return client.PauseTimer()->isActive(); }));
    // The client pauses on a timer after connecting. Firing the handler by hand once the timer is
    // active skips the delay and keeps the order connect, pause, send.
    client.PauseTimerTimer();
    ASSERT_TRUE(Wait([&] { return !form || !form->isVisible(); }));
    // Failing to save the list loses neither the file nor its row in memory; the error box comes
    // on top of both.
    EXPECT_EQ(ReadAll(Inbox() + "/a.txt"), "abcd");
    ASSERT_EQ(dm->FileTable->RecordCount(), 1);
    ASSERT_TRUE(Wait([&] { return !dialogs.shown.isEmpty(); }));
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "The file \"Data\\Files.dat\" could not be written.");
}

TEST_F(FileForms, SendingStatuses) {
    auto *form = new TFileForm;
    form->SetUpSend("bob", "127.0.0.1");
    form->show();
    EXPECT_EQ(form->UserLab->text(), "To: bob");
    ASSERT_TRUE(WriteFile(Path("out/report.pdf"), QByteArray(40000, 'r')));
    // OpenD stands in for the file dialog: it returns the chosen path at once, so the click below
    // does not open a modal loop.
    form->OpenD = [&] { return Path("out/report.pdf"); };
    form->SKButton2Click();
    // 40000 / 1024 = 39.0625, shown with two decimals as 39.06Kb.
    EXPECT_EQ(form->Label3->text(), "File size: 39.06Kb");

    // Without the chat connection nothing is sent and "Send" stays enabled.
    form->SendButClick();
    EXPECT_TRUE(form->Label4->text().isEmpty());
    EXPECT_TRUE(form->SendBut->isEnabled());

    // A receiver that takes the first block and goes.
    RawPeer peer;
    const quint16 port = peer.Listen();
    // The click above sent nothing, so the test fills in the address, port and names itself and
    // calls SendFile directly. The peer must already be listening, as its port is needed here.
    form->FileClient->SetAddress("127.0.0.1");
    form->FileClient->SetPort(port);
    form->FileClient->SetFrom("report.pdf");
    form->FileClient->SetFileName(Path("out/report.pdf"));
    form->SendFile();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(Wait([&] { return form->FileClient->PauseTimer()->isActive(); }));
    form->FileClient->PauseTimerTimer();
    EXPECT_EQ(form->Label4->text(), "Connect");
    peer.Send(SRReadyMarker());
    // The first block is 32768 bytes, shown as 32.00Kb. The peer never answers it, so the label
    // stays at this value until the peer closes.
    ASSERT_TRUE(Wait([&] { return form->Label4->text() == "Send 32.00Kb of 39.06Kb"; }))
        << form->Label4->text().toStdString();
    // When sending, the bar counts percent: 32768 of 40000 bytes is 81.92, rounded to 82. The
    // receiving dialog's bar counts bytes instead.
    EXPECT_EQ(form->PBar->value(), 82);
    peer.Close();
    ASSERT_TRUE(Wait([&] { return form->Label4->text() == "Error sending file"; }));
}

// The arrival time fits FileTable's DTime (24) in the usual locales: no time zone's name.
TEST_F(FileForms, ArrivalTimesFitTheirField) {
    const QDateTime when(QDate(2026, 12, 26), QTime(21, 4, 9));
    // The default locale belongs to the whole process, so it is remembered here and put back after
    // the loop. The checks inside are EXPECT and not ASSERT, because an early return would leave
    // the last locale set for later tests.
    const QLocale before;
    for (const char *name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "pl_PL", "pt_BR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QByteArray text = sfile::ArrivalTimeText(when);
        EXPECT_LE(text.size(), 24) << name << ": " << text.toStdString();
        // Minutes and seconds alone are looked for, as the hour reads 21 or 9 depending on the
        // locale's clock.
        EXPECT_TRUE(text.contains("04:09")) << name << ": " << text.toStdString();
    }
    QLocale::setDefault(before);
}

// ---- The received-files window ----

TEST_F(FileForms, ColumnsFitTheGrid) {
    struct Case {
        int height, visibleRows, rows, rowHeight, width;
        bool scrollBar;
        int fileNameWidth;
    };
    // Other columns 140 + 90 + 49 = 279, four visible, a 16 pixel scroll bar; the rows fit
    // while their height stays within 300 - 10 - 22 = 268 pixels.
    const Case cases[] = {
        {300, 10, 5, 20, 500, false, 500 - 279 - 4 - 16},
        {300, 10, 13, 20, 500, false, 500 - 279 - 4 - 16},
        {300, 10, 14, 20, 500, true, 500 - 16 - 279 - 4 - 16},
        {300, 10, 50, 20, 500, true, 500 - 16 - 279 - 4 - 16},
        {300, 10, 0, 20, 200, false, 0}, // never below 0
    };
    for (const Case &c : cases) {
        // Traced with 20 pixel rows: 13 rows take 260 pixels, within 268, so there is no bar and
        // the column gets 500 - 279 - 4 - 16 = 201. 14 rows take 280, so the bar appears and takes
        // 16 more, leaving 185. At width 200 the sum is -99 and is held at 0.
        const filetable::TColumnFit fit = filetable::FitFileNameColumn(
            c.height, c.visibleRows, c.rows, c.rowHeight, c.width, 16, 279, 4);
        EXPECT_EQ(fit.VerticalScrollBar, c.scrollBar) << c.rows << " rows of " << c.rowHeight;
        EXPECT_EQ(fit.FileNameWidth, c.fileNameWidth) << c.rows << " rows of " << c.rowHeight;
    }

    // The window: columns in the order Date, From, File Name, size; a list longer than the grid
    // shows the scroll bar and narrows "File Name" by its width. A row arriving while it is
    // open widens the columns that fit their texts.
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);
    const QByteArray longDate = "Wednesday 31 12 2026  23:59:59";
    dm->FileTable->AppendRecord({QByteArray("bob"), QByteArray("f0.txt"), longDate,
                                 QByteArray("1023.99Kb")});
    // The width is measured against the text as the table stores it, not against longDate: that
    // one has 30 characters and the field holds 24.
    const QFontMetrics cells(w->TableGrid->font());
    EXPECT_GE(w->TableGrid->columnWidth(TFileTableForm::DateColumn),
              cells.horizontalAdvance(QString::fromLatin1(dm->FileTable->Text(0, 2))));
    EXPECT_GT(w->TableGrid->columnWidth(TFileTableForm::SizeColumn),
              cells.horizontalAdvance("1023.99Kb"));
    for (int i = 1; i < 3; ++i)
        AddRow("bob", "f" + QByteArray::number(i) + ".txt");
    EXPECT_EQ(w->windowTitle(), "Received Files");
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    // The header can show columns in another order than the model's, so logicalIndex maps each
    // visible position to its model column before the title is read.
    QHeaderView *header = w->TableGrid->horizontalHeader();
    QStringList titles;
    for (int v = 0; v < 4; ++v)
        titles << w->TableGrid->model()
                      ->headerData(header->logicalIndex(v), Qt::Horizontal)
                      .toString();
    EXPECT_EQ(titles, (QStringList{"Date", "From", "File Name", ""}));
    EXPECT_GE(w->TableGrid->columnWidth(TFileTableForm::SizeColumn), 49);
    // A lambda and not a stored number, so the widths are read at the moment of the check, after
    // rows have arrived and widened the columns.
    auto others = [&] {
        return w->TableGrid->columnWidth(TFileTableForm::DateColumn) +
               w->TableGrid->columnWidth(TFileTableForm::FromColumn) +
               w->TableGrid->columnWidth(TFileTableForm::SizeColumn);
    };
    // Taken with three short rows in the list, before the bar shows; it is the base for the
    // comparison after the list has grown to 60 rows.
    const int wide = w->TableGrid->columnWidth(TFileTableForm::FileNameColumn);
    EXPECT_EQ(w->TableGrid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(wide, w->TableGrid->width() - others() - 4 - 16);
    for (int i = 3; i < 60; ++i)
        AddRow("bob", "f" + QByteArray::number(i) + ".txt");
    EXPECT_EQ(w->TableGrid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The real window takes the bar's width from the style, so the expected difference does too,
    // unlike the fixed 16 in the table of cases. The added rows have short texts, so the other
    // columns keep their widths.
    EXPECT_EQ(w->TableGrid->columnWidth(TFileTableForm::FileNameColumn),
              wide - w->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST_F(FileForms, EscClosesTheWindow) {
    QPointer<TFileTableForm> w = FilesWindow();
    ASSERT_TRUE(w);
    QTest::keyClick(w->TableGrid, Qt::Key_Escape);
    EXPECT_TRUE(Wait([&] {
        // A window closed through deleteLater lives until its deferred delete is delivered.
        // Delivering it by hand on each check makes the QPointer turn null without relying on the
        // nesting level of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_FALSE(Windows().Find(FormNames::RFilesForm));
}

TEST_F(FileForms, RunnableFilesAreKnownByNameContentAndType) {
    struct Case {
        const char *name;
        QByteArray bytes;
        bool runnable;
    };
    // A runnable extension counts in upper or lower case, and a program's first bytes count under
    // a harmless name: "photo.jpg" starting with MZ is runnable. "exe" has no dot, so it is a
    // plain name and not an extension. The ELF literal is split because a hex escape swallows
    // following hex digits, and E is one.
    const Case cases[] = {
        {"setup.exe", "data", true},
        {"SETUP.EXE", "data", true},
        {"tool.com", "data", true},
        {"start.bat", "data", true},
        {"start.cmd", "data", true},
        {"install.msi", "data", true},
        {"script.sh", "data", true},
        {"launcher.desktop", "[Desktop Entry]\nExec=rm -rf ~\n", true},
        {"App.AppImage", "data", true},
        {"game.jar", "data", true},
        {"macro.vbs", "data", true},
        {"run.py", "data", true},
        {"noextension", "\x7F" "ELF\x02\x01\x01", true},
        {"innocent.txt", "#!/bin/sh\necho hi\n", true},
        {"photo.jpg", "MZ\x90\x00", true},
        {"notes.txt", "plain words\n", false},
        {"report.pdf", "%PDF-1.4\n", false},
        {"photo.png", "\x89PNG\r\n\x1a\n", false},
        {"exe", "plain", false},
        {"archive.tar.gz", "\x1f\x8b\x08", false},
    };
    for (const Case &c : cases) {
        const QString path = Path(QString("kinds/") + c.name);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_EQ(filetable::IsRunnableFile(path), c.runnable) << c.name;
    }
}

TEST_F(FileForms, RowPathsStayInsideTheReceivedFilesFolder) {
    ASSERT_TRUE(WriteFile(Path("Data/RFiles/bob/ok.txt"), "x"));
    ASSERT_TRUE(WriteFile(Path("secret.txt"), "secret"));
    // The link has a plain name and lies in the right folder, so checking names is not enough to
    // refuse it; its target has to be looked at. The link "eve" below does the same for a whole
    // sender folder.
    ASSERT_TRUE(QFile::link(Path("secret.txt"), Path("Data/RFiles/bob/link.txt")));
    ASSERT_TRUE(QDir().mkpath(Path("elsewhere")));
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("Data/RFiles/eve")));
    ASSERT_TRUE(QDir().mkpath(Path("Data/RFiles/bob/folder.txt")));
    struct Case {
        QByteArray from, file;
        QString path; // empty: refused
    };
    // A path is given even when the file or the sender's folder does not exist yet (gone.txt,
    // carol), so callers must check for the file themselves. The last case passes its length of 3,
    // as otherwise the array would end at the null byte and become the plain name "a".
    const Case cases[] = {
        {"bob", "ok.txt", Path("Data/RFiles/bob/ok.txt")},
        {"BOB", "OK.TXT", Path("Data/RFiles/bob/ok.txt")}, // resolved without regard to case
        {"bob", "gone.txt", Path("Data/RFiles/bob/gone.txt")},
        {"carol", "new.txt", Path("Data/RFiles/carol/new.txt")},
        {"..", "secret.txt", ""},
        {"bob", "../../../secret.txt", ""},
        {"bob\\..\\..", "secret.txt", ""},
        {"", "ok.txt", ""},
        {"bob", "", ""},
        {"bob", "link.txt", ""},
        {"eve", "x.txt", ""},
        {"bob", "folder.txt", ""},
        {"bob", QByteArray("a\0b", 3), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filetable::RowFilePath(c.from, c.file), c.path)
            << c.from.toStdString() << " / " << c.file.toStdString();
}

TEST_F(FileForms, ExecuteRefusesProgramsAndAsksBeforeOpeningOthers) {
    AddRow("bob", "setup.exe");
    AddRow("bob", "notes.txt");
    AddRow("bob", "photo.jpg");
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);

    w->TableGrid->selectRow(0);
    w->RunOpen1Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, filetable::RunRefusedText("setup.exe"));
    EXPECT_TRUE(urls.opened.isEmpty());
    // Never made executable, whatever it is.
    EXPECT_FALSE(QFileInfo(Path("Data/RFiles/bob/setup.exe")).isExecutable());

    // Answers are used up in order: No goes to notes.txt and Yes to photo.jpg. The refusal of
    // setup.exe was an error box shown before these were set.
    dialogs.answers = {vcl::DialogResult::No, vcl::DialogResult::Yes};
    w->TableGrid->selectRow(1);
    w->RunOpen1Click();
    w->TableGrid->selectRow(2);
    w->RunOpen1Click();
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[1].kind, vcl::DialogKind::Confirmation);
    EXPECT_EQ(dialogs.shown[1].text, "Open the file notes.txt that bob sent you?");
    EXPECT_EQ(dialogs.shown[2].text, "Open the file photo.jpg that bob sent you?");
    // The list holds the photo alone, which shows both that Yes opens the file and that No for
    // notes.txt opened nothing.
    EXPECT_EQ(urls.opened,
              QStringList{QUrl::fromLocalFile(Path("Data/RFiles/bob/photo.jpg")).toString()});
}

TEST_F(FileForms, RowsWhoseNamesAreNotPlainAreShownButRefused) {
    AddRow("..", "secret.txt");
    // AddRow wrote no file for this sender, so the test creates the one the row would reach:
    // Data/RFiles/../secret.txt is Data/secret.txt.
    ASSERT_TRUE(WriteFile(Path("Data/secret.txt"), "keep"));
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->TableGrid->model()->rowCount(), 1);
    // The save dialog is ready to give a target, so if "Copy" went past the name check, copy.txt
    // would appear and the check below would catch it.
    w->SaveDialog1 = [&](const QString &) { return Path("copy.txt"); };
    using Action = void (TFileTableForm::*)();
    for (Action action : {&TFileTableForm::RunOpen1Click, &TFileTableForm::Copy1Click})
        (w->*action)();
    ASSERT_EQ(dialogs.shown.size(), 2);
    for (const auto &box : dialogs.shown)
        EXPECT_EQ(box.text, filetable::NotPlainRowText());
    EXPECT_EQ(ReadAll(Path("Data/secret.txt")), "keep");
    EXPECT_FALSE(QFileInfo::exists(Path("copy.txt")));
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_EQ(dm->FileTable->RecordCount(), 1);
}

TEST_F(FileForms, DeleteRemovesTheFileTheRowAndEmptiesTheList) {
    AddRow("bob", "a.txt");
    AddRow("bob", "b.txt");
    dm->FileTable->AppendRecord({QByteArray("bob"), QByteArray("gone.txt"), QByteArray(), QByteArray()});
    // The list is saved first so that the file exists: its smaller row count and later its absence
    // are then the work of the deletes.
    ASSERT_TRUE(SaveTableFile(*dm->FileTable, Path("Data/Files.dat")));
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);
    w->TableGrid->selectRow(0);
    w->Delete1Click();
    EXPECT_FALSE(QFileInfo::exists(Path("Data/RFiles/bob/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(Path("Data/RFiles/bob/b.txt")));
    MemTable saved;
    // Reading the file into a fresh table shows that the delete rewrote it on disk and did not
    // just change the rows in memory.
    LoadTableFile(saved, Path("Data/Files.dat"));
    EXPECT_EQ(saved.RecordCount(), 2);
    // A row whose file is already gone still goes.
    for (int i = 0; i < 2; ++i) {
        // Row 0 both times, since the rows below move up after a delete: first b.txt, then
        // gone.txt, which never had a file.
        w->TableGrid->selectRow(0);
        w->Delete1Click();
    }
    EXPECT_EQ(dm->FileTable->RecordCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(Path("Data/Files.dat"))) << "an empty list deletes the file";
    w->Delete1Click(); // nothing left: nothing happens
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Delete takes the row away whatever it names, and removes a file only inside the sender's
// folder of the received files: never one a name that is not plain or a linked folder reaches.
TEST_F(FileForms, DeleteTakesAnyRowAwayButNoFileOutsideTheReceivedFiles) {
    ASSERT_TRUE(QDir().mkpath(Path("elsewhere")));
    ASSERT_TRUE(QDir().mkpath(Path("Data/RFiles")));
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("Data/RFiles/eve")));
    struct Case {
        const char *name;
        QByteArray from, file;
        QString written; // a file the row reaches, written before the delete ("": none)
        bool removed;    // whether the delete removes it
    } cases[] = {
        {"plain", "bob", "a.txt", "Data/RFiles/bob/a.txt", true},
        {"climbing file name", "bob", "../x.txt", "Data/RFiles/x.txt", false},
        {"climbing sender", "..", "secret.txt", "Data/secret.txt", false},
        {"linked sender folder", "eve", "x.txt", "elsewhere/x.txt", false},
        {"missing file", "bob", "gone.txt", "", false},
    };
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm->FileTable->EmptyTable();
        // This row stays through the delete. It keeps the list from becoming empty, which would
        // remove Files.dat, and shows that the neighbouring row and its file are left alone.
        AddRow("bob", "keep.txt");
        // Appended directly and not with AddRow, which would write a file of its own for plain
        // names, so that "missing file" really has none and the linked folder is filled through
        // its real path.
        dm->FileTable->AppendRecord({c.from, c.file, QByteArray("26.12.26  23:00:00"), "4bytes"});
        if (!QString(c.written).isEmpty())
            ASSERT_TRUE(WriteFile(Path(c.written), "mine"));
        ASSERT_TRUE(SaveTableFile(*dm->FileTable, Path("Data/Files.dat")));
        // Row 0 is keep.txt, so row 1 is the case's row.
        w->TableGrid->selectRow(1);
        w->Delete1Click();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
        // Boxes are cleared for each case, so an unexpected one is reported under its own case and
        // not again in those that follow.
        dialogs.shown.clear();
        ASSERT_EQ(dm->FileTable->RecordCount(), 1) << "the row goes";
        EXPECT_EQ(dm->FileTable->Text(0, 1), "keep.txt");
        MemTable saved;
        LoadTableFile(saved, Path("Data/Files.dat"));
        EXPECT_EQ(saved.RecordCount(), 1);
        if (!QString(c.written).isEmpty())
            EXPECT_EQ(QFileInfo::exists(Path(c.written)), !c.removed);
        EXPECT_EQ(ReadAll(Path("Data/RFiles/bob/keep.txt")), "data");
        // The linked sender folder must survive as a link: the delete neither follows it nor
        // removes it.
        EXPECT_TRUE(QFileInfo(Path("Data/RFiles/eve")).isSymLink());
    }
}

TEST_F(FileForms, CopyWritesTheWholeFileOrReportsTheFailure) {
    const QByteArray bytes(3 << 20, 'c');
    AddRow("bob", "big.bin", bytes);
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);
    QString preset;
    QString target = Path("copies/big copy.bin");
    ASSERT_TRUE(QDir().mkpath(Path("copies")));
    // The lambda holds target by reference, so changing the variable later changes what the next
    // "Copy" gets: a missing folder, no choice at all, then a new name.
    w->SaveDialog1 = [&](const QString &p) {
        preset = p;
        return target;
    };
    // The copy shows the program's own progress window over this window (no main window),
    // without a parent that could take it along.
    struct ProgressSpy : QObject {
        QStringList titles;
        QList<QPointer<QWidget>> parents;
        QList<QPointer<QWindow>> owners;
        // Installed on the application, the filter sees the events of all its objects in this
        // thread, so it finds the box without the window handing it out. It must note the parent
        // and owner at Show, as the box is gone once Copy1Click returns. Returning false lets the
        // event go on.
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Show)
                if (auto *p = qobject_cast<QProgressDialog *>(o)) {
                    titles << p->windowTitle();
                    parents << p->parentWidget();
                    owners << (p->windowHandle() ? p->windowHandle()->transientParent() : nullptr);
                }
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    w->Copy1Click();
    // Removed before the later copies, so the spy's lists hold the first copy alone, and before
    // spy itself is destroyed.
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(preset, "big.bin");
    // Compared inside EXPECT_TRUE so that a failure does not print three megabytes of content.
    EXPECT_TRUE(ReadAll(target) == bytes);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(spy.titles, QStringList{"Copying file..."});
    ASSERT_EQ(spy.parents.size(), 1);
    EXPECT_EQ(spy.parents[0], nullptr);
    EXPECT_EQ(spy.owners.value(0), w->windowHandle());

    target = Path("no such folder/x.bin");
    w->Copy1Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, filetable::CopyFailedText(target));

    // No target chosen, or a source that is gone: nothing happens.
    target.clear();
    w->Copy1Click();
    ASSERT_TRUE(QFile::remove(Path("Data/RFiles/bob/big.bin")));
    target = Path("copies/again.bin");
    w->Copy1Click();
    EXPECT_FALSE(QFileInfo::exists(target));
    // Still the one box from the failed copy above: neither the cancelled choice nor the missing
    // source adds another.
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// ---- Windows that close while their dialog is up ----

// The send-file dialog closes while its file dialog is up; a file chosen then is taken by no one.
TEST_F(FileForms, SendDialogClosedWhileItsFileDialogIsUp) {
    ASSERT_TRUE(WriteFile(Path("out/report.pdf"), "data"));
    QPointer<TFileForm> form = new TFileForm;
    form->SetUpSend("bob", "127.0.0.1");
    form->show();
    bool wentWhileUp = false;
    QObject scope;
    // This has to be armed before the click: SKButton2Click stays inside the file dialog's own
    // loop until the dialog is answered. OpenD is not set here, so a real QFileDialog comes up for
    // the helper to find.
    modal::AnswerOnceTheWindowIsGone<QFileDialog>(
        &scope, form, wentWhileUp, [&](QFileDialog *dialog) {
            dialog->selectFile(Path("out/report.pdf"));
            static_cast<QDialog *>(dialog)->accept(); // the file dialog's own, as OK does
        });
    form->SKButton2Click();
    EXPECT_TRUE(wentWhileUp);
    // The handler has returned although its form was deleted during the call, so after the dialog
    // it may not touch its members without checking that the form still exists.
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "Copy" whose window closes while the save dialog is up copies nothing.
TEST_F(FileForms, FilesWindowClosedWhileItsSaveDialogIsUp) {
    AddRow("bob", "a.txt");
    QPointer<TFileTableForm> w = FilesWindow();
    ASSERT_TRUE(w);
    // The row is selected and the target folder exists, so the window's going is the one reason
    // left for no copy to appear.
    w->TableGrid->selectRow(0);
    ASSERT_TRUE(QDir().mkpath(Path("copies")));
    const QString target = Path("copies/a copy.txt");
    bool wentWhileUp = false;
    QObject scope;
    modal::AnswerOnceTheWindowIsGone<QFileDialog>(
        &scope, w, wentWhileUp, [&](QFileDialog *dialog) {
            dialog->selectFile(target);
            static_cast<QDialog *>(dialog)->accept(); // the file dialog's own, as OK does
        });
    w->Copy1Click();
    EXPECT_TRUE(wentWhileUp);
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(QFileInfo::exists(target)) << "the copy went with its window";
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The window the copy's progress box stands over goes during the copy (the box runs events):
// the copy goes on whole.
TEST_F(FileForms, CopyOutlivesTheWindowItsBoxStandsOver) {
    const QByteArray bytes(3 << 20, 'c');
    ASSERT_TRUE(WriteFile(Path("big.bin"), bytes));
    auto owner = std::make_unique<QWidget>();
    // The owner is shown and exposed first so that it has a native window for the progress box to
    // stand over.
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    bool wentWhileUp = false;
    QObject scope;
    modal::WhileUp<QProgressDialog>(&scope, [&](QProgressDialog *) {
        // Deletes the owner from within the box's event loop, while CopyWithProgress still runs
        // with the pointer it was given. A box that had the owner as its parent would be deleted
        // along with it.
        owner.reset();
        wentWhileUp = true;
    });
    // Starts as true, so finding false afterwards shows that the copy really wrote its result
    // here.
    bool cancelled = true;
    EXPECT_TRUE(
        filetable::CopyWithProgress(Path("big.bin"), Path("copy.bin"), owner.get(), &cancelled));
    EXPECT_TRUE(wentWhileUp);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(ReadAll(Path("copy.bin")) == bytes);
}

// ---- Pictures for scripts/screenshot.sh files ----

// The send-file dialog during a transfer and the received-files window with a few rows, on a
// real display; skipped unless TRELWYN_FILES_SCREENSHOT names the folder for the pictures.
class FileScreenshot : public FileForms {
protected:
    // Waits until the window is exposed, so that the picture is taken of a laid-out window. The
    // folder in out must exist already, as save does not create it.
    void Save(QWidget *w, const char *name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout)) << name;
        EXPECT_TRUE(w->grab().save(out + "/" + name + ".png")) << name;
    }
    QString out = qEnvironmentVariable("TRELWYN_FILES_SCREENSHOT");
};

TEST_F(FileScreenshot, SendDialogAndReceivedFiles) {
    if (out.isEmpty())
        GTEST_SKIP() << "set TRELWYN_FILES_SCREENSHOT to the folder for the pictures";
    // A transfer under way: the receiver took the first block and waits.
    auto *form = new TFileForm;
    form->SetUpSend("bob", "127.0.0.1");
    ASSERT_TRUE(WriteFile(Path("out/holiday photos.zip"), QByteArray(100000, 'p')));
    form->OpenD = [&] { return Path("out/holiday photos.zip"); };
    form->show();
    form->SKButton2Click();
    RawPeer peer;
    form->FileClient->SetAddress("127.0.0.1");
    form->FileClient->SetPort(peer.Listen());
    form->FileClient->SetFrom("holiday photos.zip");
    form->FileClient->SetFileName(form->FilePath());
    // SendFile is called directly, without the button's handler, so the button is disabled by hand
    // to picture the dialog as it looks during a transfer.
    form->SendBut->setEnabled(false);
    form->SendFile();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(Wait([&] { return form->FileClient->PauseTimer()->isActive(); }));
    form->FileClient->PauseTimerTimer();
    peer.Send(SRReadyMarker());
    // The peer sends nothing after its ready marker, so the transfer rests after the first block
    // and the picture shows a steady state of 32.00Kb of 97.66Kb.
    ASSERT_TRUE(Wait([&] { return form->Label4->text().startsWith("Send "); }));
    Save(form, "sendfile");

    const std::pair<QByteArray, QByteArray> rows[] = {
        {"bob", "holiday photos.zip"},
        {"carol", "minutes 2026-12-20.pdf"},
        {"bob", "recipe.txt"},
        {"dave", QByteArray(28, 'x') + ".doc"},
    };
    // These rows have no files behind them, which is enough for a picture. The size is made up
    // from the name's length: "recipe.txt" has 10 characters, giving 11110 bytes or 10.85Kb. The
    // 32 character name in the last row shows how a long one looks in the grid.
    for (const auto &[from, file] : rows)
        dm->FileTable->AppendRecord(
            {from, file, sfile::ArrivalTimeText(QDateTime(QDate(2026, 12, 26), QTime(21, 4, 9))),
             FormatByteSize(file.size() * 1111)});
    TFileTableForm *w = FilesWindow();
    ASSERT_TRUE(w);
    w->TableGrid->selectRow(1);
    Save(w, "receivedfiles");
}

} // namespace
