#include "core/net/ComClient.h"

#include "core/wire/Guard.h"

TComClient::TComClient(QObject *parent) : QObject(parent) {
    FClientSocket = new TClientSocket(this);
    FSocket = FClientSocket->Socket();
    FClientSocket->OnLookup = [this](QObject *s, TCustomWinSocket *k) { SocketLookup(s, k); };
    FClientSocket->OnConnecting = [this](QObject *s, TCustomWinSocket *k) {
        SocketConnecting(s, k);
    };
    FClientSocket->OnConnect = [this](QObject *s, TCustomWinSocket *k) { SocketConnect(s, k); };
    FClientSocket->OnDisconnect = [this](QObject *s, TCustomWinSocket *k) {
        SocketDisconnect(s, k);
    };
    FClientSocket->OnRead = [this](QObject *s, TCustomWinSocket *k) { SocketRead(s, k); };
    FClientSocket->OnError = [this](QObject *s, TCustomWinSocket *k, TErrorEvent e, int &code) {
        SocketError(s, k, e, code);
    };
}

TComClient::~TComClient() {
    // Nothing is reported to the owner while the connection goes.
    OnRead = nullptr;
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    OnError = nullptr;
    OnLookup = nullptr;
    OnConnecting = nullptr;
    delete FClientSocket;
    FClientSocket = nullptr;
}

void TComClient::SetActive(bool Value) { FClientSocket->SetActive(Value); }
int TComClient::Port() const { return FClientSocket->Port(); }
void TComClient::SetPort(int Value) { FClientSocket->SetPort(Value); }
QString TComClient::Host() const { return FClientSocket->Host(); }
void TComClient::SetHost(const QString &Value) { FClientSocket->SetHost(Value); }
QString TComClient::Address() const { return FClientSocket->Address(); }
void TComClient::SetAddress(const QString &Value) { FClientSocket->SetAddress(Value); }

void TComClient::SocketLookup(QObject *Sender, TCustomWinSocket *) {
    if (OnLookup)
        GuardHandler("chat connection OnLookup", [&] { OnLookup(Sender); });
}

void TComClient::SocketConnecting(QObject *Sender, TCustomWinSocket *) {
    if (OnConnecting)
        GuardHandler("chat connection OnConnecting", [&] { OnConnecting(Sender); });
}

void TComClient::SocketConnect(QObject *Sender, TCustomWinSocket *Socket) {
    ++FGeneration;
    FReader.Reset();
    FNesting.ClearPause();
    FConnected = true;
    if (OnConnect)
        GuardHandler("chat connection OnConnect", [&] { OnConnect(Sender, Socket); });
}

void TComClient::SocketDisconnect(QObject *Sender, TCustomWinSocket *Socket) {
    ++FGeneration;
    FConnected = false;
    FReader.Reset();
    FNesting.ClearPause();
    if (OnDisconnect)
        GuardHandler("chat connection OnDisconnect", [&] { OnDisconnect(Sender, Socket); });
}

void TComClient::SocketError(QObject *Sender, TCustomWinSocket *Socket, TErrorEvent ErrorEvent,
                             int &ErrorCode) {
    // The error is handled here and goes no further.
    ErrorCode = 0;
    if (Socket && Socket->Connected())
        Socket->Close();
    if (OnError)
        GuardHandler("chat connection OnError", [&] { OnError(Sender, Socket); });
}

void TComClient::SocketRead(QObject *Sender, TCustomWinSocket *Socket) {
    if (!FConnected)
        return;
    if (!FNesting.MayTake()) {
        // Too many handlers wait in nested loops (the server's message boxes run none): the
        // bytes stay in the socket, and since nothing is received the socket raises no further
        // read notice until the read resumes.
        FNesting.Pause();
        return;
    }
    const quint64 generation = FGeneration;
    FReader.Append(Socket->ReceiveText());
    // The handler may run a nested message loop in which further reads of this socket are
    // handled, or may close the connection: the reader's state is the connection's, and this
    // loop stops as soon as the connection it read from is gone.
    QByteArray payload;
    while (FGeneration == generation && FNesting.MayTake() && FReader.Next(payload)) {
        if (OnRead) {
            FNesting.Enter();
            GuardHandler("chat connection OnRead", [&] { OnRead(Sender, Socket, payload); });
            FNesting.Leave();
        }
        // A read paused inside that handler goes on here, after the bytes already taken; when
        // the handler saw the connection replaced, it is the new connection's read.
        if (FNesting.Resume()) {
            if (FGeneration != generation) {
                SocketRead(Sender, Socket);
                return;
            }
            FReader.Append(Socket->ReceiveText());
        }
    }
}
