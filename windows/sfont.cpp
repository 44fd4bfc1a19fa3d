/*
 * Lets the user pick a chat font from the scalable fonts installed and pushes it to the open chat
 * windows. Each show event refills the font box, selects the font held in DM and takes the current
 * skin. Applying stores the name in DM, then hands it to the main form and to the windows listed
 * in DM's chat and message tables, and closes the dialog. The dialog is found by its object name,
 * so at most one is reused through ShowSFontForm, and closing gives that name up.
 */
#include "windows/sfont.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "core/client/Data.h"
#include "core/wire/Guard.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"
#include "core/ui/DialogKit.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>

using namespace dialogkit;

namespace sfont {

// Bitmap-only families and the platform's private ones are left out.
QStringList ScalableFontNames() {
    QStringList names;
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family) && QFontDatabase::isSmoothlyScalable(family))
            names.append(family);
    return names;
}

// Compares without regard to case, so "arial" finds "Arial"; the first match wins and -1 means the
// name is not listed.
int FontIndex(const QStringList &names, const QString &name) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace sfont

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 132;

void SetComposerFont(const QString &componentName, const QString &fontName) {
    if (auto *window = FindWindow<IChatFontWindow>(componentName))
        window->SetComposerFontName(fontName);
}

// Every window named in a registry table's FormName column.
void SetComposerFonts(const MemTable &registry, const QString &fontName) {
    const int field = registry.FieldIndex("FormName");
    // A negative field index, meaning no FormName column, ends the loop before any row is read.
    for (int r = 0; field >= 0 && r < registry.RecordCount(); ++r) {
        const QByteArray name = registry.Text(r, field);
        if (!name.isEmpty())
            SetComposerFont(vcl::FromAnsi(name), fontName);
    }
}

} // namespace

TSFontForm::TSFontForm(QWidget *parent) : QWidget(parent) {
    setObjectName(FormNames::SFontForm);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    LoadWindowIcon(this);
    CentreOnDesktop(this);

    Frame = MakeFrame(this, QStringLiteral("Font Selection"));
    QWidget *body = Frame->Body();
    // With w at 256, the buttons span 64 to 148 and 160 to 244, leaving the same 12 pixel margin
    // on the right as the label and box have.
    const int w = kWidth - 4;
    Label1 = MakeLabel(body, "Label1", QStringLiteral("Select Font"), QRect(12, 6, w - 24, 20));
    FontBox = new TSKComboBox(body);
    FontBox->setObjectName("FontBox");
    FontBox->setEditable(false);
    FontBox->setGeometry(12, 30, w - 24, 22);
    CloseBut = MakeButton(body, "CloseBut", QStringLiteral("CLOSE"), QRect(w - 192, 64, 84, 24));
    OkBut = MakeButton(body, "OkBut", QStringLiteral("Apply"), QRect(w - 96, 64, 84, 24));
    connect(CloseBut, &QAbstractButton::clicked, this,
            GuardedSlot("font dialog: close", this, &TSFontForm::CloseButClick));
    connect(OkBut, &QAbstractButton::clicked, this,
            GuardedSlot("font dialog: apply", this, &TSFontForm::OkButClick));
}

TSFontForm::~TSFontForm() = default;

void TSFontForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

void TSFontForm::ApplySkin(const TWindowLook &look) {
    Frame->SetBWidth(look.BorderWidth);
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    for (TSKButton *b : {CloseBut, OkBut})
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
    SetColour(Label1, QPalette::WindowText, look.TitleColor);
    FontBox->SetBorderColor(look.EditsBorderColor);
    SetReadableText(FontBox, FontBox->Color());
    update();
}

void TSFontForm::CloseButClick() { close(); }

void TSFontForm::OkButClick() {
    // With nothing chosen the dialog stays open and the stored font is untouched.
    if (FontBox->currentIndex() < 0 || FontBox->currentText().isEmpty())
        return;
    const QString fontName = FontBox->currentText();
    if (DM) {
        DM->ChatFontName = Field(fontName);
        SetComposerFont(FormNames::MainForm, fontName);
        SetComposerFonts(*DM->ChatFormTable, fontName);
        SetComposerFonts(*DM->MsgFormTable, fontName);
    }
    close();
}

void TSFontForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("font dialog: show", [this] { FormShow(); });
}

void TSFontForm::FormShow() {
    const QStringList names = sfont::ScalableFontNames();
    FontBox->clear();
    FontBox->addItems(names);
    // A stored font that is not in the list gives -1, which leaves the box without a selection.
    FontBox->setCurrentIndex(DM ? sfont::FontIndex(names, vcl::FromAnsi(DM->ChatFontName)) : -1);
    ApplySkin();
}

void TSFontForm::closeEvent(QCloseEvent *event) {
    event->accept();
    // Deletion on close is deferred, so without this a call to ShowSFontForm before then could
    // find the dying form instead of creating a new one.
    setObjectName(QString()); // clears the global reference
}

TSFontForm *ShowSFontForm() {
    auto *form = vcl::FindFormAs<TSFontForm>(FormNames::SFontForm);
    if (!form)
        form = new TSFontForm;
    vcl::ShowRestoreAndRaise(form);
    return form;
}
