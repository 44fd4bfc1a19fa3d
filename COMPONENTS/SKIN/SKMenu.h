// Drawing of the skinned menus: the look shared by the main menu and the context menus, the
// item and window-frame routines, and the style that hands them to every (sub)menu.
#pragma once

#include <QFont>
#include <QIcon>
#include <QProxyStyle>
#include <QRect>
#include <QString>

#include "COMPONENTS/SKIN/SKPublic.h"
#include "COMPONENTS/SKIN/SKThemes.h"

class QMenu;

// The colours, sizes and font of a menu.
struct TSKMenuLook {
    TSKUIStyle UIStyle = TSKUIStyle::DeepBlue;
    int MenuItemHeight = 21;
    int SeparatorHeight = 21;
    int BarWidth = 0;
    TColor BarColor = 0;
    TColor Color = clWhite;
    TColor SeparatorColor = clGray;
    TColor SelectedBorderColor = 0;
    TColor SelectedColor = 0;
    TColor SelectedFontColor = clWhite;
    TColor FontColor = clWhite;
    TColor BorderColor = clBlack;
    bool FlatMenu = true;
    QString FontName = QStringLiteral("MS Sans Serif");
    int FontSize = 8;
    int FontCharset = 1;
    bool UseSystemFont = true;

    TSKMenuLook();
    // Colours and sizes from the theme table; Custom changes nothing but the style.
    void SetUIStyle(TSKUIStyle style);
    // Ignored while the style is MacOS.
    void SetMenuItemHeight(int height);
    void SetSeparatorHeight(int height);
    QFont ItemFont() const;
};

// The system's menu font; the font stays as it was when there is none.
void GetMenuFont(QFont &font);

struct TSKMenuItem {
    QString Caption;  // "-" for a separator
    QString Shortcut; // shown at the right
    bool Selected = false;
    bool Enabled = true;
    bool Checked = false;
    bool Default = false;
    QIcon Image; // the item's image from the menu's image list, if any
};

int MeasureMenuItemHeight(const TSKMenuLook &look, const TSKMenuItem &item);
int MeasureMenuItemWidth(const TSKMenuLook &look, const TSKMenuItem &item);
void DrawMenuItem(QPainter &p, const TSKMenuLook &look, const QRect &rect, const TSKMenuItem &item);
// The flat frame of a menu window on its rectangle (right and bottom exclusive).
void DrawMenuWindowFrame(QPainter &p, const QRect &rect, TColor frameColour, TColor lineColour);
// The arrow of an item that opens a submenu, at the item's right end.
void DrawSubmenuArrow(QPainter &p, const QRect &itemRect, TColor colour);

// The style given to a menu and all its submenus; it reads the look it points to.
class TSKMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit TSKMenuStyle(const TSKMenuLook *look, QObject *owner);
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *p,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                       const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;

private:
    const TSKMenuLook *FLook;
};

// Gives the menu and every submenu at every depth the style.
void SetMenuItemEvents(QMenu *menu, QStyle *style);
