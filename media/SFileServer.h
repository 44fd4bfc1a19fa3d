// The receiving side of the peer file transfer: listens on the file port, serves connections
// from PeerAddress only, and writes the one announced file of each into ReceiveFolder,
// answering "SRReady", "POK" after each block and "EndOK" at the end.
//
// A file is written under a temporary name inside ReceiveFolder (created without following
// links, mode 0644) and takes its name only once it is whole; a transfer that fails or is cut
// leaves nothing under that name. Its name is the announced one cut to the received-files
// list's width (StoredFileName); a name already taken in the folder gets a number, so that no
// file received earlier is ever replaced.
#pragma once

#include "core/wire/PeerFile.h"
#include "core/net/ScktComp.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// What OnGetFile hands over about a file received (it carries no open file).
struct TReceivedFile {
    QByteArray From;
    QByteArray FileName;   // as announced (its last path component)
    QByteArray StoredName; // the name it lies under in the folder
    qint64 Size = 0;
    QString Path; // where it now lies
};

using TGetFileEvent = std::function<void(QObject *Sender, const TReceivedFile &RecFile,
                                         const QByteArray &From, const QByteArray &FileName)>;
// Percent received (0 to 100), the file's size and the bytes received so far.
using TGetPacketEvent =
    std::function<void(QObject *Sender, quint8 RecvP, qint64 FSize, qint64 SizeRecv)>;
using TFileServerEvent = std::function<void()>;

class TSFileServer : public QObject {
    Q_OBJECT
public:
    explicit TSFileServer(QObject *parent = nullptr);
    ~TSFileServer() override;

    // Closes the listening socket (and any transfer in progress), takes the port and listens
    // again on every local address. The port is "file_port" of "Data\server.ini"; 0 takes
    // any free one (see ListeningPort). A failure to listen is not reported.
    int Port() const { return FPort; }
    void SetPort(int Value);
    // The port the listening socket is bound to; 0 when it is not listening.
    int ListeningPort() const;
    // Stops listening; transfers in progress stop and leave nothing behind.
    void Close();

    // The folder the files go into: a folder on this system (the dispatcher's
    // ProgramPath("Data\\RFiles\\" + sender)), with or without a trailing "/".
    QString ReceiveFolder() const { return FReceiveFolder; }
    void SetReceiveFolder(const QString &Value) { FReceiveFolder = Value; }
    // The one remote IPv4 address whose connections are served, as dotted text.
    QByteArray PeerAddress() const { return FPeerAddress; }
    void SetPeerAddress(const QByteArray &Value) { FPeerAddress = Value; }
    // The file name the user accepted in the offer; when set, a connection announcing another
    // name is refused.
    QByteArray AcceptedName() const { return FAcceptedName; }
    void SetAcceptedName(const QByteArray &Value) { FAcceptedName = Value; }
    // The size text of the offer the user accepted (FormatByteSize); when set, a connection
    // announcing a size it does not describe is refused.
    QByteArray AcceptedSizeText() const { return FAcceptedSizeText; }
    void SetAcceptedSizeText(const QByteArray &Value) { FAcceptedSizeText = Value; }

    TGetFileEvent OnGetFile;
    TGetPacketEvent OnGetPacket;
    TFileServerEvent OnTCPConnect;
    TFileServerEvent OnTCPError;

    // Connections being served (announcing or receiving).
    int ActiveTransfers() const { return int(FRecords.size()); }

private:
    // One served connection and its file.
    struct TStreamRec {
        TCustomWinSocket *Socket = nullptr;
        TPeerFileReceiver Receiver;
        int DirFd = -1;
        int Fd = -1;
        QByteArray TempName; // inside the folder
        QByteArray AnnouncedName;
        QByteArray StoredName;
        QString Path;
        bool Busy = false;
        bool Gone = false;
    };
    using TRecPtr = std::shared_ptr<TStreamRec>;

    void ServerSocketClientConnect(QObject *Sender, TCustomWinSocket *Socket);
    void ServerSocketClientRead(QObject *Sender, TCustomWinSocket *Socket);
    void ServerSocketClientDisconnect(QObject *Sender, TCustomWinSocket *Socket);
    void ServerSocketClientError(QObject *Sender, TCustomWinSocket *Socket, TErrorEvent ErrorEvent,
                                 int &ErrorCode);
    TRecPtr Find(TCustomWinSocket *Socket) const;
    void Process(const TRecPtr &rec);
    bool CreateFile(TStreamRec &rec, const QByteArray &name);
    bool WriteFile(TStreamRec &rec, const QByteArray &bytes);
    bool CommitFile(TStreamRec &rec);
    // Closes the file and removes what was written under the temporary name.
    static void AbortFile(TStreamRec &rec);
    void Remove(const TRecPtr &rec);
    // Drops the record and its file, closes the connection and raises OnTCPError.
    void Fail(const TRecPtr &rec);
    void AbortAll();

    TServerSocket *FServerSocket = nullptr;
    int FPort = 0;
    QString FReceiveFolder;
    QByteArray FPeerAddress;
    QByteArray FAcceptedName;
    QByteArray FAcceptedSizeText;
    std::vector<TRecPtr> FRecords;
};
