/*
 * Fills and shows the paid member's icon panel and runs the name colour choice, turning both into
 * commands for the server. Open copies the offered icons into DM->PITable and then into the grid
 * row by row, so a clicked grid row number is also the table row that IconClick reads.
 * ChooseNameColour is a free function that any window can call. It reads the present colour from
 * DM->AUserTable, waits for the dialog and checks that the window and DM are still there before it
 * sends.
 */
#include "windows/PaidPanel.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/Data.h"
#include "core/client/UserActions.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "windows/UserList.h"

#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>

using dialogkit::SetColour;
using dialogkit::SetFont;

namespace {

// Keeps the icon name as the bytes from the table, beside the decoded text that the grid shows.
constexpr int kINameRole = Qt::UserRole + 1;

// An offered icon as the grid shows it: 20 by 20, see-through where it has its top-left
// pixel's colour, as the user lists draw it.
QIcon IconPicture(const QByteArray &bitmap) {
    const QImage img = TransparentPicture(QImage::fromData(bitmap, "BMP"));
    // Bytes that do not decode as a BMP give an empty icon, so the row still appears with its name
    // alone.
    if (img.isNull())
        return QIcon();
    return QIcon(
        QPixmap::fromImage(img.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

TPaidIconPanel::TPaidIconPanel(QWidget *parent) : TSKPanel(parent) {
    setObjectName("PIPanel");
    BevelOuter = TBevelCut::bvRaised;
    resize(213, 197);
    hide();
    Label8 =
        dialogkit::MakeLabel(this, "Label8", QStringLiteral("Icons List"), QRect(4, 4, 205, 18));
    Label8->setAlignment(Qt::AlignCenter);
    QFont title = Label8->font();
    title.setBold(true);
    title.setUnderline(true);
    Label8->setFont(title);
    Label9 = dialogkit::MakeLabel(this, "Label9", QStringLiteral("Click on icon to change"),
                                  QRect(4, 22, 205, 16));
    Label9->setAlignment(Qt::AlignCenter);
    // Five rows of 177 by 25 show at a time.
    IconsGrid = new QListWidget(this);
    IconsGrid->setObjectName("IconsGrid");
    IconsGrid->setGeometry(16, 40, 181, 129);
    IconsGrid->setIconSize(QSize(20, 20));
    IconsGrid->setUniformItemSizes(true);
    IconsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    IconsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    IconsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    IconsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ICloseBut =
        dialogkit::MakeButton(this, "ICloseBut", QStringLiteral("Close"), QRect(66, 171, 80, 22));
    connect(IconsGrid, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The item is turned into its row number, which matches PITable only while the grid keeps
        // the order in which Open filled it. Sorting the grid would make a click pick another
        // icon.
        GuardHandler("paid member icons: icon chosen", [&] { IconClick(IconsGrid->row(item)); });
    });
    connect(ICloseBut, &QAbstractButton::clicked, this, [this] { ICloseButClick(); });
}

void TPaidIconPanel::Open() {
    if (!DM)
        return;
    // PITable must be refilled before the grid is, because the rows below are read from it.
    useractions::FillOfferedIcons(*DM->IconsTable, *DM->PITable);
    IconsGrid->clear();
    const MemTable &offered = *DM->PITable;
    const int name = offered.FieldIndex("iname"), picture = offered.FieldIndex("bicon");
    for (int r = 0; r < offered.RecordCount(); ++r) {
        const QByteArray iname = offered.Text(r, name);
        auto *item = new QListWidgetItem(IconPicture(offered.Text(r, picture)),
                                         vcl::FromAnsi(iname), IconsGrid);
        item->setData(kINameRole, iname);
        item->setSizeHint(QSize(177, 25));
    }
    // Centred at each opening, since the parent may have been resized since the last one.
    if (QWidget *holder = parentWidget())
        move(holder->width() / 2 - width() / 2, holder->height() / 2 - height() / 2);
    show();
    raise();
}

void TPaidIconPanel::IconClick(int row) {
    hide();
    // MoveTo makes the clicked row current, and AsString below reads from the current row. A row
    // that the table does not hold ends here with nothing sent.
    if (!DM || row < 0 || !DM->PITable->MoveTo(row))
        return;
    DM->SendCommand(Cmd::MakeChangeIcon(DM->OwnName, DM->PITable->AsString("iname")));
}

void TPaidIconPanel::ApplyLook(const TWindowLook &look) {
    SetColor(look.FormColor);
    SetColour(Label8, QPalette::WindowText, look.TitleColor);
    SetColour(Label9, QPalette::WindowText, look.LabelColor);
    SetFont(Label9, look.FontName, look.LabelFontSize);
    SetColour(IconsGrid, QPalette::Base, look.EditsColor);
    SetColour(IconsGrid, QPalette::Text, ReadableTextColor(look.EditsColor));
    SetColour(ICloseBut, QPalette::ButtonText, look.ButtonsFontColor);
    SetFont(ICloseBut, look.FontName, look.ButtonFontSize);
}

// Runs in three stages: find the user's row, let the dialog run, then judge the choice against the
// colour read before it opened.
void ChooseNameColour(QWidget *window, QByteArray target) {
    if (!DM)
        return;
    const MemTable &users = *DM->AUserTable;
    const int row = FindTableRow(users, "Name", target, Qt::CaseSensitive);
    if (row < 0)
        return;
    const TColor current = TColor(SafeStrToInt(users.Text(row, users.FieldIndex("ncolor"))));
    // A box of the user's own action: modal, and with no parent that could go while it is up.
    // The window may close meanwhile (a lost connection closes the lobby): its choice then goes
    // with it.
    const QPointer<QWidget> self(window);
    QColorDialog PColD(ToQColor(current));
    PColD.setObjectName("PColD");
    PColD.setWindowTitle(QStringLiteral("Paid Member Color"));
    // exec runs its own event loop, so the window can be destroyed and DM can become null before
    // it returns. Both are tested again before anything is sent.
    if (PColD.exec() != QDialog::Accepted || !self || !DM)
        return;
    const TColor chosen = FromQColor(PColD.selectedColor());
    switch (useractions::JudgeNameColour(current, chosen)) {
    case useractions::TColourVerdict::Unchanged:
        return;
    case useractions::TColourVerdict::Dark:
        vcl::ShowPlain(QStringLiteral("You can't use dark colors!"));
        return;
    case useractions::TColourVerdict::Send:
        // The colour goes out as decimal text of its TColor value: pure red, 0x0000FF, is sent as
        // "255".
        DM->SendCommand(Cmd::MakeChColor(target, QByteArray::number(qint64(chosen))));
        return;
    }
}
