/*
 * Builds a fixed-size, always-on-top message window whose controls are all made in the
 * constructor, so text can be set before the window is shown. Colours wait until a show event,
 * which runs FormShow and applies the current look. The button and the window system's own close
 * request both end in closeEvent, after which Qt deletes the object.
 */
#include "windows/sysmsg.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/wire/Guard.h"
#include "core/ui/DialogKit.h"

#include <QCloseEvent>
#include <QLabel>

using namespace dialogkit;

namespace {
constexpr int kWidth = 299;
constexpr int kHeight = 191;
// TColor holds red in its lowest byte, the reverse of Qt's 0xRRGGBB order.
constexpr TColor kMessageColour = 0x0000FF; // red
} // namespace

TSMsgForm::TSMsgForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::SMsgForm);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedSize(kWidth, kHeight);
    LoadWindowIcon(this);
    CentreOnDesktop(this);

    Frame = MakeFrame(this, QStringLiteral("System message"));
    QWidget *body = Frame->Body();
    // Child positions derive from this width: 299 - 8 = 291, so the memo is 275 wide and the
    // button starts at (291 - 84) / 2 = 103.
    const int w = kWidth - 8;
    Label1 = MakeLabel(body, "Label1", QStringLiteral("System message"), QRect(4, 2, w - 8, 26));
    Label1->setAlignment(Qt::AlignCenter);
    QFont titleFont = Label1->font();
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    MsgMemo = new TSKMemo(body);
    MsgMemo->setObjectName("MsgMemo");
    MsgMemo->setReadOnly(true);
    MsgMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MsgMemo->setGeometry(8, 30, w - 16, 92);
    CloseBut =
        MakeButton(body, "CloseBut", QStringLiteral("CLOSE"), QRect((w - 84) / 2, 128, 84, 24));
    connect(CloseBut, &QAbstractButton::clicked, this,
            GuardedSlot("system message: close", this, &TSMsgForm::CloseButClick));
}

TSMsgForm::~TSMsgForm() = default;

void TSMsgForm::SetMessageText(const QString &text) {
    // A plain-text memo: the message's markup is shown, never interpreted.
    MsgMemo->setPlainText(TextToMemoLines(text));
}

void TSMsgForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TSMsgForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    SetColour(CloseBut, QPalette::ButtonText, look.ButtonsFontColor);
    SetColour(Label1, QPalette::WindowText, look.TitleColor);
    MsgMemo->SetColor(look.EditsColor);
    // The message colour is fixed and does not follow the look.
    SetColour(MsgMemo, QPalette::Text, kMessageColour);
    update();
}

void TSMsgForm::CloseButClick() { close(); }

void TSMsgForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("system message: show", [this] { FormShow(); });
}

void TSMsgForm::FormShow() { ApplySkin(); }

void TSMsgForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // WA_DeleteOnClose deletes through the event loop, so the closed window lives a little longer;
    // without its name, a search for FormNames::SMsgForm cannot find it.
    setObjectName(QString());
}
