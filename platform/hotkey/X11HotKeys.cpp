// Hot keys on X11: each key is grabbed on the root window (with and without Caps Lock and Num
// Lock, which the server counts as modifiers), and the application's native event filter takes
// its presses before Qt sees them, whichever window has the focus.
#include "platform/hotkey/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace hotkey {

namespace {

// Ctrl+F1 is thus grabbed as Ctrl, Ctrl+Lock, Ctrl+Mod2 and Ctrl+Lock+Mod2, because the server
// matches a grab's modifiers exactly.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a key is matched with (Caps Lock, Num Lock and the mouse buttons do not count).
constexpr uint16_t kCountedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The X key symbol, or 0 for a key outside these three ranges, which Register then refuses. F5
// gives 0xFFBE + 4 = 0xFFC2; letters give the lower-case symbol, the one a key carries without
// Shift.
uint32_t KeySymOf(Qt::Key key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xFFBE + uint32_t(key - Qt::Key_F1); // XK_F1 and on
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + uint32_t(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint32_t(key);
    return 0;
}

uint16_t ModifiersOf(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Keeps one FGrabs entry for each registration. Register adds it after the server has granted the
// key, nativeEventFilter looks presses up in it, and Unregister or the owner's destruction removes
// it through Release.
class X11Service : public HotKeyService, public QAbstractNativeEventFilter {
public:
    explicit X11Service(xcb_connection_t *connection) : FConnection(connection) {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        FRoot = xcb_setup_roots_iterator(setup).data->root;
        qGuiApp->installNativeEventFilter(this);
    }

    bool Register(QObject *owner, int id, THotKey key, std::function<void()> pressed) override {
        if (!owner)
            return false;
        for (const Grab &g : FGrabs)
            if (g.Owner == owner && g.Id == id)
                return false;
        // The grab works on physical key codes, so the symbol is looked up in the server's
        // keyboard mapping; 0 means that no key gives it.
        const xcb_keycode_t code = KeyCodeOf(KeySymOf(key.Key));
        const uint16_t mods = ModifiersOf(key.Modifiers);
        if (code == 0)
            return false;
        // Every variant is grabbed, or none: a key another program holds is given back whole.
        int done = 0;
        for (uint16_t lock : kLockVariants) {
            // The checked request waits for the server's answer, so a refusal is known here and
            // does not turn up later as a stray error event.
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                FConnection, 1, FRoot, mods | lock, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *error = xcb_request_check(FConnection, cookie)) {
                std::free(error);
                break;
            }
            ++done;
        }
        // Gives back just the variants that were granted: if the third is refused, done is 2 and
        // entries 0 and 1 are released.
        if (done < int(std::size(kLockVariants))) {
            for (int i = 0; i < done; ++i)
                xcb_ungrab_key(FConnection, code, FRoot, mods | kLockVariants[i]);
            xcb_flush(FConnection);
            return false;
        }
        xcb_flush(FConnection);
        Grab grab{owner, owner, id, code, mods, std::move(pressed), {}};
        // FContext is the receiver, so the connection also ends with the service and cannot call
        // into a destroyed one.
        grab.Gone = QObject::connect(owner, &QObject::destroyed, &FContext,
                                     [this, owner] { ReleaseOwner(owner); });
        FGrabs.append(std::move(grab));
        return true;
    }

    void Unregister(QObject *owner, int id) override {
        // Goes backwards because Release removes the entry at i, which shifts the later ones down.
        for (qsizetype i = FGrabs.size() - 1; i >= 0; --i)
            if (FGrabs[i].Key == owner && FGrabs[i].Id == id)
                Release(i);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t" || FGrabs.isEmpty())
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        // The top bit only marks an event sent by another client; the type is in the lower seven.
        const uint8_t type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        // Drops the lock bits, so a press with Caps Lock on matches the same entry as one without.
        const uint16_t mods = key->state & kCountedModifiers;
        for (const Grab &g : FGrabs) {
            if (g.Code != key->detail || g.Modifiers != mods || !g.Owner)
                continue;
            if (type == XCB_KEY_PRESS) {
                // Runs after this event: the handler may show windows and read the screen.
                const auto pressed = g.Pressed;
                // The owner is the context of the queued call: if it is destroyed before the call
                // runs, Qt drops the call. The handler is copied because the entry may be released
                // in the meantime.
                QMetaObject::invokeMethod(
                    g.Owner, [pressed] { pressed(); }, Qt::QueuedConnection);
            }
            // The release is taken as well as the press, so Qt does not see one half of the pair.
            // With several entries for one key, the first with a living owner gets the press.
            return true;
        }
        return false;
    }

private:
    struct Grab {
        QPointer<QObject> Owner;
        const QObject *Key; // the owner as registered, also once it has gone
        int Id;
        xcb_keycode_t Code;
        uint16_t Modifiers;
        std::function<void()> Pressed;
        QMetaObject::Connection Gone;
    };

    // Searches the server's table, which holds a fixed number of symbols for each key code in
    // turn, and returns the lowest code that carries the symbol, or 0.
    xcb_keycode_t KeyCodeOf(uint32_t keysym) const {
        if (keysym == 0)
            return 0;
        const xcb_setup_t *setup = xcb_get_setup(FConnection);
        const xcb_keycode_t first = setup->min_keycode, last = setup->max_keycode;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            FConnection, xcb_get_keyboard_mapping(FConnection, first, uint8_t(last - first + 1)),
            nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
        xcb_keycode_t found = 0;
        for (int i = 0; per > 0 && i < count && !found; ++i)
            if (syms[i] == keysym)
                found = xcb_keycode_t(first + i / per);
        std::free(reply);
        return found;
    }

    void Release(qsizetype i) {
        const Grab &g = FGrabs[i];
        bool shared = false; // another registration of the same key keeps the grab
        for (qsizetype j = 0; j < FGrabs.size(); ++j)
            if (j != i && FGrabs[j].Code == g.Code && FGrabs[j].Modifiers == g.Modifiers)
                shared = true;
        if (!shared) {
            for (uint16_t lock : kLockVariants)
                xcb_ungrab_key(FConnection, g.Code, FRoot, g.Modifiers | lock);
            xcb_flush(FConnection);
        }
        // Must come before removeAt, since g refers into the list and is gone after it.
        QObject::disconnect(g.Gone);
        FGrabs.removeAt(i);
    }

    void ReleaseOwner(const QObject *owner) {
        // Matches by Key, because the QPointer is already null by the time destroyed is emitted.
        for (qsizetype i = FGrabs.size() - 1; i >= 0; --i)
            if (FGrabs[i].Key == owner)
                Release(i);
    }

    xcb_connection_t *FConnection;
    xcb_window_t FRoot = 0;
    QList<Grab> FGrabs;
    QObject FContext; // receives the owners' destruction
};

} // namespace

HotKeyService *X11HotKeys() {
    static std::unique_ptr<X11Service> service;
    // While the application does not exist or no connection is to be had, the result is null and a
    // later call tries again; once made, the service is kept.
    if (!service && qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (xcb_connection_t *connection = x11->connection())
                service = std::make_unique<X11Service>(connection);
    return service.get();
}

} // namespace hotkey
