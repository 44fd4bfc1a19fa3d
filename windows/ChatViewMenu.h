// The chat view's right-click menu ChPopupMenu: "Select" puts the last selection (shortened) into
// the composer, "Copy" puts the selected text on the clipboard, "Copy ShortCut" the link or
// selection remembered at the last right-click. Text only reaches the clipboard.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class TSKMemo;
class ThtmlLite;

class TChatViewMenu : public QObject {
    Q_OBJECT
public:
    // privateCopy: the private window's menu opens 26 pixels below the pointer, and only when
    // the right-click found a link or a selection (the others: 16 pixels, always).
    TChatViewMenu(ThtmlLite *view, TSKMemo *composer, bool privateCopy, QObject *parent);
    ~TChatViewMenu() override;

    QMenu *ChPopupMenu = nullptr;
    QAction *Select1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *CopyShortCut1 = nullptr;

    // A mouse button let go over the view (viewport coordinates); only the right one counts.
    void ChMemoMouseUp(Qt::MouseButton button, const QPoint &point);
    void Copy1Click();
    void CopyShortCut1Click();
    void Select1Click();

    const QString &Remembered() const { return FRemembered; }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The menu has no parent widget: the window's key preview (Esc closes the window) stays
    // out of it.
    std::unique_ptr<QMenu> FMenu;
    QPointer<ThtmlLite> FView;
    QPointer<TSKMemo> FComposer;
    bool FPrivate = false;
    QString FRemembered;
};
