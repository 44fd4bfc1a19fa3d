// The registration window: a new user chooses a nickname and password and gives a few details;
// "Register" sends NewUser on the chat connection the logon window opened. The logon window's
// "new" button opens it and hides itself; closing it shows the logon window again. Its checks
// and its command are plain functions, tested without the window.
#pragma once

#include "core/ui/First.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class MemTable;
class QLabel;
class TSKButton;
class TSKComboBox;
class TSKEdit;
class TSKForm;
class TSKMemo;

namespace registration {

// The checks of "Register", in their order; the first that fails stops the registration. The
// two password entries are compared right after the password's length: a typo in the first
// would leave the new account with a password its owner does not know.
enum class TCheck { BadNickname, BadPassword, PasswordsDiffer, BadEmail, NameWithBlank, Passed };
TCheck CheckNewUser(const QString &nickname, const QString &password, const QString &password2,
                    const QString &email);
QString CheckMessage(TCheck check); // empty for Passed
enum class TFocus { None, NameEdit, PassEdit, Pass2Edit, EmailEdit };
TFocus CheckFocus(TCheck check);

// The N of the country row whose Name equals the name without regard to case; empty for an
// empty name or none that matches.
QByteArray CountryCode(const MemTable &countries, const QByteArray &name);

// AgeBox discards every key that types something other than the digits "0" to "9"; keys that
// type nothing (Backspace, Delete, Ctrl+V, the arrows) are left to the edit.
bool AgeKeyAccepted(const QString &keyText, Qt::KeyboardModifiers modifiers = {});

// NewUser: nickname, password, country code, gender, age, about text, e-mail, machine identifier.
QByteArray NewUserCommand(const QByteArray &nickname, const QByteArray &password,
                          const QByteArray &countryCode, const QByteArray &gender,
                          const QByteArray &age, const QByteArray &about, const QByteArray &email,
                          const QByteArray &machine);

} // namespace registration

class TNewForm : public QWidget {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::NewForm; frees itself when closed.
    explicit TNewForm(QWidget *parent = nullptr);
    ~TNewForm() override;

    void ApplySkin();
    void ApplySkin(const TWindowLook &look);

    void OKButClick();
    void ExitButClick();

    TSKForm *Frame = nullptr;
    QLabel *TitleLabel = nullptr;
    QList<QLabel *> FieldLabels;
    TSKEdit *NameEdit = nullptr;
    TSKEdit *PassEdit = nullptr;
    TSKEdit *Pass2Edit = nullptr;
    TSKComboBox *CountryBox = nullptr;
    TSKComboBox *SexBox = nullptr;
    TSKEdit *AgeBox = nullptr;
    TSKMemo *AboutMemo = nullptr;
    TSKEdit *EmailEdit = nullptr;
    TSKButton *ExitBut = nullptr;
    TSKButton *OKBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormClose();
};
