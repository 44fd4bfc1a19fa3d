// The windows the data module drives, as the data module sees them: objects found by their
// component name (their object name), used through the interfaces of DataWindows.h. The ui layer
// installs the registry over the application's top-level widgets; a program without windows
// finds none.
#pragma once

#include <QObject>
#include <QString>

class IWindowRegistry {
public:
    virtual ~IWindowRegistry() = default;
    // The first window whose component name equals the name without regard to case; null when
    // there is none (and for an empty name).
    virtual QObject *Find(const QString &componentName) const = 0;
    virtual void Show(QObject *window) = 0;
    virtual void Hide(QObject *window) = 0;
    // Runs the window's close handler; false when it refused to close.
    virtual bool Close(QObject *window) = 0;
    // Shows the window, out of the minimized state and in front.
    virtual void ShowRestoreAndRaise(QObject *window) = 0;
    // The window's top-left corner at that point of the screen.
    virtual void MoveTo(QObject *window, int left, int top) = 0;
    // The window is the active window (it has the keyboard focus).
    virtual bool IsActive(const QObject *window) const = 0;
    // The window text (what the task bar shows).
    virtual void SetTitle(QObject *window, const QString &title) = 0;
    // The application's main form: closing it ends the program. Null while there is none.
    virtual QObject *MainForm() const = 0;
};

// The installed registry; one that finds no window while none is installed.
IWindowRegistry &Windows();
// Installs a registry (not owned); nullptr restores the one that finds no window.
void InstallWindowRegistry(IWindowRegistry *registry);
