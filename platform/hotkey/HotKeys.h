// System-wide hot keys: a key that reaches a window of this program whichever program has the
// keyboard. On X11 a key is grabbed on the root window; Wayland and the offscreen platform offer
// no such service, so nothing registers there. Tests install a scripted service.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <Qt>

#include <functional>

namespace hotkey {

struct THotKey {
    Qt::KeyboardModifiers Modifiers;
    Qt::Key Key;
    bool operator==(const THotKey &) const = default;
};

class HotKeyService {
public:
    virtual ~HotKeyService() = default;
    // Registers the key under the owner's id: pressed runs on the GUI thread, after the event
    // that brought the key, each time it is pressed. False when the key cannot be had (another
    // program holds it, the desktop has no such service, or the id is in use for the owner).
    // The registration ends with Unregister or when the owner goes.
    virtual bool Register(QObject *owner, int id, THotKey key, std::function<void()> pressed) = 0;
    virtual void Unregister(QObject *owner, int id) = 0;
};

// The installed service, else the desktop's: X11's when the application runs on xcb, else one
// that registers nothing.
HotKeyService &CurrentHotKeys();
// Installs a service (not owned; nullptr restores the desktop's).
void InstallHotKeys(HotKeyService *service);

// The X11 service over the application's own connection; null when it is not on xcb.
HotKeyService *X11HotKeys();

// A scripted service, installed while it lives: it records the registrations, refuses the
// keys listed in Taken, and presses a key on demand.
class ScopedHotKeys : public HotKeyService {
public:
    ScopedHotKeys();
    ~ScopedHotKeys() override;
    bool Register(QObject *owner, int id, THotKey key, std::function<void()> pressed) override;
    void Unregister(QObject *owner, int id) override;
    // Runs the handler of the registered key, as the desktop would; false when none holds it.
    bool Press(THotKey key);
    bool Registered(THotKey key) const;

    QList<THotKey> Taken;

private:
    struct Entry {
        QPointer<QObject> Owner;
        int Id;
        THotKey Key;
        std::function<void()> Pressed;
    };
    QList<Entry> FEntries;
};

} // namespace hotkey
