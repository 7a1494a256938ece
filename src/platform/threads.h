// Helper threads beside the main one: the CPUs the process may use, how
// many helpers a run may take here, and the signals kept off them.
#pragma once

namespace lumo {

// The CPUs this process can keep busy at once, at least 1: those of its CPU
// set (taskset, a container's cpuset), and no more than a control group's
// CPU quota grants (a container limited to 2 CPUs: 2).
int usable_cpus();

// The helpers a run takes on this machine where it can share its work: two
// fewer than the usable CPUs (the main thread, which writes in order, and
// the one that reads keep theirs), at most 8; none with fewer than 4, or where a short
// nap lasts a whole timer tick.
int helper_threads_wanted();

// In a helper thread: the signals go to the main thread alone, so that they
// cut short its reads and writes as they would without helpers.
void keep_signals_off_this_thread();

}  // namespace lumo
