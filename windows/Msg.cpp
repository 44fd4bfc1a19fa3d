/*
 * Runs a private conversation window: it builds the frame, transcript and composer, shows lines,
 * flashes for attention, routes stray typing and tidies up on close. Text work goes to the
 * TChatView, which calls back through the role filled in by the constructor to build the outgoing
 * command and to show the line just sent. MsgFormTable links a partner's name to the window's
 * object name, so opening searches it first, and closing deletes the row before clearing that
 * name. FFirstShow and FShowingMinimized decide whether a show runs the one-time set-up.
 * Activation and restore both end a flash and clear its mark in the table.
 */
#include "windows/Msg.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/ChatFormat.h"
#include "core/wire/ChatHtml.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/ui/First.h"
#include "core/wire/Guard.h"
#include "core/client/PMLine.h"
#include "core/ui/Res.h"
#include "core/client/pub.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "windows/ChatLinkPanel.h"
#include "windows/ChatView.h"
#include "core/ui/DialogKit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using namespace dialogkit;

namespace {

constexpr int kWidth = 598;
constexpr int kHeight = 336;
constexpr int kFlashInterval = 300;
// Pure green has the same value whether red or blue is the low byte, so the channel order of
// TColor does not matter here.
constexpr TColor kLime = 0x00FF00;

// The window's two icons: a speech bubble, quiet and lit.
QImage BubblePicture(QColor fill, QColor edge) {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The body ends at y = 11 and the tail starts at 10.5, so the two overlap by half a pixel and
    // united() merges them into one outline with no line between them.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 1.5, 13, 9.5), 3, 3);
    QPainterPath tail;
    tail.moveTo(4, 10.5);
    tail.lineTo(3.5, 14.5);
    tail.lineTo(8, 10.5);
    tail.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawPath(bubble.united(tail));
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    // The three dots start at x = 4.2, 7.2 and 10.2, each 1.8 wide, which centres the row on the
    // bubble.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(4.2 + i * 3, 5.3, 1.8, 1.8));
    return img;
}

// The partner's row of MsgFormTable whose window exists and talks with that partner.
TMsgForm *PartnerWindow(const QByteArray &partner) {
    if (!DM)
        return nullptr;
    const MemTable &table = *DM->MsgFormTable;
    const int nameField = table.FieldIndex("Name");
    const int formField = table.FieldIndex("FormName");
    // The table keeps the first 16 characters of a name.
    const QString wanted = vcl::FromAnsi(partner);
    // Two names that share their first 16 characters look alike in the table: "abcdefghijklmnopX"
    // and "abcdefghijklmnopY" are both kept as "abcdefghijklmnop". The cut name therefore finds
    // candidate rows, and the window's full partner name decides between them.
    const QString wantedKept = vcl::FromAnsi(partner.left(16));
    for (int r = 0; r < table.RecordCount(); ++r) {
        if (vcl::FromAnsi(table.Text(r, nameField)).compare(wantedKept, Qt::CaseInsensitive) != 0)
            continue;
        auto *form =
            qobject_cast<TMsgForm *>(vcl::FindForm(vcl::FromAnsi(table.Text(r, formField))));
        // A row whose window is gone or is of another class gives null here, and the search goes
        // on to the next row.
        if (form && vcl::FromAnsi(form->PartnerName()).compare(wanted, Qt::CaseInsensitive) == 0)
            return form;
    }
    return nullptr;
}

} // namespace

// ---- Creation ----

TMsgForm::TMsgForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("msg"));
    // Closing destroys the object, so a pointer to this window must not be kept past its close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kWidth, kHeight);
    // Both pictures must exist before the icon is chosen below, because NImage is the fallback.
    NImage = BubblePicture(QColor(70, 150, 70), QColor(20, 40, 20));
    FImage = BubblePicture(QColor(255, 220, 0), QColor(200, 0, 0));
    // The program's icon when it has one, else the window's own normal picture.
    if (!LoadWindowIcon(this))
        setWindowIcon(QIcon(QPixmap::fromImage(NImage)));

    Frame = new TSKForm(this);
    Frame->setObjectName("SKForm");
    SetCaption(this, Frame, QStringLiteral("Private message"));
    Frame->SetTitMin(true);
    Frame->SetTitClose(true);
    Frame->SetFormResize(true);
    Frame->SetBWidth(2);
    Frame->SetLibSource(DM ? DM->SLib : nullptr);

    TChatViewRole role;
    role.FirstTest = nullptr;
    role.NoWriteTest = false;
    role.AutoLink = false;
    role.WithName = false;
    // The partner and the object name are read when a line is sent, not now. Both are still unset
    // or provisional at this point, since the opener supplies them after construction.
    role.MakeCommand = [this](const QByteArray &html) {
        return Cmd::MakePrivMsg(FPartnerName, DM ? DM->OwnName : QByteArray(), StripMarkers(html),
                                StripMarkers(vcl::ToAnsi(objectName())));
    };
    // The sent line is added here under the user's own name. The status text stays at "Sending
    // message..." until another SetStatusText call replaces it.
    role.OnSent = [this](const QByteArray &html) {
        if (ResForm)
            ResForm->PlaySoundFile(QStringLiteral("smsg.wav"));
        SetStatusText(QStringLiteral("Sending message..."), DM ? DM->Skin.LabelColor : clWhite);
        AppendPMLine(DM ? DM->OwnName : QByteArray(), html);
    };
    role.LineSuffix = "<br> ";
    role.PointSizes = {8, 10, 12, 14};
    role.HasMyColor = false;
    role.CtrlEnter = TChatViewRole::TCtrlEnter::NewLineAtCaret;
    role.OnEscape = [this] { close(); };
    role.PrivateCopy = true;

    QWidget *body = Frame->Body();
    // The role is moved into the view, so every setting has to be made above this line.
    Chat = new TChatView(body, std::move(role));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // The stretch of 1 gives the transcript the spare height when the window grows, while the
    // composer panel and the status bar keep their fixed heights.
    layout->addWidget(Chat->ChMemoPanel, 1);
    Chat->SendPanel->setFixedHeight(58);
    layout->addWidget(Chat->SendPanel);
    layout->addWidget(Chat->BottomPanel);
    StatusBar = new QLabel(body);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(18);
    StatusBar->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(StatusBar);

    // The window's buttons go left of the formatting bar.
    ExitBut =
        MakeButton(Chat->BottomPanel, "ExitBut", QStringLiteral("Close"), QRect(4, 3, 56, 24));
    MSBBut = MakeButton(Chat->BottomPanel, "MSBBut", QStringLiteral("Buddy"), QRect(64, 3, 56, 24));
    MSBBut->setToolTip(QStringLiteral("Buddy List"));
    // The Buddy button ends at 64 + 56 = 120, so a margin of 126 leaves six pixels before the
    // formatting bar.
    Chat->SetBarLeftMargin(126);

    // The composer until the first show sets it up: Tahoma, 13 pixels, green on black.
    {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(13);
        Chat->SendMemo->setFont(f);
        SetColour(Chat->SendMemo, QPalette::Text, kLime);
    }
    SetColour(Chat->ChMemo, QPalette::Text, kLime);

    // The timer is only prepared here; StartFlash sets it going.
    FlashTimer = new QTimer(this);
    FlashTimer->setObjectName("FlashTimer");
    FlashTimer->setInterval(kFlashInterval);

    connect(ExitBut, &QAbstractButton::clicked, this,
            GuardedSlot("private window: close", this, &TMsgForm::ExitButClick));
    connect(MSBBut, &QAbstractButton::clicked, this,
            GuardedSlot("private window: buddy list", this, &TMsgForm::MSBButClick));
    connect(FlashTimer, &QTimer::timeout, this,
            GuardedSlot("private window: flash", this, &TMsgForm::FlashTimerTimer));

    // Key preview: the window sees every key of its controls first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TMsgForm::~TMsgForm() = default;

// ---- IMsgWindow ----

void TMsgForm::SetPartnerName(const QByteArray &name) { FPartnerName = name; }

void TMsgForm::SetFrameCaption(const QString &caption) { Frame->SetCaption(caption); }

void TMsgForm::SetIcon(const QImage &picture) {
    setWindowIcon(QIcon(QPixmap::fromImage(picture)));
    // The caption bar draws the icon: it repaints with it.
    for (QWidget *w : Frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->update();
    Frame->update();
}

// Changes the picture and nothing else: a running flash timer goes on and can replace it at a
// later tick. StopFlash is the call that ends the flashing.
void TMsgForm::ShowNormalIcon() { SetIcon(NImage); }

void TMsgForm::ShowMinimizedWindow() {
    // Made visible without the first-show set-up (the dispatcher runs InitPMWindow) and without
    // taking the focus from the window the user works in.
    FShowingMinimized = true;
    // The attribute is switched off again straight after the call, so that later shows of the same
    // window may activate it normally.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    showMinimized();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    FShowingMinimized = false;
    FMinimized = true;
}

// Clears FFirstShow itself, because it can be called directly as well as from FormShow. Without
// that, a later show would run the set-up again on a conversation already in progress.
void TMsgForm::InitPMWindow() {
    Chat->ClearTextChat1Click();
    ApplySkin();
    FFirstShow = false;
    Chat->SetUpComposer(false);
}

void TMsgForm::AppendPMLine(const QByteArray &name, const QByteArray &html) {
    // The incoming markup is sanitized before the smileys are put in, so the markup that the
    // smileys add does not pass through the sanitizer.
    const QByteArray shown = Chat->ReplaceSmileys(SanitizeChatHtml(html));
    Chat->AppendShownLine(
        FormatPMLine(name, shown, DM ? DM->OwnName : QByteArray(), Chat->HtmlSize()));
}

void TMsgForm::StartFlash() {
    // The icon does not change at once: the first tick comes 300 ms later and, with the phase at
    // false, shows the lit picture. Calling this during a flash restarts the current interval.
    FlashTimer->start();
    // The desktop's own attention mark on the taskbar button, where it has one.
    QApplication::alert(this);
}

void TMsgForm::SetStatusText(const QString &text, TColor color) {
    StatusBar->setText(text);
    SetColour(StatusBar, QPalette::WindowText, color);
}

QByteArray TMsgForm::FormatOutgoingPM(const QByteArray &text) const {
    return Chat->FormatChatLine(text);
}

// ---- Flashing ----

bool TMsgForm::Flashing() const { return FlashTimer->isActive(); }

void TMsgForm::FlashTimerTimer() {
    // FFlashPhase is true while the lit picture is showing. Each tick swaps the two, so a full
    // cycle takes 600 ms.
    if (FFlashPhase) {
        SetIcon(NImage);
        FFlashPhase = false;
    } else {
        SetIcon(FImage);
        FFlashPhase = true;
    }
}

void TMsgForm::StopFlash() {
    FlashTimer->stop();
    // Resetting the phase makes the next flash begin with the lit picture, wherever this one was
    // interrupted.
    FFlashPhase = false;
    SetIcon(NImage);
}

void TMsgForm::ClearFlashMark() {
    if (!DM)
        return;
    MemTable &table = *DM->MsgFormTable;
    // Locate has to succeed first, since the field calls after it name no row and work on the one
    // it found. The flag is written only when it is "1", which spares the table a needless change.
    if (table.Locate("FormName", vcl::ToAnsi(objectName())) && table.AsString("Flash") == "1")
        table.SetAsString("Flash", "0");
}

// ---- Handlers ----

void TMsgForm::SendButClick() { Chat->SendButClick(); }

void TMsgForm::ExitButClick() { close(); }

void TMsgForm::MSBButClick() {
    // Without the data module or the main window the button does nothing. A main window that does
    // not implement IBuddyListWindow is still brought to the front.
    QWidget *main = DM ? vcl::FindForm(FormNames::MainForm) : nullptr;
    if (!main)
        return;
    if (main->isMinimized())
        main->showNormal();
    main->raise();
    main->activateWindow();
    if (auto *buddies = dynamic_cast<IBuddyListWindow *>(main))
        buddies->ShowBuddyList();
}

void TMsgForm::FbutClick() { Chat->FbutClick(); }

void TMsgForm::SetComposerFontName(const QString &fontName) { Chat->SetComposerFontName(fontName); }

// ---- Skin ----

void TMsgForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TMsgForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    SetColour(Chat->SendPanel, QPalette::Window, look.FormColor);
    for (TSKButton *b : {ExitBut, MSBBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    SetFont(StatusBar, look.FontName, look.EditFontSize);
    Chat->ApplySkin(look);
    // The view's default text is green whatever the skin's edits colour.
    SetColour(Chat->ChMemo, QPalette::Text, kLime);
    update();
}

// ---- Show, restore, activation and close ----

void TMsgForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // ShowMinimizedWindow holds this flag while it shows the window, which keeps FormShow, and
    // with it the first-show set-up, from running at that moment.
    if (FShowingMinimized)
        return;
    GuardHandler("private window: show", [this] { FormShow(); });
}

void TMsgForm::FormShow() {
    // The set-up runs before the link history and the chat font are loaded. It also clears the
    // flag, so later shows go straight to the position check.
    if (FFirstShow) {
        InitPMWindow();
        Chat->LinkPanel->LoadHistory();
        Chat->ApplyChatFont();
    }
    // A window left of or above the screen's origin comes back to it.
    if (x() < 0 || y() < 0)
        move(std::max(0, x()), std::max(0, y()));
}

void TMsgForm::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // Only a change out of the minimized state counts as a restore. Going from normal to maximized
    // touches neither FMinimized nor the flash.
    if (windowState() & Qt::WindowMinimized)
        FMinimized = true;
    else if (change->oldState() & Qt::WindowMinimized)
        GuardHandler("private window: restore", [this] { Restored(); });
}

void TMsgForm::Restored() {
    StopFlash();
    ClearFlashMark();
    FMinimized = false;
    if (!isVisible())
        show();
    if (Chat->SendMemo->isVisible()) {
        Chat->SendMemo->setFocus();
        // textCursor() returns a copy, so moving it has no effect on the composer until
        // setTextCursor hands it back.
        QTextCursor end = Chat->SendMemo->textCursor();
        end.movePosition(QTextCursor::End);
        Chat->SendMemo->setTextCursor(end);
    }
}

bool TMsgForm::event(QEvent *event) {
    // Qt handles the event first, so the window's own state is up to date when Activated looks at
    // it. The result returned is Qt's, whatever Activated does.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        GuardHandler("private window: activate", [this] { Activated(); });
    return handled;
}

void TMsgForm::Activated() {
    // A minimized window that becomes the active one has not been looked at yet.
    if (!isActiveWindow() || (windowState() & Qt::WindowMinimized))
        return;
    StopFlash();
    // The open insert-link panel keeps the focus it has.
    if (isVisible() && !Chat->LinkPanel->URLPanel->isVisible())
        Chat->SendMemo->setFocus();
    ClearFlashMark();
}

void TMsgForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // A second close event is accepted but does nothing more, so the table rows are removed once.
    // The flag is set before minimizing and clean-up, which covers a close that arrives during
    // either.
    if (FClosed)
        return;
    FClosed = true;
    // The window manager's close first minimizes the window, as the system's close does.
    if (event->spontaneous() && !isMinimized())
        showMinimized();
    GuardHandler("private window: close", [this] { FormClose(); });
}

void TMsgForm::FormClose() {
    // Deletion on close is deferred to the event loop, so a running timer could still fire on a
    // window that is already closed. Both are stopped first.
    FlashTimer->stop();
    Chat->SendTimer->stop();
    if (DM) {
        MemTable &table = *DM->MsgFormTable;
        // This lookup needs the object name, so it must come before the name is cleared at the
        // end.
        if (table.Locate("FormName", vcl::ToAnsi(objectName())))
            table.Delete();
        // A row left for the same partner (by the window's text) goes too.
        const QByteArray text = vcl::ToAnsi(windowTitle());
        // The title is cut to 16 characters to match the names as the table keeps them. An empty
        // title is skipped, so that it cannot match a row with an empty name.
        if (!text.isEmpty() && table.Locate("Name", text.left(16)))
            table.Delete();
    }
    // Acknowledgements and lines for this window no longer find it.
    setObjectName(QString());
}

// ---- Keys ----

void TMsgForm::keyPressEvent(QKeyEvent *event) {
    // The view's shortcuts come first, then the redirect to the composer. Qt's default handling
    // sees the key only if neither took it.
    if (Chat->FormKeyDown(event, this) || FormKeyPress(event, this))
        return;
    QWidget::keyPressEvent(event);
}

bool TMsgForm::FormKeyPress(QKeyEvent *key, QWidget *target) {
    // Keys for the composer or a widget inside it are left to its normal handling; otherwise the
    // character could be entered twice.
    if (target == Chat->SendMemo || Chat->SendMemo->isAncestorOf(target))
        return false;
    const QString typed = key->text();
    // Takes exactly one printable UTF-16 unit. Enter yields a control character and is refused, as
    // is a key that yields no text or a surrogate pair.
    if (typed.size() != 1 || !typed[0].isPrint() || !Chat->SendMemo->isVisible())
        return false;
    // What is typed into the open insert-link panel stays there.
    if (Chat->LinkPanel->URLPanel->isVisible())
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QTextCursor end = Chat->SendMemo->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(typed);
    end.movePosition(QTextCursor::End);
    Chat->SendMemo->setTextCursor(end);
    // Moving the focus sends the following keystrokes straight to the composer, so the redirect is
    // needed for the first character only.
    if (isVisible())
        Chat->SendMemo->setFocus();
    return true;
}

bool TMsgForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // Child widgets that are top-level windows of their own, such as popups, report a
        // different window() and keep their keys.
        if (w && w->window() == this) {
            bool taken = false;
            GuardHandler("private window: key",
                         [&] { taken = Chat->FormKeyDown(key, w) || FormKeyPress(key, w); });
            // Returning true stops the key here. Otherwise the widget would handle it as well, and
            // it could come up to keyPressEvent a second time.
            if (taken)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Opening by the user ----

TMsgForm *OpenPrivateWindow(const QByteArray &partner,
                            const std::function<QPoint(const QWidget &window)> &placeNew) {
    if (!DM || partner.isEmpty())
        return nullptr;
    if (TMsgForm *form = PartnerWindow(partner)) {
        // showNormal is called only for a minimized or hidden window, so a maximized one keeps its
        // size.
        if (form->isMinimized() || !form->isVisible())
            form->showNormal();
        form->raise();
        form->activateWindow();
        form->SetFrameCaption(vcl::FromAnsi(partner));
        return form;
    }
    // With no parent, the window's lifetime rests on its delete-on-close attribute; the caller
    // does not own the returned pointer.
    auto *form = new TMsgForm;
    RegisterMsgWindow(*form, *form, partner, "0");
    // The position is set before the show because FormShow then corrects it: a placement of (-40,
    // 25) ends up at (0, 25).
    form->move(placeNew ? placeNew(*form) : QPoint(0, 0));
    form->show();
    form->SetFrameCaption(vcl::FromAnsi(partner));
    return form;
}
