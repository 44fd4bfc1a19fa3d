/*
 * Builds the controls shared by the skinned windows and supplies their colours, fonts and text
 * conversions. A window makes its controls through the Make functions, which take the shared style
 * source from the data module, and later copies a TWindowLook onto them. The style source, the
 * skin, the fonts and the country table come from the global DM, which may be null; each use tests
 * it first and then falls back to defaults, a null source or no action.
 */
#include "core/ui/DialogKit.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/ui/First.h"
#include "core/client/pub.h"
#include "platform/memdata/MemTable.h"
#include "platform/vcl/Codec.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

// Returns a fresh snapshot at each call, so a window that must follow changed settings calls it
// again. Without a data module the defaults of TWindowLook come back untouched.
TWindowLook CurrentWindowLook() {
    TWindowLook look;
    if (!DM)
        return look;
    const TSkinSettings &skin = DM->Skin;
    look.FormColor = skin.FormColor;
    look.LabelColor = skin.LabelColor;
    look.ButtonsFontColor = skin.ButtonsFontColor;
    look.TitleColor = skin.TitleColor;
    look.EditsColor = skin.EditsColor;
    look.EditsBorderColor = skin.EditsBorderColor;
    look.BorderWidth = skin.BorderWidth;
    const TFontSettings &font = DM->Font;
    if (!font.FontName.isEmpty())
        look.FontName = QString::fromLatin1(font.FontName);
    // A font file without its sizes leaves them at 0: the windows keep their own sizes then.
    auto size = [](int value, int fallback) { return value > 0 ? value : fallback; };
    look.LabelFontSize = size(font.LabelFontSize, look.LabelFontSize);
    look.ButtonFontSize = size(font.ButtonFontSize, look.ButtonFontSize);
    look.EditFontSize = size(font.EditFontSize, look.EditFontSize);
    look.TitleFontSize = size(font.TitleFontSize, look.TitleFontSize);
    return look;
}

TColor ReadableTextColor(TColor background) {
    // The weights add up to 1000, so luma runs from 0 to 255000 and no division is needed. Grey
    // 0x808080 gives 128 * 1000 = 128000, which just counts as light and gets black text; 0x7F7F7F
    // gives 127000 and gets white.
    const int luma = 299 * ColorR(background) + 587 * ColorG(background) + 114 * ColorB(background);
    return luma >= 128000 ? clBlack : clWhite;
}

namespace dialogkit {

void SetColour(QWidget *w, QPalette::ColorRole role, TColor colour) {
    // Works on a copy of the widget's own palette, so the roles not named here keep their colours.
    QPalette pal = w->palette();
    pal.setColor(role, ToQColor(colour));
    w->setPalette(pal);
}

void SetFont(QWidget *w, const QString &family, int pointSize) {
    QFont f = w->font();
    if (!family.isEmpty())
        f.setFamily(family);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    w->setFont(f);
}

void SetReadableText(QWidget *w, TColor background) {
    const TColor text = ReadableTextColor(background);
    // Both roles are set because edits draw their text with Text, while a drop-down box may draw
    // its choice with ButtonText.
    SetColour(w, QPalette::Text, text);
    SetColour(w, QPalette::ButtonText, text);
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, QRect place) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Labels show texts as they stand: a lobby or user name from the server is never markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

TSKButton *MakeButton(QWidget *parent, const char *name, const QString &caption, QRect place) {
    auto *b = new TSKButton(parent);
    b->setObjectName(name);
    b->SetLibSource(DM ? DM->SLib : nullptr);
    b->SetCaption(caption);
    b->setGeometry(place);
    return b;
}

TSKEdit *MakeEdit(QWidget *parent, const char *name, QRect place) {
    auto *e = new TSKEdit(parent);
    // Unlike the buttons, an edit gets no style source here; its colours come from the window's
    // apply-skin step.
    e->setObjectName(name);
    e->setGeometry(place);
    return e;
}

TSKButton *MakeToolButton(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new TSKButton(parent);
    b->setObjectName(name);
    b->SetLibSource(DM ? DM->SLib : nullptr);
    b->SetCaption(caption);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

TSKPanel *MakePanel(QWidget *parent, const char *name) {
    auto *panel = new TSKPanel(parent);
    panel->setObjectName(name);
    panel->BevelOuter = TBevelCut::bvNone;
    return panel;
}

QAction *MakeAction(QMenu *menu, const char *name, const QString &caption) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void SetCaption(QWidget *window, TSKForm *frame, const QString &caption) {
    window->setWindowTitle(caption);
    frame->SetCaption(caption);
}

TSKForm *MakeFrame(QWidget *window, const QString &caption) {
    auto *frame = new TSKForm(window);
    // The frame is a child of the window, so Qt deletes it together with the window.
    frame->setObjectName("SKForm1");
    SetCaption(window, frame, caption);
    frame->SetTitClose(true);
    frame->SetFormResize(false);
    frame->SetLibSource(DM ? DM->SLib : nullptr);
    return frame;
}

TPasswordPanel MakePasswordPanel(QWidget *parent, const char *editName, QSize size) {
    TPasswordPanel p;
    p.Panel = MakePanel(parent, "PassPanel");
    p.Panel->BevelOuter = TBevelCut::bvRaised;
    p.Panel->BevelInner = TBevelCut::bvLowered;
    p.Panel->resize(size);
    // An explicit hide keeps the panel out of sight when its parent window is shown; it appears
    // only after its own show().
    p.Panel->hide();
    // Label, edit and the two buttons stand 90 pixels high and 160 wide, centred.
    const int left = (size.width() - 160) / 2, top = (size.height() - 90) / 2;
    p.Label = MakeLabel(p.Panel, "Label2", QStringLiteral("Enter Pasword"),
                        QRect(0, top, size.width(), 24));
    p.Label->setAlignment(Qt::AlignCenter);
    p.Edit = MakeEdit(p.Panel, editName, QRect(left, top + 30, 160, 22));
    p.Edit->setEchoMode(QLineEdit::Password);
    p.CloseBut =
        MakeButton(p.Panel, "CloseBut", QStringLiteral("Close"), QRect(left, top + 64, 76, 26));
    // For a 274 by 222 panel, left is 57 and top is 66: the edit starts at y 96, the buttons run
    // from y 130 to 156, and OK spans x 141 to 217, the right end of the 160 pixel column.
    p.OKBut =
        MakeButton(p.Panel, "NOKBut", QStringLiteral("OK"), QRect(left + 84, top + 64, 76, 26));
    return p;
}

void FillCountryBox(QComboBox *box) {
    if (!DM || DM->CountryTable->IsEmpty())
        return;
    const MemTable &countries = *DM->CountryTable;
    const int name = countries.FieldIndex("Name");
    // Cleared before the loop, so a table without a Name field leaves the box empty rather than
    // with old entries.
    box->clear();
    for (int r = 0; name >= 0 && r < countries.RecordCount(); ++r)
        box->addItem(vcl::FromAnsi(countries.Text(r, name)));
    // QComboBox makes the first item added to an empty box current; this takes that choice back.
    box->setCurrentIndex(-1);
}

bool LoadWindowIcon(QWidget *window) {
    const QString iconFile = ProgramPath("Data\\rdvk.ico");
    if (!QFileInfo(iconFile).isFile())
        return false;
    const QIcon icon(iconFile);
    if (icon.isNull())
        return false;
    window->setWindowIcon(icon);
    return true;
}

void CentreOnDesktop(QWidget *window) {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = window->frameGeometry();
        // frameGeometry and move both count the window manager's frame, so the whole window is
        // centred; availableGeometry leaves out the task bar.
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}

QString TrimBlanks(const QString &text) {
    // The second loop stops at first, so a text of blanks alone gives an empty result. For "  a b
    // " first ends at 2 and last at 5, and the inner blank stays.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QByteArray Field(const QString &text) { return logon::WireText(text); }

QString MemoLinesToText(const QString &memoText) {
    QString text = memoText;
    // Expects bare line feeds, as a memo gives them; a CR LF already in the text would become CR
    // CR LF.
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString TextToMemoLines(const QString &text) {
    QString lines = text;
    // The pairs go first: were lone CRs replaced before them, each CR LF would turn into two line
    // breaks. "a\r\nb\rc" becomes three lines.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace dialogkit
