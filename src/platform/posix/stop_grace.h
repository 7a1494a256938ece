// After a stop request, the short time that the writes which end the run
// (the Q8 file's last records, the console's last lines) may still wait.
#pragma once

namespace lumo::posix {

// Milliseconds left of the grace period; 0 once it is over. The first call
// starts it and arms a timer whose signal cuts short a write that is still
// blocked when it ends (a terminal held by XOFF, say).
int stop_grace_ms();

}  // namespace lumo::posix
