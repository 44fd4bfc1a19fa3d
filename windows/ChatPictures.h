// The picture queue of one chat view (the lobby, room and private windows each have their own):
// the pictures the view's lines show are looked up in the image cache "WebPages\Images" or
// fetched over HTTP, one at a time on the window's own getter, and put into every line that
// shows them. A picture already read is answered at once; the others wait in ChMemoSrcTable.
// Pictures are read and decoded on a worker thread, one at a time per view, so that neither a
// slow disk nor a large picture holds up the window.
#pragma once

#include "core/client/ChatImages.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class MemTable;
class QTimer;
class THttpGet;
class ThtmlLite;

class TChatPictureQueue : public QObject {
    Q_OBJECT
public:
    TChatPictureQueue(ThtmlLite *view, ChatImages::TLocalFiles localFiles, QObject *parent);
    ~TChatPictureQueue() override;

    // Rows waiting, in arrival order: SRC (the source as the line writes it, the name the view
    // takes the picture under) and URL (what is fetched, or whose file name the cache holds).
    // Both hold the whole text, however long.
    MemTable *ChMemoSrcTable = nullptr;
    THttpGet *ChMemoGet = nullptr;
    QTimer *ChMemoGetTimer = nullptr; // 50 ms, single shot: the queue step
    QTimer *WaitChTimer = nullptr;    // 10 s, repeating: gives up a fetch that has not answered

    // The view's request for a picture: the picture when it is at hand, else a null image (the
    // view shows its stand-in) and, for a source the view fetches, a row queued.
    QImage ChMemoImageRequest(const QString &source);

    void ChMemoGetTimerTimer();
    void WaitChTimerTimer();
    void ChMemoGetHttpGet(const QByteArray &ms, const QByteArray &typ, const QByteArray &url);
    void ChMemoGetNotFound(const QByteArray &typ, const QByteArray &url);

    // The chat server's host, for relative sources ("http://HOST/images/none.gif").
    QString ServerHost;
    // The cache folder (ProgramPath("WebPages\\Images")).
    static QString CacheFolder();
    // More rows than this are not queued: their places keep the stand-in.
    static constexpr int kMaxRows = 300;
    // Whether a picture is being read on the worker thread (the queue step waits for it).
    bool Reading() const { return FReading; }

private:
    void Queue(const QString &source, const QString &url);
    // Reads the picture (the bytes, or else the cache file of the name) on the worker thread and
    // then gives it to every place of the source (nothing when it is unreadable).
    void Show(const QString &source, const QString &cacheName, const QByteArray &bytes,
              bool fromCache);
    void Shown(const QString &source, const QString &cacheName, const QImage &image);
    bool DeleteRowOfUrl(const QByteArray &url);
    static QString CachedFile(const QString &cacheName);
    static QByteArray FileBytes(const QString &path);

    QPointer<ThtmlLite> FView;
    ChatImages::TLocalFiles FLocalFiles;
    // Pictures read, by cache name: a later line showing one takes it at once.
    QCache<QString, QImage> FRead;
    bool FReading = false;
};
