#include "core/ui/DialogKit.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/ui/First.h"
#include "core/client/pub.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QScreen>

namespace dialogkit {

void SetColour(QWidget *w, QPalette::ColorRole role, TColor colour) {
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

TSKForm *MakeFrame(QWidget *window, const QString &caption) {
    auto *frame = new TSKForm(window);
    frame->setObjectName("SKForm1");
    frame->SetCaption(caption);
    frame->SetTitClose(true);
    frame->SetFormResize(false);
    frame->SetLibSource(DM ? DM->SLib : nullptr);
    return frame;
}

void LoadWindowIcon(QWidget *window) {
    const QString iconFile = ProgramPath("Data\\rdvk.ico");
    if (!QFileInfo(iconFile).isFile())
        return;
    const QIcon icon(iconFile);
    if (!icon.isNull())
        window->setWindowIcon(icon);
}

void CentreOnDesktop(QWidget *window) {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = window->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}

QString TrimBlanks(const QString &text) {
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
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString TextToMemoLines(const QString &text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace dialogkit
