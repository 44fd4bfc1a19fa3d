// The send-file dialog: sends one file to one user (the user lists' "Send File"), or, opened by
// the dispatcher when the user accepts an offer, shows the file being received. One at a time,
// under FormNames::FileForm; closing frees it with its file client and file server (a transfer
// in progress stops, and a file not yet whole leaves nothing behind).
#pragma once

#include "core/client/DataWindows.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class TSKButton;
class TSKEdit;
class TSKForm;
class TSFileClient;
class TSFileServer;
struct TReceivedFile;

namespace sfile {

// The status texts of Label4.
QString SendProgressText(qint64 sent, qint64 size);
QString ReceiveProgressText(qint64 received, qint64 size);
inline constexpr const char *kReceiveCut = "Transfer broken, the file was not saved";

// DTime of a FileTable row: the date in the short format, two blanks, the time in the long one.
QByteArray ArrivalTimeText(const QDateTime &when);

} // namespace sfile

class TFileForm : public QWidget, public IFileWindow, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::FileForm; frees itself when closed.
    explicit TFileForm(QWidget *parent = nullptr);
    ~TFileForm() override;

    // Send mode for a user: UserLab "To: " and the name; the name and the user's address kept.
    void SetUpSend(const QByteArray &user, const QByteArray &address);

    // IFileWindow.
    QByteArray OtherUserName() const override { return FOtherUser; }
    void SetUpReceive(const QByteArray &sender, const QByteArray &fileName,
                      const QByteArray &sizeText, const QString &title, const QString &sizeLabel,
                      const QString &userLabel) override;
    void ListenForFile(const QString &receiveFolder, const QByteArray &peerAddress,
                       const QByteArray &acceptedName, const QByteArray &acceptedSizeText,
                       int port) override;
    void SendFile() override;
    void EnableSendButton() override;

    void ApplySkin() override;

    // The open dialog OpenD ("All Files"); answers the chosen path, empty when none. Tests put
    // their choice in its place.
    std::function<QString()> OpenD;
    void SKButton2Click();
    // What a chosen file does: the path kept, its size shown in Label3 and the path in FileEdit.
    void FileChosen(const QString &path);
    void SendButClick();
    void CloseButClick();

    void FileClientTCPConnect();
    void FileClientPacketSend(quint8 percent, qint64 size, qint64 sent);
    void FileClientSend();
    void FileClientTCPError();
    void FileServerGetPacket(quint8 percent, qint64 size, qint64 received);
    void FileServerGetFile(const TReceivedFile &file);
    void FileServerTCPError();

    TSKForm *Frame = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *UserLab = nullptr;
    QLabel *Label2 = nullptr;
    TSKEdit *FileEdit = nullptr;
    TSKButton *SKButton2 = nullptr;
    QLabel *Label3 = nullptr;
    QProgressBar *PBar = nullptr;
    QLabel *Label4 = nullptr;
    TSKButton *SendBut = nullptr;
    TSKButton *CloseBut = nullptr;
    TSFileClient *FileClient = nullptr;
    TSFileServer *FileServer = nullptr;

    QString FilePath() const { return FFilePath; }
    QByteArray SizeText() const { return FSizeText; }
    QByteArray OtherAddress() const { return FOtherAddress; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();

    QString FFilePath;      // sending: the file's path
    QByteArray FFileName;   // receiving: the announced name
    QByteArray FSizeText;   // FormatByteSize of the file, or the announced size text
    QByteArray FOtherUser;  // the other user's name
    QByteArray FOtherAddress;
    bool FReceiving = false;
};

// The user lists' "Send File": nothing when a send-file dialog exists; otherwise a new dialog
// in send mode for the user (the address from the lobby's user table), shown.
void OpenSendFileForm(const QByteArray &user);
