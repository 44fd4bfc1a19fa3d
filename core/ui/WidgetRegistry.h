// The window registry of a program with windows: the windows are the application's top-level
// widgets, found by their object name.
#pragma once

#include "core/client/WindowRegistry.h"

class TWidgetRegistry : public IWindowRegistry {
public:
    QObject *Find(const QString &componentName) const override;
    void Show(QObject *window) override;
    void Hide(QObject *window) override;
    bool Close(QObject *window) override;
    void ShowRestoreAndRaise(QObject *window) override;
    void MoveTo(QObject *window, int left, int top) override;
    bool IsActive(const QObject *window) const override;
    void SetTitle(QObject *window, const QString &title) override;
    QObject *MainForm() const override;
};
