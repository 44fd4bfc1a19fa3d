/*
 * Shows the data module's ignore and buddy lists in small panels that start hidden inside a larger
 * window. The shared base builds the grid and ties a pressed row to the table's cursor; "Delete"
 * and the buddy popup then read the name at that cursor instead of asking the grid. Deleting
 * copies the name, asks, and removes by name. A left click on the buddy grid stores the name in
 * FTargetName, which the popup's actions use later. The data module may be absent, so DM is tested
 * before each use.
 */
#include "windows/ListPanels.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/client/UserActions.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Msg.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>

using dialogkit::SetColour;
using dialogkit::SetFont;

// An empty name, an open send-file window or an OpenSendFileWindow hook that is not set makes this
// do nothing.
void OpenSendFileFor(const QByteArray &user) {
    if (!DM || user.isEmpty() || Windows().Find(QString::fromLatin1(FormNames::FileForm)))
        return;
    if (DM->OpenSendFileWindow)
        DM->OpenSendFileWindow(user);
}

// ---- Both panels ----

TNameListPanel::TNameListPanel(QWidget *parent, const char *name, const char *titleName,
                               const QString &title, const char *gridName, const char *delName,
                               const char *closeName, QSize size)
    : TSKPanel(parent) {
    setObjectName(name);
    BevelOuter = TBevelCut::bvRaised;
    resize(size);
    // An explicitly hidden child stays hidden when its parent is shown; without this the panel
    // would appear together with its window.
    hide();
    const int w = size.width(), h = size.height();
    Title = dialogkit::MakeLabel(this, titleName, title, QRect(8, 4, w - 16, 20));
    Grid = new QTableView(this);
    Grid->setObjectName(gridName);
    // Leaves 26 above for the title and 40 below for the buttons. At 300 x 220 the grid is 284 x
    // 154 and ends at 180; the buttons run from 186 to 212.
    Grid->setGeometry(8, 26, w - 16, h - 26 - 40);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(20);
    DelBut =
        dialogkit::MakeButton(this, delName, QStringLiteral("Delete"), QRect(8, h - 34, 80, 26));
    CloseBut = dialogkit::MakeButton(this, closeName, QStringLiteral("Close"),
                                     QRect(w - 88, h - 34, 80, 26));
}

// Without a model the grid stays empty and presses are not connected. The model is set before the
// widths because the header has no columns to size until then. The last column stretches, so its
// width in the list gives way to the room left.
void TNameListPanel::SetUpGrid(QAbstractItemModel *model, const QList<int> &widths) {
    if (!model)
        return;
    Grid->setModel(model);
    for (int c = 0; c < widths.size(); ++c)
        Grid->setColumnWidth(c, widths[c]);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // The clicked row is the table's current row, as the buttons and the popup read it.
    connect(Grid, &QAbstractItemView::pressed, this, [model](const QModelIndex &index) {
        // The view row is used as the table row, so the model has to list the rows in table order.
        // A model of another class leaves the cursor alone.
        if (auto *list = qobject_cast<MemTableModel *>(model); list && list->Table())
            list->Table()->MoveTo(index.row());
    });
}

// In a holder of 800 x 600, a panel of 300 x 220 goes to 250, 190. Without a parent it keeps its
// position.
void TNameListPanel::ShowCentred() {
    if (QWidget *holder = parentWidget())
        move(holder->width() / 2 - width() / 2, holder->height() / 2 - height() / 2);
    show();
    raise();
}

void TNameListPanel::ApplyLook(const TWindowLook &look) {
    SetColor(look.FormColor);
    SetColour(Title, QPalette::WindowText, look.TitleColor);
    SetFont(Title, look.FontName, look.LabelFontSize + 2);
    SetColour(Grid, QPalette::Base, look.EditsColor);
    // The text colour is fixed and does not follow the look, while the background does.
    SetColour(Grid, QPalette::Text, RGBColor(0, 255, 0));
    for (TSKButton *b : {DelBut, CloseBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
}

// ---- The ignore panel ----

TIgnorePanel::TIgnorePanel(QWidget *parent)
    : TNameListPanel(parent, "IgnorePanel", "Label1", QStringLiteral("Ignore List"), "ILGrid",
                     "IDBut", "ICBut", QSize(300, 220)) {
    SetUpGrid(DM ? DM->IgnoreList : nullptr, {282});
    connect(DelBut, &QAbstractButton::clicked, this,
            GuardedSlot("ignore list: delete", this, &TIgnorePanel::IDButClick));
    connect(CloseBut, &QAbstractButton::clicked, this, [this] { hide(); });
}

void TIgnorePanel::Ignorelist1Click() {
    if (!isVisible())
        ShowCentred();
}

void TIgnorePanel::IDButClick() {
    if (!DM || DM->IgnoreTable->IsEmpty())
        return;
    // The row is found again by the name the question showed: the list may change meanwhile.
    const QByteArray name = DM->IgnoreTable->AsString("Name");
    // The panel can be destroyed while the question is up, so self and DM are both tested again
    // before the removal.
    QPointer<TIgnorePanel> self(this);
    if (!vcl::AskInformation(
            vcl::DialogKind::InformationYesNo,
            QStringLiteral("Remove user %1 from ignore list?").arg(vcl::FromAnsi(name))))
        return;
    if (self && DM)
        useractions::RemoveIgnored(*DM, name);
}

// ---- The buddy panel ----

TBuddyPanel::TBuddyPanel(QWidget *parent, bool sendFileWithoutAddress)
    : TNameListPanel(parent, "BPanel", "Label4", QStringLiteral("Buddy List"), "BGrid", "BDelBut",
                     "BCloseBut", QSize(300, 220)),
      FSendFileWithoutAddress(sendFileWithoutAddress) {
    SetUpGrid(DM ? DM->BuddyList : nullptr, {205, 74});
    connect(DelBut, &QAbstractButton::clicked, this,
            GuardedSlot("buddy list: delete", this, &TBuddyPanel::BDelButClick));
    connect(CloseBut, &QAbstractButton::clicked, this, [this] { BCloseButClick(); });
    // Mouse events of an item view arrive at its viewport, so a filter on Grid itself would miss
    // the clicks.
    Grid->viewport()->installEventFilter(this);

    // Owned by the panel's window: the popup closes with it.
    BudPopup = new TSKPopupMenu(parent ? parent->window() : this);
    BudPopup->setObjectName("BudPopup");
    MenuItem2 = dialogkit::MakeAction(BudPopup, "MenuItem2", QString());
    BudPopup->addSeparator();
    BudMessage = dialogkit::MakeAction(BudPopup, "BudMessage", QStringLiteral("Send Message"));
    BudInfo = dialogkit::MakeAction(BudPopup, "BudInfo", QStringLiteral("User Info"));
    BudSendFile = dialogkit::MakeAction(BudPopup, "BudSendFile", QStringLiteral("Send File"));
    BudPopup->InitItems();
    // The actions read FTargetName when triggered, so they act on the buddy of the latest grid
    // click, even if the table's cursor has moved since.
    connect(BudMessage, &QAction::triggered, this, [this] {
        GuardHandler("buddy list: send message", [this] { OpenPrivateWindow(FTargetName); });
    });
    connect(BudInfo, &QAction::triggered, this, [this] {
        GuardHandler("buddy list: user info", [this] {
            if (DM && !FTargetName.isEmpty())
                DM->SendCommand(Cmd::MakeGetInfo(FTargetName));
        });
    });
    connect(BudSendFile, &QAction::triggered, this,
            GuardedSlot("buddy list: send file", this, &TBuddyPanel::SendFileClick));
}

void TBuddyPanel::Open() {
    if (!DM || isVisible())
        return;
    // Built before the panel is shown but sent after it, so the answers find the panel open. A
    // second call while it is visible returns above and sends nothing.
    const QByteArray query = useractions::BuddyQuery(*DM);
    ShowCentred();
    if (!query.isEmpty())
        DM->SendCommand(query);
}

void TBuddyPanel::BDelButClick() {
    if (!DM || DM->BuddyTable->IsEmpty())
        return;
    // The question names the current row; the cursor may move while it is up (RGS answers set
    // the buddies' states), so the row is found again by that name afterwards.
    const QByteArray name = DM->BuddyTable->AsString("Name");
    QPointer<TBuddyPanel> self(this);
    if (!vcl::AskInformation(
            vcl::DialogKind::InformationYesNo,
            QStringLiteral("Remove user %1 from buddy list?").arg(vcl::FromAnsi(name))))
        return;
    if (self && DM)
        useractions::RemoveBuddy(*DM, name);
}

// The press has already moved the cursor to the clicked row. A click below the last row moves
// nothing, so the popup then names the row that was current before.
void TBuddyPanel::BGridMouseUp(int y) {
    if (!DM || DM->BuddyTable->IsEmpty())
        return;
    FTargetName = DM->BuddyTable->AsString("Name");
    MenuItem2->setText(vcl::FromAnsi(FTargetName));
    QWidget *window = this->window();
    // The popup wants screen coordinates, so the offsets are added up. With the window at 100, 50,
    // the holder at 10, 40 in it, the panel at 250, 190 and y 30, the popup opens at 430, 327.
    const QPoint holder = parentWidget() ? parentWidget()->mapTo(window, QPoint(0, 0)) : QPoint();
    BudPopup->popup(
        QPoint(window->x() + holder.x() + x() + 70, window->y() + holder.y() + this->y() + y + 17));
}

void TBuddyPanel::SendFileClick() {
    // A buddy carries no address: only the lobby's popup opens the dialog without one.
    if (FSendFileWithoutAddress)
        OpenSendFileFor(FTargetName);
}

// Only watches: the release still goes on to the grid.
bool TBuddyPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int y = int(mouse->position().y());
            GuardHandler("buddy list: grid click", [&] { BGridMouseUp(y); });
        }
    }
    return TSKPanel::eventFilter(watched, event);
}
