// TSKPopupMenu: the skinned context menu.
#pragma once

#include <QMenu>

#include "COMPONENTS/SKIN/SKMenu.h"

class TSKPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TSKPopupMenu(QWidget *owner = nullptr);

    TSKMenuLook Look;

    bool OwnerDraw() const { return true; }
    void SetOwnerDraw(bool) {}
    TSKUIStyle UIStyle() const { return Look.UIStyle; }
    void SetUIStyle(TSKUIStyle style);
    void SetMenuItemHeight(int height) { Look.SetMenuItemHeight(height); }
    void SetSeparatorHeight(int height) { Look.SetSeparatorHeight(height); }
    // Items added after this are drawn by the platform until it runs again.
    void InitItems();
    TSKMenuStyle *MenuStyle() const { return FStyle; }

private:
    TSKMenuStyle *FStyle;
};
