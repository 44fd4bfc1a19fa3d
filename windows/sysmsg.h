// The system-message window: a message that an administrator sent to everybody. The dispatcher
// makes a new one for each message (TDM::CreateSysMsgWindow), gives it the text and shows
// it; several can be open at once, each kept above the program's other windows until the user
// closes it, which frees it. The text is shown as plain text: markup in it shows as typed.
#pragma once

#include "core/client/DataWindows.h"
#include "core/ui/First.h"

#include <QWidget>

class QLabel;
class TSKButton;
class TSKForm;
class TSKMemo;

class TSMsgForm : public QWidget, public ISysMsgWindow, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: a window of its own (no owner) that frees itself when closed.
    explicit TSMsgForm(QWidget *parent = nullptr);
    ~TSMsgForm() override;

    // ISysMsgWindow: MsgMemo's text.
    void SetMessageText(const QString &text) override;

    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void CloseButClick();

    TSKForm *Frame = nullptr;
    QLabel *Label1 = nullptr;
    TSKMemo *MsgMemo = nullptr;
    TSKButton *CloseBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
};
