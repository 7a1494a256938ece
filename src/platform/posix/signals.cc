// SIGINT, SIGTERM and SIGHUP through sigaction, without SA_RESTART; the
// grace period after a stop, with SIGALRM every few milliseconds from the
// stop on.
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/posix/stop_grace.h"
#include "platform/signals.h"

namespace lumo {

std::atomic<int> stop_requested{0};

namespace {

constexpr int GRACE_MS = 400;
// After a stop, SIGALRM comes this often until the run ends.
constexpr int ALARM_MS = 50;

// Lock-free, so that the signal handler and every thread may use them.
std::atomic<bool> alarm_armed{false};
std::atomic<int64_t> grace_end_ns{0};  // 0 until the grace begins
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

#if defined(_POSIX_TIMERS) && _POSIX_TIMERS > 0
// The timer that sends SIGALRM, made before any signal is taken: arming it
// (timer_settime) is safe in a signal handler, setitimer is not.
timer_t alarm_timer;
bool have_timer = false;
#endif

// From now on SIGALRM every ALARM_MS: a read or write that blocks after a
// stop, also one that began just after its loop looked at the flag (the
// signal came in between), is cut short soon, and its loop looks again.
void arm_alarm() {
  if (alarm_armed.exchange(true)) return;
#if defined(_POSIX_TIMERS) && _POSIX_TIMERS > 0
  if (have_timer) {
    itimerspec every{};
    every.it_value.tv_nsec = ALARM_MS * 1000000L;
    every.it_interval.tv_nsec = ALARM_MS * 1000000L;
    timer_settime(alarm_timer, 0, &every, nullptr);
    return;
  }
#endif
  itimerval timer{};
  timer.it_value.tv_usec = ALARM_MS * 1000;
  timer.it_interval.tv_usec = ALARM_MS * 1000;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void on_stop(int) {
  const int saved = errno;
  stop_requested = 1;
  arm_alarm();
  errno = saved;
}
// Only there to cut a blocked read or write short.
void on_alarm(int) {}

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

void install_signal_handlers() {
#if defined(_POSIX_TIMERS) && _POSIX_TIMERS > 0
  // SIGALRM to the process (the crew's threads block it, so it comes to the
  // main thread, whose reads and writes it cuts short), made before a
  // handler may use it.
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  if (!have_timer) have_timer = timer_create(CLOCK_MONOTONIC, &ev, &alarm_timer) == 0;
#endif
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file size limit (ulimit -f) fails as a write to a full
  // disk does, whichever thread makes it (the crew's threads block the
  // signal, which would otherwise end the run unannounced without them).
  std::signal(SIGXFSZ, SIG_IGN);
  // No SA_RESTART: a blocking read or write returns, and its loop looks at
  // the flag.
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = on_alarm;
  sigaction(SIGALRM, &sa, nullptr);
}

namespace posix {

int stop_grace_ms() {
  int64_t end = grace_end_ns.load();
  if (end == 0) {
    // The first to ask begins it (two threads that ask at once agree).
    const int64_t mine = now_ns() + static_cast<int64_t>(GRACE_MS) * 1000000;
    if (grace_end_ns.compare_exchange_strong(end, mine)) end = mine;
    // A write still blocked when the grace ends is cut short by the alarm.
    arm_alarm();
  }
  const int64_t left = (end - now_ns()) / 1000000;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace posix

}  // namespace lumo
