// Pictures of windows as the screen shows them, for the screenshot tests that run under a real
// display (scripts/screenshot.sh): the rounded regions of skinned windows show against the root.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

// Runs what the steps before posted (layouts, polish, updates) and paints the window now. The
// display server then has its pixels before it answers a later grab: it handles requests in order.
inline void PaintNow(QWidget *w) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    w->repaint();
    QCoreApplication::processEvents();
}

// The screen's pixels where the window lies.
inline QPixmap ScreenPicture(QWidget *w) {
    PaintNow(w);
    return w->screen()->grabWindow(0, w->x(), w->y(), w->width(), w->height());
}

// The whole screen.
inline QPixmap WholeScreenPicture() { return QGuiApplication::primaryScreen()->grabWindow(0); }
