// The one guard that keeps exceptions out of the event loop. Every handler that Qt calls (socket
// events, timers, input, the dispatcher) runs its work through GuardHandler: what the work raises
// ends it there and is reported one way, as a warning naming where it happened.
#pragma once

#include <exception>
#include <utility>

// Reports a failure caught by GuardHandler (a warning "<where> failed: <what>").
void ReportHandlerFailure(const char *where, const char *what) noexcept;

// Runs the work; answers false when it raised (the exception is reported, never passed on).
template <class F> bool GuardHandler(const char *where, F &&work) noexcept {
    try {
        std::forward<F>(work)();
        return true;
    } catch (const std::exception &e) {
        ReportHandlerFailure(where, e.what());
    } catch (...) {
        ReportHandlerFailure(where, "unknown exception");
    }
    return false;
}

// A slot for connect() that runs an object's handler through GuardHandler:
//   connect(button, &QAbstractButton::clicked, this, GuardedSlot("where", this, &TForm::Handler));
template <class T> auto GuardedSlot(const char *where, T *object, void (T::*handler)()) {
    return [where, object, handler] { GuardHandler(where, [&] { (object->*handler)(); }); };
}
