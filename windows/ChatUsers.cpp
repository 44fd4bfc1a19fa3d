// The room window's user actions that reach other windows: "Send File" and the paid member's
// icon panel and name colour.
#include "windows/Chat.h"

#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "core/client/Data.h"
#include "windows/ListPanels.h"
#include "windows/PaidPanel.h"

void TChatForm::SendFile1Click() {
    // A user without a lobby row has no known address: nothing opens.
    if (!FTargetAddress.isEmpty())
        OpenSendFileFor(FTargetName);
}

void TChatForm::ifgClick() { PIPanel->Open(); }

void TChatForm::ccfgClick() { ChooseNameColour(this, FTargetName); }
