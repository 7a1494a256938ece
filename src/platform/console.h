// Console output: every text the tool shows goes to standard output through
// one buffer, as the bytes given (messages are Shift JIS already). A "\n"
// stays a single line feed. Nothing is ever written to the error stream.
//
// On a UTF-8 terminal the console can translate instead: Shift JIS text to
// UTF-8, the default frame characters to box-drawing characters that keep
// their two columns, and the cursor sequences to the terminal's own; bytes
// that are no Shift JIS show as U+FFFD. File names, which come from the
// command line in the terminal's own encoding, go out as they are
// (write_raw).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/console_sink.h"

namespace lumo {

class Console {
 public:
  // Writes to sink (standard_output(), or a capture in tests).
  explicit Console(ConsoleSink& sink) : sink_(sink) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Translate Shift JIS text to UTF-8 from now on.
  void set_utf8(bool on) { utf8_ = on; }
  bool utf8() const { return utf8_; }
  // A console that someone watches (a terminal) is flushed whenever the
  // converter would wait for input.
  void set_interactive(bool on) { interactive_ = on; }
  bool interactive() const { return interactive_; }

  void write(const char* p, std::size_t n) {
    if (utf8_) {
      translate(p, n);
      return;
    }
    if (n > sizeof buf_ - len_) {
      spill(p, n);
      return;
    }
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }
  void puts(const char* s);
  void put(char c) {
    if (utf8_) {
      translate(&c, 1);
      return;
    }
    if (len_ == sizeof buf_) flush();
    buf_[len_++] = c;
  }
  // Bytes that are no Shift JIS text (file names): never translated.
  void write_raw(const char* p, std::size_t n);
  void puts_raw(const char* s) { write_raw(s, std::strlen(s)); }
  // Hides or shows the cursor.
  void cursor_hidden(bool hidden);
  // printf-style; the result may hold NUL bytes (a "%c" of 0) and is written
  // whole.
  void vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 2, 0)));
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
  // Hands n bytes to the sink.
  void send(const char* p, std::size_t n);
  void append(const char* p, std::size_t n);
  void translate(const char* p, std::size_t n);

  ConsoleSink& sink_;
  bool broken_ = false;
  bool utf8_ = false;
  bool interactive_ = false;
  int lead_ = -1;  // a Shift JIS lead byte waiting for its second byte
  std::size_t len_ = 0;
  char buf_[1 << 16];
};

// Formats v in decimal into p (at least 21 bytes); returns the length.
int format_int(char* p, int64_t v);

}  // namespace lumo
