// Helper threads on POSIX systems.
#include "platform/threads.h"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace lumo {

int helper_threads_wanted() {
  const unsigned cpus = std::thread::hardware_concurrency();
  // An unknown count comes back as 0 and also ends here, before the unsigned cpus - 2 could wrap;
  // 6 processors give 4.
  if (cpus < 4) return 0;
  return cpus - 2 > 8 ? 8 : static_cast<int>(cpus - 2);
}

void keep_signals_off_this_thread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace lumo
