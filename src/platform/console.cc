#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lumo {

void Console::puts(const char* s) { write(s, std::strlen(s)); }

void Console::printf(const char* fmt, ...) {
  char tmp[4096];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  std::size_t len = static_cast<std::size_t>(n);
  if (len >= sizeof tmp) len = sizeof tmp - 1;
  write(tmp, len);
}

int format_int(char* p, int64_t v) {
  char tmp[24];
  int n = 0;
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    tmp[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  int len = 0;
  if (v < 0) p[len++] = '-';
  while (n > 0) p[len++] = tmp[--n];
  return len;
}

void Console::put_int(int64_t v, int width) {
  char tmp[48];
  int pad = 0;
  char digits[24];
  const int n = format_int(digits, v);
  while (pad + n < width && pad < 24) tmp[pad++] = ' ';
  std::memcpy(tmp + pad, digits, static_cast<std::size_t>(n));
  write(tmp, static_cast<std::size_t>(pad + n));
}

void Console::put_ints(const char* fmt, int64_t a, int64_t b) {
  int64_t args[2] = {a, b};
  int next = 0;
  const char* p = fmt;
  while (const char* d = std::strstr(p, "%d")) {
    write(p, static_cast<std::size_t>(d - p));
    if (next < 2) put_int(args[next++]);
    p = d + 2;
  }
  puts(p);
}

void Console::spill(const char* p, std::size_t n) {
  flush();
  if (n <= sizeof buf_) {
    std::memcpy(buf_, p, n);
    len_ = n;
    return;
  }
  if (capture_ != nullptr) {
    capture_->append(p, n);
    return;
  }
  while (n > 0 && !broken_) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      broken_ = true;
      break;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void Console::flush() {
  if (len_ == 0) return;
  if (capture_ != nullptr) {
    capture_->append(buf_, len_);
    len_ = 0;
    return;
  }
  const char* p = buf_;
  std::size_t n = len_;
  len_ = 0;
  while (n > 0 && !broken_) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      broken_ = true;
      break;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace lumo
