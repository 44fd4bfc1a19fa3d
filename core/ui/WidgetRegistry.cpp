/*
 * Turns the registry's QObject handles into widgets by a checked cast and forwards the calls to Qt
 * or to the vcl helpers.
 */
#include "core/ui/WidgetRegistry.h"

#include "platform/vcl/Application.h"

#include <QWidget>

namespace {

// Gives null for a null handle as well as for an object that is no widget, so callers need one
// test for both.
QWidget *AsWidget(QObject *window) { return qobject_cast<QWidget *>(window); }

} // namespace

QObject *TWidgetRegistry::Find(const QString &componentName) const {
    return vcl::FindForm(componentName);
}

void TWidgetRegistry::Show(QObject *window) {
    if (QWidget *w = AsWidget(window))
        w->show();
}

void TWidgetRegistry::Hide(QObject *window) {
    if (QWidget *w = AsWidget(window))
        w->hide();
}

bool TWidgetRegistry::Close(QObject *window) {
    QWidget *w = AsWidget(window);
    // A handle without a widget counts as closed. The answer is false only when the widget refuses
    // its close event.
    return !w || w->close();
}

void TWidgetRegistry::ShowRestoreAndRaise(QObject *window) {
    vcl::ShowRestoreAndRaise(AsWidget(window));
}

void TWidgetRegistry::MoveTo(QObject *window, int left, int top) {
    if (QWidget *w = AsWidget(window))
        w->move(left, top);
}

bool TWidgetRegistry::IsActive(const QObject *window) const {
    // Casts for itself because AsWidget takes a non-const object.
    const auto *w = qobject_cast<const QWidget *>(window);
    return w && w->isActiveWindow();
}

void TWidgetRegistry::SetTitle(QObject *window, const QString &title) {
    if (QWidget *w = AsWidget(window))
        w->setWindowTitle(title);
}

QObject *TWidgetRegistry::MainForm() const { return vcl::MainForm(); }
