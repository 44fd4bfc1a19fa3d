// The room window's video: the own camera (VCapture) with its strip "Show", "Start Cap" and
// "Options", the video link DVClient to the chat server's host, and the viewer panel VPanel with
// three slots, each a picture, a box choosing the watched user and an "X" that empties it.
// Everything here runs on the GUI thread: grabbed frames arrive as posted calls of the camera
// control, received frames from the link's socket events.
#include "windows/ChatVideo.h"

#include "COMPONENTS/SKIN/MBut.h"
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/net/BBClient.h"
#include "core/net/ComClient.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "media/GraphConfig.h"
#include "media/GraphConfigForm.h"
#include "media/VCap.h"
#include "media/VideoFrame.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Chat.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstring>
#include <utility>

// ---- Rules ----

// Received frames are refused past half the camera's largest side (the most the program sends):
// the frame codec's bound is the camera's.
static_assert(videoframe::kMaxFrameSide == video::kMaxFrameSide);

namespace chatwin {

// The height that gives a slot of this width a 4:3 shape, cut to a third of the panel when three
// such slots would not fit. The result is the whole slot, box strip included. A width of 200 gives
// 150: in a panel 600 high three take 450 and 150 stands, in one 300 high it becomes 100.
int ViewerSlotHeight(int slotWidth, int panelHeight) {
    int h = slotWidth * 3 / 4;
    if (panelHeight < 3 * h)
        h = panelHeight / 3;
    return h;
}

} // namespace chatwin

namespace {

constexpr int kSlots = 3;
// The box strip under each slot's picture.
constexpr int kBoxStripHeight = 22;
// The viewer panel's least width (the room window sets it): a slot's picture is at least this
// wide and three quarters of it high, less the box strip.
constexpr int kLeastViewerWidth = 168;

bool ChatConnected() { return DM && DM->MainClient->Active(); }

// Sends a command to the chat server, or drops it silently while there is no chat connection. The
// connection test also covers a null DM, so callers need not check it for this call.
void SendChat(const QByteArray &commandText) {
    if (ChatConnected())
        DM->SendCommand(commandText);
}

// Runs a handler on each resize of a widget.
class TResizeWatch : public QObject {
public:
    // The watch is a child of the widget it watches, so it is deleted with it and nobody has to
    // keep the pointer.
    TResizeWatch(QWidget *target, std::function<void()> resized)
        : QObject(target), FResized(std::move(resized)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            FResized();
        // False lets the widget still handle its own resize.
        return false;
    }

private:
    std::function<void()> FResized;
};

QImage ToQImage(const videoframe::TRgbImage &rgb) {
    QImage image(rgb.Width, rgb.Height, QImage::Format_RGB888);
    // QImage is null for an empty size or when its memory cannot be had; there are then no scan
    // lines to write to.
    if (image.isNull())
        return {};
    const qsizetype row = qsizetype(rgb.Width) * 3;
    for (int y = 0; y < rgb.Height; ++y)
        std::memcpy(image.scanLine(y), rgb.Pixels.constData() + y * row, size_t(row));
    return image;
}

} // namespace

// ---- The slot's picture and box ----

TCamImage::TCamImage(QWidget *parent) : QWidget(parent) {
    // Qt no longer erases the background before painting, so paintEvent must cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

QSize TCamImage::PictureSize() const {
    if (!isVisible())
        return {kLeastViewerWidth, kLeastViewerWidth * 3 / 4 - kBoxStripHeight};
    const QSize shown = size() * devicePixelRatioF();
    return shown.expandedTo({1, 1});
}

void TCamImage::SetPicture(const QImage &picture) {
    const QSize target = PictureSize();
    FPicture = picture.size() == target
                   ? picture
                   : picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FPicture.setDevicePixelRatio(isVisible() ? devicePixelRatioF() : 1.0);
    update();
}

void TCamImage::FitPicture() {
    if (!FPicture.isNull() && FPicture.size() != PictureSize())
        SetPicture(FPicture);
}

void TCamImage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    GuardHandler("room window: viewer resize", [this] { FitPicture(); });
}

void TCamImage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("room window: viewer shown", [this] { FitPicture(); });
}

void TCamImage::Clear() {
    FPicture = QImage();
    update();
}

void TCamImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The picture has the slot's size: it is copied, not scaled.
    if (!FPicture.isNull())
        p.drawImage(rect(), FPicture);
}

TCamBox::TCamBox(QWidget *parent) : TSKComboBox(parent) {}

// ---- Creation ----

void TChatForm::BuildVideoControls() {
    // The camera strip keeps its height; the camera's preview fills the own area under it.
    auto *own = static_cast<QVBoxLayout *>(VOutPanel->layout());
    own->setStretchFactor(MVideoPanel, 0);
    MVideoPanel->setFixedHeight(32);
    VCapture = new VCap::TVideoCapture(VOutPanel);
    VCapture->setObjectName("VCapture");
    VCapture->SetColor(Qt::black);
    VCapture->BitmapPixelFormat = VCap::TPixelFormat::pf16bit;
    VCapture->OnBitmapGrabbed = [this](VCap::TVideoCapture *, const VCap::TCapturedBitmap &b) {
        VCaptureBitmapGrabbed(b);
    };
    own->insertWidget(own->indexOf(MVideoPanel) + 1, VCapture, 1);
    for (TSKButton *b : {VShowBut, VCapBut, VOptBut})
        b->setToolTip(QStringLiteral("Start Capture Audio"));
    connect(VShowBut, &QAbstractButton::clicked, this,
            GuardedSlot("room window: show the viewers", this, &TChatForm::VShowButClick));
    connect(VCapBut, &QAbstractButton::clicked, this,
            GuardedSlot("room window: start or stop the camera", this, &TChatForm::VCapButClick));

    CapTimer = new QTimer(this);
    CapTimer->setObjectName("CapTimer");
    CapTimer->setInterval(1000);
    connect(CapTimer, &QTimer::timeout, this,
            GuardedSlot("room window: camera timer", this, &TChatForm::CapTimerTimer));

    DVClient = new TBBClient(this);
    DVClient->setObjectName("DVClient");
    DVClient->SetPort(3346);
    DVClient->OnConnect = [this](TCustomWinSocket *) { DVClientConnect(); };
    DVClient->OnDisconnect = [this](TCustomWinSocket *) { DVClientDisconnect(); };
    DVClient->OnRead = [this](TCustomWinSocket *, const QByteArray &m) { DVClientRead(m); };

    // Splitter2 between the chat and the viewer panel at the right: the user widens the viewers.
    if (auto *body = qobject_cast<QBoxLayout *>(Panel1->parentWidget()->layout())) {
        const int at = body->indexOf(Panel1);
        body->removeWidget(Panel1);
        body->removeWidget(VPanel);
        auto *splitter = new QSplitter(Qt::Horizontal, Panel1->parentWidget());
        splitter->setObjectName("Splitter2");
        splitter->setChildrenCollapsible(false);
        splitter->setHandleWidth(4);
        splitter->addWidget(Panel1);
        splitter->addWidget(VPanel);
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        body->insertWidget(at, splitter, 1);
    }

    auto *panel = new QVBoxLayout(VPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *viewers = new QSplitter(Qt::Vertical, VPanel);
    viewers->setObjectName("VSplitter");
    viewers->setChildrenCollapsible(false);
    viewers->setHandleWidth(3);
    panel->addWidget(viewers);
    TSKPanel **pans[kSlots] = {&C1Pan, &C2Pan, &C3Pan};
    TCamImage **images[kSlots] = {&Cam1Image, &Cam2Image, &Cam3Image};
    TCamBox **boxes[kSlots] = {&Cam1Box, &Cam2Box, &Cam3Box};
    TMBut **closers[kSlots] = {&MBut1, &MBut2, &MBut3};
    for (int i = 0; i < kSlots; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        TSKPanel *pan = dialogkit::MakePanel(viewers, QByteArray("C" + n + "Pan").constData());
        auto *column = new QVBoxLayout(pan);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *image = new TCamImage(pan);
        image->setObjectName("Cam" + n + "Image");
        column->addWidget(image, 1);
        auto *strip = new QWidget(pan);
        strip->setFixedHeight(kBoxStripHeight);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(1, 1, 1, 1);
        row->setSpacing(2);
        auto *box = new TCamBox(strip);
        box->setObjectName("Cam" + n + "Box");
        box->SetColor(RGBColor(0, 0, 0));
        dialogkit::SetColour(box, QPalette::Text, RGBColor(0, 255, 0));
        dialogkit::SetColour(box, QPalette::ButtonText, RGBColor(0, 255, 0));
        box->setCurrentIndex(-1);
        box->OnCloseUp = [this, i] {
            GuardHandler("room window: camera box", [this, i] { CamBoxCloseUp(i); });
        };
        row->addWidget(box, 1);
        auto *closer = new TMBut(strip);
        closer->setObjectName("MBut" + n);
        closer->SetCaption(QStringLiteral("X"));
        closer->setFixedSize(20, 20);
        closer->SetParentColor(false);
        closer->SetColor(RGBColor(0, 0, 0));
        dialogkit::SetColour(closer, QPalette::ButtonText, RGBColor(0, 255, 0));
        connect(closer, &TMBut::OnClick, this,
                [this, i] { GuardHandler("room window: empty a viewer", [&] { MButClick(i); }); });
        row->addWidget(closer);
        column->addWidget(strip);
        viewers->addWidget(pan);
        *pans[i] = pan;
        *images[i] = image;
        *boxes[i] = box;
        *closers[i] = closer;
    }
    // What the three viewers leave of the panel's height.
    auto *rest = new QWidget(viewers);
    rest->setObjectName("VPanelRest");
    rest->setMinimumHeight(0);
    viewers->addWidget(rest);
    new TResizeWatch(VPanel, [this] {
        GuardHandler("room window: viewer panel resize", [this] { VPanelResize(); });
    });
}

// Null for a slot outside 0..2, so callers that take the number from elsewhere must check the
// result.
TCamImage *TChatForm::CamImage(int slot) const {
    const std::array<TCamImage *, kSlots> all{Cam1Image, Cam2Image, Cam3Image};
    return slot >= 0 && slot < kSlots ? all[slot] : nullptr;
}

TCamBox *TChatForm::CamBox(int slot) const {
    const std::array<TCamBox *, kSlots> all{Cam1Box, Cam2Box, Cam3Box};
    return slot >= 0 && slot < kSlots ? all[slot] : nullptr;
}

QImage TChatForm::CamPicture(int slot) const {
    const TCamImage *image = CamImage(slot);
    return image ? image->Picture() : QImage();
}

// ---- First show and end ----

void TChatForm::StartVideoLink() {
    if (!DM)
        return;
    // "Data\vspeed.dat": the seconds between two sent frames, held to 1..10.
    CapTimer->setInterval(LoadVideoSpeed(ProgramFolder()) * 1000);
    // Shown as off until DVClientConnect reports the link.
    VideoStat->setPixmap(QPixmap::fromImage(CamOFF));
    // Host, address and port have to be set before SetActive, which opens the link with them.
    DVClient->SetHost(DM->MainClient->Host());
    DVClient->SetAddress(DM->MainClient->Address());
    DVClient->SetPort(DM->ServerSettings.VideoPort);
    DVClient->SetActive(true);
}

void TChatForm::SendCameraOff() {
    // The test is the running preview, not the "Stop Cap" state, so the message also goes out when
    // the preview runs without capturing.
    if (DM && VCapture->Previewing())
        SendChat(Cmd::MakeVCapOFF(DM->OwnName, FRoomName));
}

void TChatForm::StopVideo() {
    CapTimer->stop();
    VCapture->StopPreview();
    // The window is going: the link's reports would reach a window that is half gone.
    DVClient->OnDisconnect = nullptr;
    DVClient->OnRead = nullptr;
    DVClient->SetActive(false);
    // A decode already posted then finds an empty list and does nothing.
    FPendingFrames.clear();
}

// Closes or reopens the video link. Nothing happens for a user who may not use media, after the
// room was left, or without DM. The port is not set again here: the one set earlier stays.
void TChatForm::SetVideoLinkActive(bool active) {
    if (!FMayUseMedia || FLeft || !DM)
        return;
    if (!active) {
        DVClient->SetActive(false);
        return;
    }
    // An open link is left alone, so repeated calls do not restart it.
    if (!DVClient->Active()) {
        DVClient->SetHost(DM->MainClient->Host());
        DVClient->SetAddress(DM->MainClient->Address());
        DVClient->SetActive(true);
    }
}

// ---- The camera strip ----

void TChatForm::VShowButClick() {
    // The button's caption is the state: "Hide" means the panel is open. Hiding comes before the
    // flag test below, so an open panel can be closed whatever the flags say.
    if (VShowBut->Caption() == QLatin1String("Hide")) {
        VPanel->hide();
        VShowBut->SetCaption(QStringLiteral("Show"));
        return;
    }
    if (!DM || DM->RedDotFlags[1] || DM->RedDotFlags[3])
        return;
    VPanel->show();
    VShowBut->SetCaption(QStringLiteral("Hide"));
    // Shown the first time at its least width; afterwards as wide as the user left it.
    auto *splitter = qobject_cast<QSplitter *>(VPanel->parentWidget());
    // The splitter's sizes are shared out anew with their sum unchanged: with a total of 700 and a
    // least width of 200 the chat gets 500 and the viewers 200.
    if (splitter && VPanel->width() < VPanel->minimumWidth()) {
        int total = 0;
        for (int size : splitter->sizes())
            total += size;
        splitter->setSizes({std::max(0, total - VPanel->minimumWidth()), VPanel->minimumWidth()});
    }
    // Called directly as well, since showing the panel need not change its size and so need not
    // bring a resize.
    VPanelResize();
}

void TChatForm::VCapButClick() {
    if (!VCapture->Previewing() && VCapBut->Caption() == QLatin1String("Start Cap")) {
        // Nothing to send: the user hears why rather than seeing nothing happen.
        if (!TellWhenNoCamera())
            vcl::ShowInformation(
                QStringLiteral("No camera is on: choose one under \"Options\", \"Set Camera\"."));
        return;
    }
    if (!DVClient->Active() || !VCapture->Previewing())
        return;
    const QByteArray own = DM ? DM->OwnName : QByteArray();
    if (VCapBut->Caption() == QLatin1String("Start Cap")) {
        CapTimer->start();
        VCapBut->SetCaption(QStringLiteral("Stop Cap"));
        SendChat(Cmd::MakeVCapON(own, FRoomName));
    } else {
        CapTimer->stop();
        VCapBut->SetCaption(QStringLiteral("Start Cap"));
        SendChat(Cmd::MakeVCapOFF(own, FRoomName));
    }
}

// Only asks for a frame; it comes back through OnBitmapGrabbed to VCaptureBitmapGrabbed.
void TChatForm::CapTimerTimer() { VCapture->GrabBitmap(); }

void TChatForm::VCaptureBitmapGrabbed(const VCap::TCapturedBitmap &CapturedImage) {
    // Checked again here, because the link may have closed between the grab and the arrival of its
    // frame.
    if (!DVClient->Active() || !DM)
        return;
    const QImage rgb = CapturedImage.convertToFormat(QImage::Format_RGB888);
    // The line length is passed along with the width because QImage pads its rows.
    const QByteArray image = videoframe::MakeFrameImage(rgb.constBits(), rgb.width(),
                                                        int(rgb.bytesPerLine()), rgb.height());
    if (image.isEmpty())
        return;
    DVClient->SendStream(videoframe::MakeVideoFramePacket(image, DM->OwnName));
}

// ---- The video link ----

void TChatForm::DVClientConnect() {
    VideoStat->setPixmap(QPixmap::fromImage(CamON));
    // Pictures left from an earlier connection are removed.
    for (int i = 0; i < kSlots; ++i)
        CamImage(i)->Clear();
    if (!DM)
        return;
    // The hello naming room and user goes first on the video link; the list of video users is then
    // asked for over the chat connection.
    DVClient->SendStream(Cmd::MakeMediaHello(FRoomName, DM->OwnName));
    SendChat(Cmd::MakeGetVideoUsers(FRoomName, DM->OwnName));
}

void TChatForm::DVClientDisconnect() {
    VideoStat->setPixmap(QPixmap::fromImage(CamOFF));
    // Without the link a grabbed frame could not be sent, so none are grabbed.
    CapTimer->stop();
    for (int i = 0; i < kSlots; ++i)
        CamImage(i)->Clear();
    // Otherwise a frame still waiting would be drawn into a slot just emptied.
    FPendingFrames.clear();
}

void TChatForm::DVClientRead(const QByteArray &message) {
    videoframe::TVideoFrame frame;
    if (!videoframe::ReadVideoFramePacket(message, frame))
        return;
    const QString sender = vcl::FromAnsi(frame.Sender);
    bool shown = false;
    // An empty sender is ruled out first: it would equal the text of a box in which nobody is
    // chosen.
    for (int i = 0; i < kSlots; ++i)
        shown = shown || (!sender.isEmpty() && CamBox(i)->currentText() == sender);
    // A frame no slot shows is not decoded at all.
    if (!shown)
        return;
    // Decoding waits for the link's read to end: of several frames of one sender that came
    // together only the newest is decoded and drawn.
    bool replaced = false;
    // One entry for each sender: if A1, B1 and A2 arrive before the decode runs, the list holds A2
    // and B1, and A1 is never decoded.
    for (auto &pending : FPendingFrames) {
        if (pending.first == frame.Sender) {
            pending.second = frame.Image;
            replaced = true;
        }
    }
    if (!replaced)
        FPendingFrames.append({frame.Sender, frame.Image});
    // One posted decode serves all frames that arrive before it runs.
    if (FDecodePosted)
        return;
    FDecodePosted = true;
    QTimer::singleShot(0, this, [this] {
        GuardHandler("room window: received frames", [this] { DecodePendingFrames(); });
    });
}

void TChatForm::DecodePendingFrames() {
    FDecodePosted = false;
    const QList<std::pair<QByteArray, QByteArray>> pending = std::move(FPendingFrames);
    FPendingFrames.clear();
    for (const auto &[senderBytes, jpeg] : pending) {
        const QString sender = vcl::FromAnsi(senderBytes);
        // Decoded at the decoder's scale for the largest slot that shows the sender; each slot
        // then stretches it once to its own size.
        QSize target;
        for (int i = 0; i < kSlots; ++i)
            if (CamBox(i)->currentText() == sender)
                target = target.expandedTo(CamImage(i)->PictureSize());
        if (target.isEmpty())
            continue;
        const videoframe::TRgbImage rgb =
            videoframe::DecodeReceivedFrame(jpeg, target.width(), target.height());
        ++FDecodedFrames;
        if (rgb.IsNull())
            continue;
        const QImage picture = ToQImage(rgb);
        for (int i = 0; i < kSlots; ++i) {
            if (CamBox(i)->currentText() != sender)
                continue;
            CamImage(i)->Clear();
            CamImage(i)->SetPicture(picture);
        }
    }
}

// ---- The viewer viewers ----

void TChatForm::CamBoxCloseUp(int slot) {
    TCamBox *box = CamBox(slot);
    // The list also closes without a choice; with an empty box there is nobody to ask for.
    if (!box || box->currentText().isEmpty() || !DM)
        return;
    // The previous user's picture must not stand under the new name until the first new frame
    // comes.
    CamImage(slot)->Clear();
    // The command counts slots from 1: slot 0 is sent as 1.
    SendChat(Cmd::MakeVCapFrom(DM->OwnName, vcl::ToAnsi(box->currentText()), slot + 1));
}

void TChatForm::MButClick(int slot) { ClearCameraBox(slot); }

void TChatForm::VPanelResize() {
    const int h = chatwin::ViewerSlotHeight(C1Pan->width(), VPanel->height());
    auto *viewers = qobject_cast<QSplitter *>(C1Pan->parentWidget());
    if (!viewers)
        return;
    // Four parts have three handles between them, and their width is not available to the slots.
    const int handles = 3 * viewers->handleWidth();
    // With slots 200 wide, a panel 600 high and handles of 3, each slot gets 150 and the rest 600
    // - 450 - 9 = 141. In a panel 300 high the slots get 100 each and the rest would be -9, hence
    // the floor of 0.
    viewers->setSizes({h, h, h, std::max(0, VPanel->height() - 3 * h - handles)});
}

QStringList TChatForm::CameraBoxItems(int box) const {
    QStringList items;
    if (const TCamBox *b = CamBox(box))
        for (int i = 0; i < b->count(); ++i)
            items << b->itemText(i);
    return items;
}

void TChatForm::AddCameraBoxItem(int box, const QString &user) {
    TCamBox *b = CamBox(box);
    if (!b)
        return;
    // Adding to an empty list must not choose the user.
    const int current = b->currentIndex();
    b->addItem(user);
    // The new entry is appended, so the saved index still means the same user, or -1 for none.
    b->setCurrentIndex(current);
}

void TChatForm::RemoveCameraBoxItem(int box, const QString &user) {
    TCamBox *b = CamBox(box);
    if (!b)
        return;
    // The whole name has to match, case included; MatchFixedString alone would treat "Ann" and
    // "ann" as one user.
    const int at = b->findText(user, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at < 0)
        return;
    // Has to be read before the removal, after which the combo box picks a neighbouring entry by
    // itself; the viewer would then watch a user nobody chose.
    const bool chosen = b->currentIndex() == at;
    b->removeItem(at);
    if (chosen)
        b->setCurrentIndex(-1);
}

QString TChatForm::CameraBoxText(int box) const {
    const TCamBox *b = CamBox(box);
    return b ? b->currentText() : QString();
}

// Empties a slot without telling the server. Setting the index does not run OnCloseUp, so no
// request is sent. Later frames of that user no longer match this box, and DVClientRead drops them
// unless another slot shows the user.
void TChatForm::ClearCameraBox(int box) {
    if (TCamBox *b = CamBox(box))
        b->setCurrentIndex(-1);
    if (TCamImage *image = CamImage(box))
        image->Clear();
}
