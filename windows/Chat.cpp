/*
 * Runs the window of one chat room: it builds the controls, joins the room's voice and video links
 * on first show and turns clicks and keys into server commands. To talk, a user holds Ctrl, or
 * presses TALK or End once to start and again to stop; this sends WTM, and capture begins only
 * when SetTalkPermission brings the grant. SetTalker then shows who has the floor and blocks or
 * frees the TALK button. DM (connection, skin, user tables, restriction flags) and SpDM (voice
 * link and audio engine) are shared with the rest of the program and may be null. LeaveRoom undoes
 * the joining, once, whether the window is closed or simply destroyed.
 */
#include "windows/Chat.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKLib.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/UserActions.h"
#include "core/client/UserModels.h"
#include "core/ui/DialogKit.h"
#include "core/ui/First.h"
#include "core/wire/Guard.h"
#include "core/ui/Res.h"
#include "core/wire/TableFile.h"
#include "core/client/pub.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "windows/ChatView.h"
#include "windows/ListPanels.h"
#include "windows/PaidPanel.h"
#include "windows/Msg.h"
#include "windows/UserList.h"
#include "windows/UserPopup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

// ---- Rules ----

namespace chatwin {

// Splits one codec number into a sample rate (remainder by 3) and a quality (quotient by 3). An
// empty text counts as 13: 13 % 3 = 1 gives 16000 Hz and 13 / 3 = 4 gives quality 4. The highest
// number, 32, gives 32000 Hz and quality 10.
TVoiceCodec VoiceCodecTable(const QByteArray &codecText) {
    const int index = codecText.isEmpty() ? 13 : SafeStrToInt(codecText);
    // The range test has to come before the table lookup: a negative index has a negative
    // remainder in C++ and would read in front of kRates. Numbers out of range fall back to 8000
    // Hz, quality 0.
    if (index < 0 || index > 32)
        return {8000, 0};
    static constexpr int kRates[3] = {8000, 16000, 32000};
    return {kRates[index % 3], index / 3};
}

} // namespace chatwin

namespace {

using dialogkit::SetColour;
using dialogkit::SetFont;

// Short local name for the tool button maker, so that the building code below reads evenly.
TSKButton *MakeButton(QWidget *parent, const char *name, const QString &caption) {
    return dialogkit::MakeToolButton(parent, name, caption);
}
using dialogkit::MakeAction;
using dialogkit::MakePanel;

// DM is tested first because the window can also be built and used without the data module.
bool Connected() { return DM && DM->MainClient->Active(); }

// Drops the command silently when there is no connection, so the callers need not test for one. A
// handler that also changes the window after sending must test Connected() itself, as ModerRClick
// does.
void Send(const QByteArray &commandText) {
    if (Connected())
        DM->SendCommand(commandText);
}

// The stored pictures: small marks drawn once.
QImage Mark(const QColor &colour, int kind) {
    QImage img(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(colour);
    switch (kind) {
    case 0: { // speaker
        QPainterPath path;
        path.moveTo(2, 6);
        path.lineTo(6, 6);
        path.lineTo(10, 2);
        path.lineTo(10, 14);
        path.lineTo(6, 10);
        path.lineTo(2, 10);
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree: the arc starts at -60 and spans 120
        // degrees, which makes the sound wave on the speaker's right side.
        p.drawArc(QRectF(8, 4, 6, 8), -60 * 16, 120 * 16);
        break;
    }
    case 1: // camera
        p.drawRoundedRect(QRectF(1, 4, 10, 8), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(11, 8), QPointF(15, 5), QPointF(15, 11)}));
        break;
    case 2: { // crown, the owner mark
        QPolygonF crown({QPointF(2, 12), QPointF(2, 5), QPointF(5, 8), QPointF(8, 3),
                         QPointF(11, 8), QPointF(14, 5), QPointF(14, 12)});
        p.drawPolygon(crown);
        break;
    }
    }
    return img;
}

// Reports a press of any mouse button on a widget that is enabled (QAbstractButton answers only
// the left one).
class TAnyButtonPress : public QObject {
public:
    // The target becomes the parent, so the filter is freed together with the button and nobody
    // has to keep a pointer to it.
    TAnyButtonPress(QWidget *target, std::function<void()> pressed)
        : QObject(target), FPressed(std::move(pressed)) {
        target->installEventFilter(this);
    }

protected:
    // A filter sees mouse presses even on a disabled widget, hence the test for isEnabled.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QWidget *>(watched)->isEnabled())
            FPressed();
        // The event is passed on, so the button still draws itself pressed and handles its own
        // click.
        return false;
    }

private:
    std::function<void()> FPressed;
};

// Takes the picture by value: the caller's mark stays as it was and the copy gets the red stroke
// that means "off".
QImage Crossed(QImage img) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 40, 40), 2));
    p.drawLine(2, 2, 14, 14);
    return img;
}

} // namespace

// ---- The level meter ----

TLevelMeter::TLevelMeter(QWidget *parent) : QWidget(parent) {
    setObjectName("ll1");
    setFixedHeight(10);
    // The timer is only prepared here. Between Start and Stop it takes a sample every 50 ms, 20
    // times a second.
    FTimer = new QTimer(this);
    FTimer->setInterval(50);
    connect(FTimer, &QTimer::timeout, this, [this] { Sample(); });
}

void TLevelMeter::Start() {
    FRunning = true;
    FTimer->start();
}

// Clears the peak as well as stopping the timer; otherwise the bar would stay frozen at the last
// level, since no further sample would come to lower it.
void TLevelMeter::Stop() {
    FRunning = false;
    FTimer->stop();
    FPeak = 0;
    update();
}

// Repaints only when the peak has changed, so silence or a steady level costs no painting.
void TLevelMeter::Sample() {
    const int peak = FRunning && SpDM ? SpDM->Level().Peak : 0;
    if (peak != FPeak) {
        FPeak = peak;
        update();
    }
}

void TLevelMeter::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 0)); // olive: the inactive part
    // Sensitivity -25 dB: a peak of 32768 / 10^(25/20) or more fills the bar.
    const double full = 32768.0 / 17.78;
    // The full mark is about 1843, so a peak of 461 fills a quarter of the bar. The limit of 1.0
    // keeps louder peaks from running past the right edge.
    const int w = int(std::min(1.0, FPeak / full) * width());
    p.fillRect(QRect(0, 0, w, height()), QColor(0, 255, 0));
}

// ---- Creation ----

TChatForm::TChatForm(QWidget *parent) : QWidget(parent) {
    // The order of construction matters: the marks and STBLib are used by the Build methods,
    // BuildPanels needs Frame's body, and the event filters can only be put on controls that exist
    // already.
    setObjectName("ChatForm");
    // Closing also deletes the window. Code that may run after a close, such as a dialog's answer
    // or an engine callback, therefore holds it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(790 + 4, 541 + 4 + 22);

    dialogkit::LoadWindowIcon(this);

    VoiceYes = Mark(QColor(0, 220, 0), 0);
    VoiceNo = Crossed(Mark(QColor(160, 160, 160), 0));
    SoundON = Mark(QColor(0, 220, 0), 0);
    SoundOFF = Crossed(Mark(QColor(160, 160, 160), 0));
    CamON = Mark(QColor(0, 220, 0), 1);
    CamOFF = Crossed(Mark(QColor(160, 160, 160), 1));
    OwnerImage = Mark(QColor(255, 200, 0), 2);

    Frame = new TSKForm(this);
    Frame->setObjectName("SKForm");
    dialogkit::SetCaption(this, Frame, QStringLiteral("Chat"));
    Frame->SetTitMin(true);
    Frame->SetTitMax(true);
    Frame->SetTitClose(true);
    Frame->SetFormResize(false);
    Frame->SetBWidth(2);
    Frame->SetLibSource(DM ? DM->SLib : nullptr);

    // A skin library of its own for the TALK button, so that the button can have its own colour
    // while its styles are copied from the common library.
    STBLib = new TSKLib(this);
    STBLib->setObjectName("STBLib");
    if (DM) {
        STBLib->SetButtonColor(DM->Skin.TalkButtonColor);
        STBLib->SetMBStyle(DM->SLib->MBStyle());
        STBLib->SetMTStyle(DM->SLib->MTStyle());
        STBLib->SetTitleColor(DM->SLib->TitleColor);
    }

    // Limits how often Ctrl asks for the floor: while this timer runs, FormKeyDown sends no
    // further WTM.
    MCTimer = new QTimer(this);
    MCTimer->setObjectName("MCTimer");
    MCTimer->setInterval(1000);
    connect(MCTimer, &QTimer::timeout, this,
            GuardedSlot("room window: ask timer", this, &TChatForm::MCTimerTimer));

    // BuildPanels goes first: it creates Panel1, VTS and Chat, which the later steps and the owner
    // image below use.
    BuildPanels();
    BuildVideoControls();
    BuildHiddenPanels();
    BuildPopup();
    BuildCamConfig();
    VTS->Delegate()->SetOwnerImage(OwnerImage);

    // Key preview: the window sees every key of its controls first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The loop above reaches only the children that exist at this moment; a control created later
    // has to be given the filter separately.
    installEventFilter(this);
    // The End key in any window of the program.
    qApp->installEventFilter(this);
}

TChatForm::~TChatForm() {
    if (qApp)
        qApp->removeEventFilter(this);
    // Covers a window that is destroyed without having been closed. After a normal close FLeft is
    // set and the call returns at once. The child widgets it touches are still alive here, because
    // QWidget frees them only after this body has run.
    LeaveRoom();
}

void TChatForm::BuildPanels() {
    QWidget *body = Frame->Body();
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    // RightPanel is the first widget in the row, so in a left-to-right layout it stands at the
    // left edge, followed by Panel1 and then VPanel.
    RightPanel = MakePanel(body, "RightPanel");
    RightPanel->setMinimumWidth(185);
    RightPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    RightPanel->setFixedWidth(185);
    auto *right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    VTS = new TUserListView(RightPanel);
    if (DM)
        VTS->setModel(DM->RoomUsers);
    right->addWidget(VTS, 1);
    // Creates VOutPanel, which the next line adds to the layout, so the two must stay in this
    // order.
    BuildOwnArea(RightPanel);
    right->addWidget(VOutPanel);
    bodyLayout->addWidget(RightPanel);

    Panel1 = new QWidget(body);
    Panel1->setObjectName("Panel1");
    Panel1->setMinimumWidth(431);
    bodyLayout->addWidget(Panel1, 1);

    VPanel = new QWidget(body);
    VPanel->setObjectName("VPanel");
    VPanel->setMinimumWidth(168);
    // Stays hidden after building; FormShow does not show it either, it only hides it again where
    // video is not allowed.
    VPanel->hide();
    bodyLayout->addWidget(VPanel);

    // The role has to be filled in completely before the view is made, because it is moved into
    // it. MakeCommand reads the room name and the user's own name when it is called, not now, so
    // both may be set or changed later.
    TChatViewRole role;
    role.NoWriteTest = true;
    role.AutoLink = true;
    role.WithName = true;
    role.MakeCommand = [this](const QByteArray &html) {
        return Cmd::MakeChatMsg(FRoomName, DM ? DM->OwnName : QByteArray(), StripMarkers(html));
    };
    role.LineSuffix = " <br>";
    role.CtrlEnter = TChatViewRole::TCtrlEnter::AsEnter;
    role.OnEscape = [this] { close(); };
    role.LocalFiles = ChatImages::TLocalFiles::FileTwoSlashes;
    role.LinkPanelHost = body;
    Chat = new TChatView(Panel1, std::move(role));

    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    ChatSplitter = new QSplitter(Qt::Vertical, Panel1);
    ChatSplitter->setObjectName("ChatSplitter");
    ChatSplitter->setChildrenCollapsible(false);
    ChatSplitter->setHandleWidth(4);
    panelLayout->addWidget(ChatSplitter, 1);

    WebPanel = new QWidget(ChatSplitter);
    WebPanel->setObjectName("WebPanel");
    WebPanel->setMinimumHeight(60);
    auto *web = new QVBoxLayout(WebPanel);
    web->setContentsMargins(0, 0, 0, 0);
    web->setSpacing(2);
    URLNavEdit = new TSKEdit(WebPanel);
    URLNavEdit->setObjectName("URLNavEdit");
    // The address box takes the focus by a mouse click only; the Tab key passes it by.
    URLNavEdit->setFocusPolicy(Qt::ClickFocus);
    web->addWidget(URLNavEdit);
    // No embedded web browser on this desktop: the page's address is shown as a link that opens
    // in the user's browser, for http and https only.
    WebBrowser = new QLabel(WebPanel);
    WebBrowser->setObjectName("WebBrowser");
    WebBrowser->setTextFormat(Qt::RichText);
    WebBrowser->setAlignment(Qt::AlignCenter);
    WebBrowser->setAutoFillBackground(true);
    WebBrowser->setFocusPolicy(Qt::NoFocus);
    // The link's own target is ignored, as it is just the fixed word "page". What opens is
    // FWebAddress, which NavigateWebBrowser sets after checking the address.
    connect(WebBrowser, &QLabel::linkActivated, this, [this](const QString &) {
        GuardHandler("room window: web page", [this] {
            if (DM && !FWebAddress.isEmpty())
                DM->OpenUrl(vcl::ToAnsi(FWebAddress));
        });
    });
    web->addWidget(WebBrowser, 1);

    // The order of these three parts fixes their indexes: 0 the web page, 1 the chat text, 2 the
    // composer. The stretch factors here and the sizes in FormShow rely on it.
    ChatSplitter->addWidget(WebPanel);
    ChatSplitter->addWidget(Chat->ChMemoPanel);
    Chat->SendPanel->setMinimumHeight(25);
    ChatSplitter->addWidget(Chat->SendPanel);
    ChatSplitter->setStretchFactor(0, 0);
    // Only the chat text grows with the window; the web page and the composer keep their heights.
    ChatSplitter->setStretchFactor(1, 1);
    ChatSplitter->setStretchFactor(2, 0);
    ChatSplitter->setSizes({213, 220, 60});
    panelLayout->addWidget(Chat->BottomPanel);

    ExitBut = MakeButton(Chat->BottomPanel, "ExitBut", QStringLiteral("Close"));
    ExitBut->setGeometry(4, 3, 60, 24);
    VoiceBut = MakeButton(Chat->BottomPanel, "VoiceBut", QString());
    VoiceBut->setGeometry(68, 3, 28, 24);
    VoiceBut->setToolTip(QStringLiteral("Get voice or not"));
    VoiceBut->SetGlyph(VoiceYes);
    VoiceBut->hide();
    // Leaves room for the two buttons placed by hand: VoiceBut starts at 68 and is 28 wide, so it
    // ends at 96.
    Chat->SetBarLeftMargin(100);
    connect(ExitBut, &QAbstractButton::clicked, this, [this] { close(); });
    connect(VoiceBut, &QAbstractButton::clicked, this,
            GuardedSlot("room window: voice on or off", this, &TChatForm::VoiceButClick));

    StatusBar = new QLabel(Panel1);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setTextFormat(Qt::PlainText);
    StatusBar->setFixedHeight(18);
    StatusBar->setContentsMargins(6, 0, 6, 0);
    panelLayout->addWidget(StatusBar);
}

void TChatForm::BuildOwnArea(QWidget *parent) {
    VOutPanel = MakePanel(parent, "VOutPanel");
    VOutPanel->setFixedHeight(213);
    auto *layout = new QVBoxLayout(VOutPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SKPanel25 = MakePanel(VOutPanel, "SKPanel25");
    SKPanel25->setFixedHeight(20);
    auto *strip = new QLabel(QStringLiteral("My Audio/Video"), SKPanel25);
    strip->setObjectName("SKPanel25Caption");
    strip->setAlignment(Qt::AlignCenter);
    auto *stripLayout = new QHBoxLayout(SKPanel25);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(strip);
    // The two status pictures are in no layout. eventFilter places them whenever the strip changes
    // its size.
    SoundStat = new QLabel(SKPanel25);
    SoundStat->setObjectName("SoundStat");
    SoundStat->setFixedSize(16, 16);
    VideoStat = new QLabel(SKPanel25);
    VideoStat->setObjectName("VideoStat");
    VideoStat->setFixedSize(16, 16);
    layout->addWidget(SKPanel25);
    // Set here already, ahead of the loop in the constructor; Qt keeps a filter that is installed
    // twice on one object as a single one.
    SKPanel25->installEventFilter(this);

    MVideoPanel = MakePanel(VOutPanel, "MVideoPanel");
    auto *video = new QHBoxLayout(MVideoPanel);
    video->setContentsMargins(2, 4, 2, 4);
    video->setSpacing(3);
    VShowBut = MakeButton(MVideoPanel, "VShowBut", QStringLiteral("Show"));
    VCapBut = MakeButton(MVideoPanel, "VCapBut", QStringLiteral("Start Cap"));
    VOptBut = MakeButton(MVideoPanel, "VOptBut", QStringLiteral("Options"));
    // "Start Cap" is the longest caption: it takes the most room.
    const std::pair<TSKButton *, int> buttons[] = {{VShowBut, 4}, {VCapBut, 6}, {VOptBut, 5}};
    for (const auto &[b, share] : buttons) {
        b->setFixedHeight(24);
        // Without this the buttons' own minimum widths could override the shares. With 175 pixels
        // to divide, 4 : 6 : 5 comes to about 47, 70 and 58.
        b->setMinimumWidth(0);
        video->addWidget(b, share);
    }
    layout->addWidget(MVideoPanel, 1);

    MAudioPanel = MakePanel(VOutPanel, "MAudioPanel");
    MAudioPanel->setFixedHeight(40);
    auto *audio = new QHBoxLayout(MAudioPanel);
    audio->setContentsMargins(4, 4, 4, 4);
    RecBut = new TSKButton(MAudioPanel);
    RecBut->setObjectName("RecBut");
    RecBut->SetLibSource(STBLib);
    RecBut->SetCaption(QStringLiteral("TALK"));
    // A click on TALK must not take the focus away from the composer.
    RecBut->setFocusPolicy(Qt::NoFocus);
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    RecBut->setFont(bold);
    SetColour(RecBut, QPalette::ButtonText,
              DM ? TColor(DM->Skin.TalkButtonFontColor) : RGBColor(0, 255, 0));
    RecBut->setFixedHeight(30);
    SKButton1 = MakeButton(MAudioPanel, "SKButton1", QStringLiteral("Options"));
    SKButton1->setFixedSize(60, 24);
    audio->addWidget(RecBut, 1);
    audio->addWidget(SKButton1);
    layout->addWidget(MAudioPanel);
    // Acts when the mouse goes down, not on a finished click, and with any mouse button. The
    // object belongs to RecBut, so no pointer is kept.
    new TAnyButtonPress(RecBut,
                        GuardedSlot("room window: TALK", this, &TChatForm::RecButMouseDown));
    connect(SKButton1, &QAbstractButton::clicked, this, [this] { SKButton1Click(); });

    ll1 = new TLevelMeter(VOutPanel);
    layout->addWidget(ll1);
}

void TChatForm::BuildHiddenPanels() {
    // The panel lies over the window outside any layout; Lock1Click and resizeEvent keep it in the
    // middle.
    const dialogkit::TPasswordPanel pass =
        dialogkit::MakePasswordPanel(this, "PassEdit", QSize(220, 110));
    PassPanel = pass.Panel;
    Label2 = pass.Label;
    PassEdit = pass.Edit;
    CloseBut = pass.CloseBut;
    NOKBut = pass.OKBut;
    connect(NOKBut, &QAbstractButton::clicked, this,
            GuardedSlot("room window: lock", this, &TChatForm::NOKButClick));
    connect(CloseBut, &QAbstractButton::clicked, this, [this] { CloseButClick(); });

    BPanel = new TBuddyPanel(Panel1, false);
    // These four point at controls of the buddy panel, which stays their owner; they only give
    // them short names here.
    Label4 = BPanel->Title;
    BGrid = BPanel->Grid;
    BDelBut = BPanel->DelBut;
    BCloseBut = BPanel->CloseBut;
    PIPanel = new TPaidIconPanel(Panel1);
}

void TChatForm::BuildPopup() {
    ChatPopup = new TSKPopupMenu(this);
    ChatPopup->setObjectName("ChatPopup");
    // The heading of the menu: its text is empty until VTSMouseUp puts in the name of the clicked
    // user.
    O1 = MakeAction(ChatPopup, "O1", QString());
    Message2 = MakeAction(ChatPopup, "Message2", QStringLiteral("Send Message"));
    Info1 = MakeAction(ChatPopup, "Info1", QStringLiteral("User Details"));
    SendFile1 = MakeAction(ChatPopup, "SendFile1", QStringLiteral("Send File"));
    Ignore1 = MakeAction(ChatPopup, "Ignore1", QStringLiteral("Ignore"));
    AFK1 = MakeAction(ChatPopup, "AFK1", QStringLiteral("AFK"));
    Buddy1 = MakeAction(ChatPopup, "Buddy1", QStringLiteral("Add to buddy list"));
    Openbuddylist1 = MakeAction(ChatPopup, "Openbuddylist1", QStringLiteral("Open buddy list"));
    ClearTextChat1 = MakeAction(ChatPopup, "ClearTextChat1", QStringLiteral("Clear Text Chat"));
    AdminsPackMenu = ChatPopup->addMenu(QStringLiteral("Admins Pack"));
    AdminsPack1 = AdminsPackMenu->menuAction();
    AdminsPack1->setObjectName("AdminsPack1");
    Kick1 = MakeAction(AdminsPackMenu, "Kick1", QStringLiteral("Kick"));
    Dontwrite1 = MakeAction(AdminsPackMenu, "Dontwrite1", QStringLiteral("Not write"));
    Notseevideo1 = MakeAction(AdminsPackMenu, "Notseevideo1", QStringLiteral("Not video"));
    Notvoice1 = MakeAction(AdminsPackMenu, "Notvoice1", QStringLiteral("Not voice"));
    Lock1 = MakeAction(AdminsPackMenu, "Lock1", QStringLiteral("Lock"));
    Unlock1 = MakeAction(AdminsPackMenu, "Unlock1", QStringLiteral("Unlock"));
    ModerR = MakeAction(ChatPopup, "ModerR", QStringLiteral("Give Moder Rights"));
    CKickUser1 = MakeAction(ChatPopup, "CKickUser1", QStringLiteral("Global Kick"));
    ifg = MakeAction(ChatPopup, "ifg", QStringLiteral("Paid Member Icons"));
    ccfg = MakeAction(ChatPopup, "ccfg", QStringLiteral("Paid Member Color"));
    RaiseHand1 = MakeAction(ChatPopup, "RaiseHand1", QStringLiteral("Raise Hand"));
    // These entries start hidden. VTSMouseUp decides on AFK1, ifg and ccfg at each click, and the
    // others are switched through SetMenuVisible.
    for (QAction *hidden : {AdminsPack1, ModerR, CKickUser1, ifg, ccfg, AFK1})
        hidden->setVisible(false);
    ChatPopup->InitItems();

    // Connects an entry to its handler through GuardedSlot, with a text that names the place.
    auto on = [this](QAction *a, const char *where, void (TChatForm::*handler)()) {
        connect(a, &QAction::triggered, this, GuardedSlot(where, this, handler));
    };
    on(Message2, "room window: send message", &TChatForm::Message2Click);
    on(Info1, "room window: user details", &TChatForm::Info1Click);
    on(SendFile1, "room window: send file", &TChatForm::SendFile1Click);
    on(ifg, "room window: paid member icons", &TChatForm::ifgClick);
    on(ccfg, "room window: paid member colour", &TChatForm::ccfgClick);
    on(Ignore1, "room window: ignore", &TChatForm::Ignore1Click);
    on(AFK1, "room window: away", &TChatForm::AFK1Click);
    on(Buddy1, "room window: add buddy", &TChatForm::Buddy1Click);
    on(Openbuddylist1, "room window: buddy list", &TChatForm::Openbuddylist1Click);
    on(RaiseHand1, "room window: raise hand", &TChatForm::RaiseHand1Click);
    on(Kick1, "room window: kick", &TChatForm::Kick1Click);
    on(ModerR, "room window: moderator rights", &TChatForm::ModerRClick);
    on(CKickUser1, "room window: global kick", &TChatForm::CKickUser1Click);
    on(Lock1, "room window: lock", &TChatForm::Lock1Click);
    on(Unlock1, "room window: unlock", &TChatForm::Unlock1Click);
    // The three restrictions share one handler and differ in the position of the 1: first for
    // writing, second for video, third for voice. Each entry sends the whole four-digit text with
    // a single 1 in it.
    connect(Dontwrite1, &QAction::triggered, this,
            [this] { GuardHandler("room window: not write", [this] { RestrictClick("1000"); }); });
    connect(Notseevideo1, &QAction::triggered, this,
            [this] { GuardHandler("room window: not video", [this] { RestrictClick("0100"); }); });
    connect(Notvoice1, &QAction::triggered, this,
            [this] { GuardHandler("room window: not voice", [this] { RestrictClick("0010"); }); });
    connect(ClearTextChat1, &QAction::triggered, this, [this] {
        GuardHandler("room window: clear text chat", [this] { Chat->ClearTextChat1Click(); });
    });
    // A click in the user list is what opens the menu; the entries then act on the user stored by
    // that click.
    connect(VTS, &TUserListView::UserClicked, this,
            [this](const QByteArray &name, const QByteArray &rank) {
                GuardHandler("room window: user clicked", [&] { VTSMouseUp(name, rank); });
            });
}

// ---- Show and close ----

void TChatForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The flag is cleared before FormShow runs, so a show event raised during it cannot start the
    // joining a second time.
    if (FFirstShow) {
        FFirstShow = false;
        GuardHandler("room window: first show", [this] { FormShow(); });
    }
    move(0, 0);
    SetColour(RecBut, QPalette::ButtonText,
              DM ? TColor(DM->Skin.TalkButtonFontColor) : RGBColor(0, 255, 0));
}

// Joins the media links, or hides everything to do with them when FMayUseMedia is off, and then
// lays out the window. It runs once, on the first show, so FMayUseMedia has to be set before that.
void TChatForm::FormShow() {
    if (ResForm)
        ResForm->PlaySoundFile(QStringLiteral("room.wav"));
    if (FMayUseMedia && DM) {
        SoundStat->setPixmap(QPixmap::fromImage(SoundOFF));
        VideoStat->setPixmap(QPixmap::fromImage(CamOFF));
        StartCamera();
        FReceiveVoice = true;
        VoiceBut->SetGlyph(VoiceYes);
        VoiceBut->show();
        if (SpDM) {
            // Makes this window the owner of the shared voice link. LeaveRoom and
            // SetMediaLinksActive compare against it before they touch the link.
            SpDM->SetRoomWindow(this);
            TBBClient *link = SpDM->DSClient;
            // Host, address and port have to be in place before the link is made active.
            link->SetHost(DM->MainClient->Host());
            link->SetAddress(DM->MainClient->Address());
            link->SetPort(DM->ServerSettings.VoicePort);
            link->SetActive(true);
        }
        StartVideoLink();
        const bool *flags = DM->RedDotFlags;
        // Flag 1 takes away video, flag 2 voice, flag 3 both. Flag 3 is tested last because the
        // branches before it may have shown the panels again.
        if (flags[1]) {
            VPanel->hide();
            MVideoPanel->hide();
        } else {
            VOutPanel->show();
            MVideoPanel->show();
        }
        if (flags[2]) {
            VoiceBut->hide();
            MAudioPanel->hide();
        } else {
            VOutPanel->show();
            VoiceBut->show();
            MAudioPanel->show();
        }
        if (flags[3]) {
            VoiceBut->hide();
            VPanel->hide();
            VOutPanel->hide();
        }
    } else {
        FReceiveVoice = false;
        VoiceBut->hide();
        VPanel->hide();
        VOutPanel->hide();
    }
    ApplySkin();
    Chat->SetUpComposer();
    if (DM && !DM->SkinBackground.isNull())
        VTS->SetBackground(DM->SkinBackground);
    // Maximized by the frame's toggle: its first press brings back the design size.
    move(0, 0);
    // MaxButtonClick is a toggle: without the test, a window that is already maximized would
    // shrink here.
    if (!Frame->MaximizedByFrame())
        Frame->MaxButtonClick();
    // The web page gets three quarters of the height less 10, the composer at least 60 and the
    // chat text the rest, at least 30. With a height of 800 and 740 pixels in the splitter, that
    // is 590 for the page, 60 for the composer and 90 for the text.
    const int web = (height() / 4) * 3 - 10;
    const QList<int> sizes = ChatSplitter->sizes();
    int total = 0;
    for (int v : sizes)
        total += v;
    const int send = std::max(60, sizes.value(2));
    ChatSplitter->setSizes({web, std::max(30, total - web - send), send});
    URLNavEdit->setText(QStringLiteral("http:\\\\"));
    // Caps the video panel so that the user list and 440 pixels of chat still fit: a window 1366
    // wide with a list of 185 leaves 741. The cap does not go below 168, the panel's minimum
    // width.
    VPanel->setMaximumWidth(std::max(168, width() - (RightPanel->width() + 440)));
}

// The room is left while the window is still whole; the deletion asked for by WA_DeleteOnClose
// comes afterwards.
void TChatForm::closeEvent(QCloseEvent *event) {
    event->accept();
    GuardHandler("room window: close", [this] { LeaveRoom(); });
}

void TChatForm::LeaveRoom() {
    if (FLeft)
        return;
    // Set before any of the work, so that a second call, from the destructor or from something
    // triggered below, finds the room already left. The delayed voice start and its failure
    // handler test the same flag.
    FLeft = true;
    MCTimer->stop();
    ll1->Stop();
    Chat->SendTimer->stop();
    if (SpDM)
        SpDM->StopAudioEngine();
    if (DM) {
        DM->OwnRoom = false;
        // The server hears of the leaving before the media links go.
        SendCameraOff();
        Send(Cmd::MakeExitRoom(DM->OwnName, FLobbyName, FRoomName));
    }
    StopVideo();
    // Only the window that owns the voice link takes it down.
    if (SpDM && SpDM->RoomWindow() == static_cast<IVoiceRoom *>(this)) {
        // If another room window has registered itself in the meantime, the link is in its hands
        // and keeps running.
        SpDM->DSClient->SetActive(false);
        SpDM->SetRoomWindow(nullptr);
    }
    if (!DM)
        return;
    MemTable &registry = *DM->ChatFormTable;
    const int name = registry.FieldIndex("Name");
    for (int r = 0; r < registry.RecordCount(); ++r) {
        if (registry.Text(r, name).compare(FRoomName, Qt::CaseInsensitive) == 0) {
            // Delete works on the current record, so the table is first moved to the row found.
            // The loop ends right after it, because the row numbers have shifted.
            registry.MoveTo(r);
            registry.Delete();
            // The open room's users leave with it.
            DM->RoomUsers->Clear();
            break;
        }
    }
}

// ---- Layout ----

void TChatForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Frame->setGeometry(rect());
    // Needed only while the panel is open; Lock1Click centres it each time it is shown.
    if (PassPanel->isVisible())
        PassPanel->move((width() - PassPanel->width()) / 2, (height() - PassPanel->height()) / 2);
}

void TChatForm::SetFrameCaption(const QString &caption) { Frame->SetCaption(caption); }

// ---- Keys ----

bool TChatForm::eventFilter(QObject *watched, QEvent *event) {
    // Called for the window and its controls and, through the application's filter, for every
    // other object of the program. The tests therefore go from the cases that concern any window
    // to those of this window alone.
    const QEvent::Type type = event->type();
    // Qt hands a key press to the QWindow first and then to the focused widget. Looking at the
    // QWindow only makes one press of End count once, in whatever window it falls.
    if (type == QEvent::KeyPress && qobject_cast<QWindow *>(watched)) {
        // The application's shortcut: the End key in any window of the program, left unhandled.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_End)
            GuardHandler("room window: End", [this] { ApplicationEvents1ShortCut(); });
        return false;
    }
    if (type == QEvent::Resize && watched == SKPanel25) {
        // On a strip 185 wide the sound picture stands at 20 and the camera picture at 185 - 16 -
        // 20 = 149.
        SoundStat->move(20, 2);
        VideoStat->move(SKPanel25->width() - VideoStat->width() - 20, 2);
        return false;
    }
    // Objects that are not widgets, and widgets of other windows, are left alone from here on.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::KeyPress && w == URLNavEdit) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        // The address box's own Enter: the page is loaded (the composer does not send).
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            GuardHandler("room window: address", [this] { URLNavEditEnter(); });
            return true;
        }
    }
    if (type == QEvent::KeyPress) {
        bool taken = false;
        // A key may close the window. The pointer turns null if the window is gone, and then no
        // member or base method may be touched any more.
        QPointer<TChatForm> self(this);
        GuardHandler("room window: key",
                     [&] { FormKeyDown(static_cast<QKeyEvent *>(event), w, taken); });
        if (taken || !self)
            return true;
    } else if (type == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Control) {
            // Holding a key down can produce releases marked as auto-repeat. They are swallowed
            // without ending the talk; only the real release does that.
            if (!key->isAutoRepeat())
                GuardHandler("room window: Ctrl up", [this] { FormKeyUp(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TChatForm::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Losing the focus while Ctrl is held counts as letting it go: its release goes elsewhere.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && FCtrlDown)
        GuardHandler("room window: focus lost", [this] { FormKeyUp(); });
}

// True when talking is not allowed: voice is barred (flag 2), all media is barred (flag 3), or
// there is no data module to ask.
bool TChatForm::NoVoiceOrMedia() const { return !DM || DM->RedDotFlags[2] || DM->RedDotFlags[3]; }

// Asks for the floor. Nothing is captured yet; that waits for the answer in SetTalkPermission.
void TChatForm::SendWTM() {
    if (DM)
        Send(Cmd::MakeWTM(FRoomName, DM->OwnName));
}

void TChatForm::SendEndTalk() {
    if (DM)
        Send(Cmd::MakeEndTalk(FRoomName, DM->OwnName));
}

void TChatForm::FormKeyDown(QKeyEvent *key, QWidget *target, bool &taken) {
    // The chat view has the first say on each key and may close the window while handling it, so
    // the window is checked before its members are used again.
    QPointer<TChatForm> self(this);
    if (Chat->FormKeyDown(key, target)) {
        taken = true;
        return;
    }
    if (!self || key->key() != Qt::Key_Control)
        return;
    // Ctrl is marked as taken even when no request goes out, so the control with the focus does
    // not get it.
    taken = true;
    FCtrlDown = true;
    // A held key repeats many times a second, but MCTimer lets one request through per second. A
    // repeated WTM from the user who has the floor is expected by the server's rules.
    if (SpDM && SpDM->DSClient->Active() && RecBut->isEnabled() && !MCTimer->isActive() &&
        !NoVoiceOrMedia()) {
        // Set before sending, because SetTalkPermission starts the capture only if the user still
        // wants to talk when the answer arrives.
        FAsking = true;
        SendWTM();
        MCTimer->start();
    }
}

// Stopping the timer here makes it fire once per start and allows the next request.
void TChatForm::MCTimerTimer() { MCTimer->stop(); }

// Ends capture and meter on this side only. The server is told separately by SendEndTalk, which
// the callers send right after.
void TChatForm::StopSending() {
    if (SpDM)
        SpDM->StopTalk();
    ll1->Stop();
}

// Ends talking by Ctrl. With FAsking cleared, a grant still on its way is handed back by
// SetTalkPermission. The button stays disabled until SetTalker reports, with an empty name, that
// the floor is free.
void TChatForm::FormKeyUp() {
    FCtrlDown = false;
    FAsking = false;
    StopSending();
    SendEndTalk();
    StatusBar->clear();
    RecBut->setEnabled(false);
    RecBut->SetCaption(QStringLiteral("TALK"));
    RecBut->update();
}

// Shared by the TALK button and the End key: the first press asks for the floor, the next one ends
// the talk. FTalkToggle remembers which of the two is due.
void TChatForm::RecButMouseDown() {
    if (FTalkToggle) {
        // A disabled button means the request was refused or another user is talking, so there is
        // nothing to stop or give back; only the request and the toggle are cleared.
        if (RecBut->isEnabled()) {
            StopSending();
            SendEndTalk();
            StatusBar->clear();
            RecBut->setEnabled(false);
            RecBut->SetCaption(QStringLiteral("TALK"));
        }
        FAsking = false;
        RecBut->update();
        FTalkToggle = false;
        return;
    }
    FTalkToggle = true;
    // The toggle has been set already, so even where voice is barred the following press takes the
    // ending branch.
    if (!NoVoiceOrMedia()) {
        FAsking = true;
        SendWTM();
    }
}

// Goes straight to the handler and so works while the button is disabled too, unlike a mouse
// press, which TAnyButtonPress then ignores.
void TChatForm::ApplicationEvents1ShortCut() { RecButMouseDown(); }

// Takes the server's answer to WTM: "1" is the grant, anything else a refusal, which disables TALK
// until SetTalker hears that the floor is free.
void TChatForm::SetTalkPermission(const QByteArray &answer) {
    if (answer == "1") {
        if (FAsking) {
            if (SpDM)
                SpDM->StartTalk();
            ll1->Start();
            RecBut->SetCaption(QStringLiteral("ON AIR!"));
        } else {
            // The user let go before the grant came: no capture; the floor goes back.
            SendEndTalk();
        }
    } else if (RecBut->isEnabled()) {
        RecBut->setEnabled(false);
    }
    RecBut->update();
}

// Shows who is talking; an empty name means the floor is free. The old mark is removed first, so
// at most the new talker is marked.
void TChatForm::SetTalker(const QByteArray &user) {
    if (DM)
        DM->RoomUsers->ClearTalkMarks();
    if (!user.isEmpty()) {
        // The button is blocked for someone else's talk only. For the user's own talk it must stay
        // enabled, since the press that ends it needs it.
        if (DM && user != DM->OwnName && RecBut->isEnabled())
            RecBut->setEnabled(false);
        if (DM) {
            const int row = DM->RoomUsers->MarkTalker(user);
            // A talker who is not in the list gives a negative row, and the list is then not
            // scrolled.
            if (row >= 0)
                VTS->scrollTo(DM->RoomUsers->index(row));
        }
    } else if (!RecBut->isEnabled()) {
        RecBut->setEnabled(true);
    }
    StatusBar->setText(vcl::FromAnsi(user));
    RecBut->update();
}

void TChatForm::SetSoundStatus(bool on) {
    SoundStat->setPixmap(QPixmap::fromImage(on ? SoundON : SoundOFF));
}

// Turns hearing the room on or off by opening or closing the voice link itself. While it is off,
// Ctrl asks for no floor either, because FormKeyDown requires an active link.
void TChatForm::VoiceButClick() {
    if (!SpDM)
        return;
    if (FReceiveVoice) {
        FReceiveVoice = false;
        VoiceBut->SetGlyph(VoiceNo);
        SpDM->DSClient->SetActive(false);
        return;
    }
    // Switching off is possible at any time; only switching on depends on the restrictions.
    if (NoVoiceOrMedia())
        return;
    FReceiveVoice = true;
    VoiceBut->SetGlyph(VoiceYes);
    if (!SpDM->DSClient->Active())
        SpDM->DSClient->SetActive(true);
}

// Takes the media links down or up together. Voice comes back only if the user had not switched it
// off (FReceiveVoice) and it is not barred, and only the window that owns the link touches it.
void TChatForm::SetMediaLinksActive(bool active) {
    SetVideoLinkActive(active);
    if (!SpDM || SpDM->RoomWindow() != static_cast<IVoiceRoom *>(this))
        return;
    if (!active)
        SpDM->DSClient->SetActive(false);
    else if (FReceiveVoice && !NoVoiceOrMedia() && !SpDM->DSClient->Active())
        SpDM->DSClient->SetActive(true);
}

void TChatForm::SetVoiceCodec(const QByteArray &codec) {
    const chatwin::TVoiceCodec c = chatwin::VoiceCodecTable(codec);
    if (!DM || DM->RedDotFlags[2] || !SpDM)
        return;
    // The join shows the window first: the sound system is asked only from the event loop once
    // the join's steps are done, and it answers later, so that neither the window nor the
    // connection waits on it. A failure's box comes over the shown room and waits for nobody.
    QTimer::singleShot(0, this, [this, c] {
        GuardHandler("room window: start the voice engine", [this, c] {
            // Tested again, because the room may have been left or voice barred between the call
            // and this turn of the event loop.
            if (FLeft || !SpDM || !DM || DM->RedDotFlags[2])
                return;
            SpDM->StartAudioEngineAsync(c.Rate, 0, c.Quality, this,
                                        [room = QPointer<TChatForm>(this)](bool started) {
                                            // The answer may come after the window has been
                                            // closed, so the callback holds it by a QPointer and
                                            // not by its bare address.
                                            if (!started && room)
                                                room->VoiceEngineFailed();
                                        });
        });
    });
}

void TChatForm::VoiceEngineFailed() {
    if (!DM || FLeft)
        return;
    // Treats a failed sound system like a ban on voice: NoVoiceOrMedia now answers true, so Ctrl,
    // TALK and the voice button send no request and open no link.
    DM->RedDotFlags[2] = true;
    // As the first show hides them for a room without voice.
    VoiceBut->hide();
    MAudioPanel->hide();
}

void TChatForm::AppendChatLine(const QByteArray &sender, const QByteArray &html) {
    Chat->AppendChatLine(sender, html);
}
void TChatForm::ClearChat() { Chat->ClearTextChat1Click(); }

// Maps the names used by callers outside to the actions of this window. A value without an entry
// gives null, which both methods below allow for.
QAction *TChatForm::MenuItem(TRoomMenuItem item) const {
    switch (item) {
    case TRoomMenuItem::ModerR:
        return ModerR;
    case TRoomMenuItem::AdminsPack1:
        return AdminsPack1;
    case TRoomMenuItem::Dontwrite1:
        return Dontwrite1;
    case TRoomMenuItem::Notseevideo1:
        return Notseevideo1;
    case TRoomMenuItem::Notvoice1:
        return Notvoice1;
    case TRoomMenuItem::CKickUser1:
        return CKickUser1;
    }
    return nullptr;
}

void TChatForm::SetMenuVisible(TRoomMenuItem item, bool visible) {
    if (QAction *a = MenuItem(item))
        a->setVisible(visible);
}

bool TChatForm::MenuVisible(TRoomMenuItem item) const {
    // Answers for the entry itself: one inside the Admins Pack menu can count as visible while
    // that menu is hidden.
    const QAction *a = MenuItem(item);
    return a && a->isVisible();
}

// Stores the clicked user as the target of all the menu's handlers and then opens the menu. With
// an empty room list nothing is opened.
void TChatForm::VTSMouseUp(const QByteArray &name, const QByteArray &rank) {
    if (!DM || DM->RoomUsers->UserTable()->IsEmpty())
        return;
    FTargetName = name;
    FTargetRank = rank;
    // Cleared first, so that a user missing from the table does not inherit the address of the one
    // clicked before.
    FTargetAddress.clear();
    const MemTable &users = *DM->AUserTable;
    if (const int row = FindTableRow(users, "Name", name); row >= 0)
        FTargetAddress = users.Text(row, users.FieldIndex("IP"));
    O1->setText(vcl::FromAnsi(name));
    const useractions::TPopupItems items = useractions::RoomPopupItems(name, DM->OwnName, users);
    AFK1->setVisible(items.Away);
    ifg->setVisible(items.PaidItems);
    ccfg->setVisible(items.PaidItems);
    // Repeated after the visibility changes and before the menu opens, since entries may have been
    // shown or hidden since the last time.
    ChatPopup->InitItems();
    const QPoint at(x() + RightPanel->x() - 170, y() + VTS->y() + 24);
    // The menu would open 170 pixels left of the list, but not beyond the screen's left edge: with
    // the window at 0 and the list at its left side, the sum is negative and 0 is used.
    ChatPopup->popup(QPoint(std::max(0, at.x()), at.y()));
}

void TChatForm::Message2Click() { OpenPrivateWindow(FTargetName); }

void TChatForm::Info1Click() { Send(Cmd::MakeGetInfo(FTargetName)); }

void TChatForm::Ignore1Click() { userpopup::AskAndIgnore(this, FTargetName); }

void TChatForm::AFK1Click() {
    if (!DM)
        return;
    // An empty command means there is nothing to send.
    const QByteArray command = useractions::AwayCommand(*DM);
    if (!command.isEmpty())
        Send(command);
}

void TChatForm::Buddy1Click() {
    if (DM)
        useractions::AddBuddy(*DM, FTargetName);
}

void TChatForm::Openbuddylist1Click() { BPanel->Open(); }

void TChatForm::BDelButClick() { BPanel->BDelButClick(); }

void TChatForm::BCloseButClick() { BPanel->BCloseButClick(); }

void TChatForm::RaiseHand1Click() {
    // A hand can be raised for oneself only; on any other user the entry does nothing.
    if (!DM || FTargetName != DM->OwnName)
        return;
    const MemTable &roomUsers = *DM->RoomUsers->UserTable();
    const int column = roomUsers.FieldIndex("Name");
    for (int r = 0; r < roomUsers.RecordCount(); ++r) {
        if (roomUsers.Text(r, column) != DM->OwnName)
            continue;
        // The user's own row tells the present state, so the same entry raises and lowers: "1" in
        // the hand column sends RHAND, anything else SHAND. Without an own row nothing is sent.
        const bool up = roomUsers.Text(r, roomUsers.FieldIndex("hand")) == "1";
        Send(Cmd::MakeOwnStateCommand(up ? Cmd::RHAND : Cmd::SHAND, DM->OwnName));
        return;
    }
}

namespace {
// The ranks that the messages below call administrator or moderator; Kick1Click and RestrictClick
// turn them away before sending.
bool Staff(const QByteArray &rank) { return rank == "2" || rank == "3" || rank == "4"; }
} // namespace

void TChatForm::Kick1Click() {
    if (Staff(FTargetRank)) {
        vcl::ShowInformation(QStringLiteral("You can't do this with administrator or moderator!"));
        return;
    }
    AskAndKick(false);
}

void TChatForm::AskAndKick(bool global) {
    // Copied because the question box runs its own event loop: another click in the list could
    // change FTargetName before the answer, and the wrong user would be kicked.
    const QByteArray target = FTargetName;
    QPointer<TChatForm> self(this);
    // The window is tested after the answer, not before it: if it was closed while the box was
    // open, nothing is sent.
    if (vcl::AskInformation(vcl::DialogKind::InformationOkNo,
                            QStringLiteral("Kik User %1 ?").arg(vcl::FromAnsi(target))) &&
        self)
        Send(Cmd::MakeKikUser(target, global));
}

void TChatForm::RestrictClick(const QByteArray &flags) {
    if (Staff(FTargetRank)) {
        vcl::ShowInformation(QStringLiteral("You can't do this with administrator or moderator!"));
        return;
    }
    Send(Cmd::MakeSetRDot(FTargetName, flags));
}

void TChatForm::ModerRClick() {
    // The connection is tested here because the entries are hidden below even though Send would
    // drop the command without a word.
    if (!DM || FTargetName == DM->OwnName || !Connected())
        return;
    Send(Cmd::MakeGiveMR(DM->OwnName, FTargetName, FRoomName));
    // Handing over the rights gives up one's own, so the entries that depend on them disappear at
    // once.
    ModerR->setVisible(false);
    AdminsPack1->setVisible(false);
    CKickUser1->setVisible(false);
}

void TChatForm::CKickUser1Click() {
    if (!DM || FTargetName == DM->OwnName)
        return;
    AskAndKick(true);
}

// ---- The room lock ----

void TChatForm::Lock1Click() {
    PassPanel->move((width() - PassPanel->width()) / 2, (height() - PassPanel->height()) / 2);
    PassPanel->show();
    PassPanel->raise();
    PassEdit->setFocus();
}

void TChatForm::NOKButClick() {
    // With an empty password nothing is sent and the panel stays open.
    if (PassEdit->text().isEmpty())
        return;
    Send(Cmd::MakeRLock(FLobbyName, FRoomName, logon::WireText(PassEdit->text())));
    PassPanel->hide();
}

void TChatForm::CloseButClick() { PassPanel->hide(); }

void TChatForm::Unlock1Click() { Send(Cmd::MakeRUnlock(FLobbyName, FRoomName)); }

// ---- The web page ----

void TChatForm::NavigateWebBrowser(const QByteArray &address) {
    // Accepts only http and https addresses that the chat view also regards as openable. A refused
    // address leaves the former page and its link in place; the address box's first text, with its
    // backslashes, is refused this way.
    const QString url = vcl::FromAnsi(address).trimmed();
    if (!TChatView::IsOpenableLink(url) ||
        !(url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
          url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)))
        return;
    FWebAddress = url;
    // A light link colour: the page area has the dark edits colour.
    WebBrowser->setText(
        QStringLiteral("<a href=\"page\" style=\"color:#78afff\">%1</a>").arg(url.toHtmlEscaped()));
}

void TChatForm::URLNavEditEnter() {
    NavigateWebBrowser(vcl::ToAnsi(URLNavEdit->text()));
    WebBrowser->setFocus();
}

// ---- Skin ----

void TChatForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

// Hands one look to every part of the window. It can be called again at any time, since it only
// sets colours, fonts and styles and creates nothing.
void TChatForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    BPanel->ApplyLook(look);
    PIPanel->ApplyLook(look);
    for (TSKPanel *p : {RightPanel, VOutPanel, SKPanel25, MVideoPanel, MAudioPanel, PassPanel})
        p->SetColor(look.FormColor);
    SetColour(Panel1, QPalette::Window, look.FormColor);
    for (TSKButton *b :
         {ExitBut, CloseBut, NOKBut, VShowBut, VCapBut, VOptBut, SKButton1}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    // The TALK button and the menus take their colours and style from DM's skin, not from the
    // look, and keep what they have when there is no DM.
    if (DM) {
        SetColour(RecBut, QPalette::ButtonText, TColor(DM->Skin.TalkButtonFontColor));
        STBLib->SetButtonColor(DM->Skin.TalkButtonColor);
        STBLib->SetTitleColor(look.TitleColor);
        ChatPopup->SetUIStyle(SkinStyleFromByte(DM->Skin.MainStyleCode));
        BPanel->BudPopup->SetUIStyle(SkinStyleFromByte(DM->Skin.MainStyleCode));
    }
    for (TSKEdit *e : {URLNavEdit, PassEdit}) {
        e->SetColor(look.EditsColor);
        e->SetBorderColor(look.EditsBorderColor);
        // The text colour is derived from the background, so that the text stays readable on a
        // light skin and on a dark one.
        SetColour(e, QPalette::Text, ReadableTextColor(look.EditsColor));
    }
    SetColour(Label2, QPalette::WindowText, look.TitleColor);
    // Finds the strip's caption by type, since no member points to it.
    for (QLabel *l : SKPanel25->findChildren<QLabel *>())
        SetColour(l, QPalette::WindowText, look.LabelColor);
    SetColour(StatusBar, QPalette::WindowText, look.LabelColor);
    SetFont(StatusBar, look.FontName, look.EditFontSize);
    SetColour(WebBrowser, QPalette::Window, look.EditsColor);
    SetColour(WebBrowser, QPalette::WindowText, ReadableTextColor(look.EditsColor));
    Chat->ApplySkin(look);
    update();
}

void TChatForm::SetComposerFontName(const QString &fontName) {
    Chat->SetComposerFontName(fontName);
}
