// Windows for the tests of the client layer, which link no Qt Widgets: objects that the data
// module finds by their object name through FakeWindowRegistry, with the widget calls the fakes
// and the tests make (show, hide, close through a close handler that may refuse, delete on
// close, the active window, the window text).
#pragma once

#include "core/client/WindowRegistry.h"

#include <QCloseEvent>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QShowEvent>
#include <QString>

class FakeWindow : public QObject {
public:
    FakeWindow() { All().append(this); }
    ~FakeWindow() override {
        All().removeOne(this);
        if (Active() == this)
            Active() = nullptr;
    }

    void setAttribute(Qt::WidgetAttribute attribute, bool on = true) {
        if (attribute == Qt::WA_DeleteOnClose)
            FDeleteOnClose = on;
    }
    void show() {
        if (FVisible)
            return;
        FVisible = true;
        QShowEvent event;
        showEvent(&event);
    }
    void showNormal() {
        FMinimized = false;
        show();
    }
    void showMinimized() {
        FMinimized = true;
        show();
    }
    void hide() {
        FVisible = false;
        if (Active() == this)
            Active() = nullptr;
    }
    // As a widget's: the close handler runs; when it accepts, the window hides (and, deleted on
    // close, goes with the next deferred delete).
    bool close() {
        QCloseEvent event;
        closeEvent(&event);
        if (!event.isAccepted())
            return false;
        hide();
        if (FDeleteOnClose)
            deleteLater();
        return true;
    }
    bool isVisible() const { return FVisible; }
    bool isMinimized() const { return FMinimized; }
    void activateWindow() {
        if (FVisible)
            Active() = this;
    }
    bool isActiveWindow() const { return Active() == this; }
    void setWindowTitle(const QString &title) { FTitle = title; }
    QString windowTitle() const { return FTitle; }
    void move(int left, int top) {
        FLeft = left;
        FTop = top;
    }
    QPoint pos() const { return {FLeft, FTop}; }

    // Never freed, so that the windows a run leaves stay reachable to the end, as an
    // application's top-level widgets do.
    static QList<FakeWindow *> &All() {
        static auto *windows = new QList<FakeWindow *>;
        return *windows;
    }

protected:
    virtual void showEvent(QShowEvent *) {}
    virtual void closeEvent(QCloseEvent *event) { event->accept(); }

private:
    static QPointer<FakeWindow> &Active() {
        static QPointer<FakeWindow> active;
        return active;
    }
    bool FVisible = false;
    bool FMinimized = false;
    bool FDeleteOnClose = false;
    QString FTitle;
    int FLeft = -1, FTop = -1;
};

class FakeWindowRegistry : public IWindowRegistry {
public:
    QObject *Find(const QString &componentName) const override {
        if (componentName.isEmpty())
            return nullptr;
        for (FakeWindow *w : FakeWindow::All())
            if (w->objectName().compare(componentName, Qt::CaseInsensitive) == 0)
                return w;
        return nullptr;
    }
    void Show(QObject *window) override {
        if (FakeWindow *w = As(window))
            w->show();
    }
    void Hide(QObject *window) override {
        if (FakeWindow *w = As(window))
            w->hide();
    }
    bool Close(QObject *window) override {
        FakeWindow *w = As(window);
        return !w || w->close();
    }
    void ShowRestoreAndRaise(QObject *window) override {
        if (FakeWindow *w = As(window)) {
            w->showNormal();
            w->activateWindow();
        }
    }
    void MoveTo(QObject *window, int left, int top) override {
        if (FakeWindow *w = As(window))
            w->move(left, top);
    }
    bool IsActive(const QObject *window) const override {
        const auto *w = dynamic_cast<const FakeWindow *>(window);
        return w && w->isActiveWindow();
    }
    void SetTitle(QObject *window, const QString &title) override {
        if (FakeWindow *w = As(window))
            w->setWindowTitle(title);
    }
    QObject *MainForm() const override { return MainFormWindow; }

    QPointer<QObject> MainFormWindow;

private:
    static FakeWindow *As(QObject *window) { return dynamic_cast<FakeWindow *>(window); }
};
