/*
 * Opens a right-click menu over the chat view and carries out its three entries. A filter on the
 * view's viewport passes mouse releases to ChMemoMouseUp, which remembers the link or selection it
 * finds and opens the menu. Later, CopyShortCut1Click uses that remembered text, Copy1Click the
 * selection as it then is, and Select1Click the caption made from the last selection. The view and
 * the composer are held as QPointers and tested before use, since either may be destroyed first.
 */
#include "windows/ChatViewMenu.h"

#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/ChatLinks.h"
#include "core/client/pub.h"
#include "core/wire/Guard.h"
#include "platform/htmlview/HtmlLite.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>

TChatViewMenu::TChatViewMenu(ThtmlLite *view, TSKMemo *composer, bool privateCopy,
                             QObject *parent)
    : QObject(parent), FView(view), FComposer(composer), FPrivate(privateCopy) {
    setObjectName("ChatViewMenu");
    FMenu = std::make_unique<QMenu>();
    ChPopupMenu = FMenu.get();
    ChPopupMenu->setObjectName("ChPopupMenu");
    Select1 = ChPopupMenu->addAction(QStringLiteral("Select"));
    Select1->setObjectName("Select1");
    ChPopupMenu->addSeparator();
    Copy1 = ChPopupMenu->addAction(QStringLiteral("Copy"));
    Copy1->setObjectName("Copy1");
    CopyShortCut1 = ChPopupMenu->addAction(QStringLiteral("Copy ShortCut"));
    CopyShortCut1->setObjectName("CopyShortCut1");
    connect(Select1, &QAction::triggered, this,
            [this] { GuardHandler("chat view menu: select", [this] { Select1Click(); }); });
    connect(Copy1, &QAction::triggered, this,
            [this] { GuardHandler("chat view menu: copy", [this] { Copy1Click(); }); });
    connect(CopyShortCut1, &QAction::triggered, this, [this] {
        GuardHandler("chat view menu: copy shortcut", [this] { CopyShortCut1Click(); });
    });
    // A scroll area gets its mouse events through its viewport, so the filter sits there and the
    // positions are viewport coordinates.
    if (view)
        view->viewport()->installEventFilter(this);
}

TChatViewMenu::~TChatViewMenu() = default;

bool TChatViewMenu::eventFilter(QObject *watched, QEvent *event) {
    if (FView && watched == FView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::MouseButton button = mouse->button();
        const QPoint at = mouse->position().toPoint();
        GuardHandler("chat view menu: mouse up", [&] { ChMemoMouseUp(button, at); });
    }
    return QObject::eventFilter(watched, event);
}

void TChatViewMenu::ChMemoMouseUp(Qt::MouseButton button, const QPoint &point) {
    if (button != Qt::RightButton || !FView)
        return;
    // A link goes before a selection. It leaves the caption of Select1 alone, so that entry still
    // offers the selection found earlier. When neither is there, FRemembered also keeps its old
    // text.
    bool found = false;
    const QString link = FView->LinkAt(point);
    if (!link.isEmpty()) {
        FRemembered = link;
        found = true;
    } else if (FView->HasSelection()) {
        FRemembered = FView->SelectedText();
        // The menu would take a "&" of the caption for a shortcut mark.
        QString caption = ShortenPath(FRemembered);
        caption.replace(u'&', QStringLiteral("&&"));
        Select1->setText(caption);
        found = true;
    }
    if (FPrivate && !found)
        return;
    const QPoint global = FView->viewport()->mapToGlobal(point);
    ChPopupMenu->popup(global + QPoint(0, FPrivate ? 26 : 16));
}

void TChatViewMenu::Copy1Click() {
    if (!FView || !FView->HasSelection())
        return;
    QApplication::clipboard()->setText(ChatLinks::CopiedText(FView->SelectedText()));
}

void TChatViewMenu::CopyShortCut1Click() {
    if (!FRemembered.isEmpty())
        QApplication::clipboard()->setText(FRemembered);
}

void TChatViewMenu::Select1Click() {
    if (!FComposer)
        return;
    // The caption as shown: without the menu's marks.
    QString caption = Select1->text();
    // The doubled marks are parked as a control character while a single leading mark is removed:
    // "a&&b" becomes "a\x01b" and then "a&b".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    if (caption.startsWith(u'&'))
        caption.remove(0, 1);
    caption.replace(u'\x01', u'&');
    FComposer->setPlainText(FComposer->toPlainText() + u' ' + caption + u' ');
    // setPlainText puts the caret back at the start, so it is moved behind the inserted text for
    // further typing.
    QTextCursor end = FComposer->textCursor();
    end.movePosition(QTextCursor::End);
    FComposer->setTextCursor(end);
}
