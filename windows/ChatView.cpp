/*
 * Builds the view, composer and formatting bar as children of a window, then moves chat lines both
 * ways through them. A received line is cut, sanitised, given its smileys and put into both the
 * line store and the HTML view, which must stay in step. An outgoing line starts at the Send
 * button, Alt+S or Enter (by way of a short timer), passes a chain of refusals, and is formatted
 * and sent before the composer is emptied. The formatting controls write to the bold, italic and
 * size fields and to the composer's font; the fields are read when a line is formatted. The data
 * module pointer can be null, so code that uses it tests it first, again after nested event loops.
 */
#include "windows/ChatView.h"

#include "COMPONENTS/SKIN/MColGrd.h"
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/wire/ChatHtml.h"
#include "core/wire/ChatLine.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/ui/DialogKit.h"
#include "core/ui/First.h"
#include "core/wire/Guard.h"
#include "core/client/pub.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/vcl/Codec.h"
#include "core/wire/Smileys.h"
#include "windows/ChatLinkPanel.h"
#include "windows/ChatPictures.h"
#include "windows/ChatViewMenu.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The bar's controls are 24 pixels high and its layout has margins of 3 above and below: 24 + 3 +
// 3 = 30.
constexpr int kBarHeight = 30;

// The parent owns the button. It takes no focus, so clicking it leaves the keyboard and caret in
// the composer.
TSKButton *MakeButton(QWidget *parent, const char *name, const QString &caption,
                      const QString &hint) {
    auto *b = new TSKButton(parent);
    b->setObjectName(name);
    b->SetLibSource(DM ? DM->SLib : nullptr);
    b->SetCaption(caption);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The name-colour button's picture: a head and shoulders in three colours.
QImage MyColorPicture() {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(255, 80, 80));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.setBrush(QColor(80, 200, 80));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
    p.setBrush(QColor(80, 120, 255));
    p.drawEllipse(QRectF(6.5, 10, 3, 3));
    return img;
}

// The insert-link button's picture: two links of a chain.
QImage LinkPicture() {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin moved to the centre, the rotation turns both links about the middle of the
    // picture. Before rotation they span -7.5 to 1.5 and -1.5 to 7.5, so they overlap by 3 units
    // and look joined.
    p.translate(8, 8);
    p.rotate(-45);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 60, 160), 2.2));
    p.drawRoundedRect(QRectF(-7.5, -3, 9, 6), 3, 3);
    p.setPen(QPen(QColor(40, 140, 220), 2.2));
    p.drawRoundedRect(QRectF(-1.5, -3, 9, 6), 3, 3);
    return img;
}

// Starts from the widget's present palette, so that only the two text roles change and a
// background set earlier stays.
void SetTextColour(QWidget *w, TColor colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, ToQColor(colour));
    pal.setColor(QPalette::ButtonText, ToQColor(colour));
    w->setPalette(pal);
}

} // namespace

// The window owns both this object and the panels, so the panels are siblings of the view, not its
// children. The role is moved into FRole; from here on only FRole may be read. The order of
// creation matters: the picture queue needs ChMemo, and the link panel and menu need SendMemo.
TChatView::TChatView(QWidget *window, TChatViewRole role)
    : QObject(window), FWindow(window), FRole(std::move(role)) {
    setObjectName("ChatView");
    // The default reads the own name when a line is sent, not now, so a later change of name is
    // picked up.
    if (!FRole.MakeCommand) {
        FRole.MakeCommand = [](const QByteArray &html) {
            return Cmd::MakeChatMsg(Cmd::LobbyRoom, DM ? DM->OwnName : QByteArray(),
                                    StripMarkers(html));
        };
    }

    ChMemoPanel = new QWidget(window);
    ChMemoPanel->setObjectName("ChMemoPanel");
    ChMemoPanel->setMinimumHeight(30);
    auto *memoLayout = new QVBoxLayout(ChMemoPanel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    ChMemo = new ThtmlLite(ChMemoPanel);
    ChMemo->setObjectName("ChMemo");
    ChMemo->setFocusPolicy(Qt::ClickFocus);
    memoLayout->addWidget(ChMemo);
    ChMemo->OnHotSpotClick = [this](const QString &url) {
        GuardHandler("chat view: link", [&] { ChMemoHotSpotClick(url); });
    };
    // Looks ImageSource up at each request, so replacing that member later takes effect without
    // touching the view. While it is unset the answer is a null image.
    ChMemo->OnImageRequest = [this](const QString &source) {
        return ImageSource ? ImageSource(source) : QImage();
    };
    Pictures = new TChatPictureQueue(ChMemo, FRole.LocalFiles, this);
    ImageSource = [this](const QString &source) { return Pictures->ChMemoImageRequest(source); };

    SendPanel = new QWidget(window);
    SendPanel->setObjectName("SendPanel");
    SendPanel->setMinimumHeight(25);
    auto *sendLayout = new QHBoxLayout(SendPanel);
    sendLayout->setContentsMargins(0, 2, 0, 2);
    sendLayout->setSpacing(3);
    SendMemo = new TSKMemo(SendPanel);
    SendMemo->setObjectName("SendMemo");
    SendMemo->setTabChangesFocus(true);
    {
        QPalette pal = SendMemo->palette();
        pal.setColor(QPalette::Base, Qt::black);
        SendMemo->setPalette(pal);
        SendMemo->SetColor(clBlack);
    }
    sendLayout->addWidget(SendMemo, 1);
    SendBut = MakeButton(SendPanel, "SendBut", QStringLiteral("Send"), QString());
    SendBut->setFixedWidth(64);
    // The width is fixed but the height follows the panel, so the button grows with a taller
    // composer.
    SendBut->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    sendLayout->addWidget(SendBut);

    BottomPanel = new TSKPanel(window);
    BottomPanel->setObjectName("BottomPanel");
    BottomPanel->BevelOuter = TBevelCut::bvNone;
    BottomPanel->setFixedHeight(kBarHeight);
    auto *bar = new QHBoxLayout(BottomPanel);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(3);
    BBut = MakeButton(BottomPanel, "BBut", QStringLiteral("B"), QStringLiteral("Bold Font"));
    IBut = MakeButton(BottomPanel, "IBut", QStringLiteral("I"), QStringLiteral("Italic Font"));
    Fbut = MakeButton(BottomPanel, "Fbut", QStringLiteral("F"), QStringLiteral("Font"));
    for (TSKButton *b : {BBut, IBut, Fbut}) {
        b->setFixedSize(24, 24);
        bar->addWidget(b);
    }
    {
        QFont f = BBut->font();
        f.setBold(true);
        BBut->setFont(f);
        f = IBut->font();
        f.setItalic(true);
        IBut->setFont(f);
    }
    SizeBox = new TSKComboBox(BottomPanel);
    SizeBox->setObjectName("SizeBox");
    SizeBox->addItems({"1", "2", "3", "4"});
    SizeBox->setToolTip(QStringLiteral("Font Size"));
    SizeBox->setFixedSize(44, 24);
    SizeBox->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(SizeBox);
    ColorGrid = new TMColorGrid(BottomPanel);
    ColorGrid->setObjectName("ColorGrid");
    ColorGrid->SetGridOrdering(TGridOrdering::go8x2);
    ColorGrid->SetBackgroundEnabled(false);
    ColorGrid->setToolTip(QStringLiteral("Font Color"));
    ColorGrid->setFixedSize(128, 24);
    ColorGrid->SetTabStop(false);
    // The colour choice is picked up in eventFilter, on the release of the mouse.
    ColorGrid->installEventFilter(this);
    bar->addWidget(ColorGrid);
    // Without the role's flag MyColorBut stays null, so code that uses it has to test for that.
    if (FRole.HasMyColor) {
        MyColorBut =
            MakeButton(BottomPanel, "MyColorBut", QString(), QStringLiteral("Select My Color"));
        MyColorBut->SetGlyph(MyColorPicture());
        MyColorBut->setFixedSize(24, 24);
        bar->addWidget(MyColorBut);
    }
    URLBut = MakeButton(BottomPanel, "URLBut", QString(), QStringLiteral("Insert URL"));
    URLBut->SetGlyph(LinkPicture());
    URLBut->setFixedSize(24, 24);
    bar->addWidget(URLBut);
    bar->addStretch(1);

    LinkPanel = new TChatLinkPanel(FRole.LinkPanelHost ? FRole.LinkPanelHost : window, SendMemo,
                                   FRole.PrivateCopy);
    LinkPanel->WindowShowing = [this] { return Showing(); };
    Menu = new TChatViewMenu(ChMemo, SendMemo, FRole.PrivateCopy, this);

    SendTimer = new QTimer(this);
    SendTimer->setObjectName("SendTimer");
    SendTimer->setInterval(100);
    SendTimer->setSingleShot(true);

    // Wraps a handler so that it runs inside GuardHandler under a name. The name is kept as a bare
    // pointer, so it must outlive the connection; the string literals passed below do.
    auto guarded = [this](const char *where, void (TChatView::*handler)()) {
        return [this, where, handler] { GuardHandler(where, [&] { (this->*handler)(); }); };
    };
    connect(SendBut, &QAbstractButton::clicked, this,
            guarded("chat view: send", &TChatView::SendButClick));
    connect(SendTimer, &QTimer::timeout, this,
            guarded("chat view: delayed send", &TChatView::SendTimerTimer));
    connect(BBut, &QAbstractButton::clicked, this,
            guarded("chat view: bold", &TChatView::BButClick));
    connect(IBut, &QAbstractButton::clicked, this,
            guarded("chat view: italic", &TChatView::IButClick));
    connect(Fbut, &QAbstractButton::clicked, this,
            guarded("chat view: font", &TChatView::FbutClick));
    // The activated signal comes only from a choice by the user, not from setCurrentIndex.
    // SetUpComposer therefore has to set the size field and font itself.
    connect(SizeBox, &QComboBox::activated, this, [this] {
        GuardHandler("chat view: size", [this] {
            SizeBoxChange();
            SizeBoxClick();
        });
    });
    connect(URLBut, &QAbstractButton::clicked, this,
            guarded("chat view: insert link", &TChatView::URLButClick));
    if (MyColorBut)
        connect(MyColorBut, &QAbstractButton::clicked, this,
                guarded("chat view: name colour", &TChatView::MyColorButClick));

    // No parent: the window may close while the dialog is up, and would take it along.
    PickColor = [](const QColor &initial) -> std::optional<QColor> {
        // A cancelled dialog returns an invalid colour, which becomes "no value" here.
        const QColor chosen = QColorDialog::getColor(initial, nullptr);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
}

TChatView::~TChatView() = default;

// Only the left margin changes; the other three repeat the constructor's values and must be kept
// equal to them.
void TChatView::SetBarLeftMargin(int pixels) {
    if (auto *bar = qobject_cast<QHBoxLayout *>(BottomPanel->layout()))
        bar->setContentsMargins(pixels, 3, 4, 3);
}

// Without the data module the font name and both colours keep the defaults of TChatStyle.
TChatStyle TChatView::CurrentStyle() const {
    TChatStyle style;
    style.Bold = FBold;
    style.Italic = FItalic;
    style.HtmlSize = FHtmlSize;
    if (DM) {
        style.FontName = DM->ChatFontName;
        style.NameColor = DM->ChatNameColor;
        style.TextColor = DM->ChatTextColor;
    }
    return style;
}

QByteArray TChatView::FormatChatLine(const QByteArray &text) const {
    // The leading :: is needed: the member of the same name hides the free function.
    return ::FormatChatLine(text, CurrentStyle(), DM ? DM->OwnName : QByteArray(), FRole.WithName);
}

// ---- Receive road ----

void TChatView::AppendChatLine(const QByteArray &, const QByteArray &html) {
    // Incoming HTML is sanitised again here, whatever the sender's client did. Only what the
    // view reads of a line is kept (the sender cut its text to 51,200 characters): a hostile
    // line of megabytes is neither sanitised whole nor held in ChatLines.
    AppendShownLine(ReplaceSmileys(SanitizeChatHtml(html.left(ChatLine::kMaxHtml))) +
                    FRole.LineSuffix);
}

QByteArray TChatView::ReplaceSmileys(const QByteArray &html) const {
    // Without the data module the base is worked out from an empty setting and the loopback
    // address.
    const QByteArray base = DM ? SmileyBaseUrlFor(DM->ServerSettings.SmileyBaseUrl,
                                                  DM->ServerSettings.Address)
                               : SmileyBaseUrlFor(QByteArray(), QStringLiteral("127.0.0.1"));
    return ::ReplaceSmileys(html, base);
}

void TChatView::AppendShownLine(const QByteArray &line) {
    // The limit includes the suffix's length, so a line of exactly kMaxHtml bytes still keeps its
    // suffix.
    const QByteArray kept = line.left(ChatLine::kMaxHtml + FRole.LineSuffix.size());
    // Append answers true when the store dropped its oldest line; the view then drops its first
    // one too, so both hold the same lines.
    if (FChatLines.Append(kept))
        ChMemo->RemoveFirstLine();
    ChMemo->AppendLine(vcl::FromAnsi(kept));
    ChMemo->ScrollToEnd();
}

// ---- Send road ----

QByteArray TChatView::ComposerText() const { return ComposerTextToChat(SendMemo->toPlainText()); }

// FWindow turns null by itself when the window is destroyed, so this answers false then instead of
// reading a dead pointer.
bool TChatView::Showing() const { return FWindow && FWindow->isVisible(); }

void TChatView::FocusComposer() {
    if (Showing() && SendMemo->isVisible())
        SendMemo->setFocus();
}

// The tests run in a fixed order, the role's own first, since it may change the composer that is
// read further down. The refusals made here leave the text in the composer, so the user can try
// again.
void TChatView::SendButClick() {
    if (!DM)
        return;
    if (FRole.FirstTest && !FRole.FirstTest())
        return;
    if (FRole.NoWriteTest && DM->RedDotFlags[0])
        return;
    // Taken once, before the bad-word box can open: the text that was checked is the text that is
    // sent, even if the composer changes meanwhile.
    const QByteArray composer = ComposerText();
    if (IsBlankComposerText(composer))
        return;
    if (!DM->MainClient->Active())
        return;
    // The bad-word box runs a nested loop: the window may be gone afterwards.
    QPointer<TChatView> self(this);
    const bool clean = DM->CheckBadWords(composer);
    // self is tested first, because no member may be touched once the view is gone.
    if (!self || !DM || !clean)
        return;
    const QByteArray text = PrepareOutgoingText(composer, FRole.AutoLink);
    if (text.isEmpty()) {
        FocusComposer();
        return;
    }
    // The same formatted line goes to the command and to OnSent, so a window that shows its own
    // copy shows what was sent.
    const QByteArray html = FormatChatLine(text);
    DM->SendCommand(FRole.MakeCommand(html));
    if (FRole.OnSent) {
        FRole.OnSent(html);
        // The callback runs the window's code, which may destroy the view; the composer is touched
        // only if the view is still there.
        if (!self)
            return;
    }
    // Also removes the line break that Enter typed before the delayed send.
    SendMemo->clear();
    FocusComposer();
}

void TChatView::SendTimerTimer() {
    // The timer is single shot and has already stopped when it fires; this matters when the
    // handler is called directly, where it drops a pending shot that would send again.
    SendTimer->stop();
    SendButClick();
}

// ---- Formatting controls ----

void TChatView::ApplyComposerFont() {
    // Changes a copy of the present font, so that family and size survive a change of bold or
    // italic.
    QFont f = SendMemo->font();
    f.setBold(FBold);
    f.setItalic(FItalic);
    SendMemo->setFont(f);
}

void TChatView::BButClick() {
    FBold = !FBold;
    ApplyComposerFont();
}

void TChatView::IButClick() {
    FItalic = !FItalic;
    ApplyComposerFont();
}

void TChatView::SizeBoxChange() {
    const int size = SafeStrToInt(vcl::ToAnsi(SizeBox->currentText()));
    // Keeps the index below within the four point sizes. With the default sizes, "3" reads
    // PointSizes[2], which is 10 points; text outside 1 to 4 changes nothing.
    if (size < 1 || size > 4)
        return;
    FHtmlSize = size;
    QFont f = SendMemo->font();
    f.setPointSize(FRole.PointSizes[size - 1]);
    SendMemo->setFont(f);
}

void TChatView::SizeBoxClick() { FocusComposer(); }

void TChatView::ColorGridMouseUp() {
    if (!DM)
        return;
    // Both colours are saved together, so the name colour is passed back unchanged. The grid and
    // composer are then set from what the data module holds, not from the click.
    DM->SaveChatColors(ColorGrid->GetForegroundColor(), DM->ChatNameColor);
    ColorGrid->SetForegroundIndex(DM->ChatColorIndex());
    SetTextColour(SendMemo, DM->ChatTextColor);
}

void TChatView::MyColorButClick() {
    if (!DM || !PickColor)
        return;
    QPointer<TChatView> self(this);
    // A copy runs: the member goes with the view if its window closes while the dialog is up.
    const auto pick = PickColor;
    const std::optional<QColor> chosen = pick(ToQColor(DM->ChatNameColor));
    if (!self || !DM || !chosen)
        return;
    const TColor colour = FromQColor(*chosen);
    // A chosen colour with the value 0, which is black, is stored as kDefaultChatColor. The text
    // colour is passed back unchanged.
    DM->SaveChatColors(DM->ChatTextColor, colour == 0 ? kDefaultChatColor : colour);
}

void TChatView::FbutClick() {
    if (DM)
        DM->ShowSingleWindow(FormNames::SFontForm);
}

// Both must be emptied together. If the store kept its lines, it would soon report a dropped one
// and the view would lose a new line in its place.
void TChatView::ClearTextChat1Click() {
    ChMemo->Clear();
    FChatLines.Clear();
}

bool TChatView::IsOpenableLink(const QString &url) {
    for (const char *scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

void TChatView::ChMemoHotSpotClick(const QString &url) {
    // The view never follows a link itself; only web, ftp and mail addresses are opened.
    if (DM && IsOpenableLink(url))
        DM->OpenUrl(vcl::ToAnsi(url));
}

void TChatView::URLButClick() { LinkPanel->URLButClick(); }

// ---- Set-up and skin ----

void TChatView::ApplyChatFont() {
    if (DM)
        SetComposerFontName(vcl::FromAnsi(DM->ChatFontName));
}

void TChatView::SetComposerFontName(const QString &fontName) {
    QFont f = SendMemo->font();
    f.setFamily(fontName);
    SendMemo->setFont(f);
}

// Ends by emptying the view and the line store, so it has to run before the first line that should
// stay visible.
void TChatView::SetUpComposer(bool withChatFont) {
    if (DM) {
        ColorGrid->SetForegroundIndex(DM->ChatColorIndex());
        SetTextColour(SendMemo, DM->ChatTextColor);
    }
    // Index 2 is the entry "3", which matches the HTML size and PointSizes[2] set below; the three
    // must change together.
    SizeBox->setCurrentIndex(2);
    FHtmlSize = 3;
    FBold = false;
    FItalic = false;
    QFont f = SendMemo->font();
    f.setPointSize(FRole.PointSizes[2]);
    f.setBold(false);
    f.setItalic(false);
    SendMemo->setFont(f);
    if (withChatFont)
        ApplyChatFont();
    ClearTextChat1Click();
}

// Replaces the composer's font family, so a chat font set earlier is lost unless ApplyChatFont or
// SetComposerFontName is called again afterwards.
void TChatView::ApplySkin(const TWindowLook &look) {
    LinkPanel->ApplySkin(look);
    for (TSKButton *b : {SendBut, BBut, IBut, Fbut, MyColorBut, URLBut}) {
        if (!b)
            continue;
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, ToQColor(look.ButtonsFontColor));
        b->setPalette(pal);
        QFont f = b->font();
        f.setFamily(look.FontName);
        // A size of 0 or less in the skin means the button keeps the size it has; Qt accepts only
        // point sizes above 0.
        if (look.ButtonFontSize > 0)
            f.setPointSize(look.ButtonFontSize);
        b->setFont(f);
    }
    {
        // Has to come before the view's font is set, because the family is read back from the
        // composer there.
        QFont f = SendMemo->font();
        f.setFamily(look.FontName);
        if (look.LabelFontSize > 0)
            f.setPointSize(look.LabelFontSize);
        SendMemo->setFont(f);
    }
    SizeBox->SetBorderColor(look.EditsBorderColor);
    SendMemo->SetBorderColor(look.EditsBorderColor);
    BottomPanel->SetColor(look.FormColor);
    // The composer's font name becomes the view's default font; the edits colour is the chat
    // background.
    QFont viewFont = ChMemo->DefaultFont();
    viewFont.setFamily(SendMemo->font().family());
    // A skin font that is not installed falls back as the composer's does.
    viewFont.setStyleHint(SendMemo->font().styleHint());
    ChMemo->SetDefaultFont(viewFont);
    QPalette pal = ChMemo->palette();
    pal.setColor(QPalette::Base, ToQColor(look.EditsColor));
    // The text colour is derived from the background, so lines without a colour of their own stay
    // legible on dark and light skins.
    pal.setColor(QPalette::Text, ToQColor(ReadableTextColor(look.EditsColor)));
    // Links read on the chat background: a light blue on a dark one.
    const bool dark = ReadableTextColor(look.EditsColor) == clWhite;
    const QColor link = dark ? QColor(120, 175, 255) : QColor(0, 0, 200);
    pal.setColor(QPalette::Link, link);
    // Lines take the link colour from the view's palette.
    ChMemo->setPalette(pal);
}

// ---- Keys ----

bool TChatView::FormKeyDown(QKeyEvent *key, QWidget *target) {
    const int k = key->key();
    // The keypad flag is removed because the Alt+S test below compares the modifiers exactly.
    // Alt+Shift+S is therefore not taken.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (k == Qt::Key_Escape) {
        if (FRole.OnEscape)
            GuardHandler("chat view: Esc", [&] { FRole.OnEscape(); });
        // Esc counts as taken even when the role has no action for it.
        return true;
    }
    if (k == Qt::Key_S && mods == Qt::AltModifier) {
        GuardHandler("chat view: Alt+S", [&] { SendButClick(); });
        return true;
    }
    if (k != Qt::Key_Return && k != Qt::Key_Enter)
        return false;
    // The key may belong to a child of the composer, such as its viewport, so descendants count as
    // the composer too.
    const bool inComposer = target == SendMemo || SendMemo->isAncestorOf(target);
    // This is a copy: moving it has no effect on the composer until setTextCursor hands it back.
    QTextCursor end = SendMemo->textCursor();
    // With AsEnter, Ctrl+Enter skips this block and sends like plain Enter.
    if ((mods & Qt::ControlModifier) && FRole.CtrlEnter != TChatViewRole::TCtrlEnter::AsEnter) {
        // Ctrl+Enter stays a line break, typed into the composer when it has the key.
        if (FRole.CtrlEnter == TChatViewRole::TCtrlEnter::NewLineAtEnd) {
            end.movePosition(QTextCursor::End);
            SendMemo->setTextCursor(end);
        }
        // The cursor is fetched afresh, so the break lands at the end if the caret was just moved,
        // else at the user's caret, where it replaces a selection.
        if (inComposer)
            SendMemo->textCursor().insertText(QStringLiteral("\n"));
        return true;
    }
    // Enter: the caret goes to the end, the line break Enter types lands there (only the
    // composer takes it), and the delayed send starts.
    end.movePosition(QTextCursor::End);
    SendMemo->setTextCursor(end);
    if (inComposer)
        SendMemo->textCursor().insertText(QStringLiteral("\n"));
    // Starting a running timer restarts it: Enter at 0 and again at 60 ms gives a single send at
    // about 160 ms.
    SendTimer->start();
    return true;
}

bool TChatView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ColorGrid && event->type() == QEvent::MouseButtonRelease)
        GuardHandler("chat view: colour", [this] { ColorGridMouseUp(); });
    // The base class answers false, so the grid still receives the release itself.
    return QObject::eventFilter(watched, event);
}
