/*
 * Runs the administrator console, whose pages edit users and rooms, the black list and the
 * announcements. Plain functions in asd build and parse the texts and commands, and the TASD
 * handlers read the controls, ask or complain where needed, and send through DM while connected.
 * Replies come back through setters such as SetRedDotBox and AddRoomBoxItem, or show as rows of
 * the tables behind the grids. The constructor makes the tables and the frame before the Build
 * methods, which attach controls to them and collect labels and panels in lists that ApplySkin
 * walks later. Questions and dialogs can outlive the window, so handlers check for that before
 * going on.
 */
#include "windows/asdf.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPageControl.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/client/pub.h"
#include "core/net/ComClient.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <utility>

using namespace dialogkit;

// ---- Rules ----

namespace asd {

namespace {

// One display text for each codec index from 0 to 32. Three neighbours share a quality and differ
// in sample rate: indexes 9, 10 and 11 are all Q3, at 8, 16 and 32 kHz, with "1.00", "1.23" and
// "1.45". The order must therefore stay in step with the division and remainder in CodecLine.
constexpr const char *kBitRates[33] = {
    "0.30", "0.48", "0.51", "0.49", "0.71", "0.94", "0.73", "0.96", "1.18", "1.00", "1.23",
    "1.45", "1.00", "1.60", "1.83", "1.38", "2.10", "2.33", "1.38", "2.57", "2.80", "1.88",
    "2.98", "3.20", "1.38", "3.48", "3.70", "2.28", "4.28", "4.50", "3.08", "5.28", "5.50"};
// Picked by the codec index modulo 3, so the order here decides which rate a codec line shows.
constexpr const char *kRates[3] = {"8.0", "16.0", "32.0"};

// The blank entry comes first, which moves each number one place on: n stands at index n - first +
// 1. Numbers are padded with zeros to the width, so 7 with width 2 becomes "07". ExpiryText relies
// on that padding to give dates of a fixed length.
QStringList NumberedEntries(int first, int last, int width) {
    QStringList out{kBlankEntry};
    for (int n = first; n <= last; ++n)
        out << QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    return out;
}

// A date entry of a box: chosen and not the blank one.
bool IsDateEntry(const QString &text) { return !text.isEmpty() && text != kBlankEntry; }

// Separates the picture number from the icon name in a RIList item. The cast makes it one char of
// the byte array, so the search compares bytes and no text decoding is involved.
constexpr char kItemMark = char(0xAE);

} // namespace

// Builds the line the codec list shows. Index 10 gives rate 10 % 3 = 1, so "16.0", quality 10 / 3
// = 3 and bit rate "1.23": "Speex10 16.0 kHz  mono  Q3  1.23 kb/sec". An index outside 0 to 32
// gives an empty text and never reaches the tables.
QString CodecLine(int index) {
    if (index < 0 || index > 32)
        return QString();
    const QString rate = QLatin1String(kRates[index % 3]);
    const bool indexOneDigit = index < 10, rateOneDigit = rate.indexOf('.') == 1;
    // The gap shrinks as the numbers grow: index 3 with "8.0" gets five blanks, index 4 with
    // "16.0" and index 12 with "8.0" get three, and index 10 with "16.0" gets one. At least one
    // blank must stay, because CodecName cuts the line at the first one.
    const int blanks = indexOneDigit && rateOneDigit ? 5 : !indexOneDigit && !rateOneDigit ? 1 : 3;
    return QStringLiteral("Speex%1%2%3 kHz  mono  Q%4  %5 kb/sec")
        .arg(index)
        .arg(QString(blanks, QLatin1Char(' ')), rate)
        .arg(index / 3)
        .arg(QLatin1String(kBitRates[index]));
}

QStringList CodecLines() {
    QStringList out;
    for (int i = 0; i <= 32; ++i)
        out << CodecLine(i);
    return out;
}

// Takes the first word of a codec line, so the line for index 10 gives "Speex10". A text without a
// blank comes back whole.
QString CodecName(const QString &line) {
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

// Reverses CodecName: the first five characters are dropped unread and the rest must be a number
// from 0 to 32. "Speex10" gives 10, while "Speex33", "Speex" and an empty text give nullopt.
// SetACButClick takes nullopt to mean that no codec was chosen.
std::optional<int> CodecNumber(const QString &codecName) {
    const QString number = codecName.toLower().mid(5);
    if (number.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = number.toInt(&ok);
    if (!ok || value < 0 || value > 32)
        return std::nullopt;
    return value;
}

// With the blank entry at index 0, a day's index equals the day itself: "09" stands at 9.
QStringList DayEntries() { return NumberedEntries(1, 31, 2); }
// As with the days, the index equals the month number, and 0 is the blank entry.
QStringList MonthEntries() { return NumberedEntries(1, 12, 2); }
// Here the index is the year less 2002: 2003 stands at 1 and 2030 at 28. Moving the first year
// shifts these positions, so code that selects a year by index must move with it.
QStringList YearEntries() { return NumberedEntries(2003, 2030, 4); }

// Joins the parts with no separator, year first: "2025", "03" and "09" give "20250309". If one
// part is blank or not chosen, the whole date is empty, so half a date is not sent.
QByteArray ExpiryText(const QString &year, const QString &month, const QString &day) {
    if (!IsDateEntry(year) || !IsDateEntry(month) || !IsDateEntry(day))
        return QByteArray();
    return (year + month + day).toLatin1();
}

// Turns a position from outside into one the box can take. An index below 0 or past the last entry
// becomes -1, which leaves the box with nothing chosen.
int BoxPosition(int index, int entries) { return index >= 0 && index < entries ? index : -1; }

// One character per restriction in a fixed order: no text, no video, no audio, mute. No video
// together with mute gives "0101". SetRedDotBox numbers its boxes in the same order, so the two
// must change together.
QByteArray RedDotText(bool noText, bool noVideo, bool noAudio, bool mute) {
    QByteArray out;
    for (bool on : {noText, noVideo, noAudio, mute})
        out += on ? '1' : '0';
    return out;
}

// Refuses an empty text and one that is nothing but one, two or three line breaks. The comparison
// is with the whole text, so a message that merely begins or ends with line breaks still passes.
bool SystemMessageSendable(const QByteArray &text) {
    return !text.isEmpty() && text != "\r\n" && text != "\r\n\r\n" && text != "\r\n\r\n\r\n";
}

// Builds the question and its command from the same names, so what the administrator confirms is
// what goes out. An empty room name widens the deletion to the lobby with all its rooms, so
// callers must not pass an empty room by accident.
TQuestionAndCommand DeleteRoomOrLobby(const QByteArray &lobby, const QByteArray &room) {
    if (room.isEmpty())
        return {QStringLiteral("Delete Lobby ") + vcl::FromAnsi(lobby) +
                    QStringLiteral(" with All Rooms?"),
                Cmd::MakeDelGroup(lobby)};
    return {QStringLiteral("Delete Room ") + vcl::FromAnsi(room) + QStringLiteral(" ?"),
            Cmd::MakeDelRoom(lobby, room)};
}

// A ban for the whole system sends empty lobby and room fields whatever the caller passed.
// Otherwise both names go along and the last argument is false.
QByteArray AddBlackCommand(const QByteArray &name, const QByteArray &expiry, bool wholeSystem,
                           const QByteArray &lobby, const QByteArray &room,
                           const QByteArray &address) {
    if (wholeSystem)
        return Cmd::MakeAddBlack(name, expiry, QByteArray(), QByteArray(), address, true);
    return Cmd::MakeAddBlack(name, expiry, lobby, room, address, false);
}

// Names the user if there is one and falls back to the address, so an entry made by address alone
// still gets a question that identifies it.
QString DeleteBlackQuestion(const QByteArray &name, const QByteArray &address) {
    return QStringLiteral("Delete ") + vcl::FromAnsi(name.isEmpty() ? address : name) +
           QStringLiteral(" from black list?");
}

// Packs the picture number and the icon name into one item. Number 4 and name "star" give "4", the
// mark byte, then "star". RoomIconItemName and RoomIconItemPicture take it apart again.
QByteArray RoomIconItem(int listId, const QByteArray &iconName) {
    return QByteArray::number(listId) + kItemMark + iconName;
}

// Everything after the first mark. The number in front holds no mark, so a name that itself
// contains the byte comes back complete. An item without a mark has no name.
QByteArray RoomIconItemName(const QByteArray &item) {
    const qsizetype mark = item.indexOf(kItemMark);
    return mark < 0 ? QByteArray() : item.mid(mark + 1);
}

// Reads the number in front of the mark. An item without a mark is read as a number from end to
// end, unlike RoomIconItemName, which then answers empty.
int RoomIconItemPicture(const QByteArray &item) {
    const qsizetype mark = item.indexOf(kItemMark);
    return SafeStrToInt(mark < 0 ? item : item.left(mark));
}

} // namespace asd

// ---- The window ----

namespace {

constexpr int kWidth = 691, kHeight = 622;
constexpr int kColumnW = 336;
constexpr int kRowH = 22;
// The delegate's row height. It has to leave room for the picture and for the name drawn 21 pixels
// down.
constexpr int kRoomIconItemH = 60;
// TColor keeps blue in its high byte, so this is a half-bright blue and not a red. The composer's
// red is 0x0000FF for the same reason.
constexpr TColor kNavy = 0x800000;

// The item's text kept as the bytes it was made of (RIList items carry byte 0xAE).
constexpr int kBytesRole = Qt::UserRole + 1;

// For boxes that only choose from a list. The items go in before the index is set to -1, because
// adding to an empty box would select its first entry.
TSKComboBox *MakeBox(QWidget *parent, const char *name, QRect place,
                     const QStringList &items = {}) {
    auto *box = new TSKComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setGeometry(place);
    box->addItems(items);
    box->setCurrentIndex(-1); // the boxes start with nothing chosen
    return box;
}

TSKComboBox *MakeLobbyBox(QWidget *parent, const char *name, QRect place,
                          std::function<void()> closeUp) {
    // Its close-up, chosen or not, is the lobby choice.
    auto *box = new TSKComboBox(parent);
    // Set on the box itself, not connected as a signal. It runs SendGetRooms by way of the lobby
    // handlers, which decide what an empty choice means.
    box->OnCloseUp = std::move(closeUp);
    box->setObjectName(name);
    box->setEditable(false);
    box->setGeometry(place);
    box->setCurrentIndex(-1);
    return box;
}

TSKCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, QRect place) {
    auto *box = new TSKCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    return box;
}

// The grids are for reading and picking only: one whole row at a time and no editing in place.
// Changes go to the server as commands built from the edits above them.
QTableView *MakeGrid(QWidget *parent, const char *name, QRect place) {
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setGeometry(place);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

// A grid over a console table with its column titles.
class TTitledModel : public QIdentityProxyModel {
public:
    TTitledModel(QStringList titles, QObject *parent)
        : QIdentityProxyModel(parent), FTitles(std::move(titles)) {}
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Titles replace only the horizontal captions. Sections past the end of the list, such as
        // the black list's hidden sixth column, fall through to the source model.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < FTitles.size())
            return FTitles[section];
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QStringList FTitles;
};

// RIList's items, 60 pixels high: navy with white text when selected, else white with black;
// the room picture of the item's listID at x 1, the icon name at x 62, 21 pixels down.
class TRoomIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The painter is shared between the items of the list, so its state is saved here and
        // restored at the end. Otherwise the pen set for one item would carry over to the next
        // drawing.
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, selected ? ToQColor(kNavy) : QColor(Qt::white));
        const QByteArray item = index.data(kBytesRole).toByteArray();
        const int picture = asd::RoomIconItemPicture(item);
        // A number outside RoomImages draws no picture, and the name still appears at its usual
        // place.
        if (DM && picture >= 0 && picture < DM->RoomImages.size())
            p->drawImage(QPoint(r.left() + 1, r.top()), DM->RoomImages[picture]);
        p->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        // drawText with a point takes the baseline, so the font's ascent is added to make 21 the
        // top of the letters and not their foot.
        p->drawText(QPoint(r.left() + 62, r.top() + 21 + option.fontMetrics.ascent()),
                    vcl::FromAnsi(asd::RoomIconItemName(item)));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Only the height is fixed; the width stays the one the base class works out.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRoomIconItemH);
    }
};

// The chosen entry prepared by Field for a command, or empty when nothing is chosen. Handlers test
// it for emptiness to tell whether a lobby or room was picked.
QByteArray BoxField(const TSKComboBox *box) {
    return box->currentIndex() < 0 ? QByteArray() : Field(box->currentText());
}

// Like BoxField but without Field, for the date boxes, whose entries go on to ExpiryText as text.
QString BoxText(const TSKComboBox *box) {
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

// Adds the name only if no entry matches it exactly, case included, so repeated replies do not
// list a room twice. The earlier choice is put back afterwards, even when it was none.
void AddUnlessHeld(TSKComboBox *box, const QString &item) {
    if (box->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const int chosen = box->currentIndex();
        box->addItem(item);
        box->setCurrentIndex(chosen); // adding to an empty box chooses nothing
    }
}

} // namespace

// Creates what later steps lean on first: the tables for the grid models, the frame for its body
// and the page sheets for the Build methods. The tables are children of the window and go with it.
TASD::TASD(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::ASD);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    LoadWindowIcon(this);
    CentreOnDesktop(this);

    FInfoTable = new MemTable(ConsoleInfoTableDesign(), this);
    FInfoTable->setObjectName("InfoTable");
    FBTable = new MemTable(BlackTableDesign(), this);
    FBTable->setObjectName("BTable");
    FBannerTable = new MemTable(BannerTableDesign(), this);
    FBannerTable->setObjectName("BannerTable");

    // No parent: the console may close while the dialog is up, and would take it along.
    PickColor = [](const QColor &initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, nullptr);
        // getColor answers an invalid colour when the dialog is cancelled.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };

    Frame = MakeFrame(this, QStringLiteral("Admin"));
    QWidget *body = Frame->Body();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new TSKPageControl(body);
    PageControl->setObjectName("SKPageControl1");
    layout->addWidget(PageControl);
    auto page = [this](const char *name, const QString &caption) {
        auto *sheet = new TSKTabSheet(PageControl);
        sheet->setObjectName(name);
        sheet->SetCaption(caption);
        return sheet;
    };
    UsersPage = page("UsersPage", QStringLiteral("Users"));
    BlackPage = page("BlackPage", QStringLiteral("Black List"));
    InfoPage = page("InfoPage", QStringLiteral("Information"));
    PageControl->SetActivePage(UsersPage);

    BuildUsersPage();
    BuildBlackPage();
    BuildInfoPage();
}

TASD::~TASD() = default;

// Use this for labels that should take the skin's label colour and font: ApplySkin walks FLabels.
// StatLabel and Label6 are made with MakeLabel directly because their colours are set elsewhere.
QLabel *TASD::AddLabel(QWidget *parent, const char *name, const QString &text, QRect place) {
    QLabel *l = MakeLabel(parent, name, text, place);
    FLabels << l;
    return l;
}

// Handlers are connected through GuardedSlot, with `where` as the name of the place. Buttons that
// merely hide a panel skip this and connect straight to hide.
TSKButton *TASD::AddButton(QWidget *parent, const char *name, const QString &caption, QRect place,
                           const char *where, void (TASD::*handler)()) {
    TSKButton *b = MakeButton(parent, name, caption, place);
    connect(b, &QAbstractButton::clicked, this, GuardedSlot(where, this, handler));
    return b;
}

void TASD::BuildUsersPage() {
    QWidget *page = UsersPage;
    // Makes one framed section and enters it in FSections and its title in FTitles, which is how
    // both get their skin. The title spans the section less 8 pixels at each side: 336 wide gives
    // 320.
    auto section = [&](const char *name, const char *titleName, const QString &title, QRect place) {
        TSKPanel *panel = MakePanel(page, name);
        panel->BevelOuter = TBevelCut::bvRaised;
        panel->setGeometry(place);
        QLabel *t = MakeLabel(panel, titleName, title, QRect(8, 2, place.width() - 16, 18));
        FTitles << t;
        FSections << panel;
        return panel;
    };
    auto button = [&](QWidget *parent, const char *name, const QString &caption, QRect place,
                      void (TASD::*handler)()) {
        return AddButton(parent, name, caption, place, "administrator console", handler);
    };
    // Two columns of sections: the left one starts at 4 and the right one at 4 + 336 + 6 = 346,
    // ending at 682 inside the 691 of the window.
    const int left = 4, right = 4 + kColumnW + 6;

    // ---- User Editor ----
    TSKPanel *editor =
        section("Panel1", "Label1", QStringLiteral("User Editor"), QRect(left, 4, kColumnW, 122));
    AddLabel(editor, "Label2", QStringLiteral("User Name"), QRect(8, 24, 76, 20));
    NameEdit = MakeEdit(editor, "NameEdit", QRect(86, 23, 124, kRowH));
    connect(NameEdit, &QLineEdit::returnPressed, this,
            GuardedSlot("administrator console: name", this, &TASD::NameEditEnter));
    InfoBut = button(editor, "InfoBut", QStringLiteral("Get Info"), QRect(216, 22, 112, 24),
                     &TASD::InfoButClick);
    BDelBut = button(editor, "BDelBut", QStringLiteral("Delete from base"), QRect(8, 50, 154, 24),
                     &TASD::BDelButClick);
    GKickBut = button(editor, "GKickBut", QStringLiteral("Global Kick"), QRect(168, 50, 160, 24),
                      &TASD::GKickButClick);
    AddLabel(editor, "Label3", QStringLiteral("User Status:"), QRect(8, 78, 110, 18));
    StatLabel = MakeLabel(editor, "StatLabel", QString(), QRect(120, 78, 110, 18));
    AddLabel(editor, "Label5", QStringLiteral("All OnLine Users"), QRect(8, 98, 110, 18));
    Label6 = MakeLabel(editor, "Label6", QStringLiteral("------"), QRect(120, 98, 110, 18));

    // ---- Red Dot ----
    TSKPanel *dots =
        section("Panel2", "Label7", QStringLiteral("Red Dot"), QRect(left, 130, kColumnW, 72));
    AddLabel(dots, "Label8", QStringLiteral("Set Red Dot:"), QRect(8, 24, 100, 18));
    URdotBut = button(dots, "URdotBut", QStringLiteral("Update Red Dot"), QRect(186, 20, 142, 24),
                      &TASD::URdotButClick);
    NWBox = MakeCheck(dots, "NWBox", QStringLiteral("No Text"), QRect(8, 48, 78, 20));
    NVBox = MakeCheck(dots, "NVBox", QStringLiteral("No Video"), QRect(88, 48, 82, 20));
    NABox = MakeCheck(dots, "NABox", QStringLiteral("No Audio"), QRect(172, 48, 82, 20));
    NAllBox = MakeCheck(dots, "NAllBox", QStringLiteral("Mute"), QRect(258, 48, 70, 20));

    // ---- User Type ----
    TSKPanel *type =
        section("Panel3", "Label9", QStringLiteral("User Type"), QRect(left, 206, kColumnW, 104));
    AddLabel(type, "Label10", QStringLiteral("Set User type"), QRect(8, 24, 90, 18));
    // The order is a contract: UTypButClick sends the index of the chosen entry as the type, and
    // SelectTypeBox sets it by index. Inserting an entry in the middle would change the meaning of
    // those after it.
    TypeBox =
        MakeBox(type, "TypeBox", QRect(100, 22, 124, kRowH),
                {QStringLiteral("Normal"), QStringLiteral("Payed"), QStringLiteral("Moderator"),
                 QStringLiteral("Admin"), QStringLiteral("Low Admin")});
    AddLabel(type, "Label11", QStringLiteral("Date Exp"), QRect(8, 52, 60, 18));
    AddLabel(type, "Label12", QStringLiteral("Day"), QRect(70, 52, 28, 18));
    TypDBox = MakeBox(type, "TypDBox", QRect(98, 50, 48, kRowH), asd::DayEntries());
    AddLabel(type, "Label13", QStringLiteral("Month"), QRect(150, 52, 40, 18));
    TypMBox = MakeBox(type, "TypMBox", QRect(190, 50, 48, kRowH), asd::MonthEntries());
    AddLabel(type, "Label14", QStringLiteral("Year"), QRect(242, 52, 30, 18));
    TypYBox = MakeBox(type, "TypYBox", QRect(272, 50, 58, kRowH), asd::YearEntries());
    UTypBut = button(type, "UTypBut", QStringLiteral("Update user type"), QRect(100, 76, 150, 24),
                     &TASD::UTypButClick);

    // ---- Delete Room\Lobby and the room actions ----
    TSKPanel *rooms = section("Panel4", "Label15", QStringLiteral("Delete Room\\Lobby"),
                              QRect(left, 314, kColumnW, 132));
    AddLabel(rooms, "Label16", QStringLiteral("Lobby Name"), QRect(8, 24, 82, 18));
    GroupBox =
        MakeLobbyBox(rooms, "GroupBox", QRect(92, 22, 236, kRowH),
                     GuardedSlot("administrator console: lobby", this, &TASD::GroupBoxCloseUp));
    AddLabel(rooms, "Label17", QStringLiteral("Room Name"), QRect(8, 50, 82, 18));
    RoomBox = MakeBox(rooms, "RoomBox", QRect(92, 48, 236, kRowH));
    DelRoomBut = button(rooms, "DelRoomBut", QStringLiteral("Delete"), QRect(92, 74, 90, 24),
                        &TASD::DelRoomButClick);
    QLabel *actions = MakeLabel(rooms, "Label18", QStringLiteral("Actions"), QRect(8, 106, 80, 18));
    FTitles << actions;
    RSBut = button(rooms, "RSBut", QStringLiteral("Set Icon"), QRect(92, 102, 90, 24),
                   &TASD::RSButClick);
    RRbut = button(rooms, "RRbut", QStringLiteral("Rename"), QRect(188, 102, 90, 24),
                   &TASD::RRbutClick);

    // ---- User name color and icon ----
    Panel6 = section("Panel6", "Label19", QStringLiteral("User name color and icon"),
                     QRect(right, 4, kColumnW, 140));
    auto swatch = [&](const char *name, int y) {
        QLabel *s = MakeLabel(Panel6, name, QString(), QRect(8, y, 25, 23));
        // Without this the label would not paint its palette's Window colour, and that colour is
        // what the swatch displays.
        s->setAutoFillBackground(true);
        s->setAlignment(Qt::AlignCenter);
        return s;
    };
    Image1 = swatch("Image1", 24);
    AddLabel(Panel6, "Label20", QStringLiteral("User name color"), QRect(40, 27, 150, 18));
    SCBut = button(Panel6, "SCBut", QStringLiteral("Set Color"), QRect(222, 23, 106, 24),
                   &TASD::SCButClick);
    Image2 = swatch("Image2", 52);
    AddLabel(Panel6, "Label21", QStringLiteral("User Icon"), QRect(40, 55, 150, 18));
    SIBut = button(Panel6, "SIBut", QStringLiteral("Set Icon"), QRect(222, 51, 106, 24),
                   &TASD::SIButClick);
    Image3 = swatch("Image3", 80);
    AddLabel(Panel6, "Label22", QStringLiteral("User name box color"), QRect(40, 83, 150, 18));
    SBbut = button(Panel6, "SBbut", QStringLiteral("Set Color"), QRect(222, 79, 106, 24),
                   &TASD::SBbutClick);
    ResetBut = button(Panel6, "ResetBut", QStringLiteral("Reset Icon and Color"),
                      QRect(138, 109, 190, 24), &TASD::ResetButClick);

    // ---- System message ----
    TSKPanel *message = section("Panel7", "Label23", QStringLiteral("System message"),
                                QRect(right, 148, kColumnW, 132));
    SendMemo = new TSKMemo(message);
    SendMemo->setObjectName("SendMemo");
    SendMemo->setGeometry(8, 22, 320, 74);
    SendBut = button(message, "SendBut", QStringLiteral("Send"), QRect(8, 102, 90, 24),
                     &TASD::SendButClick);
    ClearBut = button(message, "ClearBut", QStringLiteral("Clear Chat All Users"),
                      QRect(138, 102, 190, 24), &TASD::ClearButClick);

    // ---- Select Room Audio Codec ----
    TSKPanel *codec = section("Panel8", "Label24", QStringLiteral("Select Room Audio Codec"),
                              QRect(right, 284, kColumnW, 254));
    CodecList = new QListWidget(codec);
    CodecList->setObjectName("CodecList");
    CodecList->setGeometry(8, 22, 320, 126);
    // The lines line up their columns in a fixed-width face.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    CodecList->setFont(fixed);
    CodecList->addItems(asd::CodecLines());
    connect(CodecList, &QListWidget::itemClicked, this,
            GuardedSlot("administrator console: codec", this, &TASD::CodecListClick));
    // Doubles as the store of the chosen codec: CodecListClick writes the name here and
    // SetACButClick parses it back. Any other text put into this label would break that.
    CodecPanel = MakeLabel(codec, "CodecPanel", QString(), QRect(8, 152, 200, 18));
    FLabels << CodecPanel;
    AddLabel(codec, "Label25", QStringLiteral("Lobby Name"), QRect(8, 176, 82, 18));
    ALobBox = MakeLobbyBox(
        codec, "ALobBox", QRect(92, 174, 236, kRowH),
        GuardedSlot("administrator console: codec lobby", this, &TASD::ALobBoxCloseUp));
    AddLabel(codec, "Label26", QStringLiteral("Room Name"), QRect(8, 202, 82, 18));
    ARoomBox = MakeBox(codec, "ARoomBox", QRect(92, 200, 236, kRowH));
    SetACBut = button(codec, "SetACBut", QStringLiteral("Set codec"), QRect(92, 226, 106, 24),
                      &TASD::SetACButClick);

    // ---- The panels over the page: user icons, room icons, a room's new name ----
    QWidget *body = Frame->Body();
    // The floating panels are children of the frame's body, not of the page, so ShowCentred can
    // centre them over the whole area and raise them above the page control. They stay hidden
    // until a button asks for them.
    IPanel = MakePanel(body, "IPanel");
    IPanel->BevelOuter = TBevelCut::bvRaised;
    IPanel->BevelInner = TBevelCut::bvLowered;
    IPanel->resize(260, 210);
    FSections << IPanel;
    FTitles << MakeLabel(IPanel, "Label27", QStringLiteral("Icons List"), QRect(8, 4, 244, 18));
    AddLabel(IPanel, "Label28", QStringLiteral("Click on icon to chage"), QRect(8, 22, 244, 18));
    IconGrid = new QListWidget(IPanel);
    IconGrid->setObjectName("IconGrid");
    IconGrid->setIconSize(QSize(20, 20));
    IconGrid->setUniformItemSizes(true);
    IconGrid->setGeometry(8, 42, 244, 5 * 24 + 4); // five rows in view, the rest scrolls
    connect(IconGrid, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        GuardHandler("administrator console: icon", [&] { IconGridClick(IconGrid->row(item)); });
    });
    ICloseBut = MakeButton(IPanel, "ICloseBut", QStringLiteral("Close"), QRect(86, 176, 88, 24));
    connect(ICloseBut, &QAbstractButton::clicked, IPanel, &QWidget::hide);
    IPanel->hide();

    RIPanel = MakePanel(body, "RIPanel");
    RIPanel->BevelOuter = TBevelCut::bvRaised;
    RIPanel->BevelInner = TBevelCut::bvLowered;
    RIPanel->resize(300, 330);
    FSections << RIPanel;
    FTitles << MakeLabel(RIPanel, "Label29", QStringLiteral("Room Icons List"),
                         QRect(8, 4, 284, 18));
    AddLabel(RIPanel, "Label30", QStringLiteral("Click on icon to chage"), QRect(8, 22, 284, 18));
    RIList = new QListWidget(RIPanel);
    RIList->setObjectName("RIList");
    RIList->setGeometry(8, 42, 284, 248);
    // The delegate draws from the bytes under kBytesRole, so an item added without them would show
    // no name.
    RIList->setItemDelegate(new TRoomIconDelegate(RIList));
    connect(RIList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        GuardHandler("administrator console: room icon", [&] { RIListClick(item); });
    });
    RICBut = MakeButton(RIPanel, "RICBut", QStringLiteral("Close"), QRect(106, 298, 88, 24));
    connect(RICBut, &QAbstractButton::clicked, RIPanel, &QWidget::hide);
    RIPanel->hide();

    RNPanel = MakePanel(body, "RNPanel");
    RNPanel->BevelOuter = TBevelCut::bvRaised;
    RNPanel->BevelInner = TBevelCut::bvLowered;
    RNPanel->resize(250, 104);
    FSections << RNPanel;
    FTitles << MakeLabel(RNPanel, "Label31", QStringLiteral("Enter a new name"),
                         QRect(8, 6, 234, 18));
    NRNameEdit = MakeEdit(RNPanel, "NRNameEdit", QRect(8, 32, 234, kRowH));
    RR1but = button(RNPanel, "RR1but", QStringLiteral("Rename"), QRect(8, 68, 100, 24),
                    &TASD::RR1butClick);
    RCbut = MakeButton(RNPanel, "RCbut", QStringLiteral("Close"), QRect(142, 68, 100, 24));
    connect(RCbut, &QAbstractButton::clicked, RNPanel, &QWidget::hide);
    RNPanel->hide();
}

void TASD::BuildBlackPage() {
    QWidget *page = BlackPage;
    auto button = [&](QWidget *parent, const char *name, const QString &caption, QRect place,
                      void (TASD::*handler)()) {
        return AddButton(parent, name, caption, place, "administrator console: black list",
                         handler);
    };
    TSKPanel *panel = MakePanel(page, "Panel9");
    panel->BevelOuter = TBevelCut::bvRaised;
    panel->setGeometry(4, 4, 676, 168);
    FSections << panel;
    FTitles << MakeLabel(panel, "Label32", QStringLiteral("Black List Editor"),
                         QRect(8, 2, 300, 18));
    AddLabel(panel, "Label33", QStringLiteral("User Name"), QRect(8, 26, 82, 18));
    BlNameEdit = MakeEdit(panel, "BlNameEdit", QRect(92, 24, 150, kRowH));
    IPBut = button(panel, "IPBut", QStringLiteral("IP"), QRect(248, 23, 44, 24), &TASD::IPButClick);
    AddLabel(panel, "Label34", QStringLiteral("User IP"), QRect(310, 26, 60, 18));
    BlIPEdit = MakeEdit(panel, "BlIPEdit", QRect(372, 24, 140, kRowH));
    AddLabel(panel, "Label35", QStringLiteral("Expired Date"), QRect(8, 54, 82, 18));
    AddLabel(panel, "Label36", QStringLiteral("Day"), QRect(92, 54, 28, 18));
    BlDBox = MakeBox(panel, "BlDBox", QRect(120, 52, 48, kRowH), asd::DayEntries());
    AddLabel(panel, "Label37", QStringLiteral("Month"), QRect(174, 54, 40, 18));
    BlMBox = MakeBox(panel, "BlMBox", QRect(214, 52, 48, kRowH), asd::MonthEntries());
    AddLabel(panel, "Label38", QStringLiteral("Year"), QRect(268, 54, 30, 18));
    BlYBox = MakeBox(panel, "BlYBox", QRect(298, 52, 60, kRowH), asd::YearEntries());
    // The clicked signal answers only to the user. Code that sets the box itself has to call
    // GCheckClick afterwards to keep the lobby row in step.
    GCheck = MakeCheck(panel, "GCheck", QStringLiteral("Trelwyn system"), QRect(8, 80, 200, 20));
    connect(GCheck, &QAbstractButton::clicked, this,
            GuardedSlot("administrator console: whole system", this, &TASD::GCheckClick));
    // Lobby and room share one holder widget, so GCheckClick can show or hide the labels and both
    // boxes in a single call.
    BLobbyRow = new QWidget(panel);
    BLobbyRow->setObjectName("BLobbyRow");
    BLobbyRow->setGeometry(0, 104, 676, 26);
    AddLabel(BLobbyRow, "Label39", QStringLiteral("Lobby Name"), QRect(8, 4, 82, 18));
    BGroupBox = MakeLobbyBox(
        BLobbyRow, "BGroupBox", QRect(92, 2, 220, kRowH),
        GuardedSlot("administrator console: black-list lobby", this, &TASD::BGroupBoxCloseUp));
    AddLabel(BLobbyRow, "Label40", QStringLiteral("Room Name"), QRect(330, 4, 82, 18));
    BRoomBox = MakeBox(BLobbyRow, "BRoomBox", QRect(414, 2, 220, kRowH));
    RBlackBut = button(panel, "RBlackBut", QStringLiteral("Refresh"), QRect(8, 136, 96, 24),
                       &TASD::RBlackButClick);
    AddBlackBut = button(panel, "AddBlackBut", QStringLiteral("Add"), QRect(110, 136, 96, 24),
                         &TASD::AddBlackButClick);
    DelBlackBut = button(panel, "DelBlackBut", QStringLiteral("Delete"), QRect(212, 136, 96, 24),
                         &TASD::DelBlackButClick);

    BGrid = MakeGrid(page, "BGrid", QRect(4, 176, 676, 376));
    auto *model = new TTitledModel({QStringLiteral("User Name"), QStringLiteral("IP"),
                                    QStringLiteral("Date Expired"), QStringLiteral("Lobby"),
                                    QStringLiteral("Room")},
                                   BGrid);
    // Rows travel from FBTable through MemTableModel and the titled proxy to the grid. None of
    // these steps reorders them, which is why BGridCellClick may use the grid's row as the table's
    // row.
    model->setSourceModel(new MemTableModel(FBTable, BGrid));
    BGrid->setModel(model);
    // Set after the model, because a header ignores widths for columns it does not have yet.
    const std::array<int, 5> widths{120, 70, 154, 150, 150};
    for (int c = 0; c < 5; ++c)
        BGrid->setColumnWidth(c, widths[c]);
    BGrid->setColumnHidden(5, true); // global: shown by the check box when a row is loaded
    connect(BGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        GuardHandler("administrator console: black-list row", [&] { BGridCellClick(index.row()); });
    });
}

void TASD::BuildInfoPage() {
    QWidget *page = InfoPage;
    TSKPanel *panel = MakePanel(page, "Panel10");
    panel->BevelOuter = TBevelCut::bvRaised;
    panel->setGeometry(4, 4, 676, 86);
    FSections << panel;
    FTitles << MakeLabel(panel, "Label41", QStringLiteral("Annoncement"), QRect(8, 2, 300, 18));
    AddLabel(panel, "Label42", QStringLiteral("Info"), QRect(8, 26, 40, 18));
    InfoEdit = MakeEdit(panel, "InfoEdit", QRect(50, 24, 618, kRowH));
    auto button = [&](const char *name, const QString &caption, QRect place,
                      void (TASD::*handler)()) {
        return AddButton(panel, name, caption, place, "administrator console: announcements",
                         handler);
    };
    RinfoBut =
        button("RinfoBut", QStringLiteral("Refresh"), QRect(8, 54, 96, 24), &TASD::RinfoButClick);
    AddinfoBut =
        button("AddinfoBut", QStringLiteral("Add"), QRect(110, 54, 96, 24), &TASD::AddinfoButClick);
    DelinfoBut = button("DelinfoBut", QStringLiteral("Delete"), QRect(212, 54, 96, 24),
                        &TASD::DelinfoButClick);
    IGrid = MakeGrid(page, "IGrid", QRect(4, 94, 676, 458));
    auto *model = new TTitledModel({QStringLiteral("Annoncement")}, IGrid);
    // The same chain as the black list, so DelinfoButClick can read FInfoTable by the highlighted
    // grid row.
    model->setSourceModel(new MemTableModel(FInfoTable, IGrid));
    IGrid->setModel(model);
    IGrid->setColumnWidth(0, 633);
}

// ---- IConsoleWindow ----

void TASD::SetLobbyBoxes(const QStringList &lobbies) {
    // All three boxes get the same list, and their earlier choice is lost. The index is set to -1
    // last, since filling an empty box chooses its first entry and a lobby must be picked on
    // purpose.
    for (TSKComboBox *box : {GroupBox, BGroupBox, ALobBox}) {
        box->clear();
        box->addItems(lobbies);
        box->setCurrentIndex(-1);
    }
}

void TASD::AddRoomBoxItem(const QString &room) {
    // The name arrives without a lobby, so it goes into all three room boxes whichever lobby box
    // asked for it. A box that already holds it stays as it is.
    for (TSKComboBox *box : {RoomBox, BRoomBox, ARoomBox})
        AddUnlessHeld(box, room);
}

void TASD::DeleteRoomBoxItem(const QString &room) {
    for (TSKComboBox *box : {RoomBox, BRoomBox}) {
        // The match is exact and minds case, so "Music" is left alone when "music" goes. A name
        // the box does not hold changes nothing.
        const int at = box->findText(room, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            box->removeItem(at);
    }
}

void TASD::ReplaceRoomBoxItem(const QString &oldName, const QString &newName) {
    for (TSKComboBox *box : {RoomBox, BRoomBox}) {
        const int at = box->findText(oldName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The text changes in place, so the entry keeps its position and a renamed room that was
        // chosen stays chosen under its new name.
        if (at >= 0)
            box->setItemText(at, newName);
    }
}

// The 5 is the number of entries TypeBox is built with and has to follow it. A type outside 0 to 4
// clears the choice.
void TASD::SelectTypeBox(int index) { TypeBox->setCurrentIndex(asd::BoxPosition(index, 5)); }

// Takes positions, not dates. Position 0 is the blank entry, so day 9 is 9 and month 3 is 3, but
// the year 2025 is 23. A position out of range leaves that box without a choice.
void TASD::SelectExpiryBoxes(int dayIndex, int monthIndex, int yearIndex) {
    TypDBox->setCurrentIndex(asd::BoxPosition(dayIndex, TypDBox->count()));
    TypMBox->setCurrentIndex(asd::BoxPosition(monthIndex, TypMBox->count()));
    TypYBox->setCurrentIndex(asd::BoxPosition(yearIndex, TypYBox->count()));
}

void TASD::SetStatText(const QString &text, TColor color) {
    StatLabel->setText(text);
    SetColour(StatLabel, QPalette::WindowText, color);
}

void TASD::SetRedDotBox(int box, bool checked) {
    const std::array<TSKCheckBox *, 4> boxes{NWBox, NVBox, NABox, NAllBox};
    // The order of the array matches the characters of RedDotText, so box 1 is "No Video" in both.
    // Other numbers are ignored.
    if (box >= 0 && box < 4)
        boxes[box]->setChecked(checked);
}

// A picture on the label would cover part of the colour, so it is removed first. The palette
// colour set here is also what ChooseUserColor reads back as the dialog's starting colour.
void TASD::FillSwatch(QLabel *swatch, TColor color) {
    swatch->setPixmap(QPixmap());
    SetColour(swatch, QPalette::Window, color);
}

void TASD::FillNameColorSwatch(TColor color) { FillSwatch(Image1, color); }

void TASD::ShowIconSwatch(const QByteArray &bitmap) {
    // Bytes that do not decode as a BMP clear the swatch, so the previous user's icon does not
    // stay. A picture is scaled to fit 20 by 20, inside the label's 25 by 23.
    const QImage picture = QImage::fromData(bitmap, "BMP");
    Image2->setPixmap(picture.isNull()
                          ? QPixmap()
                          : QPixmap::fromImage(picture.scaled(20, 20, Qt::KeepAspectRatio)));
}

void TASD::FillBoxColorSwatch(TColor color) { FillSwatch(Image3, color); }

// The colour a swatch takes to look empty: filled with it, the swatch blends into its section.
TColor TASD::SectionColor() const { return Panel6->Color(); }

// Remembered so that IconGridClick can tell a new icon from the one the user already has.
void TASD::SetCurrentIconName(const QByteArray &name) { FCurrentIconName = name; }

void TASD::SetOnlineCountText(const QString &text) { Label6->setText(text); }

// ---- Skin ----

void TASD::ApplySkin() { ApplySkin(CurrentWindowLook()); }

// Goes through the lists gathered while the pages were built, then through single controls. It
// runs on each show, so it must give the same result when repeated.
void TASD::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    PageControl->SetColor(look.FormColor);
    for (TSKTabSheet *sheet : PageControl->Pages())
        sheet->SetColor(look.FormColor);
    for (TSKPanel *panel : FSections)
        panel->SetColor(look.FormColor);
    // The search covers all descendants, including buttons on the hidden panels and the pages not
    // in front. The title bar's buttons belong to the frame and keep their own look.
    for (TSKButton *b : findChildren<TSKButton *>()) {
        if (b->parentWidget() == Frame->TitleBar() || b == Frame->CloseButton())
            continue;
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    for (QLabel *l : FLabels) {
        SetColour(l, QPalette::WindowText, look.LabelColor);
        SetFont(l, look.FontName, look.LabelFontSize);
    }
    for (TSKCheckBox *box : {NWBox, NVBox, NABox, NAllBox, GCheck}) {
        SetColour(box, QPalette::WindowText, look.LabelColor);
        SetFont(box, look.FontName, look.LabelFontSize);
    }
    for (QLabel *t : FTitles) {
        SetColour(t, QPalette::WindowText, look.TitleColor);
        SetFont(t, look.FontName, look.LabelFontSize);
        // Bold goes on top of the font that SetFont has just given, so it has to come second.
        QFont bold = t->font();
        bold.setBold(true);
        t->setFont(bold);
    }
    SetColour(Label6, QPalette::WindowText, look.TitleColor);
    // The status keeps its own colour (green or red); the value labels read on the form.
    for (TSKEdit *e : {NameEdit, NRNameEdit, BlNameEdit, BlIPEdit, InfoEdit}) {
        e->SetColor(look.EditsColor);
        e->SetBorderColor(look.EditsBorderColor);
        SetReadableText(e, look.EditsColor);
        SetFont(e, look.FontName, look.EditFontSize);
    }
    SendMemo->SetColor(look.EditsColor);
    SendMemo->SetBorderColor(look.EditsBorderColor);
    SetFont(SendMemo, look.FontName, look.EditFontSize);
    for (TSKComboBox *box : findChildren<TSKComboBox *>()) {
        box->SetColor(look.EditsColor);
        SetReadableText(box, look.EditsColor);
    }
    // The composer writes in red.
    SetColour(SendMemo, QPalette::Text, 0x0000FF);
    update();
}

// ---- Show and close ----

void TASD::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The handler goes through GuardHandler like the button handlers, here under the name of the
    // show step.
    GuardHandler("administrator console: show", [this] { FormShow(); });
}

// The skin is applied even without DM. The lobby boxes are filled whether or not there is a
// connection, and only the request for the online count needs one.
void TASD::FormShow() {
    ApplySkin();
    if (!DM)
        return;
    DM->FillLobbyBoxes();
    if (Connected())
        DM->SendCommand(Cmd::MakeGetOnLineCount(DM->OwnName));
}

void TASD::closeEvent(QCloseEvent *event) {
    event->accept();
    // The window is deleted later, not inside close, because of WA_DeleteOnClose. Dropping the
    // name at once covers the time between.
    setObjectName(QString()); // clears the global reference: later replies find no console
}

// The list is cleared before the test of DM, so without DM it ends up empty and does not keep old
// icons.
void TASD::FillRoomIconList() {
    RIList->clear();
    if (!DM)
        return;
    const MemTable &icons = *DM->RIconsTable;
    const int name = icons.FieldIndex("iname"), id = icons.FieldIndex("listID");
    for (int r = 0; r < icons.RecordCount(); ++r) {
        // The number and name are packed into one item, so the click handler needs no second look
        // into RIconsTable, which may have changed since.
        const QByteArray item =
            asd::RoomIconItem(SafeStrToInt(icons.Text(r, id)), icons.Text(r, name));
        auto *it = new QListWidgetItem(vcl::FromAnsi(asd::RoomIconItemName(item)), RIList);
        it->setData(kBytesRole, item);
    }
}

// SIButClick calls this at each opening, so the grid follows the present IconsTable. A picture
// that cannot be decoded leaves its row with the name only.
void TASD::FillIconGrid() {
    IconGrid->clear();
    if (!DM)
        return;
    const MemTable &icons = *DM->IconsTable;
    const int name = icons.FieldIndex("iname"), bitmap = icons.FieldIndex("bicon");
    for (int r = 0; r < icons.RecordCount(); ++r) {
        const QImage picture = QImage::fromData(icons.Text(r, bitmap), "BMP");
        auto *it = new QListWidgetItem(vcl::FromAnsi(icons.Text(r, name)), IconGrid);
        if (!picture.isNull())
            it->setIcon(QIcon(QPixmap::fromImage(picture.scaled(20, 20, Qt::KeepAspectRatio))));
        // The name is kept as bytes for the lookup and the command; the visible text is a decoded
        // copy.
        it->setData(kBytesRole, icons.Text(r, name));
    }
}

// ---- Helpers ----

bool TASD::Connected() const { return DM && DM->MainClient->Active(); }

// Answers an empty name when none was entered, and the caller must stop then. With `tell` the user
// gets a message; the colour and icon handlers pass false and do nothing in silence.
QByteArray TASD::UserName(bool tell) {
    const QByteArray user = Field(NameEdit->text());
    if (user.isEmpty() && tell)
        TellMissing(QStringLiteral("Please enter User name"));
    return user;
}

// The question runs while other events go on, so this window may be deleted before the answer. A
// false result can mean just that: callers must return at once without touching members. It also
// has to be tested before Connected, as in "Ask(...) && Connected()".
bool TASD::Ask(const QString &question) {
    QPointer<TASD> self(this);
    const bool ok = vcl::AskInformation(vcl::DialogKind::InformationOkNo, question);
    return ok && self && DM;
}

// The handlers just return once this message has been shown, so none of them reads the window
// afterwards.
void TASD::TellMissing(const QString &text) { vcl::ShowPlain(text); }

// Measures the parent at the moment of showing, and raises the panel because it shares that parent
// with the page control.
void TASD::ShowCentred(QWidget *panel) {
    const QSize area = panel->parentWidget()->size();
    panel->move(area.width() / 2 - panel->width() / 2, area.height() / 2 - panel->height() / 2);
    panel->show();
    panel->raise();
}

// Asks for the rooms of the chosen lobby and empties the room box first, so rooms of another lobby
// are not offered meanwhile. With `evenWithoutLobby` an empty choice also clears the box and is
// sent as an empty lobby; without it nothing changes, so closing the list unchosen keeps the black
// list's room box.
void TASD::SendGetRooms(TSKComboBox *lobbyBox, TSKComboBox *roomBox, bool evenWithoutLobby) {
    const QByteArray lobby = BoxField(lobbyBox);
    if (lobby.isEmpty() && !evenWithoutLobby)
        return;
    roomBox->clear();
    if (Connected())
        DM->SendCommand(Cmd::MakeGetRooms(lobby, QByteArray(), "1"));
}

// ---- Users page ----

void TASD::InfoButClick() {
    const QByteArray user = UserName(true);
    if (user.isEmpty())
        return;
    // The fields go back to their defaults before the request, so nothing of the previous user
    // remains if no answer comes. Index 0 is "Normal" for the type and the blank entry for the
    // dates.
    for (TSKCheckBox *box : {NWBox, NVBox, NABox, NAllBox})
        box->setChecked(false);
    TypeBox->setCurrentIndex(0);
    for (TSKComboBox *box : {TypDBox, TypMBox, TypYBox})
        box->setCurrentIndex(0);
    if (Connected())
        DM->SendCommand(Cmd::MakeGetAInfo(user));
}

void TASD::NameEditEnter() {
    // Return in an empty field is passed over quietly, whereas the button would show a message.
    if (!NameEdit->text().isEmpty())
        InfoButClick();
}

void TASD::BDelButClick() {
    const QByteArray user = UserName(true);
    // The name was taken before the question opens, so editing the field meanwhile cannot turn the
    // deletion on another user. The order in the condition matters too: an empty name asks
    // nothing.
    if (user.isEmpty() ||
        !Ask(QStringLiteral("Delete User ") + NameEdit->text() + QStringLiteral(" from DataBase?")))
        return;
    if (Connected())
        DM->SendCommand(Cmd::MakeDelUser(user));
}

void TASD::GKickButClick() {
    const QByteArray user = UserName(true);
    // Same pattern as BDelButClick: the name is fixed first, then confirmed, and the connection is
    // tested only after the answer, since it may drop while the question is open.
    if (user.isEmpty() ||
        !Ask(QStringLiteral("Kik User ") + NameEdit->text() + QStringLiteral(" ?")))
        return;
    if (Connected())
        DM->SendCommand(Cmd::MakeKikUser(user, true));
}

void TASD::URdotButClick() {
    const QByteArray user = UserName(true);
    if (user.isEmpty() || !Connected())
        return;
    // Sends the state of all four boxes, not only the changed ones, so an unticked box goes out as
    // "0".
    DM->SendCommand(
        Cmd::MakeSetRDot(user, asd::RedDotText(NWBox->isChecked(), NVBox->isChecked(),
                                               NABox->isChecked(), NAllBox->isChecked())));
}

void TASD::UTypButClick() {
    const QByteArray user = UserName(true);
    if (user.isEmpty() || !Connected())
        return;
    // The expiry is empty unless day, month and year are all chosen. With 2025, 03 and 09 it is
    // "20250309".
    DM->SendCommand(Cmd::MakeSetUserType(
        user, TypeBox->currentIndex(),
        asd::ExpiryText(BoxText(TypYBox), BoxText(TypMBox), BoxText(TypDBox))));
}

// Passes true: closing the list without a choice clears the rooms and asks with an empty lobby
// name.
void TASD::GroupBoxCloseUp() { SendGetRooms(GroupBox, RoomBox, true); }

void TASD::DelRoomButClick() {
    const QByteArray lobby = BoxField(GroupBox), room = BoxField(RoomBox);
    // Only the lobby is required. With no room chosen the command covers the whole lobby, and the
    // question from DeleteRoomOrLobby is what tells the user so.
    if (lobby.isEmpty()) {
        TellMissing(QStringLiteral("Please Select Lobby or Room name"));
        return;
    }
    const asd::TQuestionAndCommand del = asd::DeleteRoomOrLobby(lobby, room);
    if (Ask(del.Question) && Connected())
        DM->SendCommand(del.Command);
}

// Shared by the icon and rename actions, which need a room as well; DelRoomButClick has its own
// check because it accepts a lobby alone.
bool TASD::LobbyAndRoomChosen() {
    if (BoxField(GroupBox).isEmpty() || BoxField(RoomBox).isEmpty()) {
        TellMissing(QStringLiteral("Please select Lobby and Room!"));
        return false;
    }
    return true;
}

void TASD::RSButClick() {
    if (LobbyAndRoomChosen())
        ShowCentred(RIPanel);
}

void TASD::RRbutClick() {
    if (!LobbyAndRoomChosen())
        return;
    // Starts from the present name, so a small correction does not need retyping.
    NRNameEdit->setText(RoomBox->currentText());
    ShowCentred(RNPanel);
}

void TASD::RIListClick(QListWidgetItem *item) {
    // The boxes are read again here because they may have changed since RSButClick opened the
    // panel. The icon goes to the room chosen at the moment of the click.
    const QByteArray lobby = BoxField(GroupBox), room = BoxField(RoomBox);
    if (lobby.isEmpty() || room.isEmpty() || !item)
        return;
    if (Connected())
        DM->SendCommand(Cmd::MakeChRoomIcon(
            lobby, room, asd::RoomIconItemName(item->data(kBytesRole).toByteArray())));
    // Hides even when there was no connection and nothing was sent.
    RIPanel->hide();
}

void TASD::RR1butClick() {
    const QByteArray lobby = BoxField(GroupBox), room = BoxField(RoomBox),
                     newName = Field(NRNameEdit->text());
    // An empty new name leaves the panel open for another try. Once all three names are there it
    // closes, connected or not.
    if (lobby.isEmpty() || room.isEmpty() || newName.isEmpty())
        return;
    if (Connected())
        DM->SendCommand(Cmd::MakeChRN(lobby, room, newName));
    RNPanel->hide();
}

// Serves both colours: the caller gives the swatch and the function that builds the command. The
// user name is fixed before the dialog opens, so the colour goes to that user even if the field is
// edited meanwhile.
void TASD::ChooseUserColor(QLabel *swatch,
                           QByteArray (*makeCommand)(const QByteArray &, const QByteArray &)) {
    const QByteArray user = UserName(false);
    if (user.isEmpty())
        return;
    QPointer<TASD> self(this);
    // A copy runs: the member goes with the console if it closes while the dialog is up.
    const auto pick = PickColor;
    const std::optional<QColor> chosen = pick(swatch->palette().color(QPalette::Window));
    // If the window is gone, the swatch went with it, so this test must come before any use of it.
    // A cancelled dialog leaves the old colour in place.
    if (!self || !chosen)
        return;
    const TColor colour = FromQColor(*chosen);
    FillSwatch(swatch, colour);
    // The colour is sent as decimal text: navy, 0x800000, goes out as "8388608".
    if (Connected())
        DM->SendCommand(makeCommand(user, QByteArray::number(colour)));
}

void TASD::SCButClick() { ChooseUserColor(Image1, Cmd::MakeChColor); }

void TASD::SBbutClick() { ChooseUserColor(Image3, Cmd::MakeChBoxColor); }

void TASD::SIButClick() {
    if (UserName(false).isEmpty())
        return;
    // The button works as a switch: a second press closes the panel without filling the grid
    // again.
    if (IPanel->isVisible()) {
        IPanel->hide();
        return;
    }
    FillIconGrid();
    ShowCentred(IPanel);
}

void TASD::IconGridClick(int row) {
    const QByteArray user = UserName(false);
    if (user.isEmpty() || row < 0 || row >= IconGrid->count() || !DM)
        return;
    // The icon is found again by name, not by row, since IconsTable may have changed after the
    // grid was filled. If the name is gone, the swatch stays and the command can still be sent.
    const QByteArray icon = IconGrid->item(row)->data(kBytesRole).toByteArray();
    const int at = FindTableRow(*DM->IconsTable, "iname", icon);
    if (at >= 0)
        ShowIconSwatch(DM->IconsTable->Text(at, DM->IconsTable->FieldIndex("bicon")));
    // An icon with the name last given to SetCurrentIconName is not sent again, though the swatch
    // is drawn and the panel closes all the same.
    if (icon != FCurrentIconName && Connected())
        DM->SendCommand(Cmd::MakeChangeIcon(user, icon));
    IPanel->hide();
}

void TASD::ResetButClick() {
    const QByteArray user = UserName(false);
    if (user.isEmpty())
        return;
    // Blanks the icon and name colour swatches at once, without waiting for a reply. The box
    // colour swatch, Image3, is not touched.
    Image2->setPixmap(QPixmap());
    FillNameColorSwatch(SectionColor());
    if (Connected())
        DM->SendCommand(Cmd::MakeRESETCI(user));
}

void TASD::SendButClick() {
    const QByteArray text = Field(MemoLinesToText(SendMemo->toPlainText()));
    if (!asd::SystemMessageSendable(text))
        return;
    // Without a connection the text stays in the composer and the focus returns to it. It is
    // cleared only after the command has been handed over.
    if (!Connected()) {
        SendMemo->setFocus();
        return;
    }
    DM->SendCommand(Cmd::MakeAdmMsg(DM->OwnName, text));
    SendMemo->clear();
}

void TASD::ClearButClick() {
    // Acts at once, without a question: it reaches all users' chats, as the button's caption says.
    if (Connected())
        DM->SendCommand(Cmd::MakeCLATC());
}

void TASD::CodecListClick() {
    // Only the first word of the line is kept, for example "Speex10", which is the form
    // CodecNumber expects.
    if (QListWidgetItem *item = CodecList->currentItem())
        CodecPanel->setText(asd::CodecName(item->text()));
}

void TASD::ALobBoxCloseUp() { SendGetRooms(ALobBox, ARoomBox, true); }

void TASD::SetACButClick() {
    const QByteArray lobby = BoxField(ALobBox), room = BoxField(ARoomBox);
    const std::optional<int> codec = asd::CodecNumber(CodecPanel->text());
    // An empty label means that no codec was clicked: CodecNumber answers nullopt and nothing is
    // sent. `codec` may be dereferenced below only because of this test.
    if (lobby.isEmpty() || room.isEmpty() || !codec || !Connected())
        return;
    DM->SendCommand(Cmd::MakeSetCodec(*codec, lobby, room));
}

// ---- Black List page ----

void TASD::RBlackButClick() {
    // Emptied before the request so that old rows do not remain beside the fresh ones. Offline the
    // grid is simply left empty.
    FBTable->EmptyTable();
    if (Connected())
        DM->SendCommand(Cmd::MakeGetBlack());
}

void TASD::IPButClick() {
    const QByteArray name = Field(BlNameEdit->text());
    if (name.isEmpty()) {
        TellMissing(QStringLiteral("Please enter User name!"));
        return;
    }
    // The address comes from AUserTable alone and the server is not asked, so a user without a row
    // there is reported as offline. A missing DM takes the same path through -1.
    const int row = DM ? FindTableRow(*DM->AUserTable, "Name", name) : -1;
    if (row < 0) {
        TellMissing(QStringLiteral("Can'get IP! User is offline!"));
        return;
    }
    BlIPEdit->setText(vcl::FromAnsi(DM->AUserTable->Text(row, DM->AUserTable->FieldIndex("IP"))));
}

// A ban on the whole system has no lobby or room, so their row is hidden while the box is ticked.
// The choices in it are kept for when it is unticked.
void TASD::GCheckClick() { BLobbyRow->setVisible(!GCheck->isChecked()); }

// Passes false, so closing the list with no lobby chosen leaves a room loaded by BGridCellClick in
// place.
void TASD::BGroupBoxCloseUp() { SendGetRooms(BGroupBox, BRoomBox, false); }

// Fills both arguments and answers whether at least one is set. Adding and deleting share it,
// because a black list entry may have a name, an address or both.
bool TASD::BlackNameOrAddress(QByteArray &name, QByteArray &address) {
    name = Field(BlNameEdit->text());
    address = Field(BlIPEdit->text());
    if (name.isEmpty() && address.isEmpty()) {
        TellMissing(QStringLiteral("Please enter User name or IP!"));
        return false;
    }
    return true;
}

void TASD::AddBlackButClick() {
    QByteArray name, address;
    if (!BlackNameOrAddress(name, address))
        return;
    // Ticking the whole system skips the lobby and room checks and empties both names, so choices
    // left in the hidden row play no part.
    const bool whole = GCheck->isChecked();
    const QByteArray lobby = whole ? QByteArray() : BoxField(BGroupBox);
    const QByteArray room = whole ? QByteArray() : BoxField(BRoomBox);
    if (!whole && lobby.isEmpty()) {
        TellMissing(QStringLiteral("Please choose lobby!"));
        return;
    }
    if (!whole && room.isEmpty()) {
        TellMissing(QStringLiteral("Please choose room!"));
        return;
    }
    if (!Connected())
        return;
    // The expiry date is not checked: an incomplete one goes out as an empty field.
    DM->SendCommand(asd::AddBlackCommand(
        name, asd::ExpiryText(BoxText(BlYBox), BoxText(BlMBox), BoxText(BlDBox)), whole, lobby,
        room, address));
}

void TASD::DelBlackButClick() {
    QByteArray name, address;
    if (!BlackNameOrAddress(name, address))
        return;
    // Ask comes first, because a false answer may mean that the window no longer exists. The
    // command carries both name and address, even though the question shows only one of them.
    if (Ask(asd::DeleteBlackQuestion(name, address)) && Connected())
        DM->SendCommand(Cmd::MakeDelBlack(name, address));
}

// Copies the clicked row into the editor above, ready to be changed or deleted. MoveTo makes the
// row current, which the AsString calls rely on, and a row that is no longer there ends the
// handler before any field changes.
void TASD::BGridCellClick(int row) {
    if (FBTable->IsEmpty() || !FBTable->MoveTo(row))
        return;
    BlNameEdit->setText(vcl::FromAnsi(FBTable->AsString("Name")));
    const QByteArray date = FBTable->AsString("RDate");
    // The helpers turn the date text into box positions, and BoxPosition turns one the box lacks
    // into no choice.
    BlDBox->setCurrentIndex(asd::BoxPosition(DayOfDateText(date), BlDBox->count()));
    BlMBox->setCurrentIndex(asd::BoxPosition(MonthOfDateText(date), BlMBox->count()));
    BlYBox->setCurrentIndex(asd::BoxPosition(YearIndexOfDateText(date), BlYBox->count()));
    BlIPEdit->setText(vcl::FromAnsi(FBTable->AsString("IP")));
    GCheck->setChecked(SafeStrToInt(FBTable->AsString("global")) != 0);
    // setChecked does not emit clicked, so the handler is called by hand to show or hide the lobby
    // row.
    GCheckClick();
    const std::pair<TSKComboBox *, QByteArray> places[] = {{BGroupBox, "Group"},
                                                           {BRoomBox, "Room"}};
    for (const auto &[box, field] : places) {
        const QString value = vcl::FromAnsi(FBTable->AsString(field));
        // The row's lobby or room may be missing from the box, for example when no rooms have been
        // asked for. It is added first, since selecting a text that is not there would leave the
        // box without a choice.
        AddUnlessHeld(box, value);
        box->setCurrentIndex(box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

// ---- Information page ----

void TASD::RinfoButClick() {
    // Like the black list's refresh: the old rows go first, then the list is requested if there is
    // a connection.
    FInfoTable->EmptyTable();
    if (Connected())
        DM->SendCommand(Cmd::MakeGetInfoList());
}

void TASD::AddinfoButClick() {
    const QByteArray text = Field(InfoEdit->text());
    if (text.isEmpty()) {
        TellMissing(QStringLiteral("Please enter Info"));
        return;
    }
    // The row is not put into FInfoTable here and the text stays in the edit.
    if (Connected())
        DM->SendCommand(Cmd::MakeAddInfoList(text));
}

void TASD::DelinfoButClick() {
    // The row highlighted in the grid; none (the list empty or nothing chosen) asks about the
    // empty text.
    const QModelIndexList highlighted = IGrid->selectionModel()->selectedRows();
    // The row number is good only until the question opens. The text is taken now because the
    // table can change while it is up.
    const int row = highlighted.isEmpty() ? -1 : highlighted.first().row();
    const QByteArray text =
        row < 0 ? QByteArray() : FInfoTable->Text(row, FInfoTable->FieldIndex("Info"));
    // As elsewhere, Ask is tested before Connected, so a window deleted during the question is not
    // used again.
    if (!Ask(QStringLiteral("Delete Info ") + vcl::FromAnsi(text) + QStringLiteral(" ?")) ||
        !Connected())
        return;
    // Replies that arrived while the question was up may have moved or removed rows: the row is
    // looked up again by its text, and one already gone is not asked for again.
    if (row >= 0 && !FInfoTable->Locate("Info", text))
        return;
    // The text alone identifies the announcement to the server; the row number is not sent.
    DM->SendCommand(Cmd::MakeDelInfoList(text));
}
