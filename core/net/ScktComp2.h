// The client-only socket unit used by the icon download client: the same client classes as
// ScktComp (one implementation), without the server classes.
#pragma once

#include "core/net/ScktComp.h"

namespace ScktComp2 {
using ::CheckSocketResult;
using ::TAbstractSocket;
using ::TClientSocket;
using ::TClientWinSocket;
using ::TCustomSocket;
using ::TCustomWinSocket;
using ::TErrorEvent;
using ::TSocketErrorEvent;
using ::TSocketEvent;
using ::TSocketNotifyEvent;
} // namespace ScktComp2
