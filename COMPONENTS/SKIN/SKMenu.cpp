/*
 * Measures and paints skinned menus from one TSKMenuLook. Qt asks TSKMenuStyle for sizes and
 * drawing; the style turns each QStyleOptionMenuItem into a TSKMenuItem and hands it, with the
 * look, to the measuring and drawing routines. The style keeps a pointer to the look and no copy,
 * so a changed colour shows at the next paint, and the look must live as long as the style is in
 * use. SetMenuItemEvents puts the style on a menu and its submenus.
 */
#include "COMPONENTS/SKIN/SKMenu.h"

#include "COMPONENTS/SKIN/SKPictures.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

TSKMenuLook::TSKMenuLook() {
    const TColor highlight = FromQColor(QApplication::palette().color(QPalette::Highlight));
    SelectedBorderColor = highlight;
    SelectedColor = highlight;
}

// Writes the two heights directly instead of through their setters, which refuse changes under
// MacOS; through them the MacOS sizes could not be loaded.
void TSKMenuLook::SetUIStyle(TSKUIStyle style) {
    UIStyle = style;
    if (style == TSKUIStyle::Custom)
        return;
    MenuItemHeight = SKThemeInt(style, 19);
    SeparatorHeight = SKThemeInt(style, 20);
    BarColor = SKThemeColor(style, 3);
    BarWidth = SKThemeInt(style, 21);
    Color = SKThemeColor(style, 14);
    SeparatorColor = SKThemeColor(style, 17);
    SelectedBorderColor = SKThemeColor(style, 10);
    SelectedColor = SKThemeColor(style, 11);
    SelectedFontColor = SKThemeColor(style, 12);
    FontColor = SKThemeColor(style, 15);
    BorderColor = SKThemeColor(style, 2);
}

void TSKMenuLook::SetMenuItemHeight(int height) {
    if (UIStyle != TSKUIStyle::MacOS)
        MenuItemHeight = height;
}

void TSKMenuLook::SetSeparatorHeight(int height) {
    if (UIStyle != TSKUIStyle::MacOS)
        SeparatorHeight = height;
}

QFont TSKMenuLook::ItemFont() const {
    QFont f = QApplication::font();
    if (UseSystemFont) {
        GetMenuFont(f);
    } else {
        f.setFamily(FontName);
        // QFont needs a point size above zero, so a FontSize of 0 or -11 becomes 8.
        f.setPointSize(FontSize > 0 ? FontSize : 8);
    }
    return f;
}

void GetMenuFont(QFont &font) { font = QApplication::font("QMenu"); }

int MeasureMenuItemHeight(const TSKMenuLook &look, const TSKMenuItem &item) {
    return item.Caption == QLatin1String("-") ? look.SeparatorHeight : look.MenuItemHeight;
}

int MeasureMenuItemWidth(const TSKMenuLook &look, const TSKMenuItem &item) {
    const QFontMetrics fm(look.ItemFont());
    QString caption = item.Caption;
    // The ampersand marks the mnemonic and is not drawn as a character, so it must not add to the
    // width.
    caption.remove(QLatin1Char('&'));
    // The 40 covers the gaps DrawMenuItem leaves. With a bar of 20, a caption of 60 and a shortcut
    // of 30 the width is 150: the caption runs from 24 to 84 and the shortcut starts at 150 - 30 -
    // 16 = 104, which leaves 20 pixels between them.
    return fm.horizontalAdvance(caption) + fm.horizontalAdvance(item.Shortcut) + look.BarWidth + 40;
}

static void DrawBarAndBackground(QPainter &p, const TSKMenuLook &look, const QRect &r) {
    if (look.BarWidth > 0)
        p.fillRect(QRect(r.left(), r.top(), look.BarWidth, r.height()), ToQColor(look.BarColor));
    p.fillRect(QRect(r.left() + look.BarWidth, r.top(), r.width() - look.BarWidth, r.height()),
               ToQColor(look.Color));
}

// Stretches the top rows of a named picture over r. The row count is cut to the picture's height,
// so 20 rows asked of a picture 12 high use 12; with no picture, r keeps what was painted there
// before.
static void StretchTop(QPainter &p, const QByteArray &name, int rows, const QRect &r) {
    const QImage pic = SKPicture(name);
    if (pic.isNull())
        return;
    p.drawImage(r, pic, QRect(0, 0, pic.width(), std::min(rows, pic.height())));
}

// The menu window's ground outside the items: MacOS items are pictures, the other styles
// show the side bar and the menu colour.
static void DrawMenuGround(QPainter &p, const TSKMenuLook &look, const QRect &r) {
    if (look.UIStyle == TSKUIStyle::MacOS)
        StretchTop(p, "MACOS_MENU_BAR", 20, r);
    else
        DrawBarAndBackground(p, look, r);
}

// Paints in layers: ground, caption, shortcut, check mark, image. A later layer covers an earlier
// one, so the order matters. A separator ends after its ground and line. Both ways out restore the
// painter, whose pen, brush and font are changed here.
void DrawMenuItem(QPainter &p, const TSKMenuLook &look, const QRect &r, const TSKMenuItem &item) {
    const bool mac = look.UIStyle == TSKUIStyle::MacOS;
    // R is one past the last pixel: an item at 0 with width 100 has right() 99 and R 100.
    const int L = r.left(), T = r.top(), R = r.right() + 1;
    p.save();
    if (item.Caption == QLatin1String("-")) {
        if (mac) {
            StretchTop(p, "MACOS_MENU_BAR", 12, r);
        } else {
            DrawBarAndBackground(p, look, r);
            p.setPen(QPen(ToQColor(look.SeparatorColor), 0));
            // a line from (L + bar + 4, T + 2) to R - 2, the end point not drawn
            if (R - 3 >= L + look.BarWidth + 4)
                p.drawLine(L + look.BarWidth + 4, T + 2, R - 3, T + 2);
        }
        p.restore();
        return;
    }
    // A disabled item keeps the ordinary ground even while it is selected.
    if (item.Selected && item.Enabled) {
        if (mac) {
            StretchTop(p, "MACOS_MENU_SELECT", 20, r);
        } else {
            p.fillRect(r, ToQColor(look.SelectedColor));
            p.setPen(QPen(ToQColor(look.SelectedBorderColor), 0));
            p.setBrush(Qt::NoBrush);
            // A stroked rectangle is one pixel wider and higher than its size, so without the -1
            // the right and bottom edges would fall outside the item.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    } else if (mac) {
        StretchTop(p, "MACOS_MENU_BAR", 20, r);
    } else {
        DrawBarAndBackground(p, look, r);
    }
    QFont font = look.ItemFont();
    font.setBold(item.Default);
    p.setFont(font);
    // Disabled is tested first, so grey wins over the selected colour.
    const QColor text = !item.Enabled   ? QColor(128, 128, 128)
                        : item.Selected ? ToQColor(look.SelectedFontColor)
                                        : ToQColor(look.FontColor);
    p.setPen(text);
    p.drawText(QRect(QPoint(L + look.BarWidth + 4, T + 4), QPoint(R - 1, r.bottom())),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
               item.Caption);
    if (!item.Shortcut.isEmpty()) {
        const QFontMetrics fm(font);
        const int w = fm.horizontalAdvance(item.Shortcut);
        p.drawText(QRect(R - w - 16, T + 4, w + 1, r.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.Shortcut);
    }
    const bool hasImage = !item.Image.isNull();
    const QIcon::Mode mode = item.Enabled ? QIcon::Normal : QIcon::Disabled;
    if (item.Checked) {
        if (hasImage) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(L + 2, T + 1, 18, 18)); // stroked: pixels L + 2 to L + 20
            // Fills the 17 by 17 pixels inside the outline. The 16-pixel image is drawn over this
            // at L + 4, so the box has to come first.
            p.fillRect(QRect(QPoint(L + 3, T + 2), QPoint(L + 19, T + 18)),
                       ToQColor(look.SelectedColor));
        } else {
            QImage mark = KeyedImage(SKPicture("MENU_CHECKED"), QPoint(0, 0));
            if (!item.Enabled)
                mark = MakeGrayImage(mark);
            p.drawImage(QPoint(L + 4, T + 3), mark);
        }
    }
    if (hasImage)
        p.drawPixmap(L + 4, T + 3, item.Image.pixmap(16, 16, mode));
    p.restore();
}

// Draws three nested layers. For a rectangle at 0, 0 of 100 by 50, the frame colour takes columns
// 0 to 98 and rows 1 to 48, white takes columns 1 to 97 and rows 2 to 47, and the line colour
// takes row 49, column 99 and the top row from 1.
void DrawMenuWindowFrame(QPainter &p, const QRect &rect, TColor frameColour, TColor lineColour) {
    const int L = rect.left(), T = rect.top(), R = rect.right() + 1, B = rect.bottom() + 1;
    p.save();
    p.setBrush(Qt::NoBrush);
    // A 1-pixel frame on the pixels l to r - 1 and t to b - 1 (a stroked QRect is one pixel
    // wider and higher than its size).
    auto frame = [&](int l, int t, int r, int b, const QColor &c) {
        // A small rectangle leaves no room for the inner frame: at width 3 its left and right
        // edges are both L + 1, and it is left out.
        if (r - l < 1 || b - t < 1)
            return;
        p.setPen(QPen(c, 0));
        p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    };
    frame(L, T + 1, R - 1, B - 1, ToQColor(frameColour));
    frame(L + 1, T + 2, R - 2, B - 2, Qt::white);
    // Each line stops short of its end point, as the top row does at (L, T).
    p.setPen(QPen(ToQColor(lineColour), 0));
    p.drawLine(L, B - 1, R - 1, B - 1);
    p.drawLine(R - 1, B - 1, R - 1, T);
    // In a rectangle one pixel wide the line would run from L to L + 1, outside it.
    if (R - 1 > L)
        p.drawLine(R - 1, T, L + 1, T);
    p.restore();
}

void DrawSubmenuArrow(QPainter &p, const QRect &itemRect, TColor colour) {
    // A solid triangle 4 pixels wide and 7 high, 8 pixels in from the item's right edge.
    const int x = itemRect.right() - 8 - 4, y = itemRect.center().y() - 3;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(colour));
    p.setRenderHint(QPainter::Antialiasing, false);
    // Four columns, each starting one pixel lower and two pixels shorter than the last: heights 7,
    // 5, 3 and 1 make a triangle pointing right.
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(x + i, y + i, 1, 7 - 2 * i), ToQColor(colour));
    p.restore();
}

// QProxyStyle's constructor takes a base style and no parent, so the owner, which then deletes
// this style, is set separately.
TSKMenuStyle::TSKMenuStyle(const TSKMenuLook *look, QObject *owner) : QProxyStyle(), FLook(look) {
    setParent(owner);
}

// Qt passes caption and shortcut as one text with a tab between them: "Open\tCtrl+O" gives "Open"
// and "Ctrl+O". A separator becomes the caption "-", which the measuring and drawing routines test
// for, so an ordinary item with just that text is treated as a separator too.
static TSKMenuItem ItemFromOption(const QStyleOptionMenuItem *mi) {
    TSKMenuItem item;
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        item.Caption = QStringLiteral("-");
        return item;
    }
    const int tab = int(mi->text.indexOf(QLatin1Char('\t')));
    item.Caption = tab >= 0 ? mi->text.left(tab) : mi->text;
    item.Shortcut = tab >= 0 ? mi->text.mid(tab + 1) : QString();
    item.Selected = mi->state & QStyle::State_Selected;
    item.Enabled = mi->state & QStyle::State_Enabled;
    // The checked flag counts only for an item that can be checked.
    item.Checked = mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked;
    item.Default = mi->menuItemType == QStyleOptionMenuItem::DefaultItem;
    item.Image = mi->icon;
    return item;
}

void TSKMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *p,
                               const QWidget *widget) const {
    if (element == CE_MenuItem) {
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const TSKMenuItem item = ItemFromOption(mi);
            DrawMenuItem(*p, *FLook, mi->rect, item);
            // The window system marks an item that opens a submenu with an arrow over the
            // owner-drawn item; so does this style, in the item's font colour.
            if (mi->menuItemType == QStyleOptionMenuItem::SubMenu)
                DrawSubmenuArrow(*p, mi->rect,
                                 item.Selected ? FLook->SelectedFontColor : FLook->FontColor);
            return;
        }
    }
    if (element == CE_MenuEmptyArea) {
        DrawMenuGround(*p, *FLook, option->rect);
        return;
    }
    QProxyStyle::drawControl(element, option, p, widget);
}

void TSKMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                                 const QWidget *widget) const {
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        if (FLook->UIStyle == TSKUIStyle::MacOS)
            DrawMenuGround(*p, *FLook, option->rect);
        else
            p->fillRect(option->rect, ToQColor(FLook->Color));
        if (FLook->FlatMenu)
            DrawMenuWindowFrame(*p, option->rect, FLook->BorderColor,
                                SKThemeColor(FLook->UIStyle, 3));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, p, widget);
}

QSize TSKMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                     const QSize &size, const QWidget *widget) const {
    if (type == CT_MenuItem) {
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const TSKMenuItem item = ItemFromOption(mi);
            // The size Qt proposes is ignored; the heights in the look decide, which keeps items
            // in line with the fixed offsets used in DrawMenuItem.
            return {MeasureMenuItemWidth(*FLook, item), MeasureMenuItemHeight(*FLook, item)};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int TSKMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                              const QWidget *widget) const {
    switch (metric) {
    case PM_MenuPanelWidth:
        // DrawMenuWindowFrame takes up to three pixels on a side: in its 100-pixel example,
        // columns 97, 98 and 99 at the right. A narrower panel would let the items overlap the
        // frame.
        return 3;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int TSKMenuStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const {
    // Zero turns off the blink of a chosen item and the fade as the menu hides.
    if (hint == SH_Menu_FlashTriggeredItem || hint == SH_Menu_FadeOutOnHide)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// A widget's style is not passed on to its submenus, so each one is set in turn; a submenu added
// later needs another call. setStyle does not take ownership, so the style must outlive its use by
// the menus. The test against the menu itself stops an endless recursion when an action points
// back to its own menu.
void SetMenuItemEvents(QMenu *menu, QStyle *style) {
    if (!menu)
        return;
    menu->setStyle(style);
    for (QAction *a : menu->actions())
        if (a->menu() && a->menu() != menu)
            SetMenuItemEvents(a->menu(), style);
}
