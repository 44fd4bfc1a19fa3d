#include "platform/vcl/Application.h"

#include <QApplication>
#include <QPointer>

namespace vcl {
namespace {

QString &Title() {
    static QString title;
    return title;
}

QPointer<QWidget> &MainFormRef() {
    // A QPointer becomes null when the form is destroyed, so MainForm() then answers nullptr.
    static QPointer<QWidget> form;
    return form;
}

} // namespace

// The title is the program's own setting, not Qt's application display name: Qt would add that
// name to the platform title of every window, and each window keeps its own caption.
void SetApplicationTitle(const QString &title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

QWidget *FindForm(const QString &componentName) {
    // An empty name would match the first widget that has no object name.
    if (componentName.isEmpty())
        return nullptr;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName().compare(componentName, Qt::CaseInsensitive) == 0)
            return w;
    }
    return nullptr;
}

void SetMainForm(QWidget *form) {
    MainFormRef() = form;
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

QWidget *MainForm() { return MainFormRef().data(); }

void ShowRestoreAndRaise(QWidget *form) {
    if (!form)
        return;
    form->show();
    // Clears only the minimized bit, so a maximized window comes back maximized.
    form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    form->raise();
    form->activateWindow();
}

} // namespace vcl
