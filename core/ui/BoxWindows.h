// The window layer's side of the client's message boxes (core/client/Boxes.h): each box the
// queue puts on screen is a box of the dialog service (platform/vcl/Dialogs.h) that shows
// without a loop of its own. The program installs one at start-up, for the whole run.
#pragma once

#include "core/client/Boxes.h"

class TBoxWindows : public boxes::IBoxService {
public:
    // Installs itself as the service of the client's box queue.
    TBoxWindows();
    // Puts back the service it replaced and deletes the boxes still up.
    ~TBoxWindows() override;
    void Show(boxes::TBoxKind kind, const QString &text, QObject *owner,
              boxes::TBoxDone closed) override;

private:
    boxes::IBoxService *FPrevious = nullptr;
};
