// SIGINT, SIGTERM and SIGHUP through sigaction, without SA_RESTART; the
// grace period after a stop, with SIGALRM at its end.
#include <sys/time.h>

#include <csignal>
#include <ctime>

#include "platform/posix/stop_grace.h"
#include "platform/signals.h"

namespace lumo {

std::atomic<int> stop_requested{0};

namespace {

constexpr int GRACE_MS = 400;

void on_stop(int) { stop_requested = 1; }
// Only there to cut a blocked write short.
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
    itimerval timer{};
    timer.it_value.tv_sec = GRACE_MS / 1000;
    timer.it_value.tv_usec = (GRACE_MS % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  const timespec t = now();
  const long long left = (static_cast<long long>(grace_end.tv_sec) - t.tv_sec) * 1000 +
                         (grace_end.tv_nsec - t.tv_nsec) / 1000000;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace posix

}  // namespace lumo
