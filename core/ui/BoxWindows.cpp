/*
 * Opens a dialog-service box for each request to the client's message boxes and passes the user's
 * choice back through the request's callback. Kinds are translated on the way in, results on the
 * way out.
 */
#include "core/ui/BoxWindows.h"

#include "platform/vcl/Dialogs.h"

namespace {

vcl::DialogKind DialogKindOf(boxes::TBoxKind kind) {
    switch (kind) {
    case boxes::TBoxKind::Error:
        return vcl::DialogKind::Error;
    case boxes::TBoxKind::Information:
        return vcl::DialogKind::Information;
    case boxes::TBoxKind::Confirmation:
        return vcl::DialogKind::Confirmation;
    case boxes::TBoxKind::Plain:
        break;
    }
    return vcl::DialogKind::Plain;
}

boxes::TBoxAnswer AnswerOf(vcl::DialogResult result) {
    switch (result) {
    case vcl::DialogResult::Yes:
        return boxes::TBoxAnswer::Yes;
    case vcl::DialogResult::No:
        return boxes::TBoxAnswer::No;
    case vcl::DialogResult::Ok:
        break;
    }
    return boxes::TBoxAnswer::Ok;
}

} // namespace

// The initialiser reads the current service before the body replaces it; in the other order
// FPrevious would point to this object.
TBoxWindows::TBoxWindows() : FPrevious(boxes::Queue().Service()) { boxes::InstallBoxService(this); }

TBoxWindows::~TBoxWindows() {
    // A service installed later by someone else stays in place.
    if (boxes::Queue().Service() == this)
        boxes::InstallBoxService(FPrevious);
    vcl::DeleteOpenBoxes();
}

void TBoxWindows::Show(boxes::TBoxKind kind, const QString &text, QObject *owner,
                       boxes::TBoxDone closed) {
    vcl::CurrentDialogs().Open(
        DialogKindOf(kind), text, owner,
        [closed = std::move(closed)](vcl::DialogResult result) { closed(AnswerOf(result)); });
}
