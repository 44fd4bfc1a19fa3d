/*
 * Builds two panels over the same area of the frame's body: a read-only one, visible from the
 * start, and an editable one that ShowOwnInfo raises over it. Showing the window runs FormShow,
 * which applies the skin and fills the country list, so ShowOwnInfo has to come after show() for
 * its country position to be found. The editable panel's button checks the input, sends one
 * SetInfo command built from the fields and closes the window; the other button just closes it.
 */
#include "windows/Info.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/net/ComClient.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

using namespace dialogkit;

namespace info {

bool OwnInfoComplete(const QString &name, const QString &password) {
    return !name.isEmpty() && !password.isEmpty();
}

// ownName and countryCode are already bytes and go in unchanged; the other values pass through
// Field. The about text first goes through MemoLinesToText, the counterpart of the TextToMemoLines
// call that fills the memo.
QByteArray SetInfoCommand(const QByteArray &ownName, const QString &name,
                          const QByteArray &countryCode, const QString &sex, const QString &age,
                          const QString &password, const QString &about) {
    return Cmd::MakeSetInfo(ownName, Field(name), countryCode, Field(sex), Field(age),
                            Field(password), Field(MemoLinesToText(about)));
}

} // namespace info

namespace {

constexpr int kWidth = 278;
constexpr int kHeight = 240;
constexpr int kCaptionX = 10, kCaptionW = 70, kValueX = 84, kValueW = 178;
constexpr int kButtonW = 80, kButtonH = 24;

using dialogkit::MakePanel;

// Not editable, so the box's text is one of its list entries or empty; MyButClick relies on this
// when it looks the country up by its text.
TSKComboBox *MakeBox(QWidget *parent, const char *name, QRect place) {
    auto *box = new TSKComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setGeometry(place);
    return box;
}

TSKMemo *MakeMemo(QWidget *parent, const char *name) {
    auto *memo = new TSKMemo(parent);
    memo->setObjectName(name);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

} // namespace

TInfoForm::TInfoForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::InfoForm);
    // close() also deletes the object, so the window has to live on the heap and must not be used
    // through a plain pointer after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    LoadWindowIcon(this);
    CentreOnDesktop(this);

    Frame = MakeFrame(this, QStringLiteral("Info"));
    QWidget *body = Frame->Body();

    SKPanel1 = MakePanel(body, "SKPanel1");
    int y = 8;
    // Puts a caption at the current y, then moves y down by step. A step of 0 keeps y for the
    // field that shares the row.
    auto row = [&](QWidget *parentPanel, const char *captionName, const QString &caption,
                   int step) {
        QLabel *l =
            MakeLabel(parentPanel, captionName, caption, QRect(kCaptionX, y, kCaptionW, 20));
        y += step;
        return l;
    };
    // Has to run before row() for the same line, since row() moves y on: the name pair stands at
    // 8, country at 30, gender at 52, age at 74 and the memo at 96.
    auto valueLabel = [&](const char *name) {
        QLabel *l = MakeLabel(SKPanel1, name, QString(), QRect(kValueX, y, kValueW, 20));
        // A text longer than the label is cut at its edge, never drawn over its neighbours.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    NameLabel = valueLabel("NameLabel");
    NameTLabel = row(SKPanel1, "NameTLabel", QStringLiteral("Name:"), 22);
    CountryLabel = valueLabel("CountryLabel");
    CountryTLabel = row(SKPanel1, "CountryTLabel", QStringLiteral("Country:"), 22);
    SexLabel = valueLabel("SexLabel");
    SexTLabel = row(SKPanel1, "SexTLabel", QStringLiteral("Gender:"), 22);
    AgeLabel = valueLabel("AgeLabel");
    AgeTLabel = row(SKPanel1, "AgeTLabel", QStringLiteral("Age:"), 22);
    Label7 = row(SKPanel1, "Label7", QStringLiteral("About:"), 0);
    AboutMemo1 = MakeMemo(SKPanel1, "AboutMemo1");
    AboutMemo1->setReadOnly(true);
    AboutMemo1->setGeometry(kValueX, y, kValueW, 60);
    OKBut = MakeButton(SKPanel1, "OKBut", QStringLiteral("OK"), QRect(0, 0, kButtonW, kButtonH));

    MyPanel = MakePanel(body, "MyPanel");
    y = 6;
    constexpr int step = 24;
    Label1 = row(MyPanel, "Label1", QStringLiteral("Name:"), 0);
    NameEdit = MakeEdit(MyPanel, "NameEdit", QRect(kValueX, y, kValueW, 20));
    NameEdit->setReadOnly(true);
    y += step;
    Label2 = row(MyPanel, "Label2", QStringLiteral("Country:"), 0);
    CountryBox = MakeBox(MyPanel, "CountryBox", QRect(kValueX, y, kValueW, 20));
    y += step;
    Label3 = row(MyPanel, "Label3", QStringLiteral("Gender:"), 0);
    SexBox = MakeBox(MyPanel, "SexBox", QRect(kValueX, y, kValueW, 20));
    // The blank entry makes position 0 mean no gender given, 1 Male and 2 Female. ShowOwnInfo
    // takes sexIndex in this order, and the chosen word itself is sent.
    SexBox->addItems({QString(), QStringLiteral("Male"), QStringLiteral("Female")});
    y += step;
    Label4 = row(MyPanel, "Label4", QStringLiteral("Age:"), 0);
    AgeEdit = MakeEdit(MyPanel, "AgeEdit", QRect(kValueX, y, 60, 20));
    y += step;
    Label5 = row(MyPanel, "Label5", QStringLiteral("Password:"), 0);
    PassEdit = MakeEdit(MyPanel, "PassEdit", QRect(kValueX, y, kValueW, 20));
    PassEdit->setEchoMode(QLineEdit::Password);
    y += step;
    Label6 = row(MyPanel, "Label6", QStringLiteral("About:"), 0);
    AboutMemo = MakeMemo(MyPanel, "AboutMemo");
    AboutMemo->setGeometry(kValueX, y, kValueW, 40);
    MyBut = MakeButton(MyPanel, "MyBut", QStringLiteral("OK"), QRect(0, 0, kButtonW, kButtonH));
    MyPanel->setVisible(false);

    connect(OKBut, &QAbstractButton::clicked, this,
            GuardedSlot("information window: OK", this, &TInfoForm::OKButClick));
    connect(MyBut, &QAbstractButton::clicked, this,
            GuardedSlot("information window: own OK", this, &TInfoForm::MyButClick));
    // Installed last, because the filter leads to PlacePanels, which uses both panels, memos and
    // buttons; a resize handled before they exist would go through null pointers.
    body->installEventFilter(this);
    PlacePanels();
}

TInfoForm::~TInfoForm() = default;

void TInfoForm::SetFrameCaption(const QString &caption) { Frame->SetCaption(caption); }

void TInfoForm::ShowUserInfo(const QString &name, const QString &countryName, const QString &sex,
                             const QString &age, const QString &about) {
    NameLabel->setText(name);
    CountryLabel->setText(countryName);
    SexLabel->setText(sex);
    AgeLabel->setText(age);
    AboutMemo1->setPlainText(TextToMemoLines(about));
}

// Overwrites what was typed before. With the three gender entries, sexIndex 2 chooses Female,
// while 3 or -1 falls back to the blank entry 0. While the country list is still empty, every
// countryIndex ends as -1.
void TInfoForm::ShowOwnInfo(const QString &name, int countryIndex, int sexIndex, const QString &age,
                            const QString &about, const QString &password) {
    NameEdit->setText(name);
    // A position the list does not have chooses nothing.
    CountryBox->setCurrentIndex(
        countryIndex >= 0 && countryIndex < CountryBox->count() ? countryIndex : -1);
    SexBox->setCurrentIndex(sexIndex >= 0 && sexIndex < SexBox->count() ? sexIndex : 0);
    AgeEdit->setText(age);
    AboutMemo->setPlainText(TextToMemoLines(about));
    PassEdit->setText(password);
    PlacePanels();
    MyPanel->show();
    MyPanel->raise();
}

void TInfoForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TInfoForm::ApplySkin(const TWindowLook &look) {
    for (QLabel *l : {Label1, Label2, Label3, Label4, Label5, Label6, Label7, NameTLabel,
                      CountryTLabel, SexTLabel, AgeTLabel})
        SetColour(l, QPalette::WindowText, look.LabelColor);
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    for (TSKPanel *panel : {SKPanel1, MyPanel})
        panel->SetColor(look.FormColor);
    for (TSKButton *b : {OKBut, MyBut}) {
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
        SetFont(b, look.FontName, look.ButtonFontSize);
    }
    for (TSKEdit *e : {NameEdit, AgeEdit, PassEdit}) {
        e->SetColor(look.EditsColor);
        SetReadableText(e, look.EditsColor);
    }
    for (TSKComboBox *box : {CountryBox, SexBox}) {
        box->SetColor(look.EditsColor);
        SetReadableText(box, look.EditsColor);
    }
    // The element type is spelt out because the widgets have different classes, from which a bare
    // brace list can't deduce one.
    for (QWidget *w :
         std::initializer_list<QWidget *>{NameEdit, AgeEdit, SexBox, CountryBox, NameTLabel,
                                          CountryTLabel, SexTLabel, AgeTLabel})
        SetFont(w, look.FontName, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{NameEdit, AgeEdit, CountryBox, SexBox})
        SetFont(w, QString(), look.EditFontSize);
    // The skin gives the value labels no colour of their own: they take one that reads on the
    // window's colour.
    for (QLabel *l : {NameLabel, CountryLabel, SexLabel, AgeLabel}) {
        SetColour(l, QPalette::WindowText, ReadableTextColor(look.FormColor));
        SetFont(l, QString(), look.LabelFontSize);
    }
    update();
}

// Qt defers the deletion to the event loop, so the button whose click runs this still exists when
// the slot returns.
void TInfoForm::OKButClick() { close(); }

// With the name or password missing, the window stays open with its entries. Otherwise it closes
// even when no connection is active, and then nothing is sent.
void TInfoForm::MyButClick() {
    if (!info::OwnInfoComplete(NameEdit->text(), PassEdit->text())) {
        vcl::ShowInformation(QStringLiteral("Please fill all fields!"));
        return;
    }
    if (DM && DM->MainClient->Active()) {
        // The box holds names while the command takes a code, so the text is looked up in the
        // country table. With nothing chosen (index -1) the code is empty.
        const QByteArray country =
            CountryBox->currentIndex() >= 0
                ? CountryCodeFromName(*DM->CountryTable, Field(CountryBox->currentText()))
                : QByteArray();
        DM->SendCommand(info::SetInfoCommand(DM->OwnName, NameEdit->text(), country,
                                             SexBox->currentText(), AgeEdit->text(),
                                             PassEdit->text(), AboutMemo->toPlainText()));
    }
    close();
}

void TInfoForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("information window: show", [this] { FormShow(); });
}

void TInfoForm::FormShow() {
    ApplySkin();
    // The list's positions are the table's: the dispatcher chooses the country by its row.
    dialogkit::FillCountryBox(CountryBox);
}

// The object outlives close() until its deferred deletion; without its name, a search by object
// name no longer finds the closing window.
void TInfoForm::closeEvent(QCloseEvent *event) {
    event->accept();
    setObjectName(QString()); // clears the global reference
}

bool TInfoForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Frame->Body() && event->type() == QEvent::Resize)
        PlacePanels();
    return QWidget::eventFilter(watched, event);
}

// The button keeps 8 below it and 6 above it. In a body 200 high it stands at 168, so the memo at
// y 96 gets 168 - 6 - 96 = 66 and the one at y 126 gets 36. In a body 185 high the latter would
// get 21 and is held at 24.
void TInfoForm::PlacePanels() {
    const QRect area = Frame->Body()->rect();
    SKPanel1->setGeometry(area);
    MyPanel->setGeometry(area);
    const int buttonTop = area.height() - kButtonH - 8;
    const int buttonLeft = (area.width() - kButtonW) / 2;
    OKBut->move(buttonLeft, buttonTop);
    MyBut->move(buttonLeft, buttonTop);
    for (TSKMemo *memo : {AboutMemo1, AboutMemo})
        memo->resize(memo->width(), std::max(24, buttonTop - 6 - memo->y()));
}
