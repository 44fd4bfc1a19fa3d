/*
 * Shows the dialog for creating a room, and holds the input check and command building behind it
 * as free functions that need no window. OK runs the typed values through CheckNewRoom; a failure
 * shows its message and leaves the dialog as it was, while a pass sends the command if the client
 * is connected. The lobby has no field of its own: FormShow writes it into GroupLabel and Lobby()
 * parses it back out, so the label's wording and LobbyOfLabel have to change together. The button
 * row is placed again at each resize of the frame's body.
 */
#include "windows/NewRoom.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/wire/Guard.h"
#include "platform/vcl/Dialogs.h"
#include "core/ui/DialogKit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

using namespace dialogkit;

namespace newroom {

// Reports the first problem in a fixed order: a blank name on a locked room without a password
// gives NoName. The name is measured after trimming and conversion, so the limit counts bytes
// rather than typed characters.
TCheck CheckNewRoom(const QString &name, bool locked, const QString &password) {
    const QByteArray trimmed = Field(TrimBlanks(name));
    if (trimmed.isEmpty())
        return TCheck::NoName;
    // A name of exactly kMaxRoomName bytes still passes.
    if (trimmed.size() > kMaxRoomName)
        return TCheck::NameTooLong;
    // The password is not trimmed, so a single blank counts as one. For an unlocked room it is not
    // looked at.
    if (locked && password.isEmpty())
        return TCheck::NoPassword;
    return TCheck::Passed;
}

QString CheckMessage(TCheck check) {
    switch (check) {
    case TCheck::NoName:
        return QStringLiteral("Please enter room name!");
    case TCheck::NameTooLong:
        return QStringLiteral("Length of the room name must be less than 32 chars!");
    case TCheck::NoPassword:
        return QStringLiteral("Please enter password!");
    case TCheck::Passed:
        // Passed has no message and falls through to the empty string.
        break;
    }
    return {};
}

QString LobbyOfLabel(const QString &label) {
    // Skips the colon and the one blank after it: in "Lobby: Main" the colon is at 5, so the name
    // starts at 7. The first colon is the label's own, which lets a lobby name contain others. The
    // initial "Select lobby:" has its colon at 12 and nothing beyond, so it gives an empty name.
    const qsizetype colon = label.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    return label.mid(colon + 2); // empty when the label ends there
}

QByteArray NewRoomCommand(const QString &lobby, const QString &name, bool locked,
                          const QString &password, const QByteArray &ownName, const QString &url) {
    // The name is trimmed in the same way as in CheckNewRoom, so what was checked is what is sent.
    // A password left in the box of an unlocked room is dropped.
    return Cmd::MakeNewRoom(Field(lobby), Field(TrimBlanks(name)),
                            locked ? Field(password) : QByteArray(), ownName, Field(url));
}

} // namespace newroom

namespace {
constexpr int kLabelX = 12, kLabelW = 80, kEditX = 96, kEditW = 170, kRowH = 22;
constexpr int kButtonW = 80, kButtonH = 24;
} // namespace

TNewRForm::TNewRForm(QWidget *parent) : QWidget(parent) {
    // Other code can find the dialog by this name, and closeEvent gives it up.
    setObjectName(FormNames::NewRForm);
    setAttribute(Qt::WA_DeleteOnClose);
    LoadWindowIcon(this);

    Frame = MakeFrame(this, QStringLiteral("Create new room"));
    QWidget *body = Frame->Body();
    TitleLabel = MakeLabel(body, "TitleLabel", QStringLiteral("Create New Room"),
                           QRect(kLabelX, 2, kLabelW + kEditW + 4, 30));
    TitleLabel->setAlignment(Qt::AlignCenter);
    GroupLabel = MakeLabel(body, "GroupLabel", QStringLiteral("Select lobby:"),
                           QRect(kLabelX, 36, kLabelW + kEditW + 4, 20));
    NameLabel = MakeLabel(body, "NameLabel", QStringLiteral("Room name:"),
                          QRect(kLabelX, 60, kLabelW, kRowH));
    NameEdit = MakeEdit(body, "NameEdit", QRect(kEditX, 60, kEditW, kRowH));
    Label1 =
        MakeLabel(body, "Label1", QStringLiteral("Room URL:"), QRect(kLabelX, 88, kLabelW, kRowH));
    URLEdit = MakeEdit(body, "URLEdit", QRect(kEditX, 88, kEditW, kRowH));
    LockBox = new TSKCheckBox(QStringLiteral("Locked"), body);
    LockBox->setObjectName("LockBox");
    LockBox->setGeometry(kEditX, 114, kEditW, 20);
    PassLabel = MakeLabel(body, "PassLabel", QStringLiteral("Password:"),
                          QRect(kLabelX, 138, kLabelW, kRowH));
    PassEdit = MakeEdit(body, "PassEdit", QRect(kEditX, 138, kEditW, kRowH));
    PassEdit->setEchoMode(QLineEdit::Password);
    CloseBut = MakeButton(body, "CloseBut", QStringLiteral("Close"),
                          QRect(kEditX, 172, kButtonW, kButtonH));
    // Lines up with the right edge of the edits: 96 + 170 - 80 = 186, ten pixels after the Close
    // button ends at 176.
    OKBut = MakeButton(body, "OKBut", QStringLiteral("OK"),
                       QRect(kEditX + kEditW - kButtonW, 172, kButtonW, kButtonH));

    connect(OKBut, &QAbstractButton::clicked, this,
            GuardedSlot("create-room dialog: OK", this, &TNewRForm::OKButClick));
    connect(CloseBut, &QAbstractButton::clicked, this,
            GuardedSlot("create-room dialog: close", this, &TNewRForm::CloseButClick));
    // The lock follows the box as the user leaves it, by mouse or by key.
    connect(LockBox, &QAbstractButton::clicked, this,
            GuardedSlot("create-room dialog: lock", this, &TNewRForm::LockBoxMouseUp));
    // The filter lets eventFilter see the body's resizes, which is when the button row is moved.
    body->installEventFilter(this);
    // The size FormShow gives it, so that the desktop's middle is known before the first show.
    setFixedSize(kLabelW + kEditW + 30, 260);
    CentreOnDesktop(this);
}

TNewRForm::~TNewRForm() = default;

QString TNewRForm::Lobby() const { return newroom::LobbyOfLabel(GroupLabel->text()); }
bool TNewRForm::Locked() const { return LockBox->isChecked(); }
QString TNewRForm::Password() const { return PassEdit->text(); }
void TNewRForm::Close() { close(); }

void TNewRForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TNewRForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    for (TSKButton *b : {CloseBut, OKBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    SetColour(TitleLabel, QPalette::WindowText, look.TitleColor);
    SetFont(TitleLabel, look.FontName, look.TitleFontSize);
    for (QWidget *w :
         std::initializer_list<QWidget *>{GroupLabel, Label1, NameLabel, LockBox, PassLabel}) {
        SetColour(w, QPalette::WindowText, look.LabelColor);
        SetFont(w, look.FontName, look.LabelFontSize);
    }
    for (TSKEdit *e : {PassEdit, URLEdit, NameEdit}) {
        e->SetBorderColor(look.EditsBorderColor);
        SetFont(e, look.FontName, look.EditFontSize);
    }
    NameEdit->SetColor(look.EditsColor);
    // The text colour is chosen against each edit's own background, so this has to follow the
    // SetColor call.
    for (TSKEdit *e : {PassEdit, URLEdit, NameEdit})
        SetReadableText(e, e->Color());
    update();
}

// Runs on the box's clicked signal, which a setChecked call from code does not emit; such a caller
// would have to call this itself.
void TNewRForm::LockBoxMouseUp() {
    const bool locked = LockBox->isChecked();
    PassLabel->setEnabled(locked);
    PassEdit->setEnabled(locked);
    const TColor edits = CurrentWindowLook().EditsColor;
    PassEdit->SetColor(edits);
    SetReadableText(PassEdit, edits);
    // The focus is set after the edit is enabled, because a disabled widget cannot take it.
    if (locked)
        PassEdit->setFocus();
}

void TNewRForm::OKButClick() {
    const newroom::TCheck check =
        newroom::CheckNewRoom(NameEdit->text(), LockBox->isChecked(), PassEdit->text());
    if (check != newroom::TCheck::Passed) {
        vcl::ShowInformation(newroom::CheckMessage(check));
        return;
    }
    // Not connected: nothing is sent and nothing is said.
    if (!DM || !DM->MainClient->Active())
        return;
    // The dialog stays open after sending; closing it is left to the Close button or to a caller
    // of Close().
    DM->SendCommand(newroom::NewRoomCommand(Lobby(), NameEdit->text(), LockBox->isChecked(),
                                            PassEdit->text(), DM->OwnName, URLEdit->text()));
}

void TNewRForm::CloseButClick() { close(); }

void TNewRForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("create-room dialog: show", [this] { FormShow(); });
}

void TNewRForm::FormShow() {
    // The window fits its rows: the password row is the last above the buttons.
    const int passTop = PassEdit->mapTo(this, QPoint(0, 0)).y();
    // With the constructor's row sizes the width is 80 + 170 + 30 = 280 and the height is 24 + 22
    // + 50 = 96 more than the password row's top. That top is measured in window coordinates, so
    // it includes the caption.
    setFixedSize(PassLabel->width() + PassEdit->width() + 30,
                 kButtonH + PassEdit->height() + passTop + 50);
    ApplySkin();
    QString lobby;
    // If the main window is not found the label becomes "Lobby: " with nothing after it, and
    // Lobby() then returns an empty string.
    if (auto *main = FindWindow<ILobbyBoxWindow>(FormNames::MainForm))
        lobby = main->GroupBoxText();
    GroupLabel->setText(QStringLiteral("Lobby: ") + lobby);
}

void TNewRForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // The object lives on until its deferred deletion, so the name is cleared now to keep lookups
    // from finding a closed dialog.
    setObjectName(QString()); // clears the global reference
}

bool TNewRForm::eventFilter(QObject *watched, QEvent *event) {
    // The event is only observed: it still goes on to the body afterwards.
    if (watched == Frame->Body() && event->type() == QEvent::Resize)
        PlaceButtons();
    return QWidget::eventFilter(watched, event);
}

void TNewRForm::PlaceButtons() {
    // The button row keeps to the bottom of the window, whatever the caption's height.
    const int top =
        std::max(PassEdit->geometry().bottom() + 8, Frame->Body()->height() - kButtonH - 12);
    // The row sits 12 pixels above the body's bottom but at least 8 below the password box. With
    // that box ending at 159, a body 230 high puts the buttons at 194, and one 180 high puts them
    // at 167 instead of 144.
    CloseBut->move(CloseBut->x(), top);
    OKBut->move(OKBut->x(), top);
}
