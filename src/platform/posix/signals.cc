// Ctrl-C and SIGTERM through sigaction, without SA_RESTART.
#include "platform/signals.h"

namespace lumo {

volatile std::sig_atomic_t stop_requested = 0;

namespace {

void on_stop(int) { stop_requested = 1; }

}  // namespace

void install_signal_handlers() {
  std::signal(SIGPIPE, SIG_IGN);
  // No SA_RESTART: a blocking read returns, and the reader looks at the flag.
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace lumo
