// A chat view's picture queue against real web servers on 127.0.0.1 (the test server's picture
// port, and python's http.server): cached pictures shown without a fetch, fetched ones shown and
// saved, a missing picture or a silent server giving up its row, one cached file for two
// addresses of one file name, a picture twice in a line, local-file sources that are never read
// from their own path, long sources fetched whole, the cache-name rule and unreadable pictures,
// pictures cut short or given up that are never kept. Then the lobby window's own road: a smiley
// in a received line becomes the served picture.
#include "tests/support/FileWatch.h"
#include "tests/support/TestDataModule.h"
#include "tests/support/Timeout.h"

#include "core/client/ChatImages.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/net/HttpGet.h"
#include "core/ui/Res.h"
#include "core/wire/ServerIni.h"
#include "core/wire/Smileys.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/PictureServer.h"
#include "windows/ChatPictures.h"
#include "windows/ChatView.h"
#include "windows/Main.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using ChatImages::TLocalFiles;

namespace {

const QString kPictures = QStringLiteral(TRELWYN_BINARY_DIR "/testserver/pictures");

QByteArray FileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Served(const QString &name) { return FileBytes(kPictures + "/" + name); }

QImage Picture(const QString &name) { return ChatImages::DecodeChatPicture(Served(name)); }

QString Img(const QString &src) { return "<img src=\"" + src + "\">"; }

class ChatPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        ASSERT_TRUE(QDir(root.path()).mkpath("WebPages/Images"));
        web.Folder = kPictures;
        ASSERT_TRUE(web.Listen(0));
        view.resize(400, 300);
        view.OnImageRequest = [this](const QString &source) {
            return queue ? queue->ChMemoImageRequest(source) : QImage();
        };
        Make(TLocalFiles::FileThreeSlashes);
    }
    void TearDown() override { queue.reset(); }
    void Make(TLocalFiles files, quint16 port = 0) {
        queue = std::make_unique<TChatPictureQueue>(&view, files, nullptr);
        queue->ChMemoGet->SetPort(port ? port : web.Port());
        queue->ServerHost = "127.0.0.1";
    }
    QString Cache(const QString &name = QString()) const {
        return root.path() + "/WebPages/Images" + (name.isEmpty() ? QString() : "/" + name);
    }
    QStringList CacheFiles() const { return QDir(Cache()).entryList(QDir::Files); }
    // Runs the queue until it is empty and its last picture is shown: the step timer is fired as
    // soon as it is started, the fetches answer over the network, the reads on the worker.
    bool Drain() {
        return QTest::qWaitFor(
            [&] {
                if (queue->ChMemoGetTimer->isActive())
                    queue->ChMemoGetTimerTimer();
                return queue->ChMemoSrcTable->IsEmpty() && !queue->Reading();
            },
            kTimeout);
    }
    QList<QImage> Shown(int line = -1) const {
        return view.ShownImages(line < 0 ? view.LineCount() - 1 : line);
    }

    QTemporaryDir root;
    testserver::PictureServer web;
    ThtmlLite view;
    std::unique_ptr<TChatPictureQueue> queue;
};

TEST_F(ChatPicturesTest, ACachedPictureShowsWithoutAFetchAndAFetchedOneIsSaved) {
    // The cache holds "lake.jpg" (with the badge's picture in it): shown from there.
    ASSERT_TRUE(QFile::copy(kPictures + "/badge.bmp", Cache("lake.jpg")));
    view.AppendLine(Img("http://127.0.0.1/pictures/lake.jpg") + " and " +
                    Img("http://127.0.0.1/pictures/balloon.gif"));
    EXPECT_EQ(queue->ChMemoSrcTable->RecordCount(), 2);
    EXPECT_TRUE(queue->ChMemoGetTimer->isActive());
    EXPECT_EQ(queue->ChMemoGetTimer->interval(), 50);
    EXPECT_EQ(queue->WaitChTimer->interval(), 10000);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(Shown(), (QList<QImage>{Picture("badge.bmp"), Picture("balloon.gif")}));
    EXPECT_EQ(web.Requests(), QList<QByteArray>{"/pictures/balloon.gif"});
    EXPECT_EQ(FileBytes(Cache("balloon.gif")), Served("balloon.gif"));
    EXPECT_FALSE(queue->WaitChTimer->isActive());
    // A later line takes both at once: no row, no fetch.
    view.AppendLine(Img("http://127.0.0.1/pictures/balloon.gif"));
    EXPECT_TRUE(queue->ChMemoSrcTable->IsEmpty());
    EXPECT_EQ(Shown(), QList<QImage>{Picture("balloon.gif")});
    EXPECT_EQ(web.Requests().size(), 1);
}

TEST_F(ChatPicturesTest, AMissingPictureGivesUpItsRowAtOnceAndASilentServerAtTheWaitsEnd) {
    web.Silent = {"hush.gif"};
    queue->WaitChTimer->setInterval(200); // the wait, made short
    view.AppendLine(Img("http://127.0.0.1/x/missing.gif") + Img("http://127.0.0.1/x/hush.gif") +
                    Img("http://127.0.0.1/x/lake.jpg"));
    // The missing picture: dropped as the 404 arrives, the next fetch goes out at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (queue->ChMemoGetTimer->isActive())
                queue->ChMemoGetTimerTimer();
            return web.Requests().size() == 2;
        },
        kTimeout));
    EXPECT_EQ(queue->ChMemoSrcTable->RecordCount(), 2);
    EXPECT_TRUE(queue->WaitChTimer->isActive());
    // The silent one holds the rest until the wait gives it up.
    ASSERT_TRUE(Drain());
    EXPECT_EQ(web.Requests(),
              (QList<QByteArray>{"/x/missing.gif", "/x/hush.gif", "/x/lake.jpg"}));
    EXPECT_EQ(Shown(), (QList<QImage>{ThtmlLite::Placeholder(), ThtmlLite::Placeholder(),
                                      Picture("lake.jpg")}));
    EXPECT_EQ(CacheFiles(), QStringList{"lake.jpg"});
}

TEST_F(ChatPicturesTest, TheWaitGivesUpOneRowAtEachTickUntilAFetchAnswers) {
    web.Silent = {"a.gif", "b.gif"};
    view.AppendLine(Img("http://127.0.0.1/a.gif") + Img("http://127.0.0.1/b.gif"));
    queue->ChMemoGetTimerTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.Requests().size() == 1; }, kTimeout));
    queue->WaitChTimerTimer();
    EXPECT_EQ(queue->ChMemoSrcTable->RecordCount(), 1);
    EXPECT_TRUE(queue->ChMemoGetTimer->isActive());
    queue->WaitChTimerTimer();
    EXPECT_TRUE(queue->ChMemoSrcTable->IsEmpty());
    // A fetch that answers after its row is gone only starts the queue step.
    queue->ChMemoGetHttpGet(Served("lake.jpg"), "GIF", "http://127.0.0.1/a.gif");
    EXPECT_TRUE(CacheFiles().isEmpty());
}

// A picture cut short by the server's close: nothing of it is shown or saved, its row waits for
// the wait's end (fired here), and a later line fetches it again and then keeps the whole file.
TEST_F(ChatPicturesTest, APictureCutShortIsNeverCachedAndALaterLineFetchesItAgain) {
    const QByteArray whole = Served("balloon.gif");
    ASSERT_GT(whole.size(), 100);
    web.RawReplies["balloon.gif"] =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(whole.size()) + "\r\n\r\n" +
        whole.left(100);
    queue->WaitChTimer->setInterval(3600 * 1000); // fired here, never waited out
    int closes = 0;
    queue->ChMemoGet->OnHttpStatus = [&](const QString &, const QString &eng) {
        closes += eng == "Disconnected";
    };
    const QString balloon = Img("http://127.0.0.1/pictures/balloon.gif");
    view.AppendLine(balloon);
    queue->ChMemoGetTimerTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, kTimeout));
    EXPECT_EQ(queue->ChMemoSrcTable->RecordCount(), 1) << "nothing was delivered";
    EXPECT_TRUE(CacheFiles().isEmpty());
    queue->WaitChTimerTimer();
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(CacheFiles().isEmpty());
    EXPECT_EQ(Shown(), QList<QImage>{ThtmlLite::Placeholder()});

    web.RawReplies.remove("balloon.gif");
    view.AppendLine("again " + balloon);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(web.Requests().size(), 2);
    EXPECT_EQ(Shown(), QList<QImage>{Picture("balloon.gif")});
    EXPECT_EQ(FileBytes(Cache("balloon.gif")), whole);
}

// Fetches whose time ran out (their answers stopped half-way, the connections stay open): each is
// given up with its row and delivers nothing, so the queue step is not run again behind the next
// fetch, no picture is asked for twice and nothing partial is saved. The timers are fired here.
TEST_F(ChatPicturesTest, AFetchGivenUpAtTheWaitsEndDeliversNothing) {
    const QByteArray half =
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(100, 'g');
    web.Stalled = {{"a.gif", half}, {"b.gif", half}};
    queue->WaitChTimer->setInterval(3600 * 1000); // fired here, never waited out
    int parts = 0; // the fetches whose 100 bytes have come
    queue->ChMemoGet->OnImgProgress = [&](int, int counted) { parts += counted == 100; };
    view.AppendLine(Img("http://127.0.0.1/p/a.gif") + Img("http://127.0.0.1/p/b.gif") +
                    Img("http://127.0.0.1/p/lake.jpg"));
    queue->ChMemoGetTimer->stop();
    queue->ChMemoGetTimerTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return parts == 1; }, kTimeout));
    queue->WaitChTimerTimer(); // a's time ran out
    EXPECT_TRUE(queue->ChMemoGetTimer->isActive());
    queue->ChMemoGetTimerTimer(); // fetches b
    EXPECT_FALSE(queue->ChMemoGetTimer->isActive()) << "the given-up fetch ran the queue step";
    ASSERT_TRUE(QTest::qWaitFor([&] { return parts == 2; }, kTimeout));
    // The step as the running queue takes it, had anything started it.
    if (queue->ChMemoGetTimer->isActive())
        queue->ChMemoGetTimerTimer();
    queue->WaitChTimerTimer(); // b's time ran out
    ASSERT_TRUE(Drain());
    EXPECT_EQ(web.Requests(), (QList<QByteArray>{"/p/a.gif", "/p/b.gif", "/p/lake.jpg"}));
    EXPECT_EQ(Shown(), (QList<QImage>{ThtmlLite::Placeholder(), ThtmlLite::Placeholder(),
                                      Picture("lake.jpg")}));
    EXPECT_EQ(CacheFiles(), QStringList{"lake.jpg"});
}

TEST_F(ChatPicturesTest, TwoAddressesOfOneFileNameShowOneCachedFile) {
    view.AppendLine(Img("http://127.0.0.1/one/lake.jpg"));
    ASSERT_TRUE(Drain());
    view.AppendLine("again " + Img("http://127.0.0.1/two/LAKE.jpg") + " and " +
                    Img("http://127.0.0.1/three/lake.jpg"));
    ASSERT_TRUE(Drain());
    // "LAKE.jpg" is another file name; "three/lake.jpg" is the cached one.
    EXPECT_EQ(web.Requests(), (QList<QByteArray>{"/one/lake.jpg", "/two/LAKE.jpg"}));
    EXPECT_EQ(Shown(), (QList<QImage>{ThtmlLite::Placeholder(), Picture("lake.jpg")}));
}

TEST_F(ChatPicturesTest, APictureTwiceInALineShowsTwiceFromOneFetch) {
    const QString lake = Img("http://127.0.0.1/p/lake.jpg");
    view.AppendLine(lake + " twice " + lake);
    EXPECT_EQ(queue->ChMemoSrcTable->RecordCount(), 1);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(Shown(), (QList<QImage>{Picture("lake.jpg"), Picture("lake.jpg")}));
    EXPECT_EQ(web.Requests().size(), 1);
}

TEST_F(ChatPicturesTest, ALocalFileIsNeverReadFromItsOwnPath) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString canary = elsewhere.filePath("canary.gif");
    ASSERT_TRUE(QFile::copy(kPictures + "/colonpar.gif", canary));
    TFolderWatch watch(elsewhere.path());
    ASSERT_TRUE(watch.Valid());
    const QString twoSlashes = "file://" + canary;           // file:///tmp/...
    const QString hostForm = "file://localhost" + canary; // two slashes and a name
    struct Case {
        const char *name;
        TLocalFiles files;
        QString source;
        bool cached; // "canary.gif" in the cache
        QImage shown;
    };
    const QList<Case> cases = {
        {"room, not cached", TLocalFiles::FileTwoSlashes, hostForm, false,
         ThtmlLite::Placeholder()},
        {"room, cached", TLocalFiles::FileTwoSlashes, hostForm, true, Picture("keke.gif")},
        {"lobby, three slashes, cached", TLocalFiles::FileThreeSlashes, twoSlashes, true,
         Picture("keke.gif")},
        // The lobby takes "file://localhost/..." as relative: "none.gif" of the server.
        {"lobby, two slashes", TLocalFiles::FileThreeSlashes, hostForm, true,
         Picture("none.gif")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.Clear();
        QFile::remove(Cache("canary.gif"));
        if (c.cached)
            ASSERT_TRUE(QFile::copy(kPictures + "/keke.gif", Cache("canary.gif")));
        Make(c.files);
        view.AppendLine(Img(c.source));
        ASSERT_TRUE(Drain());
        EXPECT_EQ(Shown(), QList<QImage>{c.shown});
        EXPECT_EQ(watch.Opened(), QStringList());
    }
}

TEST_F(ChatPicturesTest, ALongSourceIsFetchedWholeAndShownUnderItsWholeText) {
    const QByteArray path = "/" + QByteArray(150, 'd') + "/lake.jpg";
    const QString source = "http://127.0.0.1" + QString::fromLatin1(path);
    ASSERT_GT(source.size(), 100);
    view.AppendLine(Img(source) + Img(source.left(100) + "/x.jpg"));
    EXPECT_EQ(queue->ChMemoSrcTable->Text(0, 0), source.toUtf8());
    ASSERT_TRUE(Drain());
    EXPECT_EQ(web.Requests().value(0), path);
    EXPECT_EQ(Shown().value(0), Picture("lake.jpg"));
}

TEST_F(ChatPicturesTest, OnlyAPlainFileNameIsSavedAndOnlyInsideTheCache) {
    struct Case {
        const char *address;
        QStringList saved;
    };
    const QList<Case> cases = {
        {"http://127.0.0.1/p/lake.jpg?size=/", {}},            // no name after the "/"
        {"http://127.0.0.1/p/lake.jpg?a=\\..", {}},            // dots only after the "\"
        {"http://127.0.0.1/p/lake.jpg?a=\\..\\evil.jpg", {"evil.jpg"}}, // inside the cache
        {"http://127.0.0.1/p/lake.jpg?a=/..", {}},             // dots only after the "/"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        for (const QString &f : CacheFiles())
            QFile::remove(Cache(f));
        view.Clear();
        view.AppendLine(Img(QString::fromLatin1(c.address)));
        ASSERT_TRUE(Drain());
        // Shown in every case.
        EXPECT_EQ(Shown(), QList<QImage>{Picture("lake.jpg")});
        EXPECT_EQ(CacheFiles(), c.saved);
    }
    EXPECT_FALSE(QFile::exists(root.path() + "/WebPages/evil.jpg"));
}

TEST_F(ChatPicturesTest, AnUnreadablePictureShowsNothingAndIsStillSaved) {
    web.RawReplies["junk.gif"] = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nnot a gif";
    view.AppendLine(Img("http://127.0.0.1/junk.gif") + "after");
    ASSERT_TRUE(Drain());
    const QList<QImage> shown = Shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(shown[0].pixel(0, 0)), 0);
    EXPECT_EQ(FileBytes(Cache("junk.gif")), "not a gif");
}

TEST_F(ChatPicturesTest, PicturesComeFromAnOrdinaryWebServerToo) {
    // python's http.server on a port it chooses, serving the pictures folder.
    QProcess python;
    python.setProgram("python3");
    python.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                         kPictures});
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start();
    if (!python.waitForStarted(5000))
        GTEST_SKIP() << "python3 is not installed";
    QByteArray said;
    int port = 0;
    const QRegularExpression serving("port (\\d+)");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += python.readAll();
            const auto m = serving.match(QString::fromLatin1(said));
            if (m.hasMatch())
                port = m.captured(1).toInt();
            return port > 0;
        },
        kTimeout))
        << said.constData();
    Make(TLocalFiles::FileThreeSlashes, quint16(port));
    view.AppendLine(Img("http://127.0.0.1/lake.jpg") + Img("http://127.0.0.1/nothere.gif"));
    ASSERT_TRUE(Drain());
    EXPECT_EQ(Shown(), (QList<QImage>{Picture("lake.jpg"), ThtmlLite::Placeholder()}));
    EXPECT_EQ(FileBytes(Cache("lake.jpg")), Served("lake.jpg"));
    python.terminate();
    python.waitForFinished(5000);
}

// ---- The lobby window's road ----

TEST(LobbySmileys, AReceivedSmileyShowsTheServedPicture) {
    TestDataModule program;
    testserver::PictureServer web;
    web.Folder = kPictures;
    ASSERT_TRUE(web.Listen(0));
    TServerSettings settings;
    settings.HttpPort = web.Port();
    ASSERT_TRUE(SaveServerIni(program.FilePath("Data/server.ini"), settings));
    ASSERT_TRUE(program.Start());
    {
        QPointer<TMainForm> w = new TMainForm;
        w->show();
        w->AppendChatLine("bob", "<font color=\"#ffff00\">bob: hi :) :coolalien:</font>");
        const QByteArray line = w->Chat->ChatLines().Lines().back();
        EXPECT_TRUE(line.contains("<img src=\"http://127.0.0.1/smileys/colonpar.gif\">"))
            << line.constData();
        TChatPictureQueue *queue = w->Chat->Pictures;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (queue->ChMemoGetTimer->isActive())
                    queue->ChMemoGetTimerTimer();
                return queue->ChMemoSrcTable->IsEmpty() && !queue->Reading();
            },
            kTimeout));
        EXPECT_EQ(w->Chat->ChMemo->ShownImages(0),
                  (QList<QImage>{Picture("colonpar.gif"), Picture("coolalien.gif")}));
        EXPECT_EQ(web.Requests(), (QList<QByteArray>{"/smileys/colonpar.gif",
                                                     "/smileys/coolalien.gif"}));
        EXPECT_TRUE(QFile::exists(program.FilePath("WebPages/Images/colonpar.gif")));
        delete w;
    }
    ResForm = nullptr;
    DM = nullptr;
}

} // namespace
