// The lobby window's user list actions: the popup on a user (its items by target, private
// message, user information, send file, ignore, away, buddy, global kick, the paid member's
// icons and colour), the ignore and buddy panels of the Services menu and the paid icon panel.
#include "windows/Main.h"

#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "core/client/UserActions.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "windows/ListPanels.h"
#include "windows/Msg.h"
#include "windows/PaidPanel.h"
#include "windows/UserPopup.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

void TMainForm::BuildUserActions() {
    IgnorePanel = new TIgnorePanel(Panel1);
    BPanel = new TBuddyPanel(Panel1, true);
    PIPanel = new TPaidIconPanel(Panel1);

    auto on = [this](QAction *a, const char *where, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, GuardedSlot(where, this, handler));
    };
    on(SendMessage1, "main window: send message", &TMainForm::SendMessage1Click);
    on(UserInfo1, "main window: user info", &TMainForm::UserInfo1Click);
    on(SendFile1, "main window: send file", &TMainForm::SendFile1Click);
    on(Ignore1, "main window: ignore", &TMainForm::Ignore1Click);
    on(AFKItem, "main window: away", &TMainForm::AFKItemClick);
    on(BuddyItem, "main window: add buddy", &TMainForm::BuddyItemClick);
    on(dcv1, "main window: global kick", &TMainForm::dcv1Click);
    on(psd1, "main window: paid member icons", &TMainForm::psd1Click);
    on(sfg1, "main window: paid member colour", &TMainForm::sfg1Click);
    on(Ignorelist1, "main window: ignore list", &TMainForm::Ignorelist1Click);
    on(BuddyList1, "main window: buddy list", &TMainForm::BuddyList1Click);
}

void TMainForm::ApplyUserPanelsSkin(const TWindowLook &look) {
    IgnorePanel->ApplyLook(look);
    BPanel->ApplyLook(look);
    PIPanel->ApplyLook(look);
    TSKPopupMenu *popup = BPanel->BudPopup;
    if (DM)
        popup->SetUIStyle(SkinStyleFromByte(DM->Skin.MainStyleCode));
    popup->Look.Color = look.EditsColor;
    popup->Look.BarColor = look.EditsColor;
    popup->Look.FontColor = RGBColor(0, 255, 0);
}

void TMainForm::VTSMouseUp(const QByteArray &name) {
    if (!DM || DM->AUserTable->IsEmpty())
        return;
    const MemTable &users = *DM->AUserTable;
    const int row = FindTableRow(users, "Name", name);
    if (row < 0)
        return;
    FTargetName = users.Text(row, users.FieldIndex("Name"));

    const useractions::TPopupItems items =
        useractions::LobbyPopupItems(FTargetName, DM->OwnName, users, *DM->BuddyTable);
    BuddyItem->setVisible(items.AddBuddy);
    AFKItem->setVisible(items.Away);
    psd1->setVisible(items.PaidItems);
    sfg1->setVisible(items.PaidItems);
    Name1->setText(vcl::FromAnsi(FTargetName));
    OnPopup->InitItems();
    // 70 pixels left of the window, kept on the screen: the lobby window usually stands at the
    // screen's left edge, where the popup's left part would be cut off.
    QPoint at(x() - 70, y() + OnPanel->y() + STopPanel->height() + 66);
    if (QScreen *screen = this->screen())
        at.setX(std::max(at.x(), screen->availableGeometry().left()));
    OnPopup->popup(at);
}

void TMainForm::SendMessage1Click() {
    // A new private window stands to the left of the lobby window, level with its top, kept on
    // the screen (the lobby window usually fills it from the left edge).
    OpenPrivateWindow(FTargetName, [this](const QWidget &form) {
        QPoint at(x() - form.width(), y());
        if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::max(at.x(), area.left()));
            at.setY(std::max(at.y(), area.top()));
        }
        return at;
    });
}

void TMainForm::UserInfo1Click() {
    if (DM && !FTargetName.isEmpty())
        DM->SendCommand(Cmd::MakeGetInfo(FTargetName));
}

void TMainForm::SendFile1Click() { OpenSendFileFor(FTargetName); }

void TMainForm::Ignore1Click() { userpopup::AskAndIgnore(this, FTargetName); }

void TMainForm::AFKItemClick() {
    if (!DM)
        return;
    const QByteArray command = useractions::AwayCommand(*DM);
    if (!command.isEmpty())
        DM->SendCommand(command);
}

void TMainForm::BuddyItemClick() {
    if (DM)
        useractions::AddBuddy(*DM, FTargetName);
}

void TMainForm::dcv1Click() {
    if (!DM || FTargetName.isEmpty() || FTargetName == DM->OwnName)
        return;
    const QByteArray target = FTargetName;
    QPointer<TMainForm> self(this);
    if (vcl::AskInformation(vcl::DialogKind::InformationOkNo,
                            QStringLiteral("Kik User %1 ?").arg(vcl::FromAnsi(target))) &&
        self && DM)
        DM->SendCommand(Cmd::MakeKikUser(target, true));
}

void TMainForm::psd1Click() { PIPanel->Open(); }

void TMainForm::sfg1Click() { ChooseNameColour(this, FTargetName); }

void TMainForm::Ignorelist1Click() { IgnorePanel->Ignorelist1Click(); }

void TMainForm::BuddyList1Click() { BPanel->Open(); }
