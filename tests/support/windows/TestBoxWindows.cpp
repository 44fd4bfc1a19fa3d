// Linked into the suites that test windows: the boxes that server commands open show through
// the window layer, without a loop of their own, as in the program. Tests that script boxes
// install their own service over it.
#include "core/ui/BoxWindows.h"

#include <memory>

namespace {

std::unique_ptr<TBoxWindows> &Installed() {
    static std::unique_ptr<TBoxWindows> boxWindows;
    return boxWindows;
}

} // namespace

void InstallTestBoxWindows() { Installed() = std::make_unique<TBoxWindows>(); }
void RemoveTestBoxWindows() { Installed().reset(); }
