// TSKMainMenu: the skinned main menu, shown by the window frame as a bar of flat buttons.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include "COMPONENTS/SKIN/SKMenu.h"

class TSKForm;

class TSKMainMenu : public QObject {
    Q_OBJECT
public:
    // On a window: the window loses any native menu bar and the menu goes to its frame.
    explicit TSKMainMenu(QWidget *owner);
    ~TSKMainMenu() override;

    TSKMenuLook Look;

    bool OwnerDraw() const { return true; }
    void SetOwnerDraw(bool) {}
    TSKUIStyle UIStyle() const { return Look.UIStyle; }
    void SetUIStyle(TSKUIStyle style);
    void SetMenuItemHeight(int height) { Look.SetMenuItemHeight(height); }
    void SetSeparatorHeight(int height) { Look.SetSeparatorHeight(height); }
    bool UseSystemFont() const { return Look.UseSystemFont; }
    void SetUseSystemFont(bool on);

    // A new top-level item with its drop-down menu; the frame's menu bar shows it after
    // RebuildMenuBar (done here when the menu is linked).
    QMenu *AddItem(const QString &caption);
    QList<QMenu *> Items() const;
    void InitItems();
    TSKMenuStyle *MenuStyle() const { return FStyle; }
    TSKForm *Frame() const { return FFrame; }
    void SetFrame(TSKForm *frame) { FFrame = frame; }

private:
    QPointer<QWidget> FOwner;
    QList<QPointer<QMenu>> FItems;
    TSKMenuStyle *FStyle;
    QPointer<TSKForm> FFrame;
};

class TSKMenuBarButton : public QAbstractButton {
    Q_OBJECT
public:
    TSKMenuBarButton(QMenu *menu, QWidget *parent);
    QMenu *Menu() const { return FMenu; }
    bool Hot() const { return FHot; }
    bool Down() const { return FDown; }
    void SetDown(bool down);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QPointer<QMenu> FMenu;
    bool FHot = false;
    bool FDown = false;
};

// The frame's menu bar: one flat button per top-level item, in the menu's order.
class TSKMenuBar : public QWidget {
    Q_OBJECT
public:
    explicit TSKMenuBar(TSKForm *frame);
    void Rebuild(TSKMainMenu *menu);
    QList<TSKMenuBarButton *> Buttons() const { return FButtons; }
    TSKForm *Frame() const { return FFrame; }
    void Relayout();
    // The style the bar draws in: the menu's when there is one, else the source's MTStyle.
    TSKUIStyle DrawStyle() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<TSKForm> FFrame;
    QList<TSKMenuBarButton *> FButtons;
};
