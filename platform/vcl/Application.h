// The application object: its title, its main form, and the registry that finds forms by their
// component name (the object name of a top-level widget).
#pragma once

#include <QString>
#include <QWidget>

namespace vcl {

// The application title: the caption of plain message boxes (and of every box Dialogs makes).
// The volume mixer sets it to its line's name. Window captions are each window's own.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// The first top-level widget whose object name equals the name (case-insensitive), or nullptr.
QWidget *FindForm(const QString &componentName);

template <class T> T *FindFormAs(const QString &componentName) {
    return qobject_cast<T *>(FindForm(componentName));
}

// The main form (its close handler ends the message loop). The application never quits because
// its last visible window closed.
void SetMainForm(QWidget *form);
QWidget *MainForm();

// Shows a window, brings it out of the minimized state and to the front.
void ShowRestoreAndRaise(QWidget *form);

} // namespace vcl
