/*
 * Runs one file transfer in a single dialog, in one of two modes. To send, SetUpSend names the
 * user, FileChosen keeps a path, SendButClick sends the request and prepares FileClient, and
 * SendFile later starts the transfer. To receive, SetUpReceive fills and locks the controls,
 * ListenForFile prepares FileServer, and FileServerGetFile records the finished file and closes
 * the dialog. Both modes share FOtherUser, FSizeText, the gauge and the status label, and closing
 * stops whichever transfer runs.
 */
#include "media/sfile.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/net/ComClient.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "core/wire/TableFile.h"
#include "media/SFileClient.h"
#include "media/SFileServer.h"
#include "platform/vcl/Codec.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>

#include <limits>

using namespace dialogkit;

namespace sfile {

QString SendProgressText(qint64 sent, qint64 size) {
    return "Send " + vcl::FromAnsi(FormatByteSize(sent)) + " of " +
           vcl::FromAnsi(FormatByteSize(size));
}

QString ReceiveProgressText(qint64 received, qint64 size) {
    return "Received " + vcl::FromAnsi(FormatByteSize(received)) + " of " +
           vcl::FromAnsi(FormatByteSize(size));
}

QByteArray ArrivalTimeText(const QDateTime &when) {
    const QLocale locale;
    // The long time format with its seconds, without the time zone's name (the row keeps 24
    // characters).
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removes a run of the letter t standing as its own word, with the blanks before it: "h:mm:ss
    // AP t" becomes "h:mm:ss AP". The later trim covers a format that begins with the zone.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return vcl::ToAnsi(locale.toString(when.date(), QLocale::ShortFormat) + "  " +
                       locale.toString(when.time(), timeFormat.trimmed()));
}

} // namespace sfile

namespace {

constexpr int kLeft = 12, kWidth = 336, kRowH = 22, kButtonW = 80, kButtonH = 24;

// The gauge counts in ints: sizes past that range are shown in scaled units.
void SetGauge(QProgressBar *bar, qint64 maximum, qint64 position) {
    // Both numbers are divided by 1024 together, so their ratio holds: 5368709120 with position
    // 2684354560 becomes 5242880 with 2621440, still one half.
    while (maximum > std::numeric_limits<int>::max()) {
        maximum >>= 10;
        position >>= 10;
    }
    // The maximum goes first, since QProgressBar ignores a value outside its current range.
    bar->setMaximum(int(qMax<qint64>(maximum, 0)));
    bar->setValue(int(qBound<qint64>(0, position, maximum)));
}

} // namespace

TFileForm::TFileForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::FileForm);
    setAttribute(Qt::WA_DeleteOnClose);
    LoadWindowIcon(this);

    Frame = MakeFrame(this, QStringLiteral("Send File"));
    QWidget *body = Frame->Body();
    Label1 = MakeLabel(body, "Label1", QStringLiteral("Send File"), QRect(kLeft, 2, kWidth, 30));
    Label1->setAlignment(Qt::AlignCenter);
    UserLab = MakeLabel(body, "UserLab", QString(), QRect(kLeft, 36, kWidth, 20));
    Label2 = MakeLabel(body, "Label2", QStringLiteral("File:"), QRect(kLeft, 62, 36, kRowH));
    // Spans 50 to 318, which leaves 4 pixels before the "..." button at 322 to 348.
    FileEdit = MakeEdit(body, "FileEdit", QRect(kLeft + 38, 62, kWidth - 38 - 30, kRowH));
    // A path enters only through FileChosen, so the text shown and FFilePath cannot drift apart by
    // typing.
    FileEdit->setReadOnly(true);
    SKButton2 = MakeButton(body, "SKButton2", QStringLiteral("..."),
                           QRect(kLeft + kWidth - 26, 62, 26, kRowH));
    SKButton2->setToolTip(QStringLiteral("Choose a file"));
    Label3 =
        MakeLabel(body, "Label3", QStringLiteral("File size:"), QRect(kLeft, 90, kWidth, 20));
    PBar = new QProgressBar(body);
    PBar->setObjectName("PBar");
    PBar->setGeometry(kLeft, 116, kWidth, 16);
    PBar->setTextVisible(false);
    // Sending counts in percent; receiving replaces the maximum with the file's size, scaled when
    // it is too large.
    PBar->setRange(0, 100);
    Label4 = MakeLabel(body, "Label4", QString(), QRect(kLeft, 138, kWidth, 20));
    // Right-aligned with CloseBut: 180 to 260 here, a gap of 8, then 268 to 348.
    SendBut = MakeButton(body, "SendBut", QStringLiteral("Send"),
                         QRect(kLeft + kWidth - 2 * kButtonW - 8, 166, kButtonW, kButtonH));
    CloseBut = MakeButton(body, "CloseBut", QStringLiteral("Close"),
                          QRect(kLeft + kWidth - kButtonW, 166, kButtonW, kButtonH));

    // Both are made whichever mode follows, so SendButClick and closeEvent can use them without a
    // test. As children they are freed with the dialog.
    FileClient = new TSFileClient(this);
    FileServer = new TSFileServer(this);
    // The dialog may be freed from inside a report (the last packet closes it): each report
    // holds it in a QPointer.
    QPointer<TFileForm> self(this);
    FileClient->OnTCPConnect = [self] {
        if (self)
            self->FileClientTCPConnect();
    };
    FileClient->OnPacketSend = [self](QObject *, quint8 p, qint64 size, qint64 sent) {
        if (self)
            self->FileClientPacketSend(p, size, sent);
    };
    FileClient->OnSend = [self] {
        if (self)
            self->FileClientSend();
    };
    FileClient->OnTCPError = [self] {
        if (self)
            self->FileClientTCPError();
    };
    FileServer->OnGetPacket = [self](QObject *, quint8 p, qint64 size, qint64 received) {
        if (self)
            self->FileServerGetPacket(p, size, received);
    };
    FileServer->OnGetFile = [self](QObject *, const TReceivedFile &file, const QByteArray &,
                                   const QByteArray &) {
        if (self)
            self->FileServerGetFile(file);
    };
    FileServer->OnTCPError = [self] {
        if (self)
            self->FileServerTCPError();
    };

    // No parent: the window may close while the dialog is up, and would take it along.
    OpenD = [] {
        // Gives an empty string when the user cancels, which SKButton2Click takes as no choice.
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                            QStringLiteral("All Files (*)"));
    };
    connect(SKButton2, &QAbstractButton::clicked, this,
            GuardedSlot("send-file dialog: choose a file", this, &TFileForm::SKButton2Click));
    connect(SendBut, &QAbstractButton::clicked, this,
            GuardedSlot("send-file dialog: send", this, &TFileForm::SendButClick));
    connect(CloseBut, &QAbstractButton::clicked, this,
            GuardedSlot("send-file dialog: close", this, &TFileForm::CloseButClick));

    setFixedSize(kWidth + 2 * kLeft + 6, 236);
    CentreOnDesktop(this);
}

TFileForm::~TFileForm() = default;

// Leaves FReceiving false, without which SendButClick would do nothing.
void TFileForm::SetUpSend(const QByteArray &user, const QByteArray &address) {
    FOtherUser = user;
    FOtherAddress = address;
    UserLab->setText("To: " + vcl::FromAnsi(user));
}

void TFileForm::SetUpReceive(const QByteArray &sender, const QByteArray &fileName,
                             const QByteArray &sizeText, const QString &title,
                             const QString &sizeLabel, const QString &userLabel) {
    // Blocks SendButClick even if the button is enabled again through EnableSendButton.
    FReceiving = true;
    FOtherUser = sender;
    FFileName = fileName;
    // The size as the sender announced it, kept as text; FileServerGetFile writes it to the table
    // unchanged.
    FSizeText = sizeText;
    SetCaption(this, Frame, title);
    Label1->setText(title);
    FileEdit->setText(vcl::FromAnsi(fileName));
    FileEdit->setEnabled(false);
    SKButton2->setEnabled(false);
    SendBut->setEnabled(false);
    Label3->setText(sizeLabel);
    UserLab->setText(userLabel);
}

// Only passes the terms of the accepted offer to FileServer; the dialog's own fields and labels
// are the work of SetUpReceive.
void TFileForm::ListenForFile(const QString &receiveFolder, const QByteArray &peerAddress,
                              const QByteArray &acceptedName, const QByteArray &acceptedSizeText,
                              int port) {
    FileServer->SetReceiveFolder(receiveFolder);
    FileServer->SetPeerAddress(peerAddress);
    FileServer->SetAcceptedName(acceptedName);
    FileServer->SetAcceptedSizeText(acceptedSizeText);
    FileServer->SetPort(port);
}

// Relies on SendButClick having given FileClient its address, port, name and path. The click
// itself sends just the request.
void TFileForm::SendFile() { FileClient->SendFile(); }

// Undoes the disabling in SendButClick. The path is kept, so the same file can be offered again
// without a new choice.
void TFileForm::EnableSendButton() {
    SendBut->setEnabled(true);
    SendBut->update();
}

// Reads the current look on each call, so it can run again while the dialog is open, not only from
// FormShow.
void TFileForm::ApplySkin() {
    const TWindowLook look = CurrentWindowLook();
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    for (TSKButton *b : {SendBut, CloseBut, SKButton2}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    SetColour(Label1, QPalette::WindowText, look.TitleColor);
    SetFont(Label1, look.FontName, look.TitleFontSize);
    for (QLabel *l : {Label2, UserLab, Label3, Label4}) {
        SetColour(l, QPalette::WindowText, look.LabelColor);
        SetFont(l, look.FontName, look.LabelFontSize);
    }
    FileEdit->SetColor(look.EditsColor);
    FileEdit->SetBorderColor(look.EditsBorderColor);
    SetFont(FileEdit, look.FontName, look.EditFontSize);
    SetReadableText(FileEdit, look.EditsColor);
    update();
}

void TFileForm::SKButton2Click() {
    // Calling an empty std::function would throw.
    if (!OpenD)
        return;
    // The window may close while the dialog is up; a copy of the member runs.
    const QPointer<TFileForm> self(this);
    const auto open = OpenD;
    const QString path = open();
    // The pointer is tested first because FileChosen writes to members.
    if (self && !path.isEmpty())
        FileChosen(path);
}

void TFileForm::FileChosen(const QString &path) {
    const QFileInfo info(path);
    // A folder or a path that does not exist is ignored, and the earlier choice with its size
    // stays.
    if (!info.isFile())
        return;
    FFilePath = path;
    // This formatted text, not the number of bytes, is what the request carries.
    FSizeText = FormatByteSize(info.size());
    Label3->setText("File size: " + vcl::FromAnsi(FSizeText));
    FileEdit->setText(path);
}

void TFileForm::SendButClick() {
    // Does nothing, without a message, unless the client is active, the dialog is in send mode and
    // a file has been chosen.
    if (!DM || !DM->MainClient->Active() || FReceiving || FFilePath.isEmpty())
        return;
    Label4->setText(QStringLiteral("Sending request. Please wait!"));
    PBar->setValue(0);
    // Only the bare name is sent: "C:/docs/a.txt" gives "a.txt". The full path stays here for
    // FileClient.
    const QByteArray name = vcl::ToAnsi(QFileInfo(FFilePath).fileName());
    DM->SendCommand(
        Cmd::MakeSFile(DM->OwnName, FOtherUser, DM->LocalAddress, FOtherAddress, name, FSizeText));
    // From here on the dialog only sends, so its receiving side is closed.
    FileServer->Close();
    FileClient->SetAddress(vcl::FromAnsi(FOtherAddress));
    FileClient->SetPort(DM->ServerSettings.FilePort);
    FileClient->SetFrom(name);
    FileClient->SetFileName(FFilePath);
    // Stays off until EnableSendButton, so a second click cannot repeat the request.
    SendBut->setEnabled(false);
}

void TFileForm::CloseButClick() { close(); }

void TFileForm::FileClientTCPConnect() { Label4->setText(QStringLiteral("Connect")); }

void TFileForm::FileClientPacketSend(quint8 percent, qint64 size, qint64 sent) {
    // The maximum is 100 here because the report already brings a percentage; the byte counts
    // serve only the text.
    SetGauge(PBar, 100, percent);
    Label4->setText(sfile::SendProgressText(sent, size));
    // On the last packet the final text replaces the progress text, and the gauge is filled
    // whatever percentage was reported.
    if (sent == size) {
        Label4->setText(QStringLiteral("File Sent"));
        PBar->setValue(PBar->maximum());
    }
}

// Repeats the text that the last packet may have set, and lets the user send again.
void TFileForm::FileClientSend() {
    Label4->setText(QStringLiteral("File Sent"));
    EnableSendButton();
}

void TFileForm::FileClientTCPError() { Label4->setText(QStringLiteral("Error sending file")); }

// The percentage is ignored: the gauge runs on the byte counts, which SetGauge scales down for
// large files.
void TFileForm::FileServerGetPacket(quint8, qint64 size, qint64 received) {
    Label4->setText(sfile::ReceiveProgressText(received, size));
    SetGauge(PBar, size, received);
    // Lets the window repaint and take clicks during the transfer. It has to stay last: a click on
    // Close is handled inside it, and no member is used afterwards.
    QCoreApplication::processEvents();
}

void TFileForm::FileServerGetFile(const TReceivedFile &file) {
    Label4->setText(QStringLiteral("File received OK"));
    // Without the data module there is no table to add to, and the dialog stays open with the text
    // above.
    if (!DM)
        return;
    // The calls below involve other windows, so the dialog checks that it still exists before
    // closing itself.
    QPointer<TFileForm> self(this);
    DM->ShowSingleWindow(FormNames::RFilesForm);
    // The row names the file as it lies in the sender's folder.
    DM->FileTable->AppendRecord({ReceivedFilesFolderName(FOtherUser), file.StoredName,
                                 sfile::ArrivalTimeText(QDateTime::currentDateTime()), FSizeText});
    // The new row stays in the table in memory even when the save fails; the failure is reported
    // and the dialog closes all the same.
    if (!SaveTableFile(*DM->FileTable, ProgramPath("Data\\Files.dat")))
        ShowWriteFailure("Data\\Files.dat");
    if (self)
        close();
}

void TFileForm::FileServerTCPError() {
    // The file server keeps nothing of a cut transfer.
    Label4->setText(QString::fromLatin1(sfile::kReceiveCut));
}

void TFileForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("send-file dialog: show", [this] { FormShow(); });
}

// Runs at each show, so the dialog appears in the current look with an empty gauge.
void TFileForm::FormShow() {
    ApplySkin();
    PBar->setValue(0);
}

void TFileForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // Deletion follows only later, from the event loop. Without its name the closing dialog no
    // longer counts as the open one, and OpenSendFileForm can make another at once.
    setObjectName(QString()); // clears the global reference
    // A transfer in progress stops now, without reports; a file not yet whole is removed.
    FileClient->Stop();
    FileServer->Close();
}

void OpenSendFileForm(const QByteArray &user) {
    if (!DM || Windows().Find(FormNames::FileForm))
        return;
    const int row = FindTableRow(*DM->AUserTable, "Name", user);
    // A user missing from the table gives an empty address, and the dialog opens even so.
    const QByteArray address =
        row < 0 ? QByteArray() : DM->AUserTable->Text(row, DM->AUserTable->FieldIndex("IP"));
    // Made without a parent; WA_DeleteOnClose, set in the constructor, frees it.
    auto *form = new TFileForm;
    form->SetUpSend(user, address);
    Windows().Show(form);
}
