// Ctrl-C (SIGINT) and SIGTERM: the conversion stops between two units, as
// after a fatal error. A read that a signal cuts short gives up at once.
#pragma once

#include <csignal>

namespace lumo {

// Set when SIGINT or SIGTERM arrived.
extern volatile std::sig_atomic_t stop_requested;

// Installs the handlers, and ignores SIGPIPE: the console is only a display,
// and a closed pipe must not end the run.
void install_signal_handlers();

}  // namespace lumo
