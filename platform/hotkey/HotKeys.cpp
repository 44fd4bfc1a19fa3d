/*
 * Decides which service takes the program's hot keys and carries out the scripted one.
 * CurrentHotKeys decides anew on each call, so a change by InstallHotKeys counts from the next
 * call on; registrations are not carried over between services.
 */
#include "platform/hotkey/HotKeys.h"

namespace hotkey {

namespace {

class NoHotKeys : public HotKeyService {
public:
    bool Register(QObject *, int, THotKey, std::function<void()>) override { return false; }
    void Unregister(QObject *, int) override {}
};

HotKeyService *&Installed() {
    static HotKeyService *service = nullptr;
    return service;
}

} // namespace

HotKeyService &CurrentHotKeys() {
    if (HotKeyService *s = Installed())
        return *s;
    if (HotKeyService *x11 = X11HotKeys())
        return *x11;
    static NoHotKeys none;
    return none;
}

void InstallHotKeys(HotKeyService *service) { Installed() = service; }

ScopedHotKeys::ScopedHotKeys() { InstallHotKeys(this); }

ScopedHotKeys::~ScopedHotKeys() {
    // If another service was installed after this one, it stays in place.
    if (Installed() == this)
        InstallHotKeys(nullptr);
}

bool ScopedHotKeys::Register(QObject *owner, int id, THotKey key, std::function<void()> pressed) {
    // An entry whose owner has gone no longer blocks its key, since Registered skips it.
    if (!owner || Taken.contains(key) || Registered(key))
        return false;
    for (const Entry &e : FEntries)
        if (e.Owner == owner && e.Id == id)
            return false;
    FEntries.append({owner, id, key, std::move(pressed)});
    return true;
}

void ScopedHotKeys::Unregister(QObject *owner, int id) {
    FEntries.removeIf([&](const Entry &e) { return e.Owner == owner && e.Id == id; });
}

bool ScopedHotKeys::Press(THotKey key) {
    for (const Entry &e : FEntries)
        if (e.Owner && e.Key == key) {
            // Runs on a copy, because the handler may unregister its own key and so destroy the
            // entry while it runs.
            const auto pressed = e.Pressed;
            pressed();
            return true;
        }
    return false;
}

bool ScopedHotKeys::Registered(THotKey key) const {
    for (const Entry &e : FEntries)
        if (e.Owner && e.Key == key)
            return true;
    return false;
}

} // namespace hotkey
