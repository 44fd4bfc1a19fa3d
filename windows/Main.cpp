/*
 * Runs the chat window: the constructor builds menus, frame strips, lists and chat view once, the
 * first show loads the skins and fills the user list, and closing ends the connection. Many user
 * actions turn into commands sent through DM, and methods that add, rename or clear entries let
 * other code keep the lists current. Room actions work through the current row of FRoomsTable, so
 * they locate the selected room before they read it. One password box serves lobbies and rooms,
 * with FPasswordForLobby and FPasswordRoom remembering what it was opened for.
 */
#include "windows/Main.h"
#include "windows/Msg.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMainMenu.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/ui/DialogKit.h"
#include "core/ui/First.h"
#include "core/wire/Guard.h"
#include "core/wire/HelpLinks.h"
#include "core/ui/Res.h"
#include "core/client/pub.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Chat.h"
#include "windows/ChatView.h"
#include "windows/InfoTicker.h"
#include "windows/UserList.h"
#include "windows/asdf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// ---- Rules ----

namespace mainwin {

// The integer division comes first, so half is an even number: 768 gives 192 * 2 = 384, then 434
// on a screen of 1024 or wider and 334 on a narrower one. A height of 767 gives 191 * 2 = 382.
int RoomsPanelHeight(int screenWidth, int windowHeight) {
    const int half = (windowHeight / 4) * 2;
    return screenWidth >= 1024 ? half + 50 : half - 50;
}

// The cap is applied last and wins over the floor: wanted 100 in a window of 1000 gives 185,
// wanted 700 gives 500, but in a window of 300 the answer is 150, under the floor.
int UsersPanelWidth(int wanted, int windowWidth) {
    return std::min(std::max(wanted, 185), windowWidth / 2);
}

// The test looks for the name anywhere in the path and in any case, so "Data\DEF.MSK" is refused;
// FormShow loads that default by itself before it asks for the chosen skin.
bool TakesLobbySkinPath(const QString &path) {
    return !path.isEmpty() && !path.toLower().contains(QLatin1String("def.msk"));
}

} // namespace mainwin

namespace {

constexpr int kRoomsTextRole = Qt::UserRole + 1; // the caption's bytes, the key of an item
// The image index as it was given, kept even when no picture belongs to it, so RoomItemImage can
// report it.
constexpr int kRoomsImageRole = Qt::UserRole + 2;

using dialogkit::SetColour;
using dialogkit::SetFont;

TSKButton *MakeButton(QWidget *parent, const char *name, const QString &caption) {
    return dialogkit::MakeToolButton(parent, name, caption);
}
using dialogkit::MakeAction;
using dialogkit::MakePanel;

// The frame strips' own pictures, shaded from the form colour; a lobby skin replaces them.
QColor Shade(TColor base, int delta) {
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return QColor(clamp(ColorR(base) + delta), clamp(ColorG(base) + delta),
                  clamp(ColorB(base) + delta));
}

// The shading runs from 40 lighter over 12 lighter in the middle to 20 darker, across the width
// for vertical strips and down the height for the others. The size must be at least 1 by 1 for the
// painter to have something to draw on, which SetLobbySkin sees to.
QImage StripPicture(QSize size, TColor base, bool vertical, bool title) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, vertical ? size.width() : 0, vertical ? 0 : size.height());
    g.setColorAt(0, Shade(base, 40));
    g.setColorAt(0.5, Shade(base, 12));
    g.setColorAt(1, Shade(base, -20));
    p.fillRect(img.rect(), g);
    if (title) {
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(size.height() / 2);
        f.setItalic(true);
        f.setBold(true);
        p.setFont(f);
        // The words are drawn twice: a dark copy 2 pixels further right and down, then the light
        // one over it, so this order makes the first a shadow.
        p.setPen(Shade(base, -40));
        p.drawText(img.rect().adjusted(18, 2, 0, 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Trelwyn"));
        p.setPen(Shade(base, 110));
        p.drawText(img.rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Trelwyn"));
    }
    return img;
}

// The online-users grid's column titles.
class TOnlineUsersModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // Titles go by position, so they must follow the column order of the source table.
            // Sections past the fourth and other roles keep the answer of the source model.
            static const char *const kTitles[] = {"Name", "Type", "IP", "Email"};
            if (section >= 0 && section < 4)
                return QString::fromLatin1(kTitles[section]);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

} // namespace

// ---- Creation ----

TMainForm::TMainForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::MainForm);
    // A closed window is deleted, so handlers that close windows or open dialogs hold a QPointer
    // to this one and test it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // 787 by 589. A hidden widget gets its resize event when it is first shown, so resizeEvent
    // finds the strips already built.
    resize(783 + 4, 543 + 4 + 22 + 20);

    dialogkit::LoadWindowIcon(this);

    Frame = new TSKForm(this);
    Frame->setObjectName("SKForm");
    dialogkit::SetCaption(this, Frame, QStringLiteral("Chat"));
    Frame->SetTitMin(true);
    Frame->SetTitClose(true);
    Frame->SetFormResize(true);
    Frame->SetBWidth(2);
    Frame->SetLibSource(DM ? DM->SLib : nullptr);

    // The order matters: BuildRooms, called from BuildPanels, connects ClearTextChat1 from the
    // menu, and LoadHelpLinks inserts into HelpMenu. The event filter comes last because
    // findChildren sees just the widgets that exist by then.
    BuildMenu();
    BuildFrameStrips();
    BuildPanels();
    BuildUserActions();
    LoadHelpLinks();

    // Key preview: the window sees every key of its controls first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The body is watched for its resizes, which eventFilter answers with PlaceStrips. A filter
    // installed twice on one object still runs once per event.
    Frame->Body()->installEventFilter(this);
}

TMainForm::~TMainForm() { UnregisterHotKeys(); }

void TMainForm::BuildMenu() {
    MainMenu = new TSKMainMenu(this);
    MainMenu->setObjectName("MainMenu");
    QMenu *chat = MainMenu->AddItem(QStringLiteral("Chat"));
    k1 = MakeAction(chat, "k1", QStringLiteral("My Info"));
    Connect1 = MakeAction(chat, "Connect1", QStringLiteral("Connect"));
    Disconnect1 = MakeAction(chat, "Disconnect1", QStringLiteral("Disconnect"));
    jm1 = MakeAction(chat, "jm1", QStringLiteral("Admins Pack"));
    oul = MakeAction(chat, "oul", QStringLiteral("Online Users"));
    jm1->setVisible(false);
    oul->setVisible(false);
    QMenu *services = MainMenu->AddItem(QStringLiteral("Services"));
    Favorites1 = MakeAction(services, "Favorites1", QStringLiteral("Favorites"));
    SkinEditor1 = MakeAction(services, "SkinEditor1", QStringLiteral("Skin Editor"));
    ReceivedFiles1 = MakeAction(services, "ReceivedFiles1", QStringLiteral("Received Files"));
    Ignorelist1 = MakeAction(services, "Ignorelist1", QStringLiteral("Ignore list"));
    BuddyList1 = MakeAction(services, "BuddyList1", QStringLiteral("Buddy List"));
    QMenu *rooms = MainMenu->AddItem(QStringLiteral("Rooms"));
    CreateRoom1 = MakeAction(rooms, "CreateRoom1", QStringLiteral("Create Room"));
    EnterRoom1 = MakeAction(rooms, "EnterRoom1", QStringLiteral("Join Room"));
    ClearTextChat1 = MakeAction(rooms, "ClearTextChat1", QStringLiteral("Clear Text Chat"));
    HelpMenu = MainMenu->AddItem(QStringLiteral("Help"));
    HelpMenu->setObjectName("Help1");
    About1 = MakeAction(HelpMenu, "About1", QStringLiteral("About"));
    MainMenu->InitItems();

    OnPopup = new TSKPopupMenu(this);
    OnPopup->setObjectName("OnPopup");
    Name1 = MakeAction(OnPopup, "Name1", QString());
    SendMessage1 = MakeAction(OnPopup, "SendMessage1", QStringLiteral("Send Message"));
    UserInfo1 = MakeAction(OnPopup, "UserInfo1", QStringLiteral("User Info"));
    SendFile1 = MakeAction(OnPopup, "SendFile1", QStringLiteral("Send File"));
    Ignore1 = MakeAction(OnPopup, "Ignore1", QStringLiteral("Ignore"));
    AFKItem = MakeAction(OnPopup, "AFKItem", QStringLiteral("AFK"));
    BuddyItem = MakeAction(OnPopup, "BuddyItem", QStringLiteral("Add to buddy list"));
    dcv1 = MakeAction(OnPopup, "dcv1", QStringLiteral("Global Kick"));
    psd1 = MakeAction(OnPopup, "psd1", QStringLiteral("Paid Member Icons"));
    sfg1 = MakeAction(OnPopup, "sfg1", QStringLiteral("Paid Member Color"));
    for (QAction *hidden : {AFKItem, dcv1, psd1, sfg1})
        hidden->setVisible(false);
    OnPopup->InitItems();

    auto on = [this](QAction *a, const char *where, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, GuardedSlot(where, this, handler));
    };
    on(k1, "main window: my info", &TMainForm::k1Click);
    on(Connect1, "main window: connect", &TMainForm::Connect1Click);
    on(Disconnect1, "main window: disconnect", &TMainForm::Disconnect1Click);
    on(jm1, "main window: admins pack", &TMainForm::jm1Click);
    on(oul, "main window: online users", &TMainForm::oulClick);
    on(CreateRoom1, "main window: create room", &TMainForm::CreateRoom1Click);
    // Menu, button and double-click on a room share one handler, so the checks for an open room
    // and a locked one are the same on all three ways.
    on(EnterRoom1, "main window: join room", &TMainForm::JoinButClick);
    // The name is captured as a pointer, so it must outlive the action; the FormNames constants
    // do. DM is tested when the action runs, as it may be gone by then.
    auto open = [this](QAction *a, const char *name) {
        connect(a, &QAction::triggered, this, [name] {
            GuardHandler("main window: open a window", [name] {
                if (DM)
                    DM->ShowSingleWindow(name);
            });
        });
    };
    open(Favorites1, FormNames::FavoritesForm);
    open(SkinEditor1, FormNames::SkinForm);
    open(ReceivedFiles1, FormNames::RFilesForm);
    open(About1, FormNames::AboutForm);
}

void TMainForm::BuildFrameStrips() {
    QWidget *body = Frame->Body();
    STopPanel = MakePanel(body, "STopPanel");
    SBotPanel = MakePanel(body, "SBotPanel");
    SLeftPanel = MakePanel(body, "SLeftPanel");
    SRightPanel = MakePanel(body, "SRightPanel");
    ST1 = MakePanel(STopPanel, "ST1");
    ST2 = MakePanel(STopPanel, "ST2");
    ST3 = MakePanel(STopPanel, "ST3");
    SB1 = MakePanel(SBotPanel, "SB1");
    SB2 = MakePanel(SBotPanel, "SB2");
    SB3 = MakePanel(SBotPanel, "SB3");
    SL1 = MakePanel(SLeftPanel, "SL1");
    SL2 = MakePanel(SLeftPanel, "SL2");
    SL3 = MakePanel(SLeftPanel, "SL3");
    SR1 = MakePanel(SRightPanel, "SR1");
    SR2 = MakePanel(SRightPanel, "SR2");
    SR3 = MakePanel(SRightPanel, "SR3");
    // Middle pieces of the top and sides repeat their picture along the strip, while the ends
    // stretch to their given size. SB2 is the exception: the middle of the bottom strip stretches
    // too.
    for (TSKPanel *tiled : {ST2, SL2, SR2})
        tiled->SetDrawStyle(TSKDrawStyle::SKTile);
    for (TSKPanel *stretched : {ST1, ST3, SB1, SB2, SB3, SL1, SL3, SR1, SR3})
        stretched->SetDrawStyle(TSKDrawStyle::SKStretch);
    // Sizes until a lobby skin gives its own: the strips of the design.
    FLobbySkin.Sizes = {73, 24, 13, 49, 220, 60, 40, 40, 40, 40, 60, 60};
    // A count of 0 means that no lobby skin is loaded; ApplySkin and SetLobbySkin then shade their
    // own pictures from the form colour.
    FLobbySkin.GlyphCount = 0;
}

void TMainForm::BuildPanels() {
    QWidget *body = Frame->Body();
    MainSplitter = new QSplitter(Qt::Horizontal, body);
    MainSplitter->setObjectName("MainSplitter");
    MainSplitter->setChildrenCollapsible(false);
    MainSplitter->setHandleWidth(3);

    UsersPanel = new QWidget(MainSplitter);
    UsersPanel->setObjectName("UsersPanel");
    UsersPanel->setMinimumWidth(185);
    auto *usersLayout = new QVBoxLayout(UsersPanel);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    OnPanel = new QWidget(UsersPanel);
    OnPanel->setObjectName("OnPanel");
    auto *onLayout = new QVBoxLayout(OnPanel);
    onLayout->setContentsMargins(0, 0, 0, 0);
    VTS = new TUserListView(OnPanel);
    if (DM)
        VTS->setModel(DM->LobbyUsers);
    onLayout->addWidget(VTS);
    connect(VTS, &TUserListView::UserClicked, this, [this](const QByteArray &name) {
        GuardHandler("lobby window: user click", [&] { VTSMouseUp(name); });
    });
    usersLayout->addWidget(OnPanel);

    LChatPanel = new QWidget(MainSplitter);
    LChatPanel->setObjectName("LChatPanel");
    auto *chatLayout = new QVBoxLayout(LChatPanel);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    chatLayout->setSpacing(0);
    Panel1 = new QWidget(LChatPanel);
    Panel1->setObjectName("Panel1");
    chatLayout->addWidget(Panel1, 1);
    SKPanel3 = MakePanel(LChatPanel, "SKPanel3");
    SKPanel3->BevelOuter = TBevelCut::bvLowered;
    SKPanel3->setFixedHeight(22);
    auto *tickerLayout = new QHBoxLayout(SKPanel3);
    tickerLayout->setContentsMargins(2, 2, 2, 2);
    InfoPanel = new TInfoTicker(SKPanel3);
    InfoPanel->OnStopPlay =
        GuardedSlot("main window: ticker end", this, &TMainForm::InfoPanelStopPlay);
    tickerLayout->addWidget(InfoPanel);
    chatLayout->addWidget(SKPanel3);
    MainSplitter->addWidget(UsersPanel);
    MainSplitter->addWidget(LChatPanel);
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    // Dragging past the limits is undone by setting both sizes while keeping their sum: in a
    // window of 800, {100, 700} becomes {185, 615}. setSizes does not emit splitterMoved, so this
    // does not call itself.
    connect(MainSplitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = MainSplitter->sizes();
        const int users = mainwin::UsersPanelWidth(sizes.value(0), width());
        if (sizes.value(0) != users)
            MainSplitter->setSizes({users, std::max(0, sizes.value(0) + sizes.value(1) - users)});
    });

    // The role is filled before it is moved into the chat view and is not used after that.
    // FirstTest reads Chat when it runs, not when it is made, so it may be written before Chat is
    // set.
    TChatViewRole role;
    role.FirstTest = [this] {
        // While a room window is open the lobby does not chat: its composer is emptied.
        if (DM && !DM->ChatFormTable->IsEmpty()) {
            Chat->SendMemo->clear();
            return false;
        }
        return true;
    };
    role.LineSuffix = "<br> ";
    role.CtrlEnter = TChatViewRole::TCtrlEnter::NewLineAtEnd;
    role.OnEscape = [this] { close(); };
    role.LinkPanelHost = LChatPanel;
    Chat = new TChatView(Panel1, std::move(role));

    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    ChatSplitter = new QSplitter(Qt::Vertical, Panel1);
    ChatSplitter->setObjectName("ChatSplitter");
    ChatSplitter->setChildrenCollapsible(false);
    ChatSplitter->setHandleWidth(4);
    panelLayout->addWidget(ChatSplitter, 1);
    // BuildRooms parents RoomsPanel to ChatSplitter, so the splitter must exist first; the three
    // parts are then added in order from top to bottom.
    BuildRooms();
    ChatSplitter->addWidget(RoomsPanel);
    ChatSplitter->addWidget(Chat->ChMemoPanel);
    ChatSplitter->addWidget(Chat->SendPanel);
    // Rooms and composer keep their heights, and the chat text between them takes up the change
    // when the window grows or shrinks.
    ChatSplitter->setStretchFactor(0, 0);
    ChatSplitter->setStretchFactor(1, 1);
    ChatSplitter->setStretchFactor(2, 0);
    ChatSplitter->setSizes({220, 240, 60});
    panelLayout->addWidget(Chat->BottomPanel);

    ExitBut = MakeButton(Chat->BottomPanel, "ExitBut", QStringLiteral("Close"));
    ExitBut->setGeometry(4, 3, 60, 24);
    // The margin of 70 keeps the bar's own contents clear of ExitBut, which ends at 4 + 60 = 64.
    Chat->SetBarLeftMargin(70);
    connect(ExitBut, &QAbstractButton::clicked, this, [this] { close(); });

    // The online users of an administrator, over the chat panels.
    OUPanel = MakePanel(Panel1, "OUPanel");
    OUPanel->BevelOuter = TBevelCut::bvRaised;
    OUPanel->setGeometry(10, 10, 400, 260);
    OUPanel->hide();
    DBGrid1 = new QTableView(OUPanel);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(8, 8, 384, 206);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    if (DM) {
        auto *model = new TOnlineUsersModel(DBGrid1);
        // The grid reads OULTable through two models: MemTableModel supplies the rows and the
        // proxy changes the headings alone. Row numbers stay the same, so index.row() can be given
        // to MoveTo.
        model->setSourceModel(new MemTableModel(DM->OULTable, DBGrid1));
        DBGrid1->setModel(model);
        for (int c = 0; c < 4; ++c)
            DBGrid1->setColumnWidth(c, std::array<int, 4>{100, 34, 84, 129}[c]);
        connect(DM->OULTable, &MemTable::DataChanged, this, [this] { UpdateOnlineCount(); });
        connect(DBGrid1, &QAbstractItemView::clicked, this, [](const QModelIndex &index) {
            if (DM)
                DM->OULTable->MoveTo(index.row());
        });
    }
    // DBGrid1DblClick reads the table's current row, so the row under the mouse is made current
    // first.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        GuardHandler("main window: kick from the online users", [&] {
            if (DM)
                DM->OULTable->MoveTo(index.row());
            DBGrid1DblClick();
        });
    });
    Label3 = new QLabel(QStringLiteral("Total: 0 users"), OUPanel);
    Label3->setObjectName("Label3");
    Label3->setTextFormat(Qt::PlainText);
    Label3->setGeometry(8, 224, 200, 24);
    OUCBut = MakeButton(OUPanel, "OUCBut", QStringLiteral("Close"));
    OUCBut->setGeometry(312, 224, 80, 26);
    connect(OUCBut, &QAbstractButton::clicked, this,
            GuardedSlot("main window: close the online users", this, &TMainForm::OUCButClick));
}

void TMainForm::BuildRooms() {
    RoomsPanel = new QWidget(ChatSplitter);
    RoomsPanel->setObjectName("RoomsPanel");
    RoomsPanel->setMinimumHeight(60);
    auto *layout = new QVBoxLayout(RoomsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    RoomsView = new QListWidget(RoomsPanel);
    RoomsView->setObjectName("RoomsView");
    RoomsView->setViewMode(QListView::IconMode);
    RoomsView->setIconSize(QSize(60, 50));
    RoomsView->setGridSize(QSize(110, 82));
    RoomsView->setMovement(QListView::Static);
    RoomsView->setResizeMode(QListView::Adjust);
    RoomsView->setWordWrap(true);
    RoomsView->setTextElideMode(Qt::ElideNone);
    RoomsView->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(RoomsView, 1);

    Panel3 = MakePanel(RoomsPanel, "Panel3");
    Panel3->setFixedHeight(32);
    auto *bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(8);
    JoinBut = MakeButton(Panel3, "JoinBut", QStringLiteral("Join"));
    JoinBut->setFixedSize(80, 26);
    GroupBox = new TSKComboBox(Panel3);
    GroupBox->setObjectName("GroupBox");
    GroupBox->setMinimumWidth(120);
    GroupBox->setFixedHeight(24);
    GroupBox->setFocusPolicy(Qt::ClickFocus);
    NewBut = MakeButton(Panel3, "NewBut", QStringLiteral("Create"));
    NewBut->setFixedSize(80, 26);
    bar->addWidget(JoinBut);
    bar->addWidget(GroupBox, 1);
    bar->addWidget(NewBut);
    layout->addWidget(Panel3);

    const dialogkit::TPasswordPanel pass =
        dialogkit::MakePasswordPanel(RoomsPanel, "PassEdit", QSize(220, 110));
    PassPanel = pass.Panel;
    Label2 = pass.Label;
    PassEdit = pass.Edit;
    CloseBut = pass.CloseBut;
    NOKBut = pass.OKBut;

    connect(JoinBut, &QAbstractButton::clicked, this,
            GuardedSlot("main window: join", this, &TMainForm::JoinButClick));
    connect(NewBut, &QAbstractButton::clicked, this,
            GuardedSlot("main window: create", this, &TMainForm::NewButClick));
    connect(NOKBut, &QAbstractButton::clicked, this,
            GuardedSlot("main window: password", this, &TMainForm::NOKButClick));
    connect(CloseBut, &QAbstractButton::clicked, this,
            GuardedSlot("main window: close the password box", this, &TMainForm::CloseButClick));
    // activated comes from a choice made by the user, not from setCurrentIndex. So AddLobbyBoxItem
    // and SelectLobbyBoxItem can change the box without clearing the lists or sending a command.
    connect(GroupBox, &QComboBox::activated, this,
            GuardedSlot("main window: lobby chosen", this, &TMainForm::GroupBoxCloseUp));
    connect(RoomsView, &QListWidget::itemClicked, this,
            GuardedSlot("main window: room clicked", this, &TMainForm::RoomsViewMouseUp));
    // The first click of a double-click has already run RoomsViewMouseUp, so the request for the
    // room goes out before the join.
    connect(RoomsView, &QListWidget::itemDoubleClicked, this,
            GuardedSlot("main window: room double-clicked", this, &TMainForm::JoinButClick));
    connect(ClearTextChat1, &QAction::triggered, this, [this] {
        GuardHandler("main window: clear text chat", [this] { Chat->ClearTextChat1Click(); });
    });
}

// ---- Help links ----

void TMainForm::LoadHelpLinks() {
    QFile file(ProgramPath("Data\\hlpurl.hmr"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QList<THelpLink> links = ReadHelpLinks(file.readAll());
    FHelpLinkUrls.clear();
    // n serves as menu position, number in the object name and index into FHelpLinkUrls. The three
    // stay in step because each link takes one of each, even when its picture cannot be decoded.
    int n = 0;
    for (const THelpLink &link : links) {
        auto *item = new QAction(vcl::FromAnsi(link.Caption), HelpMenu);
        item->setObjectName("hlplnk" + QString::number(n));
        if (!link.Picture.isEmpty()) {
            const QImage picture = QImage::fromData(link.Picture, "BMP");
            if (!picture.isNull())
                item->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
        const QList<QAction *> items = HelpMenu->actions();
        // Links go above the fixed entries in file order: the first is put before About at 0, the
        // second before About at 1, giving first, second, About.
        HelpMenu->insertAction(n < items.size() ? items[n] : nullptr, item);
        connect(item, &QAction::triggered, this, [this, item] {
            GuardHandler("main window: help link", [&] { HelpLinkClick(item); });
        });
        MainMenu->InitItems();
        FHelpLinkUrls.append(vcl::FromAnsi(link.Address));
        ++n;
    }
}

void TMainForm::HelpLinkClick(QAction *item) {
    if (!item || !DM)
        return;
    const QString name = item->objectName();
    // The prefix "hlplnk" has 6 characters, so "hlplnk12" leaves "12" and opens the thirteenth
    // address. A name with nothing after the prefix is ignored.
    if (name.size() <= 6)
        return;
    const int k = SafeStrToInt(name.mid(6).toLatin1());
    if (k >= 0 && k < FHelpLinkUrls.size())
        DM->OpenUrl(vcl::ToAnsi(FHelpLinkUrls[k]));
}

// ---- IMainWindow ----

QAction *TMainForm::MenuItem(TMainMenuItem item) const {
    switch (item) {
    case TMainMenuItem::jm1:
        return jm1;
    case TMainMenuItem::dcv1:
        return dcv1;
    case TMainMenuItem::oul:
        return oul;
    }
    return nullptr;
}

void TMainForm::SetMenuVisible(TMainMenuItem item, bool visible) {
    if (QAction *a = MenuItem(item))
        a->setVisible(visible);
}

bool TMainForm::MenuVisible(TMainMenuItem item) const {
    const QAction *a = MenuItem(item);
    return a && a->isVisible();
}

void TMainForm::SetFrameCaption(const QString &caption) { Frame->SetCaption(caption); }

bool TMainForm::HasUser(const QByteArray &name) const {
    return DM && DM->LobbyUsers->HasUser(name);
}

void TMainForm::ClearUsers() {
    if (!DM)
        return;
    DM->LobbyUsers->ClearUsers();
    if (!DM->SkinBackground.isNull())
        VTS->SetBackground(DM->SkinBackground);
}

// View and table are emptied together because a click on an item looks its name up in FRoomsTable.
void TMainForm::ClearRooms() {
    RoomsView->clear();
    FRoomsTable.EmptyTable();
}

QStringList TMainForm::LobbyBoxItems() const {
    QStringList out;
    for (int i = 0; i < GroupBox->count(); ++i)
        out.append(GroupBox->itemText(i));
    return out;
}

void TMainForm::AddLobbyBoxItem(const QString &lobby) {
    // Adding to a drop-down list chooses nothing by itself.
    const int chosen = GroupBox->currentIndex();
    // For an empty box chosen is -1, and Qt makes the first item added current. Setting the index
    // back undoes that, so the box stays without a choice until SelectLobbyBoxItem or the user
    // makes one.
    GroupBox->addItem(lobby);
    GroupBox->setCurrentIndex(chosen);
}

void TMainForm::SelectLobbyBoxItem(int index) { GroupBox->setCurrentIndex(index); }

void TMainForm::StopInfoTicker() { InfoPanel->Stop(); }

void TMainForm::SetClosingForReconnect(bool closing) { FClosingForReconnect = closing; }

void TMainForm::AppendChatLine(const QByteArray &sender, const QByteArray &html) {
    Chat->AppendChatLine(sender, html);
}

void TMainForm::ClearChat() { Chat->ClearTextChat1Click(); }

// Compares the stored bytes, not the caption, so a name does not have to survive the conversion to
// text and back. The match is exact, upper and lower case included.
int TMainForm::FindRoomItem(const QByteArray &room) const {
    for (int i = 0; i < RoomsView->count(); ++i)
        if (RoomsView->item(i)->data(kRoomsTextRole).toByteArray() == room)
            return i;
    return -1;
}

bool TMainForm::RoomNotListed(const QByteArray &room) const { return FindRoomItem(room) < 0; }

void TMainForm::AddRoomItem(const QByteArray &room, int imageIndex) {
    auto *item = new QListWidgetItem(vcl::FromAnsi(room));
    item->setData(kRoomsTextRole, room);
    item->setToolTip(QString()); // plain caption only
    RoomsView->addItem(item);
    SetRoomItemImage(RoomsView->count() - 1, imageIndex);
}

void TMainForm::RemoveRoom(const QByteArray &room) {
    const int i = FindRoomItem(room);
    if (i >= 0)
        delete RoomsView->takeItem(i);
}

void TMainForm::RenameRoomItem(const QByteArray &oldName, const QByteArray &newName) {
    const int i = FindRoomItem(oldName);
    if (i < 0)
        return;
    // Both copies of the name change: the bytes that later searches compare and the text the user
    // sees.
    RoomsView->item(i)->setData(kRoomsTextRole, newName);
    RoomsView->item(i)->setText(vcl::FromAnsi(newName));
}

bool TMainForm::InfoTickerRunning() const { return InfoPanel->Running(); }

void TMainForm::StartInfoTicker(const QByteArray &lines) {
    InfoPanel->SetLines(vcl::FromAnsi(lines));
    InfoPanel->Start();
}

// ---- IRoomListWindow ----

int TMainForm::RoomItemCount() const { return RoomsView->count(); }

QByteArray TMainForm::RoomItemCaption(int item) const {
    return item >= 0 && item < RoomsView->count()
               ? RoomsView->item(item)->data(kRoomsTextRole).toByteArray()
               : QByteArray();
}

int TMainForm::RoomItemImage(int item) const {
    return item >= 0 && item < RoomsView->count()
               ? RoomsView->item(item)->data(kRoomsImageRole).toInt()
               : -1;
}

void TMainForm::SetRoomItemImage(int item, int imageIndex) {
    if (item < 0 || item >= RoomsView->count())
        return;
    QListWidgetItem *it = RoomsView->item(item);
    // Stored before the range test, so the index can be read back even while RoomImages has no
    // such picture.
    it->setData(kRoomsImageRole, imageIndex);
    // An index outside RoomImages shows no picture.
    if (DM && imageIndex >= 0 && imageIndex < DM->RoomImages.size())
        it->setIcon(QIcon(QPixmap::fromImage(DM->RoomImages[imageIndex])));
    else
        it->setIcon(QIcon());
}

void TMainForm::RepaintRooms() { RoomsView->viewport()->update(); }

// ---- Lobbies and rooms ----

QByteArray TMainForm::Lobby() const { return logon::WireText(GroupBox->currentText()); }

// GroupBoxCloseUp sends an empty password for a lobby that asks for none, NOKButClick the one
// typed into the box.
void TMainForm::SendLobbyChoice(const QByteArray &password) {
    if (!DM)
        return;
    const QByteArray lobby = Lobby();
    // One payload: the rooms of the lobby, then the entry into it.
    DM->SendCommand(Cmd::MakeGetRooms(lobby, password, QByteArray()) +
                    Cmd::MakeEntLob(lobby, password));
}

// A box of 220 by 110 in a panel of 620 by 310 goes to (200, 100). eventFilter repeats the sum
// when RoomsPanel changes size while the box is visible.
void TMainForm::CentrePassPanel() {
    PassPanel->move((RoomsPanel->width() - PassPanel->width()) / 2,
                    (RoomsPanel->height() - PassPanel->height()) / 2);
    PassPanel->show();
    PassPanel->raise();
    PassEdit->setFocus();
}

void TMainForm::CloseOpenRoomWindow() {
    if (!DM || DM->ChatFormTable->IsEmpty())
        return;
    // Row 0 is read by number, which leaves the table's current row alone. The name is copied out
    // before close, which may change the table.
    const MemTable &rooms = *DM->ChatFormTable;
    const QString name = vcl::FromAnsi(rooms.Text(0, rooms.FieldIndex("FormName")));
    if (QWidget *room = vcl::FindForm(name))
        room->close();
}

void TMainForm::GroupBoxCloseUp() {
    if (!DM || GroupBox->currentText().isEmpty())
        return;
    // Lists and table of the old lobby go before anything is sent, so the answer for the new lobby
    // meets empty ones.
    ClearRooms();
    ClearUsers();
    DM->AUserTable->EmptyTable();
    // Closing the room window can run code that ends this window or DM, so both are tested again
    // before members are used.
    QPointer<TMainForm> self(this);
    CloseOpenRoomWindow();
    if (!self || !DM)
        return;
    // A lobby that is not in LobbyTable ends here, with the lists already empty and nothing sent.
    const int row = logon::ExactLobbyRow(*DM->LobbyTable, Lobby());
    if (row < 0)
        return;
    const MemTable &lobbies = *DM->LobbyTable;
    // A filled hp field means that the lobby asks for a password: the choice is then sent by
    // NOKButClick, once the box is confirmed.
    if (!lobbies.Text(row, lobbies.FieldIndex("hp")).isEmpty()) {
        FPasswordForLobby = true;
        CentrePassPanel();
        return;
    }
    SendLobbyChoice(QByteArray());
}

// A view can have a current item that is not selected, so both are tested. Success also moves
// FRoomsTable to the room's row; callers read Name and Lock from there without another search.
bool TMainForm::LocateSelectedRoom() {
    QListWidgetItem *item = RoomsView->currentItem();
    return item && item->isSelected() &&
           FRoomsTable.Locate("Name", item->data(kRoomsTextRole).toByteArray());
}

void TMainForm::JoinButClick() {
    if (!DM)
        return;
    if (!DM->ChatFormTable->IsEmpty()) {
        vcl::ShowPlain(QStringLiteral("Please exit room first!"));
        return;
    }
    if (!LocateSelectedRoom())
        return;
    const QByteArray room = FRoomsTable.AsString("Name");
    const QByteArray &type = DM->UserType;
    // Users of type "2", "3" and "4" enter locked rooms without a password. For Lock "1", type "1"
    // gets the password box and type "3" joins at once; any other Lock value joins at once for
    // everyone.
    if (FRoomsTable.AsString("Lock") != "1" || type == "2" || type == "3" || type == "4") {
        DM->SendCommand(Cmd::MakeJoinRoom(DM->OwnName, Lobby(), room));
        return;
    }
    FPasswordForLobby = false;
    FPasswordRoom = room;
    CentrePassPanel();
}

void TMainForm::NOKButClick() {
    if (DM) {
        const QByteArray password = logon::WireText(PassEdit->text());
        // The room whose Join opened the box, found again: the table's cursor moves while the
        // box is up (lock echoes, new and deleted rooms), and a room gone meanwhile is not joined.
        if (FPasswordForLobby)
            SendLobbyChoice(password);
        else if (!FPasswordRoom.isEmpty() && FRoomsTable.Locate("Name", FPasswordRoom))
            DM->SendCommand(
                Cmd::MakeJoinRoom(DM->OwnName, Lobby(), FRoomsTable.AsString("Name"), password));
    }
    PassPanel->hide();
}

void TMainForm::CloseButClick() { PassPanel->hide(); }

void TMainForm::NewButClick() {
    if (!DM)
        return;
    QPointer<TMainForm> self(this);
    CloseOpenRoomWindow();
    if (!self || !DM)
        return;
    if (DM->OwnRoom) {
        vcl::ShowPlain(QStringLiteral("You can't create room now!"));
        return;
    }
    DM->ShowSingleWindow(FormNames::NewRForm);
}

void TMainForm::CreateRoom1Click() {
    if (DM)
        DM->ShowSingleWindow(FormNames::NewRForm);
}

void TMainForm::RoomsViewMouseUp() {
    if (!DM || !LocateSelectedRoom())
        return;
    DM->TickerText.clear();
    DM->SendCommand(Cmd::MakeGCL(Lobby(), FRoomsTable.AsString("Name")));
}

void TMainForm::InfoPanelStopPlay() {
    if (!DM)
        return;
    const MemTable &info = *DM->InfoTable;
    // TickerPosition counts the lines already started. With 3 rows it goes from 0 to 3, showing
    // rows 0, 1 and 2; at 3 the handler returns without a Start and the ticker stays stopped.
    if (DM->TickerPosition >= info.RecordCount())
        return;
    ++DM->TickerPosition;
    InfoPanel->SetLines(vcl::FromAnsi(info.Text(DM->TickerPosition - 1, info.FieldIndex("Info"))));
    InfoPanel->Start();
}

// ---- Menu commands ----

void TMainForm::k1Click() {
    if (DM)
        DM->SendCommand(Cmd::MakeGetInfo(DM->OwnName));
}

void TMainForm::Connect1Click() {
    if (!DM)
        return;
    if (!DM->MainClient->Active())
        DM->MainClient->SetActive(true);
    SetRoomMediaLinksActive(true);
}

void TMainForm::Disconnect1Click() {
    // The closed connection takes the disconnect road back to a fresh logon window.
    if (!DM)
        return;
    if (DM->MainClient->Active())
        DM->MainClient->SetActive(false);
    SetRoomMediaLinksActive(false);
}

// DM must be set: both callers test it. Names without a window, or with one that is no TChatForm,
// cast to null and are skipped.
void TMainForm::SetRoomMediaLinksActive(bool active) {
    const MemTable &rooms = *DM->ChatFormTable;
    const int formName = rooms.FieldIndex("FormName");
    for (int r = 0; r < rooms.RecordCount(); ++r)
        if (auto *room =
                qobject_cast<TChatForm *>(vcl::FindForm(vcl::FromAnsi(rooms.Text(r, formName)))))
            room->SetMediaLinksActive(active);
}

void TMainForm::jm1Click() {
    // The console's room-icon list is refilled from RIconsTable whenever it opens or comes up.
    if (auto *console = DM ? qobject_cast<TASD *>(DM->ShowSingleWindow(FormNames::ASD)) : nullptr)
        console->FillRoomIconList();
}

void TMainForm::oulClick() {
    if (!DM || !DM->MainClient->Active())
        return;
    // Emptied before the request, so the answer does not add to an older list.
    DM->OULTable->EmptyTable();
    DM->SendCommand(Cmd::MakeALUL());
    OUPanel->show();
    OUPanel->raise();
}

void TMainForm::OUCButClick() {
    if (DM)
        DM->OULTable->EmptyTable();
    OUPanel->hide();
}

void TMainForm::DBGrid1DblClick() {
    if (!DM || DM->OULTable->IsEmpty())
        return;
    // The name is copied before the question, because the table can change while the dialog is
    // open and the answer must fit the user who was named in it.
    const QByteArray name = DM->OULTable->AsString("Name");
    QPointer<TMainForm> self(this);
    const bool yes = vcl::AskInformation(vcl::DialogKind::InformationYesNo,
                                         "Are you sure to kick user " + vcl::FromAnsi(name) + "?");
    if (self && DM && yes)
        DM->SendCommand(Cmd::MakeKikUser(name, true));
}

void TMainForm::UpdateOnlineCount() {
    if (DM)
        Label3->setText(QStringLiteral("Total: %1 users").arg(DM->OULTable->RecordCount()));
}

// ---- Skin ----

void TMainForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

// Most colours and fonts come from the look, while the main menu's font colour and the popup's
// style are read from DM->Skin and stay as they are without DM.
void TMainForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    for (TSKPanel *p :
         {OUPanel, PassPanel, Panel3, SKPanel3, STopPanel, SBotPanel, SLeftPanel, SRightPanel})
        p->SetColor(look.FormColor);
    SetColour(Panel1, QPalette::Window, look.FormColor);
    SetColour(MainSplitter, QPalette::Window, look.FormColor);
    if (DM) {
        MainMenu->Look.FontColor = DM->Skin.MenuFontColor;
        OnPopup->SetUIStyle(SkinStyleFromByte(DM->Skin.MainStyleCode));
    }
    OnPopup->Look.Color = look.EditsColor;
    OnPopup->Look.BarColor = look.EditsColor;
    OnPopup->Look.FontColor = RGBColor(0, 255, 0);
    Frame->ApplyMenuFont();

    // Edits and boxes.
    for (TSKComboBox *box : {GroupBox}) {
        box->SetColor(look.EditsColor);
        box->SetBorderColor(look.EditsBorderColor);
        SetColour(box, QPalette::Text, ReadableTextColor(look.EditsColor));
        SetColour(box, QPalette::ButtonText, ReadableTextColor(look.EditsColor));
        SetFont(box, look.FontName, look.EditFontSize);
    }
    PassEdit->SetColor(look.EditsColor);
    PassEdit->SetBorderColor(look.EditsBorderColor);
    SetColour(PassEdit, QPalette::Text, ReadableTextColor(look.EditsColor));
    SetFont(PassEdit, look.FontName, look.EditFontSize);
    for (QWidget *grid : std::initializer_list<QWidget *>{RoomsView, DBGrid1}) {
        SetColour(grid, QPalette::Base, look.EditsColor);
        SetColour(grid, QPalette::Text, ReadableTextColor(look.EditsColor));
    }
    // This must follow the loop, which gave the grid a readable text colour; the fixed green
    // replaces it for DBGrid1 alone.
    SetColour(DBGrid1, QPalette::Text, RGBColor(0, 255, 0));

    // Labels and the ticker.
    for (QWidget *w : std::initializer_list<QWidget *>{Label3, InfoPanel}) {
        SetColour(w, QPalette::WindowText, look.LabelColor);
        SetFont(w, look.FontName, look.LabelFontSize);
    }
    SetColour(Label2, QPalette::WindowText, look.TitleColor);
    SetFont(Label2, look.FontName, look.LabelFontSize + 2);

    for (TSKButton *b : {JoinBut, NewBut, CloseBut, NOKBut, OUCBut, ExitBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    Chat->ApplySkin(look);
    ApplyUserPanelsSkin(look);

    // Default pictures of the strips follow the form colour until a lobby skin gives its own.
    if (FLobbySkin.GlyphCount == 0)
        SetLobbySkin(FLobbySkin);
    update();
}

void TMainForm::SetLobbySkin(const TLobbySkinLook &look) {
    FLobbySkin = look;
    const TColor base = DM ? DM->Skin.FormColor : TColor(0x2D2B29);
    // The position in this array ties everything together: Glyphs, own and the tests in the loop
    // use the same numbers. 0 is the title piece, and from 6 on they are side pieces, shaded
    // across their width.
    const std::array<TSKPanel *, 12> pieces{ST1, ST2, ST3, SB1, SB2, SB3,
                                            SL1, SL2, SL3, SR1, SR2, SR3};
    const auto &s = look.Sizes;
    // The picture a piece shows when the skin gives none: a shading of the form colour.
    const std::array<QSize, 12> own{QSize(std::max(1, s[4]), std::max(1, s[0])),
                                    QSize(8, std::max(1, s[0])),
                                    QSize(std::max(1, s[5]), std::max(1, s[0])),
                                    QSize(std::max(1, s[6]), std::max(1, s[1])),
                                    QSize(8, std::max(1, s[1])),
                                    QSize(std::max(1, s[7]), std::max(1, s[1])),
                                    QSize(std::max(1, s[2]), std::max(1, s[8])),
                                    QSize(std::max(1, s[2]), 8),
                                    QSize(std::max(1, s[2]), std::max(1, s[9])),
                                    QSize(std::max(1, s[3]), std::max(1, s[10])),
                                    QSize(std::max(1, s[3]), 8),
                                    QSize(std::max(1, s[3]), std::max(1, s[11]))};
    for (int i = 0; i < 12; ++i) {
        QImage glyph = i < look.GlyphCount ? look.Glyphs[i] : QImage();
        // Shaded pictures are for the case without any skin. With a skin that brings 5 pictures,
        // pieces 5 to 11 get a null one instead.
        if (glyph.isNull() && look.GlyphCount == 0)
            glyph = StripPicture(own[i], base, i >= 6, i == 0);
        pieces[i]->SetGlyph(glyph);
    }
    PlaceStrips();
}

void TMainForm::PlaceStrips() {
    const QWidget *body = Frame->Body();
    const int W = body->width(), H = body->height();
    // Sizes 0 and 1 are the heights of the top and bottom strip, 2 and 3 the widths of the left
    // and right one. From 4 on they come in pairs, first and last piece of the top, bottom, left
    // and right strip.
    const auto &s = FLobbySkin.Sizes;
    // Damaged sizes never make a strip larger than the window or negative.
    auto fit = [](int v, int limit) { return std::clamp(v, 0, std::max(0, limit)); };
    // A third of the height and a quarter of the width are the most a strip may take, so the
    // middle keeps at least a third and a half. A top of 73 stays 73 in a body of 300 and becomes
    // 50 in one of 150.
    const int top = fit(s[0], H / 3), bottom = fit(s[1], H / 3);
    const int left = fit(s[2], W / 4), right = fit(s[3], W / 4);
    STopPanel->setGeometry(0, 0, W, top);
    SBotPanel->setGeometry(0, H - bottom, W, bottom);
    SLeftPanel->setGeometry(0, top, left, H - top - bottom);
    SRightPanel->setGeometry(W - right, top, right, H - top - bottom);
    // The first piece is served before the last, and the middle gets what is left: widths 220 and
    // 60 in 1000 leave 720, in 250 they become 220 and 30 and the middle is empty. No width turns
    // negative.
    auto row = [](TSKPanel *a, TSKPanel *mid, TSKPanel *b, int wa, int wb, int w, int h) {
        wa = std::clamp(wa, 0, w);
        wb = std::clamp(wb, 0, w - wa);
        a->setGeometry(0, 0, wa, h);
        b->setGeometry(w - wb, 0, wb, h);
        mid->setGeometry(wa, 0, w - wa - wb, h);
    };
    auto column = [](TSKPanel *a, TSKPanel *mid, TSKPanel *b, int ha, int hb, int w, int h) {
        ha = std::clamp(ha, 0, h);
        hb = std::clamp(hb, 0, h - ha);
        a->setGeometry(0, 0, w, ha);
        b->setGeometry(0, h - hb, w, hb);
        mid->setGeometry(0, ha, w, h - ha - hb);
    };
    row(ST1, ST2, ST3, s[4], s[5], W, top);
    row(SB1, SB2, SB3, s[6], s[7], W, bottom);
    column(SL1, SL2, SL3, s[8], s[9], left, H - top - bottom);
    column(SR1, SR2, SR3, s[10], s[11], right, H - top - bottom);
    MainSplitter->setGeometry(left, top, std::max(0, W - left - right),
                              std::max(0, H - top - bottom));
    // The floor of 185 keeps the maximum from falling below the panel's minimum width in a window
    // narrower than 370.
    UsersPanel->setMaximumWidth(std::max(185, width() / 2));
}

// ---- Show and close ----

void TMainForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Cleared before FormShow runs, so a show event raised by it does not start the setup a second
    // time. Later shows just give the composer its focus back.
    if (FFirstShow) {
        FFirstShow = false;
        GuardHandler("main window: first show", [this] { FormShow(); });
    }
    Chat->SendMemo->setEnabled(true);
    Chat->SendMemo->setFocus();
}

void TMainForm::FormShow() {
    if (DM) {
        // The default skin is loaded first and the chosen one over it, so a missing or refused
        // choice leaves the default in place.
        const QString defaultSkin = ProgramPath("Data\\def.msk");
        if (QFileInfo(defaultSkin).isFile())
            DM->LoadLobbySkin(defaultSkin);
        const QString chosen = DM->LobbySkinPath();
        if (mainwin::TakesLobbySkinPath(chosen) && QFileInfo(chosen).isFile())
            DM->LoadLobbySkin(chosen);
    }
    if (ResForm)
        ResForm->PlaySoundFile(QStringLiteral("room.wav"));
    RegisterHotKeys();
    ApplySkin();
    // Users are cleared before the loop below adds them; this also hands the skin's background,
    // loaded above, to the view.
    ClearUsers();
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    setGeometry(area);
    Chat->SetUpComposer();
    if (DM) {
        // Users who were in the table before this window existed get their nodes here.
        const MemTable &users = *DM->AUserTable;
        for (int r = 0; r < users.RecordCount(); ++r)
            DM->LobbyUsers->AddUser(users.Text(r, users.FieldIndex("Name")),
                                    users.Text(r, users.FieldIndex("Typ")),
                                    users.Text(r, users.FieldIndex("boxcolor")));
    }
    const int rooms = mainwin::RoomsPanelHeight(area.width(), height());
    const QList<int> sizes = ChatSplitter->sizes();
    int total = 0;
    for (int v : sizes)
        total += v;
    // Before a first layout the sizes can add up to 0; the window's height then serves as the
    // total.
    if (total <= 0)
        total = height();
    // The composer gets at least 60 and the chat text the rest, never under 30: for a window 1024
    // by 768 with a total of 720, rooms take 434, the composer 60 and the chat 226.
    const int send = std::max(60, sizes.value(2));
    ChatSplitter->setSizes({rooms, std::max(30, total - rooms - send), send});
    MainSplitter->setSizes({200, std::max(0, area.width() - 200)});
}

void TMainForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // Closing can come round again, for instance when FormClose closes the main form; the flag is
    // set before FormClose so that its work is done once.
    if (FClosed)
        return;
    FClosed = true;
    GuardHandler("main window: close", [this] { FormClose(); });
}

void TMainForm::FormClose() {
    // Both are stopped first, so neither calls back while the rest is being taken down.
    InfoPanel->Stop();
    Chat->SendTimer->stop();
    // The data module no longer finds this window (the global reference is cleared).
    setObjectName(QString());
    // A close for a reconnect leaves vcl::MainForm open; any other close of this window takes it
    // along.
    if (!FClosingForReconnect)
        if (QWidget *res = vcl::MainForm())
            res->close();
    // What the window's end does, done here: the connection closes with it.
    if (DM && DM->MainClient->Active())
        DM->MainClient->SetActive(false);
}

// ---- Keys and layout ----

void TMainForm::keyPressEvent(QKeyEvent *event) {
    // Keys aimed at the window itself come here; those aimed at its controls are caught earlier by
    // eventFilter. A key the chat view takes is not passed on.
    if (Chat->FormKeyDown(event, this))
        return;
    QWidget::keyPressEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    PlaceStrips();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == Frame->Body()) {
        PlaceStrips();
    } else if (event->type() == QEvent::Resize && watched == RoomsPanel && PassPanel->isVisible()) {
        PassPanel->move((RoomsPanel->width() - PassPanel->width()) / 2,
                        (RoomsPanel->height() - PassPanel->height()) / 2);
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // Widgets that belong to a window of their own are left out; their keys are not the
        // chat's.
        if (w && w->window() == this) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // FormKeyDown can run commands that end this window, so the pointer is tested before
            // PassEdit is compared.
            QPointer<TMainForm> self(this);
            const bool taken = Chat->FormKeyDown(key, w);
            // The password box answers its Enter as well.
            if (self && enter && w == PassEdit)
                GuardHandler("main window: password Enter", [this] { NOKButClick(); });
            // True keeps the key from the control; a key not taken goes on to it as usual.
            if (taken)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::SetComposerFontName(const QString &fontName) {
    Chat->SetComposerFontName(fontName);
}

QString TMainForm::GroupBoxText() const { return GroupBox->currentText(); }

// This text lasts until OULTable next reports a change, when UpdateOnlineCount writes the count
// over it.
void TMainForm::SetOnlineUsersText(const QString &text) { Label3->setText(text); }
