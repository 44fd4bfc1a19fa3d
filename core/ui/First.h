// The logon window: a small skinned window in which the user picks a saved account or types a
// nickname and password, chooses a lobby and logs on. Its first show connects to the chat
// server; the data module's connection handlers and dispatcher drive it through ILogonWindow.
// The rules it follows (the checks in their order, the Enter key, the command it sends) are
// plain functions, tested without the window.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/DataWindows.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class MemTable;
class QLabel;
class TSKButton;
class TSKCheckBox;
class TSKComboBox;
class TSKEdit;
class TSKForm;
class TSKPanel;

struct TWindowLook;

namespace logon {

// A text of the window as a command field: Windows-1252 bytes without the two command-text
// markers (0x9F, 0xA6), which would end the field and start forged ones.
QByteArray WireText(const QString &text);

// The logon checks of the "login" button, in their order; the first that fails stops the logon.
enum class TCheck { NoLobby, BadNickname, BadPassword, Passed };
TCheck CheckLogon(const QString &lobby, const QString &nickname, const QString &password);
// The error box's text of a failed check (empty for Passed).
QString CheckMessage(TCheck check);
// Where the focus goes after the box.
enum class TFocus { None, NameBox, PassEdit };
TFocus CheckFocus(TCheck check);

// The Enter key: in the lobby-password edit it answers the password panel; in the password edit
// it logs on; anywhere else it logs on when the nickname and the password both hold text.
enum class TEnterPlace { LobbyPassword, Password, Elsewhere };
enum class TEnterAction { None, LobbyPasswordOk, Logon };
TEnterAction EnterAction(TEnterPlace place, bool nameHasText, bool passwordHasText);

// The saved account the last account index (counted from 1) selects, as a row from 0: -1 for
// an index of 0 or below or an empty table; an index beyond the rows selects the last row.
int LastAccountRow(int lastAccountIndex, int rowCount);
// The row of the lobby with exactly this name (case counts), or -1.
int ExactLobbyRow(const MemTable &lobbies, const QByteArray &name);
// The row of the saved account with exactly this name (case counts), or -1.
int ExactAccountRow(const MemTable &accounts, const QByteArray &name);

// Login: nickname, password, lobby, machine identifier, lobby password (or empty).
QByteArray LoginCommand(const QByteArray &nickname, const QByteArray &password,
                        const QByteArray &lobby, const QByteArray &machine,
                        const QByteArray &lobbyPassword);

} // namespace logon

class TFirstForm : public QWidget, public ILogonWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::FirstForm; frees itself when closed.
    explicit TFirstForm(QWidget *parent = nullptr);
    ~TFirstForm() override;

    // ILogonWindow.
    void SetStatusText(const QString &text) override;
    void ConnectionUp() override;
    void AddLobby(const QString &name) override;
    bool SavePasswordChecked() const override;

    // The window's apply-skin step; also called when the skin changes.
    void ApplySkin();
    void ApplySkin(const TWindowLook &look);

    void NameBoxClick();
    void LoginButClick();
    void NOKButClick();
    void CloseButClick();
    void NewButClick();

    // The controls.
    TSKForm *Frame = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *PassLabel = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *TitleLabel = nullptr;
    TSKComboBox *NameBox = nullptr;
    TSKEdit *PassEdit = nullptr;
    TSKCheckBox *SaveBox = nullptr;
    TSKComboBox *LobbyBox = nullptr;
    TSKButton *NewBut = nullptr;
    TSKButton *LoginBut = nullptr;
    QLabel *StatusLabel = nullptr;
    TSKPanel *PassPanel = nullptr;
    QLabel *Label2 = nullptr;
    TSKEdit *SKEdit1 = nullptr;
    TSKButton *CloseBut = nullptr;
    TSKButton *NOKBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormClose();
    // Runs what one press of Enter does at that place.
    void EnterPressed(logon::TEnterPlace place);
    void SendLogin(const QByteArray &lobbyPassword);
    void PlaceStatusStrip();

    bool FFirstShow = true;
};
