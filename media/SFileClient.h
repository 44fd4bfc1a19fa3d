// The sending side of the peer file transfer: connects to the receiver's file port, announces
// the file ("Begin", a pause of 1000 ms, "From", "File") and sends it in blocks of 32768 bytes,
// the next one on each "SRReady" or "POK", until the receiver answers "EndOK".
#pragma once

#include "core/wire/PeerFile.h"
#include "core/net/ScktComp.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

// Percent sent (0 to 100), the file's size and the bytes sent so far.
using TPacketSendEvent =
    std::function<void(QObject *Sender, quint8 SendP, qint64 FSize, qint64 SizeSend)>;
using TSendEvent = std::function<void()>;

class TSFileClient : public QObject {
    Q_OBJECT
public:
    explicit TSFileClient(QObject *parent = nullptr);
    ~TSFileClient() override;

    // The receiver's IPv4 address; also the socket's host.
    QString Address() const { return FAddress; }
    void SetAddress(const QString &Value);
    // The receiver's file port ("file_port" of "Data\server.ini"); also the socket's port.
    int Port() const { return FPort; }
    void SetPort(int Value);
    // Sent in the "From" marker: the file's name as announced in the offer.
    QByteArray From() const { return FFrom; }
    void SetFrom(const QByteArray &Value) { FFrom = Value; }
    // The full path of the file to send; SendFile clears it.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }

    // Opens FileName (nothing happens when it is empty or names no readable file), makes it the
    // one file to send (an earlier one is dropped) and connects to Address:Port.
    void SendFile();
    // Stops a transfer in progress without a report; the connection closes.
    void Stop();

    TPacketSendEvent OnPacketSend;
    TSendEvent OnTCPConnect;
    TSendEvent OnTCPError;
    // The receiver confirmed the whole file.
    TSendEvent OnSend;

    TClientSocket *ClientSocket() const { return FClientSocket; }
    // The pause between "Begin" and "From": a timer, so that no handler waits in a nested loop.
    QTimer *PauseTimer() const { return FPauseTimer; }
    void PauseTimerTimer();

    // The file being sent: its path, bytes sent, size and the open file.
    struct TStreamRec {
        QString FileName;
        qint64 SizeSend = 0;
        qint64 Size = 0;
        QFile File;
    };

private:
    enum TStage { Idle, Connecting, Pausing, Sending, WaitingEnd };

    void ClientSocketConnect(QObject *Sender, TCustomWinSocket *Socket);
    void ClientSocketRead(QObject *Sender, TCustomWinSocket *Socket);
    void ClientSocketDisconnect(QObject *Sender, TCustomWinSocket *Socket);
    void ClientSocketError(QObject *Sender, TCustomWinSocket *Socket, TErrorEvent ErrorEvent,
                           int &ErrorCode);
    void HandleMarkers();
    // Sends the next block; false when the transfer failed and was given up.
    bool SendNextBlock();
    void Finish();
    // Drops the file, closes the connection and raises OnTCPError.
    void Fail();
    void DropFile();

    TClientSocket *FClientSocket = nullptr;
    QTimer *FPauseTimer = nullptr;
    QString FAddress;
    int FPort = 0;
    QByteArray FFrom;
    QString FFileName;
    std::unique_ptr<TStreamRec> FFile;
    quint64 FSerial = 0; // counts the files sent, to tell a later one from this one
    TStage FStage = Idle;
    QByteArray FInput;
    bool FReading = false;
};
