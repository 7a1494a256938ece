// Writing a block to a Windows handle, whole.
#include "platform/windows/win_io.h"

namespace lumo::windows {

bool write_all(HANDLE h, const char* p, std::size_t n) {
  std::size_t done = 0;
  return write_all(h, p, n, done);
}

bool write_all(HANDLE h, const char* p, std::size_t n, std::size_t& done) {
  done = 0;
  while (n > 0) {
    // WriteFile takes a 32-bit count: without the cap, an n of 4 GiB would be cast to 0.
    const DWORD k = static_cast<DWORD>(n < (1u << 30) ? n : (1u << 30));
    DWORD w = 0;
    // Going on after zero bytes could loop forever; done keeps what earlier passes wrote.
    if (!WriteFile(h, p, k, &w, nullptr) || w == 0) return false;
    p += w;
    n -= w;
    done += w;
  }
  return true;
}

}  // namespace lumo::windows
