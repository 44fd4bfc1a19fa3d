// The hidden list panels of the lobby and room windows: the buddy panel (BPanel, with the buddy
// popup BudPopup) and the lobby's ignore panel (IgnorePanel). Each is a titled read-only grid over
// one of the data module's name lists with "Delete" and "Close"; it opens centred in the panel
// that holds it.
#pragma once

#include "COMPONENTS/SKIN/SKPanel.h"

#include <QByteArray>
#include <QPointer>

class QAbstractItemModel;
class QAction;
class QLabel;
class QTableView;
class TSKButton;
class TSKPopupMenu;
struct TWindowLook;

// What both list panels share: the title, the grid (a click makes its row the table's current
// row) and the two buttons.
class TNameListPanel : public TSKPanel {
    Q_OBJECT
public:
    // Shown centred in the parent widget and raised.
    void ShowCentred();
    void ApplyLook(const TWindowLook &look);

    QLabel *Title = nullptr;
    QTableView *Grid = nullptr;
    TSKButton *DelBut = nullptr;
    TSKButton *CloseBut = nullptr;

protected:
    TNameListPanel(QWidget *parent, const char *name, const char *titleName, const QString &title,
                   const char *gridName, const char *delName, const char *closeName, QSize size);
    void SetUpGrid(QAbstractItemModel *model, const QList<int> &widths);
};

// The ignore panel: Label1 "Ignore List", ILGrid (Name), IDBut "Delete", ICBut "Close".
class TIgnorePanel : public TNameListPanel {
    Q_OBJECT
public:
    explicit TIgnorePanel(QWidget *parent);
    // "Ignore list": shown centred when hidden.
    void Ignorelist1Click();
    // "Delete": the current row's user after a question, the file written (deleted when empty).
    void IDButClick();
};

// The buddy panel: Label4 "Buddy List", BGrid (Name, Status), BDelBut "Delete", BCloseBut
// "Close", and BudPopup on a click in the grid: the buddy's name, "Send Message", "User Info"
// and "Send File".
class TBuddyPanel : public TNameListPanel {
    Q_OBJECT
public:
    // sendFileWithoutAddress: the lobby's buddy popup opens the send-file dialog although a buddy
    // carries no address; the room's does nothing without one.
    TBuddyPanel(QWidget *parent, bool sendFileWithoutAddress);

    // Opening (only while hidden): every status emptied, the panel shown centred, then one GS per
    // buddy in one payload (none without buddies).
    void Open();
    void BDelButClick();
    void BCloseButClick() { hide(); }
    // The left button released in the grid (at y in the grid): the popup aims at the current
    // buddy and opens below the click.
    void BGridMouseUp(int y);

    QByteArray TargetName() const { return FTargetName; }

    TSKPopupMenu *BudPopup = nullptr;
    QAction *MenuItem2 = nullptr; // the buddy's name
    QAction *BudMessage = nullptr;
    QAction *BudInfo = nullptr;
    QAction *BudSendFile = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SendFileClick();

    bool FSendFileWithoutAddress;
    QByteArray FTargetName;
};

// "Send File" of a user list: the send-file dialog for the user (TDM::OpenSendFileWindow) when
// none is open.
void OpenSendFileFor(const QByteArray &user);
