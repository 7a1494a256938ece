// Console output: every text the tool shows goes to standard output through
// one buffer, as the bytes given (messages are Shift JIS already). A "\n"
// stays a single line feed. Nothing is ever written to the error stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace lumo {

class Console {
 public:
  // Writes to the file descriptor fd (1 for standard output).
  explicit Console(int fd = 1) : fd_(fd) {}
  // Collects everything in *capture instead; for tests and fuzzers.
  explicit Console(std::string* capture) : capture_(capture) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void write(const char* p, std::size_t n) {
    if (n > sizeof buf_ - len_) {
      spill(p, n);
      return;
    }
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }
  void puts(const char* s);
  void put(char c) {
    if (len_ == sizeof buf_) flush();
    buf_[len_++] = c;
  }
  // printf-style; the result may hold NUL bytes (a "%c" of 0) and is written
  // whole.
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // v in decimal, right-aligned in at least `width` columns ("%5d").
  void put_int(int64_t v, int width = 0);
  // Writes fmt with its first "%d" replaced by a and its second by b.
  void put_ints(const char* fmt, int64_t a, int64_t b);
  // Writes what is buffered. A console that cannot be written (a closed
  // standard output, a broken pipe) is only a display: its failures are
  // dropped and the run goes on.
  void flush();

 private:
  void spill(const char* p, std::size_t n);

  int fd_ = -1;
  std::string* capture_ = nullptr;
  bool broken_ = false;
  std::size_t len_ = 0;
  char buf_[1 << 16];
};

// Formats v in decimal into p (at least 21 bytes); returns the length.
int format_int(char* p, int64_t v);

}  // namespace lumo
