/*
 * Turns a new user's entries into one NewUser command, or into an error box that names the first
 * entry to correct. The rules in the registration namespace work on plain values, and the window
 * below feeds them from its controls and acts on their answers. Skin, position and country list
 * are set at each show rather than in the constructor, so a window that was never shown has none
 * of them. Closing deletes the window, so code that resumes after a message box must first find
 * out whether the window still exists.
 */
#include "core/ui/New.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/net/ComClient.h"
#include "core/client/Data.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>

// ---- Rules ----

namespace registration {

// The lengths count QChar units of the text as typed. The nickname "a b" passes the length check
// with 3 and fails only at the last check, so a wrong e-mail address is reported before the blank.
TCheck CheckNewUser(const QString &nickname, const QString &password, const QString &password2,
                    const QString &email) {
    if (nickname.size() < 3 || nickname.size() > 15)
        return TCheck::BadNickname;
    if (password.size() < 5)
        return TCheck::BadPassword;
    if (password2 != password)
        return TCheck::PasswordsDiffer;
    // The address is checked in its wire form because OKButClick sends that same form. An empty
    // answer from CheckEmail counts as a refusal.
    if (CheckEmail(logon::WireText(email)).isEmpty())
        return TCheck::BadEmail;
    if (nickname.contains(QLatin1Char(' ')))
        return TCheck::NameWithBlank;
    return TCheck::Passed;
}

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when TCheck gains a value.
QString CheckMessage(TCheck check) {
    switch (check) {
    case TCheck::BadNickname:
        return QStringLiteral("Nickname must be from 3 to 15 char long!");
    case TCheck::BadPassword:
        return QStringLiteral("Password must be from 5 char long!");
    case TCheck::PasswordsDiffer:
        return QStringLiteral("The two passwords are not the same!");
    case TCheck::BadEmail:
        return QStringLiteral("Please enter valid email address!");
    case TCheck::NameWithBlank:
        return QStringLiteral("Please enter valid name without spaces!");
    case TCheck::Passed:
        break;
    }
    return {};
}

// Both nickname failures lead to the same box. Differing passwords lead to the second entry,
// because the first has already passed its length check by then.
TFocus CheckFocus(TCheck check) {
    switch (check) {
    case TCheck::BadNickname:
    case TCheck::NameWithBlank:
        return TFocus::NameEdit;
    case TCheck::BadPassword:
        return TFocus::PassEdit;
    case TCheck::PasswordsDiffer:
        return TFocus::Pass2Edit;
    case TCheck::BadEmail:
        return TFocus::EmailEdit;
    case TCheck::Passed:
        break;
    }
    return TFocus::None;
}

// Scans the rows in order, so the first of several equal names gives the code. The code is
// returned as the table holds it; NewUserCommand strips the markers from it.
QByteArray CountryCode(const MemTable &countries, const QByteArray &name) {
    if (name.isEmpty())
        return {};
    // A negative index for either column keeps the loop below from running, so a table without
    // those columns gives the same empty answer as an unknown name.
    const int n = countries.FieldIndex("N"), nameField = countries.FieldIndex("Name");
    for (int r = 0; n >= 0 && nameField >= 0 && r < countries.RecordCount(); ++r)
        if (countries.Text(r, nameField).compare(name, Qt::CaseInsensitive) == 0)
            return countries.Text(r, n);
    return {};
}

bool AgeKeyAccepted(const QString &keyText, Qt::KeyboardModifiers modifiers) {
    // Keys that type nothing (Backspace, Delete, Tab, Enter, the arrows, and the shortcuts such
    // as Ctrl+V, whatever text the platform gives them) keep their meaning; a key that types text
    // must type digits.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    // A key without text skips the loop and is accepted. "7" passes, "a" is refused, and one wrong
    // character refuses the key's whole text.
    for (const QChar c : keyText) {
        // A control character is accepted only when it is the whole text, as with Backspace
        // (0x08). Inside a longer text it refuses the key.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return keyText.size() == 1;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The receiver gets the fields by position, so their order is part of the command and an empty
// value must still take its place.
QByteArray NewUserCommand(const QByteArray &nickname, const QByteArray &password,
                          const QByteArray &countryCode, const QByteArray &gender,
                          const QByteArray &age, const QByteArray &about, const QByteArray &email,
                          const QByteArray &machine) {
    // Country code and machine text reach this function without passing through WireText, so the
    // markers are removed here from each field. The lambda works on its own copy and leaves the
    // caller's arrays alone.
    auto f = [](QByteArray b) {
        b.removeIf([](char c) { return c == CommandStart || c == FieldStart; });
        return b;
    };
    return MakeCommand("NewUser", {f(nickname), f(password), f(countryCode), f(gender), f(age),
                                   f(about), f(email), f(machine)});
}

} // namespace registration

// ---- The window ----

namespace {

// The rows must fit these sizes. The fields end at x = 102 + 180 = 282, and the buttons start at y
// = 318 and end at 342 within the body, so a further row of 28 needs a look at kHeight.
constexpr int kWidth = 300;
constexpr int kHeight = 392;

using dialogkit::MakeButton;
using dialogkit::MakeEdit;
using dialogkit::SetColour;
using dialogkit::SetFont;

// Qt gives one line feed for each line break, so "a" and "b" on two lines become "a\r\nb".
QString MemoText(const TSKMemo *memo) {
    // The text as typed, its line breaks those of the program's other texts.
    return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

// Builds the controls from top to bottom, with y as the running top of the current row. Colours
// and fonts are left to ApplySkin.
TNewForm::TNewForm(QWidget *parent) : QWidget(parent) {
    // Lookups by form name compare the object name, so it must stay set for as long as the window
    // counts as open. FormClose clears it.
    setObjectName(FormNames::NewForm);
    // Qt deletes the object some time after the close, once control is back in the event loop. A
    // pointer to this window must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    dialogkit::LoadWindowIcon(this);

    Frame = new TSKForm(this);
    Frame->setObjectName("SKForm1");
    dialogkit::SetCaption(this, Frame, QStringLiteral("Register"));
    Frame->SetTitClose(true);
    // The window can be built without a data module; the frame then gets a null library.
    Frame->SetLibSource(DM ? DM->SLib : nullptr);
    QWidget *body = Frame->Body();
    const int w = kWidth - 4;

    TitleLabel = new QLabel(QStringLiteral("Register New User"), body);
    TitleLabel->setObjectName("TitleLabel");
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setGeometry(0, 4, w, 30);

    constexpr int x = 102, fieldW = 180, step = 28;
    int y = 42;
    // Each label is added to FieldLabels, the only way ApplySkin reaches it. A label made without
    // this helper would keep its default look.
    auto label = [&](const QString &text, int top) {
        auto *l = new QLabel(text, body);
        l->setGeometry(12, top, x - 16, 22);
        FieldLabels.append(l);
    };
    label(QStringLiteral("Nick Name:"), y);
    NameEdit = MakeEdit(body, "NameEdit", QRect(x, y, fieldW, 22));
    // The same upper limit as in CheckNewUser; change the two together.
    NameEdit->setMaxLength(15);
    y += step;
    label(QStringLiteral("Password:"), y);
    PassEdit = MakeEdit(body, "PassEdit", QRect(x, y, fieldW, 22));
    PassEdit->setEchoMode(QLineEdit::Password);
    y += step;
    label(QStringLiteral("Password:"), y);
    Pass2Edit = MakeEdit(body, "Pass2Edit", QRect(x, y, fieldW, 22));
    Pass2Edit->setEchoMode(QLineEdit::Password);
    y += step;
    label(QStringLiteral("Country:"), y);
    CountryBox = new TSKComboBox(body);
    CountryBox->setObjectName("CountryBox");
    CountryBox->setGeometry(x, y, fieldW, 22);
    y += step;
    label(QStringLiteral("Gender:"), y);
    SexBox = new TSKComboBox(body);
    SexBox->setObjectName("SexBox");
    SexBox->addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    // Must come after addItems, because a Qt combo box selects the first item added to an empty
    // list. With -1, OKButClick sends an empty gender instead of one the user did not choose.
    SexBox->setCurrentIndex(-1);
    SexBox->setGeometry(x, y, fieldW, 22);
    y += step;
    label(QStringLiteral("Age:"), y);
    AgeBox = MakeEdit(body, "AgeBox", QRect(x, y, 60, 22));
    y += step;
    label(QStringLiteral("About:"), y);
    AboutMemo = new TSKMemo(body);
    AboutMemo->setObjectName("AboutMemo");
    AboutMemo->setGeometry(x, y, fieldW, 64);
    // The memo's height plus a gap of 6, the same gap the other rows have (28 - 22).
    y += 64 + 6;
    label(QStringLiteral("Email:"), y);
    EmailEdit = MakeEdit(body, "EmailEdit", QRect(x, y, fieldW, 22));
    y += step + 10;
    ExitBut = MakeButton(body, "ExitBut", QStringLiteral("Exit"), QRect(x, y, 84, 24));
    OKBut = MakeButton(body, "OKBut", QStringLiteral("Register"), QRect(x + 96, y, 84, 24));

    connect(OKBut, &QAbstractButton::clicked, this,
            GuardedSlot("registration window: register", this, &TNewForm::OKButClick));
    connect(ExitBut, &QAbstractButton::clicked, this,
            GuardedSlot("registration window: exit", this, &TNewForm::ExitButClick));
    // Without this the key presses of AgeBox never reach eventFilter and the digit rule has no
    // effect.
    AgeBox->installEventFilter(this);
}

TNewForm::~TNewForm() = default;

void TNewForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

// Sets every colour and font anew from the given look, so it can run any number of times, at each
// show as well as on a change of skin.
void TNewForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    for (TSKButton *b : {ExitBut, OKBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    SetColour(TitleLabel, QPalette::WindowText, look.TitleColor);
    SetFont(TitleLabel, look.FontName, look.TitleFontSize);
    for (QLabel *l : FieldLabels) {
        SetColour(l, QPalette::WindowText, look.LabelColor);
        SetFont(l, look.FontName, look.LabelFontSize);
    }
    // The text colour is worked out from the edit background, so a skin that changes only
    // EditsColor also changes the text on it.
    const TColor text = ReadableTextColor(look.EditsColor);
    for (TSKEdit *e : {NameEdit, PassEdit, Pass2Edit, AgeBox, EmailEdit}) {
        e->SetColor(look.EditsColor);
        e->SetBorderColor(look.EditsBorderColor);
        SetColour(e, QPalette::Text, text);
        SetFont(e, look.FontName, look.EditFontSize);
    }
    for (TSKComboBox *box : {CountryBox, SexBox}) {
        box->SetColor(look.EditsColor);
        box->SetBorderColor(look.EditsBorderColor);
        SetColour(box, QPalette::Text, text);
        // Depending on the style, a combo box draws its closed text with ButtonText and its list
        // with Text, so both roles get the colour.
        SetColour(box, QPalette::ButtonText, text);
        SetFont(box, look.FontName, look.EditFontSize);
    }
    AboutMemo->SetColor(look.EditsColor);
    AboutMemo->SetBorderColor(look.EditsBorderColor);
    SetColour(AboutMemo, QPalette::Text, text);
    SetFont(AboutMemo, look.FontName, look.EditFontSize);
    update();
}

// Checks first, then the connection, then the command. The window stays open after sending, with
// its entries in place.
void TNewForm::OKButClick() {
    const registration::TCheck check = registration::CheckNewUser(
        NameEdit->text(), PassEdit->text(), Pass2Edit->text(), EmailEdit->text());
    if (check != registration::TCheck::Passed) {
        // The pointer turns null when the window is destroyed while the error box is up. Reaching
        // for an edit after that would use freed memory.
        QPointer<TNewForm> self(this);
        vcl::ShowError(registration::CheckMessage(check));
        if (!self)
            return; // closed while the box was open
        switch (registration::CheckFocus(check)) {
        case registration::TFocus::NameEdit:
            NameEdit->setFocus();
            break;
        case registration::TFocus::PassEdit:
            PassEdit->setFocus();
            break;
        case registration::TFocus::Pass2Edit:
            Pass2Edit->setFocus();
            break;
        case registration::TFocus::EmailEdit:
            EmailEdit->setFocus();
            break;
        case registration::TFocus::None:
            break;
        }
        return;
    }
    // Without a data module or an active connection nothing is sent and no box appears.
    if (!DM || !DM->MainClient->Active())
        return;
    // The chosen name is turned into wire bytes because the table is compared as bytes. No choice
    // and an unknown name both send an empty code.
    const QByteArray country =
        CountryBox->currentIndex() >= 0
            ? registration::CountryCode(*DM->CountryTable,
                                        logon::WireText(CountryBox->currentText()))
            : QByteArray();
    const QString gender = SexBox->currentIndex() >= 0 ? SexBox->currentText() : QString();
    // MachineText is a callable that may be unset, so it is tested before the call; an empty field
    // then takes its place.
    const QByteArray machine = DM->MachineText ? DM->MachineText() : QByteArray();
    DM->SendCommand(registration::NewUserCommand(
        logon::WireText(NameEdit->text()), logon::WireText(PassEdit->text()), country,
        logon::WireText(gender), logon::WireText(AgeBox->text()),
        logon::WireText(MemoText(AboutMemo)), logon::WireText(EmailEdit->text()), machine));
}

void TNewForm::ExitButClick() { close(); }

void TNewForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("registration window: show", [this] { FormShow(); });
}

// Qt can also deliver a show event when a minimised window comes back, so each step here has to
// bear being repeated.
void TNewForm::FormShow() {
    dialogkit::CentreOnDesktop(this);
    ApplySkin();
    dialogkit::FillCountryBox(CountryBox);
}

void TNewForm::closeEvent(QCloseEvent *event) {
    // Accepted before the guarded work, so nothing that happens in FormClose can keep the window
    // open.
    event->accept();
    GuardHandler("registration window: close", [this] { FormClose(); });
}

// The object lives on for a while after closing, so its name is cleared at once. Otherwise a
// search for the registration window could still return the dying one. When the logon window is
// gone, nothing is shown.
void TNewForm::FormClose() {
    setObjectName(QString()); // no longer found as the registration window
    if (QWidget *logon = vcl::FindForm(FormNames::FirstForm))
        logon->show();
}

bool TNewForm::eventFilter(QObject *watched, QEvent *event) {
    // The event type is tested before the casts, which are valid only for key events. Answering
    // true swallows the key, so AgeBox never sees it.
    if (watched == AgeBox && event->type() == QEvent::KeyPress &&
        !registration::AgeKeyAccepted(static_cast<QKeyEvent *>(event)->text(),
                                      static_cast<QKeyEvent *>(event)->modifiers()))
        return true;
    return QWidget::eventFilter(watched, event);
}
