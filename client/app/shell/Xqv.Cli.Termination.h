#pragma once
// Termination requests (SIGTERM, SIGINT, SIGHUP) during a run of the main
// program. A request never ends the program on the spot: it is noted, and the
// run stops what it is doing (a console script through its cancellation
// token, the GUI's event loop, the key prompt) and leaves the way it always
// does, so the temporary folders are removed and the settings saved; the exit
// code is then 2. A second request while the first one is being handled ends
// the program at once by that signal (the next start removes the temporary
// folders it left); a run that has not ended a grace time after the first
// request (stuck in a call that waits for ever, say) is ended then, with 2.
#include <memory>

#include "Xqv.Services.CancellationToken.h"

// Installs the handlers for as long as it lives (the previous ones come back
// afterwards). One watch at a time; a new watch forgets earlier requests.
class TXqvCliTerminationWatch {
 public:
  TXqvCliTerminationWatch();
  ~TXqvCliTerminationWatch();
  TXqvCliTerminationWatch(const TXqvCliTerminationWatch&) = delete;
  TXqvCliTerminationWatch& operator=(const TXqvCliTerminationWatch&) = delete;
};

// The signal of the first request of the current watch, 0 when none came.
int XqvCliTerminationSignal();
inline bool XqvCliTerminationAsked() { return XqvCliTerminationSignal() != 0; }

// A descriptor that becomes readable when a request arrives (for an event
// loop); -1 without a watch.
int XqvCliTerminationWakeDescriptor();

// A cancellation token that is also cancelled by a termination request.
std::shared_ptr<IXqvServiceCancellationToken> XqvCliNewTerminationToken();

// Seconds a run has to end after a termination request before it is ended.
inline constexpr unsigned XqvCliTerminationGraceSeconds = 5;

// The exit code of a run that ended on a termination request.
inline constexpr int XqvCliExitCodeTerminated = 2;
