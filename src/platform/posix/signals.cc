// SIGINT, SIGTERM and SIGHUP through sigaction, without SA_RESTART; the
// grace period after a stop, with SIGALRM every few milliseconds from the
// stop on.
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/posix/stop_grace.h"
#include "platform/signals.h"

namespace lumo {

std::atomic<int> stop_requested{0};

namespace {

constexpr int GRACE_MS = 400;
// After a stop, SIGALRM comes this often until the run ends.
constexpr int ALARM_MS = 50;

volatile std::sig_atomic_t alarm_armed = 0;

// From now on SIGALRM every ALARM_MS: a read or write that blocks after a
// stop, also one that began just after its loop looked at the flag (the
// signal came in between), is cut short soon, and its loop looks again.
void arm_alarm() {
  if (alarm_armed) return;
  alarm_armed = 1;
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

bool grace_started = false;
timespec grace_end{};

timespec now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

}  // namespace

void install_signal_handlers() {
  std::signal(SIGPIPE, SIG_IGN);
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
  if (!grace_started) {
    grace_started = true;
    grace_end = now();
    grace_end.tv_nsec += static_cast<long>(GRACE_MS) * 1000000L;
    grace_end.tv_sec += grace_end.tv_nsec / 1000000000L;
    grace_end.tv_nsec %= 1000000000L;
    // A write still blocked when the grace ends is cut short by the alarm.
    arm_alarm();
  }
  const timespec t = now();
  const long long left = (static_cast<long long>(grace_end.tv_sec) - t.tv_sec) * 1000 +
                         (grace_end.tv_nsec - t.tv_nsec) / 1000000;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace posix

}  // namespace lumo
