// Waiting while the program stays responsive.
#pragma once

namespace vcl {

// Runs a nested message loop for at least the given milliseconds: window messages, socket
// events and timers are handled meanwhile; the thread sleeps between them. Messages are
// processed at least once, also for 0.
void WaitMs(int milliseconds);

} // namespace vcl
