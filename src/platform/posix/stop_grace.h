// After a stop request, the short time that the writes which end the run
// (the Q8 file's last records, the console's last lines) may still wait.
#pragma once

namespace lumo::posix {

// Milliseconds left of the grace period; 0 once it is over. The first call
// starts it. A timer (armed by the stop's signal, or by this call) cuts
// short every few milliseconds a write that is still blocked (a terminal
// held by XOFF, say), so that its loop looks at the grace again.
int stop_grace_ms();

}  // namespace lumo::posix
