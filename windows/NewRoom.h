// The create-room dialog: the name, lock, password and web address of a new room in the main
// window's current lobby; "OK" sends NewRoom. The dispatcher reads the dialog on the server's
// answer (INewRoomDialog) to join the new room, then closes it. One at a time: the main window
// makes it through TDM::CreateNewRoomDialog when none is open; closing frees it. Its checks and
// its command are plain functions, tested without the window.
#pragma once

#include "core/client/DataWindows.h"
#include "core/ui/First.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class TSKButton;
class TSKCheckBox;
class TSKEdit;
class TSKForm;

namespace newroom {

// The longest room name, in characters as sent.
inline constexpr int kMaxRoomName = 32;

// The checks of "OK", in their order; the first that fails stops the sending.
enum class TCheck { NoName, NameTooLong, NoPassword, Passed };
// name: NameEdit's text as typed (its blanks and control characters at both ends do not count).
TCheck CheckNewRoom(const QString &name, bool locked, const QString &password);
QString CheckMessage(TCheck check); // empty for Passed

// The lobby a "Lobby: <name>" label names: the text from the second character after its first
// ":" to the end; empty when the label has no ":" or nothing after it.
QString LobbyOfLabel(const QString &label);

// NewRoom: lobby, room name (trimmed), the password when locked (else an empty field), the own
// name, the web address as typed.
QByteArray NewRoomCommand(const QString &lobby, const QString &name, bool locked,
                          const QString &password, const QByteArray &ownName, const QString &url);

} // namespace newroom

class TNewRForm : public QWidget, public INewRoomDialog, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::NewRForm; frees itself when closed.
    explicit TNewRForm(QWidget *parent = nullptr);
    ~TNewRForm() override;

    // INewRoomDialog.
    QString Lobby() const override;
    bool Locked() const override;
    QString Password() const override;
    void Close() override;

    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void LockBoxMouseUp();
    void OKButClick();
    void CloseButClick();

    TSKForm *Frame = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *GroupLabel = nullptr;
    QLabel *NameLabel = nullptr;
    TSKEdit *NameEdit = nullptr;
    QLabel *Label1 = nullptr;
    TSKEdit *URLEdit = nullptr;
    TSKCheckBox *LockBox = nullptr;
    QLabel *PassLabel = nullptr;
    TSKEdit *PassEdit = nullptr;
    TSKButton *CloseBut = nullptr;
    TSKButton *OKBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void PlaceButtons();
};
