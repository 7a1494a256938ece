// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal went away): the
// conversion stops between two units, as after a fatal error. A read that a
// signal cuts short gives up at once; a write that waits for room (a pipe or
// FIFO nobody reads) gives up after a short grace period, so a stall cannot
// hold the run.
#pragma once

#include <atomic>

namespace lumo {

// Set when SIGINT, SIGTERM or SIGHUP arrived. An atomic without a lock, so
// that the handler may set it and the helper threads read it.
extern std::atomic<int> stop_requested;
static_assert(std::atomic<int>::is_always_lock_free);

// Installs the handlers, and ignores SIGPIPE: the console is only a display,
// and a closed pipe must not end the run.
void install_signal_handlers();

}  // namespace lumo
