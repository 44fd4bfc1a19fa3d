// Shared helpers of the skin tests: a style source per style and small event helpers.
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <array>
#include <ostream>

#include "COMPONENTS/SKIN/SKLib.h"

// Drives widgets of a skin test without a user: a TSKLib is given a style and two colours, events
// are sent to a widget, and the result is read back as pixels. The senders build the event on the
// stack and deliver it with sendEvent, so the handler has run by the time they return. Render and
// RenderAlone both yield RGB32 images, which PixelColor turns into a TColor for comparison with
// the colours passed to ApplyStyle.
inline constexpr std::array<TSKUIStyle, 5> AllStyles{TSKUIStyle::DeepBlue, TSKUIStyle::MacOS,
                                                     TSKUIStyle::WinXP, TSKUIStyle::Protein,
                                                     TSKUIStyle::BlueGlass};

inline QString StyleName(TSKUIStyle s) {
    switch (s) {
    case TSKUIStyle::DeepBlue:
        return "DeepBlue";
    case TSKUIStyle::MacOS:
        return "MacOS";
    case TSKUIStyle::WinXP:
        return "WinXP";
    case TSKUIStyle::Protein:
        return "Protein";
    case TSKUIStyle::BlueGlass:
        return "BlueGlass";
    default:
        return "Custom";
    }
}

// GoogleTest finds this by argument lookup and prints a style's name instead of its raw value when
// a check fails.
inline void PrintTo(TSKUIStyle s, std::ostream *os) { *os << StyleName(s).toStdString(); }

// Colours as a skin file would set them, through the setters in the program's order.
inline void ApplyStyle(TSKLib &lib, TSKUIStyle style, TColor title = RGBColor(70, 100, 190),
                       TColor button = RGBColor(200, 200, 210)) {
    // Both fields are written before the style setters run, so whatever those read from them is
    // already the new pair and not that of an earlier style.
    lib.ButtonColor = button;
    lib.TitleColor = title;
    lib.SetMBStyle(style);
    lib.SetMTStyle(style);
    lib.SetTitleColor(title);
    lib.SetButtonColor(button);
}

inline void SendEnter(QWidget *w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

inline void SendPress(QWidget *w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), b, b,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void SendRelease(QWidget *w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    // A release names b as the button that changed but reports none held; a press reports b in
    // both places.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), b,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void SendMove(QWidget *w, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline QImage Render(QWidget *w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The widget's own paint, without its children.
inline QImage RenderAlone(QWidget *w) {
    QImage img(w->size(), QImage::Format_RGB32);
    // Magenta stays wherever the widget paints nothing, so unpainted areas show up in the picture.
    img.fill(Qt::magenta);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return img;
}

inline TColor PixelColor(const QImage &img, int x, int y) {
    return FromQColor(img.pixelColor(x, y));
}
