// Helper threads on POSIX systems.
#include "platform/threads.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "platform/cpu_quota.h"

namespace lumo {

namespace {

// The CPUs of the process's CPU set; 0 when the system cannot tell.
int cpu_set_size() {
#if defined(__linux__)
  // The set is as large as the kernel's count of possible CPUs, which may
  // exceed a cpu_set_t: a larger one is tried then.
  for (int cpus = 1024; cpus <= (1 << 16); cpus *= 4) {
    cpu_set_t* set = CPU_ALLOC(static_cast<unsigned>(cpus));
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(cpus));
    CPU_ZERO_S(size, set);
    if (::sched_getaffinity(0, size, set) == 0) {
      const int n = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return n;
    }
    CPU_FREE(set);
    if (errno != EINVAL) return 0;
  }
#endif
  return 0;
}

#if defined(__linux__)
// A small file of the system's (/proc, /sys) as text; empty when it cannot
// be read.
std::string small_file(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || text.size() > (1 << 20)) break;
    text.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return text;
}
#endif

// The CPUs that the control groups of the process grant, the fewest of
// the group's and those above it, in either hierarchy; 0 for no limit.
int cgroup_cpus() {
  int fewest = 0;
#if defined(__linux__)
  const std::string groups = small_file("/proc/self/cgroup");
  const std::string mounts = small_file("/proc/self/mountinfo");
  for (const bool v2 : {true, false}) {
    for (const std::string& dir : cgroup_folders(groups, mounts, v2)) {
      const int n = v2 ? cpu_max_cpus(small_file(dir + "/cpu.max"))
                       : cfs_cpus(small_file(dir + "/cpu.cfs_quota_us"),
                                  small_file(dir + "/cpu.cfs_period_us"));
      if (n > 0 && (fewest == 0 || n < fewest)) fewest = n;
    }
  }
#endif
  return fewest;
}

}  // namespace

int usable_cpus() {
  int cpus = cpu_set_size();
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int quota = cgroup_cpus();
  if (quota > 0 && (cpus <= 0 || quota < cpus)) cpus = quota;
  return cpus > 0 ? cpus : 1;
}

int helper_threads_wanted() {
  const int cpus = usable_cpus();
  if (cpus < 4) return 0;
  return cpus - 2 > 8 ? 8 : cpus - 2;
}

void keep_signals_off_this_thread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace lumo
