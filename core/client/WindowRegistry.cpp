/*
 * Keeps one process-wide registry pointer and answers with a do-nothing registry while it is null,
 * so callers of Windows() need no check. The pointer is read at each call, so a reference obtained
 * earlier does not follow a later InstallWindowRegistry.
 */
#include "core/client/WindowRegistry.h"

namespace {

class TNoWindows : public IWindowRegistry {
public:
    QObject *Find(const QString &) const override { return nullptr; }
    void Show(QObject *) override {}
    void Hide(QObject *) override {}
    // True, since false would tell the caller a window refused to close.
    bool Close(QObject *) override { return true; }
    void ShowRestoreAndRaise(QObject *) override {}
    void MoveTo(QObject *, int, int) override {}
    bool IsActive(const QObject *) const override { return false; }
    void SetTitle(QObject *, const QString &) override {}
    QObject *MainForm() const override { return nullptr; }
};

IWindowRegistry *&Installed() {
    static IWindowRegistry *registry = nullptr;
    return registry;
}

} // namespace

IWindowRegistry &Windows() {
    static TNoWindows none;
    IWindowRegistry *registry = Installed();
    return registry ? *registry : none;
}

void InstallWindowRegistry(IWindowRegistry *registry) { Installed() = registry; }
