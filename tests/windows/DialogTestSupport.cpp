/*
 * Looks for layout faults in a window by comparing rectangles, and returns each fault as a line of
 * text for a test to print. The shown, named controls are first collected from the skin frame's
 * body, or from the window itself when it has no such frame. Each is then checked for lying inside
 * that area and for room for its text, and pairs on the same parent are checked for overlap.
 * Nothing is changed or kept between calls.
 */
#include "tests/windows/DialogTestSupport.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace dialogtest {

namespace {

// The controls a user sees: labels, buttons, edits, boxes and memos, without the parts of a
// box or a memo.
bool IsControl(QWidget *w) {
    const bool control = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                         qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                         qobject_cast<QAbstractScrollArea *>(w);
    if (!control)
        return false;
    // The climb starts at the parent, so a combo box or memo counts itself, while the line edit or
    // viewport inside it does not.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QComboBox *>(up) || qobject_cast<QAbstractScrollArea *>(up))
            return false;
    return true;
}

} // namespace

QStringList LayoutFaults(QWidget *window) {
    QStringList faults;
    auto *frame = window->findChild<TSKForm *>();
    QWidget *area = frame ? frame->Body() : window;
    QList<QWidget *> controls;
    // Controls without an object name are passed over, since a fault is reported by that name.
    for (QWidget *w : area->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && IsControl(w) && !w->objectName().isEmpty())
            controls.append(w);
    // A widget's own position is relative to its parent, so nested controls are mapped to the area
    // before they are compared.
    auto place = [&](QWidget *w) { return QRect(w->mapTo(area, QPoint(0, 0)), w->size()); };
    for (QWidget *w : controls) {
        if (!area->rect().contains(place(w)))
            faults << w->objectName() + " is clipped";
        // A caption wider or taller than its control is cut.
        QSize needed;
        // The size starts as -1 by -1, so a control that matches no branch passes. A check box is
        // also an abstract button and must be asked for first, as its hint includes the square;
        // other buttons need their text's width plus 8, so 60 pixels of text need 68.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap())
            needed = label->sizeHint();
        else if (qobject_cast<QCheckBox *>(w))
            needed = w->sizeHint();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            needed = QSize(button->fontMetrics().horizontalAdvance(button->text()) + 8,
                           button->fontMetrics().height());
        if (needed.width() > w->width() || needed.height() > w->height())
            faults << w->objectName() + "'s text is cut";
    }
    // Starting j after i takes each pair once and never sets a control against itself.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            if (controls[i]->parentWidget() == controls[j]->parentWidget() &&
                place(controls[i]).intersects(place(controls[j])))
                faults << controls[i]->objectName() + " overlaps " + controls[j]->objectName();
    return faults;
}

} // namespace dialogtest
