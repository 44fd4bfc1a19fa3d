// What a capture of the window in front reads from the desktop: that window's rectangles and
// title, and the screen's pixels. On X11 the window in front is the window manager's active
// window, else the window holding the input focus, else (no window manager, the focus on the
// root) the topmost viewable top-level window; other platforms have none. Tests install a
// scripted screen.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace screencap {

struct TFrontWindow {
    // The whole window, its frame included, in screen coordinates.
    QRect Window;
    // Its client area's size (the rectangle from 0, 0).
    QSize Client;
    QString Title;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // None when no window is in front or its rectangles cannot be read.
    virtual std::optional<TFrontWindow> FrontWindow() = 0;
    // The screen's pixels in the rectangle (screen coordinates, within the screen); a null image
    // when they cannot be read.
    virtual QImage Grab(const QRect &rect) = 0;
    virtual QSize ScreenSize() = 0;
};

// The installed source, else the desktop's (X11's on xcb, else one that finds no window).
ScreenSource &CurrentScreen();
// Installs a source (not owned; nullptr restores the desktop's).
void InstallScreen(ScreenSource *source);

// A scripted screen, installed while it lives: a picture of the whole screen and the window in
// front; Grab fails while Fail is set.
class ScopedScreen : public ScreenSource {
public:
    ScopedScreen();
    ~ScopedScreen() override;
    std::optional<TFrontWindow> FrontWindow() override { return Front; }
    QImage Grab(const QRect &rect) override;
    QSize ScreenSize() override { return Screen.size(); }

    QImage Screen;
    std::optional<TFrontWindow> Front;
    bool Fail = false;
    int Grabs = 0;
};

} // namespace screencap
