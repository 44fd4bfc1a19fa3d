#include "platform/screencap/ScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace screencap {

namespace {

// A reply of xcb freed with the C allocator, as xcb requires.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
// A null reply may be passed in: unique_ptr does not call its deleter on null, and callers test
// the result.
template <class T> Reply<T> Take(T *reply) { return Reply<T>(reply, &std::free); }

class NoScreen : public ScreenSource {
public:
    std::optional<TFrontWindow> FrontWindow() override { return std::nullopt; }
    QImage Grab(const QRect &) override { return {}; }
    QSize ScreenSize() override { return {}; }
};

class X11Screen : public ScreenSource {
public:
    explicit X11Screen(xcb_connection_t *connection) : FConnection(connection) {
        // The root of the first screen; window positions and the search for a top-level window are
        // relative to it.
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }

    std::optional<TFrontWindow> FrontWindow() override {
        xcb_window_t window = ActiveWindow();
        if (window == XCB_NONE)
            window = FocusWindow();
        if (window == XCB_NONE)
            window = TopmostWindow();
        if (window == XCB_NONE)
            return std::nullopt;
        auto geometry = Take(
            xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr));
        auto origin = Take(xcb_translate_coordinates_reply(
            FConnection, xcb_translate_coordinates(FConnection, window, FRoot, 0, 0), nullptr));
        if (!geometry || !origin || geometry->width == 0 || geometry->height == 0)
            return std::nullopt;
        TFrontWindow front;
        front.Client = QSize(geometry->width, geometry->height);
        // The window manager's frame, when it tells its size, is part of the whole window.
        int left = 0, right = 0, top = 0, bottom = 0;
        const QByteArray extents =
            Property(window, Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
        if (extents.size() == 16) {
            const auto *v = reinterpret_cast<const uint32_t *>(extents.constData());
            left = int(qMin<uint32_t>(v[0], 10000));
            right = int(qMin<uint32_t>(v[1], 10000));
            top = int(qMin<uint32_t>(v[2], 10000));
            bottom = int(qMin<uint32_t>(v[3], 10000));
        }
        // So is the window's own border, outside its client area.
        const int border = geometry->border_width;
        left += border;
        right += border;
        top += border;
        bottom += border;
        front.Window = QRect(origin->dst_x - left, origin->dst_y - top,
                             geometry->width + left + right, geometry->height + top + bottom);
        front.Title = Title(window);
        return front;
    }

    QImage Grab(const QRect &rect) override {
        QScreen *screen = QGuiApplication::primaryScreen();
        // grabWindow takes a negative width or height as "up to the edge", so an empty rectangle
        // must not reach it.
        if (!screen || rect.isEmpty())
            return {};
        return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
    }

    QSize ScreenSize() override {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize();
    }

private:
    xcb_atom_t Atom(const char *name) const {
        // The 1 asks for the atom only if it already exists. A name nobody has registered gives
        // XCB_ATOM_NONE, which Property answers with no bytes.
        auto reply = Take(xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 1, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The property's bytes (at most `longs` 32-bit units); empty when the window has none of
    // that type (XCB_ATOM_ANY: of any type).
    QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                        uint32_t longs) const {
        if (property == XCB_ATOM_NONE)
            return {};
        auto reply = Take(xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, property, type, 0, longs),
            nullptr));
        // A property the window lacks comes back as a reply of type none, not as an error, so both
        // cases are tested.
        if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type))
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    xcb_window_t ActiveWindow() const {
        const QByteArray value = Property(FRoot, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
        // The size is checked before the bytes are read as a window id. An id of 0 equals XCB_NONE
        // and so also leads FrontWindow to the input focus.
        if (value.size() != 4)
            return XCB_NONE;
        return *reinterpret_cast<const uint32_t *>(value.constData());
    }

    // The top-level window that holds the input focus (the focus may be on one of its children).
    xcb_window_t FocusWindow() const {
        auto focus =
            Take(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
            focus->focus == FRoot)
            return XCB_NONE;
        xcb_window_t window = focus->focus;
        // Climbs one parent per round until the parent is the root. The limit of 64 levels bounds
        // the number of round trips to the server; a deeper window counts as none.
        for (int depth = 0; depth < 64; ++depth) {
            auto tree = Take(
                xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, window), nullptr));
            if (!tree)
                return XCB_NONE;
            if (tree->parent == FRoot || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
        return XCB_NONE;
    }

    // Without a window manager (no active window, the focus on the root) the window in front is
    // the topmost child of the root that is viewable, draws (InputOutput), has a size and is no
    // popup (override-redirect: menus, tips). The root's children come bottom first.
    xcb_window_t TopmostWindow() const {
        auto tree =
            Take(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
        if (!tree)
            return XCB_NONE;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> attributes(size_t(std::max(count, 0)));
        std::vector<xcb_get_geometry_cookie_t> geometries(attributes.size());
        for (int i = 0; i < count; ++i) {
            attributes[size_t(i)] = xcb_get_window_attributes(FConnection, children[i]);
            geometries[size_t(i)] = xcb_get_geometry(FConnection, children[i]);
        }
        xcb_window_t found = XCB_NONE;
        // Every reply is taken, also after the window is found, so that none is left queued.
        for (int i = count - 1; i >= 0; --i) {
            auto a =
                Take(xcb_get_window_attributes_reply(FConnection, attributes[size_t(i)], nullptr));
            auto g = Take(xcb_get_geometry_reply(FConnection, geometries[size_t(i)], nullptr));
            if (found == XCB_NONE && a && g && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && !a->override_redirect &&
                g->width > 0 && g->height > 0)
                found = children[i];
        }
        return found;
    }

    QString Title(xcb_window_t window) const {
        // The length is in 32-bit units, so at most 4096 bytes of title are read. The UTF-8 title
        // is preferred; the older property is read as Latin-1 whatever its type.
        const QByteArray utf8 = Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 1024);
        if (!utf8.isEmpty())
            return QString::fromUtf8(utf8);
        return QString::fromLatin1(Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 1024));
    }

    xcb_connection_t *FConnection;
    xcb_window_t FRoot = 0;
};

ScreenSource *&Installed() {
    static ScreenSource *source = nullptr;
    return source;
}

ScreenSource *DesktopScreen() {
    static std::unique_ptr<ScreenSource> source;
    // Nothing is created before the application object exists, so an early call does not settle on
    // NoScreen for good; the next call tries again.
    if (!source && qGuiApp) {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                if (xcb_connection_t *connection = x11->connection())
                    source = std::make_unique<X11Screen>(connection);
        if (!source)
            source = std::make_unique<NoScreen>();
    }
    return source.get();
}

} // namespace

ScreenSource &CurrentScreen() {
    if (ScreenSource *s = Installed())
        return *s;
    if (ScreenSource *s = DesktopScreen())
        return *s;
    static NoScreen none;
    return none;
}

void InstallScreen(ScreenSource *source) { Installed() = source; }

ScopedScreen::ScopedScreen() { InstallScreen(this); }

ScopedScreen::~ScopedScreen() {
    // Only the source still installed removes itself, so destroying an older ScopedScreen leaves a
    // newer one in place. A source that was installed before this one is not brought back.
    if (Installed() == this)
        InstallScreen(nullptr);
}

QImage ScopedScreen::Grab(const QRect &rect) {
    ++Grabs;
    // The rectangle must lie wholly inside the picture, as copy would fill the outside part with
    // blank pixels. A null rectangle is refused too, where copy would return the whole picture.
    // Refused calls still count in Grabs.
    if (Fail || !Screen.rect().contains(rect))
        return {};
    return Screen.copy(rect);
}

} // namespace screencap
