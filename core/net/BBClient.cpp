#include "core/net/BBClient.h"

#include "core/wire/Guard.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

uint32_t ReadLength(const char *bytes) { return qFromLittleEndian<quint32>(bytes); }

} // namespace

bool TMediaLinkReader::Process(const TProgress &onProgress, const TMessage &onMessage) {
    int passes = 0;
    while (!FPending.isEmpty()) {
        if (++passes > kMaxPasses)
            return true;
        if (FExpected == 0) {
            if (FPending.size() < 4)
                return false; // a length cut by the end of the read waits for the rest
            const uint32_t length = ReadLength(FPending.constData());
            if (length > kMaxMessage) {
                FPending.clear();
                return false;
            }
            FPending.remove(0, 4);
            FExpected = length;
            if (onProgress)
                onProgress(length, 0, FMessage);
            if (length == 0 || FPending.isEmpty())
                continue;
        }
        const qsizetype missing = qsizetype(FExpected) - FMessage.size();
        if (FPending.size() < missing) {
            FMessage.append(FPending);
            FPending.clear();
            if (onProgress)
                onProgress(FExpected, uint32_t(FMessage.size()), FMessage);
            return false;
        }
        FMessage.append(FPending.constData(), missing);
        FPending.remove(0, missing);
        const uint32_t size = FExpected;
        if (onProgress)
            onProgress(size, size, FMessage);
        FExpected = 0;
        const QByteArray message = std::exchange(FMessage, QByteArray());
        if (onMessage && !onMessage(message))
            return false;
    }
    return false;
}

void TMediaLinkReader::Reset() {
    FPending.clear();
    FMessage.clear();
    FExpected = 0;
}

QByteArray FrameMediaLinkMessage(const QByteArray &message) {
    if (message.isEmpty())
        return QByteArray();
    QByteArray frame(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(message.size()), frame.data());
    frame.append(message);
    return frame;
}

TBBClient::TBBClient(QObject *parent) : QObject(parent) {
    FClientSocket = new TClientSocket(this);
    FSocket = FClientSocket->Socket();
    FClientSocket->OnLookup = [this](QObject *s, TCustomWinSocket *) {
        if (OnLookup)
            GuardHandler("media link lookup", [&] { OnLookup(s); });
    };
    FClientSocket->OnConnecting = [this](QObject *s, TCustomWinSocket *) {
        if (OnConnecting)
            GuardHandler("media link connecting", [&] { OnConnecting(s); });
    };
    FClientSocket->OnConnect = [this](QObject *, TCustomWinSocket *k) { SocketConnect(k); };
    FClientSocket->OnDisconnect = [this](QObject *, TCustomWinSocket *k) { SocketDisconnect(k); };
    FClientSocket->OnRead = [this](QObject *, TCustomWinSocket *k) { SocketRead(k); };
    // The socket has sent all it held: the waiting messages follow.
    FClientSocket->OnWrite = [this](QObject *, TCustomWinSocket *) {
        {
            std::lock_guard<std::mutex> guard(FSendLock);
            if (FDraining)
                return; // another thread is handing over; it sees the socket ready again
            FDraining = true;
        }
        Drain();
    };
    FClientSocket->OnError = [this](QObject *, TCustomWinSocket *k, TErrorEvent, int &code) {
        SocketError(k, code);
    };
}

TBBClient::~TBBClient() {
    // Nothing is reported while the link goes.
    OnProgress = nullptr;
    OnRead = nullptr;
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    OnError = nullptr;
    OnConnecting = nullptr;
    OnLookup = nullptr;
    delete FClientSocket;
    FClientSocket = nullptr;
}

void TBBClient::SetActive(bool Value) { FClientSocket->SetActive(Value); }
int TBBClient::Port() const { return FClientSocket->Port(); }
void TBBClient::SetPort(int Value) { FClientSocket->SetPort(Value); }
QString TBBClient::Host() const { return FClientSocket->Host(); }
void TBBClient::SetHost(const QString &Value) { FClientSocket->SetHost(Value); }
QString TBBClient::Address() const { return FClientSocket->Address(); }
void TBBClient::SetAddress(const QString &Value) { FClientSocket->SetAddress(Value); }

void TBBClient::SendStream(const QByteArray &ms) {
    if (!FSocket || !FSocket->Connected() || ms.isEmpty())
        return;
    QByteArray frame = FrameMediaLinkMessage(ms);
    {
        std::lock_guard<std::mutex> guard(FSendLock);
        FWaitingBytes += frame.size();
        FWaiting.push_back(std::move(frame));
        // The oldest go first; the newest message always stays.
        while (FWaiting.size() > 1 &&
               (int(FWaiting.size()) > kMaxWaitingMessages || FWaitingBytes > kMaxWaitingBytes)) {
            FWaitingBytes -= FWaiting.front().size();
            FWaiting.pop_front();
            ++FDropped;
        }
        if (FDraining)
            return; // the thread that is handing over takes this one too
        FDraining = true;
    }
    Drain();
}

void TBBClient::Drain() {
    // Runs on one thread at a time (FDraining), so messages reach the socket in order. On the GUI
    // thread a failed send reports at once, and its handler may destroy this client.
    const bool ownThread = QThread::currentThread() == thread();
    QPointer<TBBClient> self;
    if (ownThread)
        self = this;
    for (;;) {
        QByteArray frame;
        {
            std::lock_guard<std::mutex> guard(FSendLock);
            // A message goes to the socket only when it holds nothing back, so that only what
            // waits here, whole, can be dropped.
            if (FWaiting.empty() || FSocket->SendQueueLength() > 0 || !FSocket->Connected()) {
                FDraining = false;
                return;
            }
            frame = std::move(FWaiting.front());
            FWaiting.pop_front();
            FWaitingBytes -= frame.size();
        }
        FSocket->SendBuf(frame.constData(), int(frame.size()));
        if (ownThread && !self)
            return; // gone with its lock: nobody drains any more
    }
}

void TBBClient::ClearWaiting() {
    std::lock_guard<std::mutex> guard(FSendLock);
    FWaiting.clear();
    FWaitingBytes = 0;
}

int TBBClient::WaitingMessages() const {
    std::lock_guard<std::mutex> guard(FSendLock);
    return int(FWaiting.size());
}

qsizetype TBBClient::WaitingBytes() const {
    std::lock_guard<std::mutex> guard(FSendLock);
    return FWaitingBytes;
}

qint64 TBBClient::DroppedMessages() const {
    std::lock_guard<std::mutex> guard(FSendLock);
    return FDropped;
}

void TBBClient::SocketConnect(TCustomWinSocket *Socket) {
    {
        std::lock_guard<std::mutex> guard(FSendLock);
        FDropped = 0;
    }
    FActive = true;
    FReader.Reset();
    if (OnConnect)
        GuardHandler("media link connect", [&] { OnConnect(Socket); });
}

void TBBClient::SocketDisconnect(TCustomWinSocket *Socket) {
    FActive = false;
    FReader.Reset();
    ClearWaiting();
    if (OnDisconnect)
        GuardHandler("media link disconnect", [&] { OnDisconnect(Socket); });
}

void TBBClient::SocketError(TCustomWinSocket *Socket, int &ErrorCode) {
    ErrorCode = 0;
    QPointer<TBBClient> self(this);
    if (Socket && Socket->Connected())
        Socket->Disconnect(Socket->SocketHandle());
    if (self && OnError)
        GuardHandler("media link error", [&] { OnError(Socket); });
}

void TBBClient::SocketRead(TCustomWinSocket *Socket) {
    FReader.Append(Socket->ReceiveText());
    ProcessPending(Socket);
}

void TBBClient::ProcessPending(TCustomWinSocket *Socket) {
    // A handler may destroy this client (closing its room window): every step after one
    // checks that the client is still there.
    QPointer<TBBClient> self(this);
    const TMediaLinkReader::TProgress progress = [this](uint32_t all, uint32_t cur,
                                                        const QByteArray &ms) {
        if (OnProgress)
            OnProgress(this, all, cur, ms);
    };
    const TMediaLinkReader::TMessage message = [this, &self, Socket](const QByteArray &m) {
        if (OnRead)
            OnRead(Socket, m);
        return !self.isNull() && FActive.load();
    };
    bool more = false;
    if (!GuardHandler("media link read", [&] { more = FReader.Process(progress, message); })) {
        if (self)
            FReader.Reset(); // the read whose handler failed is dropped, as a whole
        return;
    }
    if (!self || !more || FContinuePosted)
        return;
    // The pass limit keeps one read from holding the event loop: the rest follows at once.
    FContinuePosted = true;
    QTimer::singleShot(0, this, [this] {
        FContinuePosted = false;
        if (FActive.load())
            ProcessPending(FSocket);
    });
}
