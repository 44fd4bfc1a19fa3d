/*
 * Runs the logon window: it offers the saved accounts, starts the connection and sends the Login
 * command. The rules in the logon namespace work on plain values and tables, and TFirstForm
 * applies them to its controls. The first show fills the account box and connects; ConnectionUp
 * then opens the name and password, and AddLobby opens the lobby box and the buttons. A login
 * passes CheckLogon, looks the lobby up in LobbyTable and either sends at once or asks for the
 * lobby password in PassPanel first. Both ways end in SendLogin, which reads the controls again.
 */
#include "core/ui/First.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/net/ComClient.h"
#include "core/client/Data.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "core/ui/New.h"
#include "core/wire/TableFile.h"
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

// ---- Rules ----

namespace logon {

QByteArray WireText(const QString &text) {
    QByteArray bytes = vcl::ToAnsi(text);
    // The markers are taken out after the conversion, from the very bytes that will be sent. Left
    // in, a typed marker would be read as the start of another field or command.
    bytes.removeIf([](char c) { return c == CommandStart || c == FieldStart; });
    return bytes;
}

// The first failed test decides the answer, so a two-letter nickname with a short password reports
// only the nickname. Nicknames of 3 and of 15 characters both pass, and a password needs at least
// 5; the lengths are those of the text given, before WireText.
TCheck CheckLogon(const QString &lobby, const QString &nickname, const QString &password) {
    if (lobby.isEmpty())
        return TCheck::NoLobby;
    if (nickname.size() < 3 || nickname.size() > 15)
        return TCheck::BadNickname;
    if (password.size() < 5)
        return TCheck::BadPassword;
    return TCheck::Passed;
}

QString CheckMessage(TCheck check) {
    switch (check) {
    case TCheck::NoLobby:
        return QStringLiteral("Please choose Lobby!");
    case TCheck::BadNickname:
        return QStringLiteral("Enter valid nickname!");
    case TCheck::BadPassword:
        return QStringLiteral("Enter valid password!");
    case TCheck::Passed:
        break;
    }
    return {};
}

TFocus CheckFocus(TCheck check) {
    switch (check) {
    case TCheck::NoLobby:
    case TCheck::BadNickname:
        return TFocus::NameBox;
    case TCheck::BadPassword:
        return TFocus::PassEdit;
    case TCheck::Passed:
        break;
    }
    return TFocus::None;
}

// The place outranks the texts: Enter in the password edit tries the logon even with an empty
// name, so that the user gets the message of CheckLogon. Elsewhere Enter does nothing until both
// texts are present.
TEnterAction EnterAction(TEnterPlace place, bool nameHasText, bool passwordHasText) {
    switch (place) {
    case TEnterPlace::LobbyPassword:
        return TEnterAction::LobbyPasswordOk;
    case TEnterPlace::Password:
        return TEnterAction::Logon;
    case TEnterPlace::Elsewhere:
        break;
    }
    return nameHasText && passwordHasText ? TEnterAction::Logon : TEnterAction::None;
}

// Turns a saved position counted from 1 into a row counted from 0, with -1 for no account. A
// position past the end falls on the last row: position 3 with 2 rows gives row 1.
int LastAccountRow(int lastAccountIndex, int rowCount) {
    if (lastAccountIndex <= 0 || rowCount <= 0)
        return -1;
    return std::min(lastAccountIndex, rowCount) - 1;
}

namespace {

// Compares byte for byte, so case matters, and the first of several equal names wins. A missing
// Name field gives -1, the same as a name not found.
int ExactRow(const MemTable &table, const QByteArray &name) {
    const int field = table.FieldIndex("Name");
    for (int r = 0; field >= 0 && r < table.RecordCount(); ++r)
        if (table.Text(r, field) == name)
            return r;
    return -1;
}

// Takes text already in bytes. Values that went through WireText pass unchanged, but the machine
// text comes straight from the data module and loses its markers only here.
QByteArray Field(const QByteArray &bytes) {
    QByteArray out = bytes;
    out.removeIf([](char c) { return c == CommandStart || c == FieldStart; });
    return out;
}

} // namespace

int ExactLobbyRow(const MemTable &lobbies, const QByteArray &name) {
    return ExactRow(lobbies, name);
}

int ExactAccountRow(const MemTable &accounts, const QByteArray &name) {
    return ExactRow(accounts, name);
}

QByteArray LoginCommand(const QByteArray &nickname, const QByteArray &password,
                        const QByteArray &lobby, const QByteArray &machine,
                        const QByteArray &lobbyPassword) {
    // The fields are told apart by position alone, so the lobby password is passed even when
    // empty.
    return MakeCommand("Login", {Field(nickname), Field(password), Field(lobby), Field(machine),
                                 Field(lobbyPassword)});
}

} // namespace logon

// ---- The window ----

namespace {

using dialogkit::CentreOnDesktop;
using dialogkit::MakeButton;
using dialogkit::MakeLabel;
using dialogkit::SetColour;
using dialogkit::SetFont;

// The edit's colour with a text colour that reads on it.
void ColourEdit(QWidget *w, TColor colour) { dialogkit::SetReadableText(w, colour); }

} // namespace

TFirstForm::TFirstForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::FirstForm);
    // The window deletes itself once closed, so it must be made with new, and code that can
    // outlast a close has to watch it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(278, 226);

    if (dialogkit::LoadWindowIcon(this))
        QApplication::setWindowIcon(windowIcon());

    Frame = new TSKForm(this);
    Frame->setObjectName("SKForm1");
    dialogkit::SetCaption(this, Frame, QStringLiteral("Chat Logon"));
    Frame->SetTitMin(true);
    Frame->SetTitClose(true);
    Frame->SetLibSource(DM ? DM->SLib : nullptr);
    QWidget *body = Frame->Body();

    Image1 = MakeLabel(body, "Image1", QString(), QRect(0, 0, 274, 40));
    Image1->setAlignment(Qt::AlignCenter);
    const QString logo = ProgramPath("Data\\clogo.jpg");
    if (QFileInfo(logo).isFile()) {
        // Only a picture larger than the 274 by 40 label is shrunk, with its proportions kept: 548
        // by 60 becomes 274 by 30. Smaller pictures keep their size, and an unreadable file leaves
        // the label empty.
        QPixmap picture(logo);
        if (!picture.isNull() && (picture.width() > 274 || picture.height() > 40))
            picture = picture.scaled(274, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        Image1->setPixmap(picture);
    }
    TitleLabel = MakeLabel(body, "TitleLabel", QStringLiteral("Login"), QRect(0, 6, 274, 28));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setVisible(false);

    NameLabel = MakeLabel(body, "NameLabel", QStringLiteral("NickName:"), QRect(12, 44, 74, 22));
    PassLabel = MakeLabel(body, "PassLabel", QStringLiteral("Password:"), QRect(12, 72, 74, 22));
    Label1 = MakeLabel(body, "Label1", QStringLiteral("Lobby:"), QRect(12, 100, 74, 22));

    NameBox = new TSKComboBox(body);
    NameBox->setObjectName("NameBox");
    NameBox->setEditable(true);
    // By default an editable QComboBox adds the typed text to its list on Enter; this keeps the
    // list to the saved accounts.
    NameBox->setInsertPolicy(QComboBox::NoInsert);
    // The same upper limit as in CheckLogon.
    NameBox->lineEdit()->setMaxLength(15);
    NameBox->setGeometry(88, 44, 174, 22);
    NameBox->setEnabled(false);

    PassEdit = new TSKEdit(body);
    PassEdit->setObjectName("PassEdit");
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setGeometry(88, 72, 174, 22);
    PassEdit->setEnabled(false);

    LobbyBox = new TSKComboBox(body);
    LobbyBox->setObjectName("LobbyBox");
    LobbyBox->setGeometry(88, 100, 174, 22);
    LobbyBox->setEnabled(false);

    SaveBox = new TSKCheckBox(QStringLiteral("Save password"), body);
    SaveBox->setObjectName("SaveBox");
    SaveBox->setGeometry(88, 126, 174, 20);

    NewBut = MakeButton(body, "NewBut", QStringLiteral("new"), QRect(88, 150, 82, 24));
    LoginBut = MakeButton(body, "LoginBut", QStringLiteral("login"), QRect(180, 150, 82, 24));
    NewBut->setEnabled(false);
    LoginBut->setEnabled(false);

    StatusLabel = MakeLabel(body, "StatusLabel", QString(), QRect(6, 180, 262, 16));

    // The panel belongs to the window, not to the frame's body, so it can lie over all the other
    // controls. At 2, 2 its 274 by 222 pixels leave a margin of 2 on each side of the 278 by 226
    // window.
    const dialogkit::TPasswordPanel pass =
        dialogkit::MakePasswordPanel(this, "SKEdit1", QSize(274, 222));
    PassPanel = pass.Panel;
    PassPanel->move(2, 2);
    Label2 = pass.Label;
    SKEdit1 = pass.Edit;
    CloseBut = pass.CloseBut;
    NOKBut = pass.OKBut;

    connect(LoginBut, &QAbstractButton::clicked, this,
            GuardedSlot("logon window: login", this, &TFirstForm::LoginButClick));
    connect(NewBut, &QAbstractButton::clicked, this,
            GuardedSlot("logon window: new", this, &TFirstForm::NewButClick));
    connect(NOKBut, &QAbstractButton::clicked, this,
            GuardedSlot("logon window: lobby password", this, &TFirstForm::NOKButClick));
    connect(CloseBut, &QAbstractButton::clicked, this,
            GuardedSlot("logon window: close panel", this, &TFirstForm::CloseButClick));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, which is why
    // FormShow loads the password of the last account itself.
    connect(NameBox, &QComboBox::activated, this,
            GuardedSlot("logon window: saved account", this, &TFirstForm::NameBoxClick));

    // Key preview: the window sees every key of its controls first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TFirstForm::~TFirstForm() = default;

void TFirstForm::SetStatusText(const QString &text) { StatusLabel->setText(text); }

// The login and new buttons stay disabled here; they wait for the first AddLobby.
void TFirstForm::ConnectionUp() {
    NameBox->setEnabled(true);
    PassEdit->setEnabled(true);
    LoginBut->update();
}

// Names differing only in case count as different lobbies. A repeated name adds no entry, yet the
// controls below are still enabled.
void TFirstForm::AddLobby(const QString &name) {
    if (LobbyBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        // A drop-down list chooses nothing by itself: the user picks the lobby.
        const int chosen = LobbyBox->currentIndex();
        LobbyBox->addItem(name);
        // QComboBox selects the first item added to an empty box. Putting the old index back, -1
        // at the start, lets LoginButClick see that no lobby was chosen.
        LobbyBox->setCurrentIndex(chosen);
    }
    if (!LobbyBox->isEnabled())
        LobbyBox->setEnabled(true);
    if (!LoginBut->isEnabled()) {
        LoginBut->setEnabled(true);
        LoginBut->update();
    }
    if (!NewBut->isEnabled()) {
        NewBut->setEnabled(true);
        NewBut->update();
    }
}

bool TFirstForm::SavePasswordChecked() const { return SaveBox->isChecked(); }

void TFirstForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TFirstForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    PassPanel->SetColor(look.FormColor);
    for (TSKButton *b : {NewBut, LoginBut, CloseBut, NOKBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    for (QLabel *l : {TitleLabel, Label2})
        SetColour(l, QPalette::WindowText, look.TitleColor);
    for (QWidget *w :
         std::initializer_list<QWidget *>{NameLabel, PassLabel, Label1, StatusLabel, SaveBox})
        SetColour(w, QPalette::WindowText, look.LabelColor);
    // Edits and boxes take the edits colour, with a text colour that reads on it.
    for (TSKEdit *e : {PassEdit, SKEdit1}) {
        e->SetColor(look.EditsColor);
        e->SetBorderColor(look.EditsBorderColor);
        ColourEdit(e, look.EditsColor);
        SetFont(e, look.FontName, look.EditFontSize);
    }
    for (TSKComboBox *box : {NameBox, LobbyBox}) {
        box->SetColor(look.EditsColor);
        box->SetBorderColor(look.EditsBorderColor);
        ColourEdit(box, look.EditsColor);
        SetFont(box, look.FontName, look.EditFontSize);
    }
    SetFont(SaveBox, look.FontName, look.EditFontSize);
    for (QLabel *l : {NameLabel, PassLabel, Label1, StatusLabel, Label2})
        SetFont(l, look.FontName, look.LabelFontSize);
    // The empty family keeps the label's own font family, so only the size follows the settings.
    SetFont(TitleLabel, QString(), look.TitleFontSize);
    update();
}

void TFirstForm::NameBoxClick() {
    if (!DM)
        return;
    MemTable &accounts = *DM->AccountTable;
    // The lookup goes by name rather than by the index in the box, as the text can be edited. A
    // name that is not saved leaves the password edit as it was.
    const int row = logon::ExactAccountRow(accounts, logon::WireText(NameBox->currentText()));
    if (row < 0)
        return;
    // AccountPassword is given the table and no row, so the table has to stand on the account's
    // record first.
    accounts.MoveTo(row);
    PassEdit->setText(vcl::FromAnsi(AccountPassword(accounts)));
}

void TFirstForm::LoginButClick() {
    const QString lobby = LobbyBox->currentIndex() >= 0 ? LobbyBox->currentText() : QString();
    const logon::TCheck check = logon::CheckLogon(lobby, NameBox->currentText(), PassEdit->text());
    if (check != logon::TCheck::Passed) {
        // The window is deleted on close, which can happen while the message is open; the members
        // below may be touched only while self is still set.
        QPointer<TFirstForm> self(this);
        vcl::ShowError(logon::CheckMessage(check));
        if (!self)
            return; // closed while the box was open
        // CheckFocus names the name box for a missing lobby as well as for a bad nickname; the one
        // other failure, a bad password, goes to the else branch.
        if (logon::CheckFocus(check) == logon::TFocus::NameBox)
            NameBox->setFocus();
        else
            PassEdit->setFocus();
        return;
    }
    if (!DM)
        return;
    MemTable &lobbies = *DM->LobbyTable;
    // The table holds bytes, so the chosen text is converted back before the comparison. A lobby
    // no longer in the table ends the attempt without a message.
    const int row = logon::ExactLobbyRow(lobbies, logon::WireText(lobby));
    if (row < 0)
        return;
    // Text in this field means the lobby password has to be asked for. Nothing is sent yet:
    // NOKButClick finishes the logon, and CloseButClick drops it.
    if (!lobbies.Text(row, lobbies.FieldIndex("hp")).isEmpty()) {
        PassPanel->move(2, 2);
        // Shown and raised before the focus is set, since a hidden edit cannot take the keyboard;
        // the edit is cleared so that an earlier lobby password does not stay in it.
        PassPanel->show();
        PassPanel->raise();
        SKEdit1->clear();
        SKEdit1->setFocus();
        return;
    }
    SendLogin(QByteArray());
}

void TFirstForm::NOKButClick() {
    // LoginButClick checked the name, password and lobby before it opened the panel. The panel
    // closes whether or not SendLogin could send.
    SendLogin(logon::WireText(SKEdit1->text()));
    PassPanel->hide();
}

void TFirstForm::CloseButClick() { PassPanel->hide(); }

void TFirstForm::NewButClick() {
    QWidget *form = vcl::FindForm(FormNames::NewForm);
    if (!form)
        form = new TNewForm;
    // Hiding sends no close event, so FormClose does not run and this window lives on behind the
    // registration window. The latter is made only when none is found under its name.
    hide();
    form->show();
}

void TFirstForm::SendLogin(const QByteArray &lobbyPassword) {
    // Without an active connection the request is dropped silently.
    if (!DM || !DM->MainClient->Active())
        return;
    // MachineText is an optional callback; when none is set, the field goes out empty.
    const QByteArray machine = DM->MachineText ? DM->MachineText() : QByteArray();
    DM->SendCommand(logon::LoginCommand(
        logon::WireText(NameBox->currentText()), logon::WireText(PassEdit->text()),
        logon::WireText(LobbyBox->currentText()), machine, lobbyPassword));
}

void TFirstForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!FFirstShow)
        return;
    // Cleared before FormShow runs, so a show event arriving meanwhile cannot enter it again. A
    // later show, such as after NewButClick hid the window, neither fills the name box twice nor
    // connects again.
    FFirstShow = false;
    GuardHandler("logon window: first show", [this] { FormShow(); });
}

void TFirstForm::FormShow() {
    CentreOnDesktop(this);
    LobbyBox->setEnabled(false);
    ApplySkin();
    NameBox->setEnabled(false);
    PassEdit->setEnabled(false);
    NewBut->setEnabled(false);
    LoginBut->setEnabled(false);
    if (!DM)
        return;
    MemTable &accounts = *DM->AccountTable;
    const int name = accounts.FieldIndex("Name");
    // Names are added in table order, so a position in the box equals the row in AccountTable, and
    // the row found below can serve as the box's index.
    for (int r = 0; name >= 0 && r < accounts.RecordCount(); ++r)
        NameBox->addItem(vcl::FromAnsi(accounts.Text(r, name)));
    const int row = logon::LastAccountRow(DM->LastAccountIndex, accounts.RecordCount());
    // Also undoes the choice of the first item that QComboBox made while filling; -1 leaves no
    // account chosen.
    NameBox->setCurrentIndex(row);
    if (row >= 0) {
        accounts.MoveTo(row);
        NameBox->setEditText(vcl::FromAnsi(accounts.Text(row, name)));
        PassEdit->setText(vcl::FromAnsi(AccountPassword(accounts)));
    } else {
        NameBox->clearEditText();
    }
    SaveBox->setChecked(true);
    // Connecting comes last: ConnectionUp and AddLobby enable controls, and the disabling above
    // would undo that if it ran after them.
    DM->ConnectMainClient();
}

void TFirstForm::closeEvent(QCloseEvent *event) {
    event->accept();
    GuardHandler("logon window: close", [this] { FormClose(); });
}

void TFirstForm::FormClose() {
    // Clears the global reference: the data module no longer finds this window.
    setObjectName(QString());
    // With no form named MainForm open, closing the logon ends the session, so the application's
    // main window is closed too. Otherwise only this window goes.
    if (!vcl::FindForm(FormNames::MainForm))
        if (QWidget *main = vcl::MainForm())
            main->close();
}

void TFirstForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Holding the key down counts as one press; the repeats are swallowed, so they do not
        // start further logons.
        if (!event->isAutoRepeat())
            EnterPressed(logon::TEnterPlace::Elsewhere);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFirstForm::eventFilter(QObject *watched, QEvent *event) {
    // The status line follows the size of the frame's body. The filter sits on the body as well,
    // since the constructor installs it on all child widgets existing at its end.
    if (event->type() == QEvent::Resize && watched == Frame->Body()) {
        PlaceStatusStrip();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // A dropped-down list keeps its own Enter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w &&
            w->window() == this) {
            if (!key->isAutoRepeat()) {
                // Only the two password edits have a place of their own; the name box, the lobby
                // box and the buttons count as Elsewhere.
                const logon::TEnterPlace place = w == SKEdit1    ? logon::TEnterPlace::LobbyPassword
                                                 : w == PassEdit ? logon::TEnterPlace::Password
                                                                 : logon::TEnterPlace::Elsewhere;
                EnterPressed(place);
            }
            // Consumes the key, repeats included. An Enter that a child leaves unhandled would
            // travel up to keyPressEvent and run EnterPressed a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Calls the handlers directly instead of clicking the buttons, so a disabled button does not stop
// Enter. Before any lobby has been added, a logon tried this way ends in the message asking for a
// lobby.
void TFirstForm::EnterPressed(logon::TEnterPlace place) {
    GuardHandler("logon window: Enter", [&] {
        switch (logon::EnterAction(place, !NameBox->currentText().isEmpty(),
                                   !PassEdit->text().isEmpty())) {
        case logon::TEnterAction::LobbyPasswordOk:
            NOKButClick();
            break;
        case logon::TEnterAction::Logon:
            LoginButClick();
            break;
        case logon::TEnterAction::None:
            break;
        }
    });
}

void TFirstForm::PlaceStatusStrip() {
    const QWidget *body = Frame->Body();
    // Keeps 6 pixels free at the left and right and 3 below: a body of 274 by 200 puts the line at
    // y 181 with a width of 262.
    StatusLabel->setGeometry(6, body->height() - 19, body->width() - 12, 16);
}
