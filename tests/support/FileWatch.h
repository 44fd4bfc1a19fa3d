// Detectors of files being opened, for tests that prove a component reads no local file:
// - TFolderWatch: inotify on a folder, which reports every open and read of a file in it;
// - TFifoWatch: a FIFO whose opening by anyone is caught. A thread holds the FIFO's writing end
//   open (blocked until a reader comes); a reader that opens it meets the writer, which records
//   the opening and closes at once, so the reader gets the end of the file instead of blocking
//   for ever. The test itself ends the watch by opening the reading end, flagged as its own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TFolderWatch {
public:
    explicit TFolderWatch(const QString &folder) {
        FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            FWatch =
                inotify_add_watch(FFd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~TFolderWatch() {
        if (FFd >= 0)
            close(FFd);
    }
    TFolderWatch(const TFolderWatch &) = delete;
    TFolderWatch &operator=(const TFolderWatch &) = delete;

    bool Valid() const { return FFd >= 0 && FWatch >= 0; }

    // The names of the files opened or read since the last call, in order (repeats kept).
    QStringList Opened() {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(FFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                names << QString::fromLocal8Bit(e->len ? e->name : "");
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

private:
    int FFd = -1;
    int FWatch = -1;
};

class TFifoWatch {
public:
    explicit TFifoWatch(const QString &path) : FPath(QFile::encodeName(path)) {
        FMade = mkfifo(FPath.constData(), 0600) == 0;
        if (FMade)
            FThread = std::thread([this] { Run(); });
    }
    ~TFifoWatch() { Stop(); }
    TFifoWatch(const TFifoWatch &) = delete;
    TFifoWatch &operator=(const TFifoWatch &) = delete;

    bool Valid() const { return FMade; }
    // How many times someone other than the test opened the FIFO.
    int Openings() const { return FOpenings; }

    // Ends the watch: the test's own reader releases the waiting writer. Answers whether the
    // watch was still waiting (so it would have caught a later opening).
    bool Stop() {
        if (!FThread.joinable())
            return false;
        FStopping = true;
        const int reader = open(FPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        FThread.join();
        if (reader >= 0)
            close(reader);
        return FReleasedByTest;
    }

private:
    void Run() {
        for (;;) {
            const int writer = open(FPath.constData(), O_WRONLY | O_CLOEXEC);
            if (writer < 0 && errno == EINTR)
                continue;
            if (writer >= 0)
                close(writer);
            if (FStopping) {
                FReleasedByTest = writer >= 0;
                return;
            }
            ++FOpenings;
            if (writer < 0)
                return;
        }
    }

    QByteArray FPath;
    bool FMade = false;
    std::thread FThread;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FOpenings{0};
    std::atomic<bool> FReleasedByTest{false};
};
