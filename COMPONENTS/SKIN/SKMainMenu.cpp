/*
 * Connects a list of drop-down menus to the frame that shows them as a bar. The menu object owns
 * the look and the item list; on a change it asks the frame to rebuild the bar, which creates one
 * button per item. A button opens its menu and paints itself in the bar's current style, or not at
 * all while the frame has no style source.
 */
#include "COMPONENTS/SKIN/SKMainMenu.h"

#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPictures.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

TSKMainMenu::TSKMainMenu(QWidget *owner)
    : QObject(owner), FOwner(owner), FStyle(new TSKMenuStyle(&Look, this)) {
    // Values after creation, then the owner window's style.
    Look.SelectedFontColor = clWhite;
    Look.FontColor = clWhite;
    Look.SetUIStyle(GetOwnerUIStyle(owner));
    if (owner && owner->isWindow()) {
        if (auto *mw = qobject_cast<QMainWindow *>(owner))
            mw->setMenuWidget(nullptr); // no native menu bar
        // Only a frame that is already a child of the window is found here; one created later has
        // to be given the menu through SetMenu.
        for (QObject *child : owner->children())
            if (auto *frame = qobject_cast<TSKForm *>(child)) {
                frame->SetMenu(this);
                break;
            }
    }
}

TSKMainMenu::~TSKMainMenu() {
    if (FFrame)
        FFrame->MenuDestroyed();
}

void TSKMainMenu::SetUIStyle(TSKUIStyle style) { Look.SetUIStyle(style); }

void TSKMainMenu::SetUseSystemFont(bool on) {
    Look.UseSystemFont = on;
    if (FFrame)
        FFrame->ApplyMenuFont();
}

QMenu *TSKMainMenu::AddItem(const QString &caption) {
    auto *menu = new QMenu(caption, FOwner);
    FItems.append(menu);
    SetMenuItemEvents(menu, FStyle);
    // Rebuilding replaces all the bar's buttons, so pointers to them do not survive an added item.
    if (FFrame)
        FFrame->RebuildMenuBar();
    return menu;
}

// Entries that read as null are left out, so callers can use each returned menu without a check.
QList<QMenu *> TSKMainMenu::Items() const {
    QList<QMenu *> out;
    for (const auto &m : FItems)
        if (m)
            out.append(m);
    return out;
}

void TSKMainMenu::InitItems() {
    for (QMenu *m : Items())
        SetMenuItemEvents(m, FStyle);
}

TSKMenuBarButton::TSKMenuBarButton(QMenu *menu, QWidget *parent)
    : QAbstractButton(parent), FMenu(menu) {
    setText(menu ? menu->title() : QString());
    setFocusPolicy(Qt::NoFocus);
    if (menu)
        connect(menu, &QMenu::aboutToHide, this, [this] { SetDown(false); });
    // popup returns at once, and isDown ends with the mouse release while the menu may still be
    // open. FDown therefore keeps the pressed look until the menu's aboutToHide clears it.
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (!FMenu)
            return;
        SetDown(true);
        FMenu->popup(mapToGlobal(QPoint(0, height())));
    });
}

void TSKMenuBarButton::SetDown(bool down) {
    FDown = down;
    update();
}

QSize TSKMenuBarButton::sizeHint() const {
    const QFontMetrics fm(font());
    QString caption = text();
    // The mnemonic marks take no room when drawn: "&File" is measured as "File", plus 14 pixels of
    // padding.
    caption.remove(QLatin1Char('&'));
    return {fm.horizontalAdvance(caption) + 14, parentWidget() ? parentWidget()->height() : 22};
}

void TSKMenuBarButton::enterEvent(QEnterEvent *e) {
    QAbstractButton::enterEvent(e);
    FHot = true;
    update();
}

void TSKMenuBarButton::leaveEvent(QEvent *e) {
    QAbstractButton::leaveEvent(e);
    FHot = false;
    update();
}

void TSKMenuBarButton::paintEvent(QPaintEvent *) {
    auto *bar = qobject_cast<TSKMenuBar *>(parentWidget());
    TSKForm *frame = bar ? bar->Frame() : nullptr;
    if (!frame || !frame->LibSource())
        return;
    const TSKUIStyle style = bar->DrawStyle();
    QPainter p(this);
    p.setFont(font());
    const bool pressed = FDown || isDown();
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (!(FHot || pressed)) {
        // The bar's background shows through; the caption as the platform draws it.
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(rect(), flags, text());
        return;
    }
    if (style == TSKUIStyle::MacOS) {
        const QImage sel = SKPicture("MACOS_MENU_SELECT");
        if (!sel.isNull())
            p.drawImage(rect(), sel);
        p.setPen(ToQColor(SKThemeColor(style, 12)));
        p.drawText(rect(), flags, text());
        return;
    }
    // A pressed button gives up its last two columns to a black strip. At width 60 the fill covers
    // x = 0 to 57 and the strip x = 58 and 59; the text area starts 2 pixels further right.
    QRect r = rect();
    if (pressed)
        r.setRight(r.right() - 2);
    p.fillRect(r, ToQColor(SKThemeColor(style, 11)));
    p.setPen(QPen(ToQColor(SKThemeColor(style, 10)), 0));
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height,
    // hence the smaller rectangle.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QRect t = r;
    if (pressed)
        t.setLeft(t.left() + 2);
    t.setTop(t.top() + 2);
    p.setPen(ToQColor(SKThemeColor(style, 12)));
    p.drawText(t, flags, text());
    if (pressed)
        p.fillRect(QRect(r.right() + 1, r.top(), 2, r.height()), Qt::black);
}

TSKMenuBar::TSKMenuBar(TSKForm *frame) : QWidget(frame), FFrame(frame) {}

// The menu's style wins over the style source's. The frame's paintEvent brings the two together,
// so they can differ until the next paint.
TSKUIStyle TSKMenuBar::DrawStyle() const {
    if (FFrame && FFrame->Menu())
        return FFrame->Menu()->UIStyle();
    if (FFrame && FFrame->LibSource())
        return FFrame->LibSource()->MTStyle();
    return TSKUIStyle::DeepBlue;
}

void TSKMenuBar::Rebuild(TSKMainMenu *menu) {
    qDeleteAll(FButtons);
    FButtons.clear();
    if (menu)
        for (QMenu *item : menu->Items()) {
            auto *b = new TSKMenuBarButton(item, this);
            b->setFont(font());
            b->show();
            FButtons.append(b);
        }
    Relayout();
}

// Button widths come from the captions in the bar's font, so this has to run after a font change,
// as ApplyMenuFont does.
void TSKMenuBar::Relayout() {
    int x = 0;
    for (TSKMenuBarButton *b : FButtons) {
        b->setFont(font());
        const int w = b->sizeHint().width();
        b->setGeometry(x, 0, w, height());
        x += w;
    }
}

void TSKMenuBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const TColor colour = FFrame ? FFrame->Color() : clSilver;
    p.fillRect(rect(), ToQColor(colour));
    if (FFrame && FFrame->LibSource() && DrawStyle() == TSKUIStyle::MacOS) {
        const QImage bar = SKPicture("MACOS_MENU_BAR");
        if (!bar.isNull())
            p.drawImage(rect(), bar);
    }
}
