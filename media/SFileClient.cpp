#include "media/SFileClient.h"

#include "core/wire/Guard.h"
#include "platform/vcl/Codec.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace {
constexpr int kAnnouncePauseMs = 1000;
}

TSFileClient::TSFileClient(QObject *parent) : QObject(parent) {
    FClientSocket = new TClientSocket(this);
    FClientSocket->OnConnect = [this](QObject *s, TCustomWinSocket *c) {
        GuardHandler("file client connect", [&] { ClientSocketConnect(s, c); });
    };
    FClientSocket->OnRead = [this](QObject *s, TCustomWinSocket *c) {
        GuardHandler("file client read", [&] { ClientSocketRead(s, c); });
    };
    FClientSocket->OnDisconnect = [this](QObject *s, TCustomWinSocket *c) {
        GuardHandler("file client disconnect", [&] { ClientSocketDisconnect(s, c); });
    };
    FClientSocket->OnError = [this](QObject *s, TCustomWinSocket *c, TErrorEvent e, int &code) {
        GuardHandler("file client error", [&] { ClientSocketError(s, c, e, code); });
    };
    FPauseTimer = new QTimer(this);
    FPauseTimer->setSingleShot(true);
    FPauseTimer->setInterval(kAnnouncePauseMs);
    connect(FPauseTimer, &QTimer::timeout, this,
            [this] { GuardHandler("file client pause", [&] { PauseTimerTimer(); }); });
}

TSFileClient::~TSFileClient() {
    // A transfer in progress stops; nothing is reported while the component goes.
    FClientSocket->OnConnect = nullptr;
    FClientSocket->OnRead = nullptr;
    FClientSocket->OnDisconnect = nullptr;
    FClientSocket->OnError = nullptr;
    delete FClientSocket;
    FClientSocket = nullptr;
}

void TSFileClient::SetAddress(const QString &Value) {
    FAddress = Value;
    FClientSocket->SetHost(Value);
}

void TSFileClient::SetPort(int Value) {
    FPort = Value;
    FClientSocket->SetPort(Value);
}

void TSFileClient::SendFile() {
    if (FFileName.isEmpty() || !QFileInfo(FFileName).isFile())
        return;
    auto rec = std::make_unique<TStreamRec>();
    rec->FileName = FFileName;
    rec->File.setFileName(FFileName);
    if (!rec->File.open(QIODevice::ReadOnly))
        return;
    rec->Size = rec->File.size();
    FFileName.clear();

    // An earlier transfer goes, with its connection, without a report.
    DropFile();
    FStage = Idle;
    FPauseTimer->stop();
    if (FClientSocket->Socket()->SocketHandle() != winsock::INVALID_SOCKET)
        FClientSocket->Socket()->Close();

    FFile = std::move(rec);
    ++FSerial;
    FInput.clear();
    FStage = Connecting;
    FClientSocket->SetActive(true);
}

void TSFileClient::Stop() {
    DropFile();
    FStage = Idle;
    ++FSerial; // a block being sent ends its work
    FPauseTimer->stop();
    if (FClientSocket->Socket()->SocketHandle() != winsock::INVALID_SOCKET)
        FClientSocket->Socket()->Close();
}

void TSFileClient::ClientSocketConnect(QObject *, TCustomWinSocket *Socket) {
    if (FStage != Connecting || !FFile)
        return;
    Socket->SendText(BeginMarker());
    FStage = Pausing;
    FPauseTimer->start();
}

void TSFileClient::PauseTimerTimer() {
    FPauseTimer->stop();
    if (FStage != Pausing || !FFile)
        return;
    TClientWinSocket *socket = FClientSocket->Socket();
    socket->SendText(FromMarker(FFrom));
    socket->SendText(FileMarker(vcl::ToAnsi(QFileInfo(FFile->FileName).fileName()), FFile->Size));
    FStage = Sending;
    if (OnTCPConnect)
        OnTCPConnect();
}

void TSFileClient::ClientSocketRead(QObject *, TCustomWinSocket *Socket) {
    FInput.append(Socket->ReceiveText());
    // A handler further down that runs a nested loop finds the loop below still going: the
    // bytes wait for it.
    if (FReading)
        return;
    QPointer<TSFileClient> self(this);
    FReading = true;
    auto done = qScopeGuard([&] {
        if (self)
            FReading = false;
    });
    HandleMarkers();
}

void TSFileClient::HandleMarkers() {
    QPointer<TSFileClient> self(this);
    QByteArray keyword;
    QList<QByteArray> fields;
    // Taken by position, the input shortened once at the end; a transfer that ends or fails
    // clears the input and returns at once.
    qsizetype pos = 0;
    while (TakeFileMarker(FInput, pos, keyword, fields)) {
        if (keyword == "SRReady" || keyword == "POK") {
            if (FStage == Sending && !SendNextBlock())
                return;
        } else if (keyword == "EndOK") {
            if (FStage != Sending && FStage != WaitingEnd)
                continue;
            // The receiver may only confirm what it was sent.
            if (FFile && FFile->SizeSend == FFile->Size)
                Finish();
            else
                Fail();
            return;
        }
    }
    FInput.remove(0, pos);
}

bool TSFileClient::SendNextBlock() {
    TStreamRec *rec = FFile.get();
    if (rec->SizeSend >= rec->Size) {
        FStage = WaitingEnd;
        return true;
    }
    const qint64 count = qMin<qint64>(kPeerFileBlockSize, rec->Size - rec->SizeSend);
    QByteArray block;
    if (rec->File.seek(rec->SizeSend))
        block = rec->File.read(count);
    if (block.size() != count) {
        // The file shrank or cannot be read: the receiver would wait for bytes that never come.
        Fail();
        return false;
    }
    QPointer<TSFileClient> self(this);
    const quint64 serial = FSerial;
    // A handler that starts another transfer or stops this one ends this block's work.
    auto same = [&] { return self && FFile && FSerial == serial; };
    const int sent = FClientSocket->Socket()->SendBuf(block.constData(), int(block.size()));
    if (!same())
        return false;
    if (sent != count) {
        Fail();
        return false;
    }
    rec->SizeSend += count;
    if (rec->SizeSend == rec->Size)
        FStage = WaitingEnd;
    if (OnPacketSend)
        OnPacketSend(this, PacketPercent(rec->SizeSend, rec->Size), rec->Size, rec->SizeSend);
    return same();
}

void TSFileClient::Finish() {
    DropFile();
    FStage = Idle;
    FClientSocket->Socket()->Close();
    if (OnSend)
        OnSend();
}

void TSFileClient::Fail() {
    DropFile();
    FStage = Idle;
    FPauseTimer->stop();
    // Also a connect that failed: its socket goes, not only an open one.
    FClientSocket->Socket()->Close();
    if (OnTCPError)
        OnTCPError();
}

void TSFileClient::DropFile() {
    FFile.reset();
    FInput.clear();
}

void TSFileClient::ClientSocketDisconnect(QObject *, TCustomWinSocket *) {
    // The receiver went before confirming the file.
    if (FStage != Idle)
        Fail();
}

void TSFileClient::ClientSocketError(QObject *, TCustomWinSocket *, TErrorEvent, int &ErrorCode) {
    ErrorCode = 0;
    Fail();
}
