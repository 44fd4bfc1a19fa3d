// What happens on screen while a modal dialog of the program is up: a step run from inside the
// dialog's own loop, such as its window closing before the user answers.
#pragma once

#include "tests/support/Timeout.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace modal {

// Runs `act` once, from inside the first loop in which a dialog of type D is the active modal
// widget. A zero timer owned by `context` looks for it; only a running loop fires the timer, so
// nothing happens before the dialog's loop runs, and nothing after `context` goes.
template <class D> void WhileUp(QObject *context, std::function<void(D *)> act) {
    auto *timer = new QTimer(context);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Closes the window and runs what the close posted (its deletion) until it is gone.
inline bool CloseUntilGone(QWidget *window) {
    const QPointer<QWidget> w(window);
    if (w)
        w->close();
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull();
        },
        kTimeout);
}

// From inside the loop of the first dialog of type D: the window closes and is gone, then the
// dialog, if it is still up, is answered. `wentWhileUp` says whether the window went meanwhile.
template <class D>
void AnswerOnceTheWindowIsGone(QObject *context, QWidget *window, bool &wentWhileUp,
                               std::function<void(D *)> answer) {
    const QPointer<QWidget> owner(window);
    WhileUp<D>(context, [owner, &wentWhileUp, answer = std::move(answer)](D *up) {
        const QPointer<D> dialog(up);
        wentWhileUp = CloseUntilGone(owner);
        if (dialog)
            answer(dialog.data());
    });
}

} // namespace modal
