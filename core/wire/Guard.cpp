#include "core/wire/Guard.h"

#include <QtDebug>

void ReportHandlerFailure(const char *where, const char *what) noexcept {
    try {
        qWarning("%s failed: %s", where, what);
    } catch (...) {
        // nothing more can be said
    }
}
