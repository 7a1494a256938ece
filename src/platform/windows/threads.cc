// Helper threads on Windows: none unless asked for, since a nap of a few
// microseconds lasts a timer tick there.
#include "platform/threads.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace lumo {

// The processors of the process's affinity mask (start /affinity).
int usable_cpus() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 1;
  int n = 0;
  for (; process != 0; process &= process - 1) ++n;
  return n > 0 ? n : 1;
}

int helper_threads_wanted() { return 0; }

// Console control events come in a thread of their own, and no read or
// write of the main thread waits on them.
void keep_signals_off_this_thread() {}

}  // namespace lumo
