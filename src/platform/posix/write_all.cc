// Writing a block to a descriptor, whole.
#include "platform/posix/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace lumo::posix {

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace lumo::posix
