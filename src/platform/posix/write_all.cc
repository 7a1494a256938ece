// Writing a block to a descriptor, whole.
#include "platform/posix/write_all.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/stop_grace.h"
#include "platform/signals.h"

namespace lumo::posix {

bool write_all(int fd, const char* p, std::size_t n) {
  std::size_t done = 0;
  return write_out(fd, p, n, done) == Wrote::all;
}

Wrote write_out(int fd, const char* p, std::size_t n, std::size_t& done) {
  // Counts up after each write, so it is right on a stopped or failed return too.
  done = 0;
  while (n > 0) {
    std::size_t k = n;
    if (stop_requested) {
      pollfd pfd{fd, POLLOUT, 0};
      const int r = ::poll(&pfd, 1, stop_grace_ms());
      // The next round asks for the time left afresh, so repeated alarms cannot lengthen the
      // grace.
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return Wrote::stopped;  // no room within the grace period
      // With a PIPE_BUF of 4096, 10000 bytes go as 4096, 4096 and 1808, each after its own poll().
      if (k > PIPE_BUF) k = PIPE_BUF;
    }
    const ssize_t w = ::write(fd, p, k);
    if (w < 0 && errno == EINTR) {
      // Ends a write that keeps blocking although poll() reported room.
      if (stop_requested && stop_grace_ms() == 0) return Wrote::stopped;
      continue;
    }
    if (w <= 0) return Wrote::failed;
    p += w;
    n -= static_cast<std::size_t>(w);
    done += static_cast<std::size_t>(w);
  }
  return Wrote::all;
}

}  // namespace lumo::posix
