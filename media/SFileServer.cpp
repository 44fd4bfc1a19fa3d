#include "media/SFileServer.h"

#include "core/client/pub.h"
#include "core/wire/Guard.h"
#include "platform/vcl/Codec.h"

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kReceivedFileMode = 0644;
// Numbered names tried for a name that is taken.
constexpr int kMaxCopies = 9999;

// A fresh temporary name inside the folder; the file's own name is not used until it is whole.
QByteArray TemporaryName() {
    return ".rfile-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".part";
}

} // namespace

TSFileServer::TSFileServer(QObject *parent) : QObject(parent) {
    FServerSocket = new TServerSocket(this);
    FServerSocket->OnClientConnect = [this](QObject *s, TCustomWinSocket *c) {
        GuardHandler("file server connect", [&] { ServerSocketClientConnect(s, c); });
    };
    FServerSocket->OnClientRead = [this](QObject *s, TCustomWinSocket *c) {
        GuardHandler("file server read", [&] { ServerSocketClientRead(s, c); });
    };
    FServerSocket->OnClientDisconnect = [this](QObject *s, TCustomWinSocket *c) {
        GuardHandler("file server disconnect", [&] { ServerSocketClientDisconnect(s, c); });
    };
    FServerSocket->OnClientError = [this](QObject *s, TCustomWinSocket *c, TErrorEvent e,
                                          int &code) {
        GuardHandler("file server error", [&] { ServerSocketClientError(s, c, e, code); });
    };
}

TSFileServer::~TSFileServer() {
    // Nothing is reported while the component goes; unfinished files leave nothing behind.
    FServerSocket->OnClientConnect = nullptr;
    FServerSocket->OnClientRead = nullptr;
    FServerSocket->OnClientDisconnect = nullptr;
    FServerSocket->OnClientError = nullptr;
    AbortAll();
    FServerSocket->SetActive(false);
    delete FServerSocket;
    FServerSocket = nullptr;
}

void TSFileServer::SetPort(int Value) {
    Close();
    FPort = Value;
    FServerSocket->SetPort(Value);
    FServerSocket->SetActive(true);
}

int TSFileServer::ListeningPort() const {
    const winsock::TSocket s = FServerSocket->Socket()->SocketHandle();
    winsock::Endpoint local;
    if (!FServerSocket->Active() || s == winsock::INVALID_SOCKET ||
        winsock::getsockname(s, &local) != 0)
        return 0;
    return local.port;
}

void TSFileServer::Close() {
    // Closing the listening socket destroys its connections without reports: their records
    // go first.
    AbortAll();
    FServerSocket->SetActive(false);
}

void TSFileServer::AbortAll() {
    const std::vector<TRecPtr> records = std::move(FRecords);
    FRecords.clear();
    for (const TRecPtr &rec : records) {
        rec->Gone = true;
        AbortFile(*rec);
    }
}

TSFileServer::TRecPtr TSFileServer::Find(TCustomWinSocket *Socket) const {
    for (const TRecPtr &rec : FRecords)
        if (rec->Socket == Socket)
            return rec;
    return nullptr;
}

void TSFileServer::Remove(const TRecPtr &rec) {
    rec->Gone = true;
    FRecords.erase(std::remove(FRecords.begin(), FRecords.end(), rec), FRecords.end());
}

void TSFileServer::ServerSocketClientConnect(QObject *, TCustomWinSocket *Socket) {
    // Served only when it comes from the announced sender's address, compared as numbers.
    quint32 wanted = 0;
    quint32 remote = 0;
    if (!ParseIPv4(FPeerAddress, wanted) || !ParseIPv4(Socket->RemoteAddress(), remote) ||
        wanted != remote) {
        Socket->Close();
        return;
    }
    auto rec = std::make_shared<TStreamRec>();
    rec->Socket = Socket;
    TPeerFileReceiver::TSizeCheck sizeCheck;
    if (!FAcceptedSizeText.isEmpty())
        sizeCheck = [text = FAcceptedSizeText](qint64 size) { return SizeTextMatches(size, text); };
    rec->Receiver = TPeerFileReceiver(FAcceptedName, std::move(sizeCheck));
    FRecords.push_back(rec);
    if (OnTCPConnect)
        OnTCPConnect();
}

void TSFileServer::ServerSocketClientRead(QObject *, TCustomWinSocket *Socket) {
    const QByteArray bytes = Socket->ReceiveText();
    const TRecPtr rec = Find(Socket);
    if (!rec)
        return; // a connection whose file is done: further bytes are not part of it
    rec->Receiver.Feed(bytes);
    // A handler further down that runs a nested loop finds the loop below still going: the
    // bytes wait for it.
    if (rec->Busy)
        return;
    Process(rec);
}

void TSFileServer::Process(const TRecPtr &rec) {
    QPointer<TSFileServer> self(this);
    rec->Busy = true;
    auto done = qScopeGuard([&] { rec->Busy = false; });
    auto alive = [&] { return self && !rec->Gone; };
    TPeerFileAction action;
    while (alive() && rec->Receiver.Next(action)) {
        switch (action.kind) {
        case TPeerFileAction::Create:
            if (!CreateFile(*rec, action.Name))
                return Fail(rec);
            break;
        case TPeerFileAction::Send:
            rec->Socket->SendText(action.Bytes);
            break;
        case TPeerFileAction::Write:
            if (!WriteFile(*rec, action.Bytes))
                return Fail(rec);
            break;
        case TPeerFileAction::Commit:
            if (!CommitFile(*rec))
                return Fail(rec);
            break;
        case TPeerFileAction::Progress:
            if (OnGetPacket)
                OnGetPacket(this, action.Percent, action.Size, action.Received);
            break;
        case TPeerFileAction::Finished: {
            // The connection stays until the sender closes it; its record goes now.
            TReceivedFile received;
            received.From = action.From;
            received.FileName = action.Name;
            received.StoredName = rec->StoredName;
            received.Size = action.Size;
            received.Path = rec->Path;
            Remove(rec);
            if (OnGetFile)
                OnGetFile(this, received, received.From, received.FileName);
            return;
        }
        case TPeerFileAction::Refuse:
            return Fail(rec);
        }
    }
}

bool TSFileServer::CreateFile(TStreamRec &rec, const QByteArray &name) {
    if (FReceiveFolder.isEmpty())
        return false;
    rec.DirFd =
        ::open(QFile::encodeName(FReceiveFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rec.DirFd < 0)
        return false;
    rec.AnnouncedName = name;
    for (int attempt = 0; attempt < 16 && rec.Fd < 0; ++attempt) {
        rec.TempName = TemporaryName();
        // A new file of our own: never through a link, never over an existing one.
        rec.Fd = ::openat(rec.DirFd, rec.TempName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kReceivedFileMode);
        if (rec.Fd < 0 && errno != EEXIST)
            break;
    }
    if (rec.Fd < 0) {
        rec.TempName.clear();
        return false;
    }
    // The mode does not depend on the umask: readable, never executable.
    if (::fchmod(rec.Fd, kReceivedFileMode) != 0)
        return false;
    return true;
}

bool TSFileServer::WriteFile(TStreamRec &rec, const QByteArray &bytes) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(rec.Fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool TSFileServer::CommitFile(TStreamRec &rec) {
    const int fd = rec.Fd;
    rec.Fd = -1;
    if (::close(fd) != 0)
        return false;
    // The first free name: an existing file (or link) of that name is never replaced, nor what a
    // link points at.
    bool stored = false;
    for (int copy = 0; copy <= kMaxCopies && !stored; ++copy) {
        const QByteArray name = StoredFileName(rec.AnnouncedName, copy);
        const QByteArray local = QFile::encodeName(vcl::FromAnsi(name));
        if (::renameat2(rec.DirFd, rec.TempName.constData(), rec.DirFd, local.constData(),
                        RENAME_NOREPLACE) == 0) {
            stored = true;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a new link fails on a taken name too.
            if (::linkat(rec.DirFd, rec.TempName.constData(), rec.DirFd, local.constData(), 0) !=
                0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            ::unlinkat(rec.DirFd, rec.TempName.constData(), 0);
            stored = true;
        } else if (errno != EEXIST) {
            return false;
        }
        if (stored) {
            rec.StoredName = name;
            QString folder = FReceiveFolder;
            if (!folder.endsWith('/'))
                folder += '/';
            rec.Path = folder + vcl::FromAnsi(name);
        }
    }
    if (!stored)
        return false;
    rec.TempName.clear();
    ::close(rec.DirFd);
    rec.DirFd = -1;
    return true;
}

void TSFileServer::AbortFile(TStreamRec &rec) {
    if (rec.Fd >= 0) {
        ::close(rec.Fd);
        rec.Fd = -1;
    }
    if (rec.DirFd >= 0) {
        if (!rec.TempName.isEmpty())
            ::unlinkat(rec.DirFd, rec.TempName.constData(), 0);
        ::close(rec.DirFd);
        rec.DirFd = -1;
    }
    rec.TempName.clear();
}

void TSFileServer::Fail(const TRecPtr &rec) {
    Remove(rec);
    AbortFile(*rec);
    QPointer<TSFileServer> self(this);
    rec->Socket->Close();
    if (self && OnTCPError)
        OnTCPError();
}

void TSFileServer::ServerSocketClientDisconnect(QObject *, TCustomWinSocket *Socket) {
    // The sender went before the file was whole.
    if (const TRecPtr rec = Find(Socket)) {
        Remove(rec);
        AbortFile(*rec);
        if (OnTCPError)
            OnTCPError();
    }
}

void TSFileServer::ServerSocketClientError(QObject *, TCustomWinSocket *Socket, TErrorEvent,
                                           int &ErrorCode) {
    ErrorCode = 0;
    if (const TRecPtr rec = Find(Socket))
        return Fail(rec);
    Socket->Close(); // a connection whose file is done
}
