// The lobby window's two system-wide hot keys: Ctrl+F12 files the window in front as a favorite,
// Ctrl+F10 sends UGH while the administrator console is shown. A key another program holds, or a
// desktop without such keys, leaves it doing nothing here.
#include "windows/Main.h"

#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/wire/Commands.h"
#include "core/wire/Guard.h"
#include "platform/hotkey/HotKeys.h"
#include "windows/Favorites.h"

#include <QWidget>

namespace {
constexpr int kFavoritesKey = 1, kConsoleKey = 2;
} // namespace

void TMainForm::RegisterHotKeys() {
    hotkey::HotKeyService &keys = hotkey::CurrentHotKeys();
    auto handler = [this](int id) {
        return [this, id] { GuardHandler("main window: hot key", [this, id] { WMHotKey(id); }); };
    };
    keys.Register(this, kFavoritesKey, {Qt::ControlModifier, Qt::Key_F12}, handler(kFavoritesKey));
    keys.Register(this, kConsoleKey, {Qt::ControlModifier, Qt::Key_F10}, handler(kConsoleKey));
}

void TMainForm::UnregisterHotKeys() {
    hotkey::HotKeyService &keys = hotkey::CurrentHotKeys();
    keys.Unregister(this, kFavoritesKey);
    keys.Unregister(this, kConsoleKey);
}

void TMainForm::WMHotKey(int id) {
    if (id == kFavoritesKey) {
        QObject *form = Windows().Find(FormNames::FavoritesForm);
        if (!form && DM)
            if (const auto maker = DM->WindowMakers.value(FormNames::FavoritesForm))
                form = maker();
        auto *favorites = qobject_cast<TFavoritesForm *>(form);
        if (!favorites)
            return;
        // The capture runs before the window shows, so the window in front is still the other
        // program's.
        favorites->SetAddingMode(true);
        favorites->CaptureBrowserPage();
        Windows().ShowRestoreAndRaise(favorites);
    } else if (id == kConsoleKey) {
        auto *console = qobject_cast<QWidget *>(Windows().Find(FormNames::ASD));
        if (console && console->isVisible() && DM)
            DM->SendCommand(Cmd::MakeUGH());
    }
}
