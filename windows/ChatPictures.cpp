#include "windows/ChatPictures.h"

#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/net/HttpGet.h"
#include "core/wire/FileWrite.h"
#include "core/wire/Guard.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/memdata/MemTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

using namespace ChatImages;

namespace {

// Wide enough for any source a line keeps (ChatLine::kMaxAddress characters as UTF-8).
constexpr int kFieldWidth = 4 * 2048;
// What the read pictures may take, in kilobytes.
constexpr int kReadCacheKB = 24 * 1024;

QByteArray Utf8(const QString &text) { return text.toUtf8(); }

} // namespace

TChatPictureQueue::TChatPictureQueue(ThtmlLite *view, TLocalFiles localFiles, QObject *parent)
    : QObject(parent), FView(view), FLocalFiles(localFiles), FRead(kReadCacheKB) {
    ChMemoSrcTable = new MemTable(
        {FieldDef{"SRC", FieldKind::Text, kFieldWidth}, FieldDef{"URL", FieldKind::Text, kFieldWidth}},
        this);
    ChMemoSrcTable->setObjectName("ChMemoSrcTable");
    ChMemoGet = new THttpGet(this);
    ChMemoGet->setObjectName("ChMemoGet");
    ChMemoGet->CacheRoot = ProgramFolder();
    if (DM) {
        ChMemoGet->SetPort(DM->ServerSettings.HttpPort);
        ServerHost = DM->ServerSettings.Address;
    }
    ChMemoGetTimer = new QTimer(this);
    ChMemoGetTimer->setObjectName("ChMemoGetTimer");
    ChMemoGetTimer->setInterval(50);
    ChMemoGetTimer->setSingleShot(true);
    WaitChTimer = new QTimer(this);
    WaitChTimer->setObjectName("WaitChTimer");
    WaitChTimer->setInterval(10000);

    connect(ChMemoGetTimer, &QTimer::timeout, this, [this] {
        GuardHandler("chat pictures: queue step", [this] { ChMemoGetTimerTimer(); });
    });
    connect(WaitChTimer, &QTimer::timeout, this, [this] {
        GuardHandler("chat pictures: wait", [this] { WaitChTimerTimer(); });
    });
    ChMemoGet->OnHttpGet = [this](const QByteArray &ms, const QByteArray &typ,
                                  const QByteArray &url) {
        GuardHandler("chat pictures: fetched", [&] { ChMemoGetHttpGet(ms, typ, url); });
    };
    ChMemoGet->OnNotFound = [this](const QByteArray &typ, const QByteArray &url) {
        GuardHandler("chat pictures: not found", [&] { ChMemoGetNotFound(typ, url); });
    };
}

TChatPictureQueue::~TChatPictureQueue() {
    ChMemoGet->OnHttpGet = nullptr;
    ChMemoGet->OnNotFound = nullptr;
}

QString TChatPictureQueue::CacheFolder() { return ProgramPath(QStringLiteral("WebPages\\Images")); }

QImage TChatPictureQueue::ChMemoImageRequest(const QString &source) {
    const std::optional<QString> url = PictureRequestUrl(source, FLocalFiles, ServerHost);
    if (!url)
        return QImage();
    const QString name = CacheName(*url);
    if (!name.isEmpty())
        if (const QImage *read = FRead.object(name))
            return *read;
    Queue(source, *url);
    return QImage();
}

void TChatPictureQueue::Queue(const QString &source, const QString &url) {
    // A source already waiting is put into every place that shows it when its row is done.
    const QByteArray src = Utf8(source);
    for (int row = 0; row < ChMemoSrcTable->RecordCount(); ++row)
        if (ChMemoSrcTable->Text(row, 0) == src)
            return;
    if (ChMemoSrcTable->RecordCount() >= kMaxRows)
        return;
    ChMemoSrcTable->AppendRecord({src, Utf8(url)});
    if (ChMemoSrcTable->RecordCount() == 1)
        ChMemoGetTimer->start();
}

QString TChatPictureQueue::CachedFile(const QString &cacheName) {
    if (cacheName.isEmpty())
        return QString();
    // Only a plain file of that name inside the cache folder is read.
    const QFileInfo info(QDir(CacheFolder()).filePath(cacheName));
    if (!info.isFile() || info.isSymLink())
        return QString();
    return info.filePath();
}

QByteArray TChatPictureQueue::FileBytes(const QString &path) {
    QFile file(path);
    if (file.size() > kMaxPictureBytes || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(kMaxPictureBytes);
}

void TChatPictureQueue::Show(const QString &source, const QString &cacheName,
                             const QByteArray &bytes, bool fromCache) {
    FReading = true;
    const QString path = fromCache ? CachedFile(cacheName) : QString();
    QPointer<TChatPictureQueue> self(this);
    // The answer goes back through the application object, which outlives the worker threads;
    // the queue is looked at there only, on the window's thread.
    QThreadPool::globalInstance()->start([self, source, cacheName, bytes, path] {
        const QImage image = DecodeChatPicture(path.isEmpty() ? bytes : FileBytes(path));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, source, cacheName, image] {
                if (self)
                    GuardHandler("chat pictures: read", [&] { self->Shown(source, cacheName, image); });
            },
            Qt::QueuedConnection);
    });
}

void TChatPictureQueue::Shown(const QString &source, const QString &cacheName,
                              const QImage &image) {
    FReading = false;
    if (!image.isNull() && !cacheName.isEmpty())
        FRead.insert(cacheName, new QImage(image),
                     int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    if (FView) {
        if (image.isNull())
            FView->ShowNoImage(source);
        else
            FView->InsertImage(source, image);
    }
    ChMemoGetTimer->start();
}

void TChatPictureQueue::ChMemoGetTimerTimer() {
    ChMemoGetTimer->stop();
    // A picture being read starts the step again when it is done.
    if (FReading || ChMemoSrcTable->IsEmpty())
        return;
    ChMemoSrcTable->First();
    const QString source = QString::fromUtf8(ChMemoSrcTable->AsString("SRC"));
    const QByteArray url = ChMemoSrcTable->AsString("URL");
    const QString name = CacheName(QString::fromUtf8(url));
    if (!CachedFile(name).isEmpty()) {
        ChMemoSrcTable->Delete();
        Show(source, name, QByteArray(), true);
        return;
    }
    if (url.toLower().startsWith("http://")) {
        ChMemoGet->Get(url);
        WaitChTimer->start();
        return;
    }
    // A local file whose name the cache does not hold: it is never read from its own path.
    ChMemoSrcTable->Delete();
    ChMemoGetTimer->start();
}

bool TChatPictureQueue::DeleteRowOfUrl(const QByteArray &url) {
    for (int row = 0; row < ChMemoSrcTable->RecordCount(); ++row) {
        if (ChMemoSrcTable->Text(row, 1).compare(url, Qt::CaseInsensitive) == 0) {
            ChMemoSrcTable->MoveTo(row);
            ChMemoSrcTable->Delete();
            return true;
        }
    }
    return false;
}

void TChatPictureQueue::ChMemoGetHttpGet(const QByteArray &ms, const QByteArray &,
                                         const QByteArray &url) {
    for (int row = 0; row < ChMemoSrcTable->RecordCount(); ++row) {
        if (ChMemoSrcTable->Text(row, 1).compare(url, Qt::CaseInsensitive) != 0)
            continue;
        WaitChTimer->stop();
        const QString source = QString::fromUtf8(ChMemoSrcTable->Text(row, 0));
        ChMemoSrcTable->MoveTo(row);
        ChMemoSrcTable->Delete();
        const QString name = CacheName(QString::fromUtf8(url));
        Show(source, name, ms, false);
        // Saved as it came, whether or not it could be read; a name that is no plain file name
        // is shown but not saved.
        if (!name.isEmpty() && QDir().mkpath(CacheFolder())) {
            // Only a plain file is written: never through a link planted in the folder.
            const QFileInfo target(QDir(CacheFolder()).filePath(name));
            if (!target.exists() || (target.isFile() && !target.isSymLink()))
                (void)WriteFileBytes(target.filePath(), ms);
        }
        break;
    }
    ChMemoGetTimer->start();
}

void TChatPictureQueue::ChMemoGetNotFound(const QByteArray &, const QByteArray &url) {
    WaitChTimer->stop();
    DeleteRowOfUrl(url);
    ChMemoGetTimer->start();
}

void TChatPictureQueue::WaitChTimerTimer() {
    // Keeps ticking until a fetch answers: each tick gives up the first row, and the fetch under
    // way with it, so that nothing it held comes in late.
    ChMemoGet->Abort();
    if (ChMemoSrcTable->IsEmpty()) {
        WaitChTimer->stop();
        return;
    }
    ChMemoSrcTable->First();
    ChMemoSrcTable->Delete();
    if (!ChMemoSrcTable->IsEmpty())
        ChMemoGetTimer->start();
    else
        WaitChTimer->stop(); // nothing left to give up
}
