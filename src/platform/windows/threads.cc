// Helper threads on Windows: none unless asked for, since a nap of a few
// microseconds lasts a timer tick there.
#include "platform/threads.h"

namespace lumo {

int helper_threads_wanted() { return 0; }

// Console control events come in a thread of their own, and no read or
// write of the main thread waits on them.
void keep_signals_off_this_thread() {}

}  // namespace lumo
