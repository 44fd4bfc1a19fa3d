/*
 * Handles pending events once, then runs a local event loop until a single-shot timer ends it.
 */
#include "platform/vcl/WaitMs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vcl {

void WaitMs(int milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Coarse timers may fire slightly early, which would cut the minimum wait short.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
}

} // namespace vcl
