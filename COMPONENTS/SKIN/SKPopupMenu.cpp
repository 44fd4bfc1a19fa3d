/*
 * Gives a QMenu its own Look, which its menu style reaches through a pointer, and repaints when
 * the UI style changes.
 */
#include "COMPONENTS/SKIN/SKPopupMenu.h"

TSKPopupMenu::TSKPopupMenu(QWidget *owner) : QMenu(owner), FStyle(new TSKMenuStyle(&Look, this)) {
    if (owner)
        Look.BarColor = FromQColor(owner->window()->palette().color(QPalette::Window));
    InitItems();
}

void TSKPopupMenu::SetUIStyle(TSKUIStyle style) {
    Look.SetUIStyle(style);
    update();
}

void TSKPopupMenu::InitItems() { SetMenuItemEvents(this, FStyle); }
