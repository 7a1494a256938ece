// The console's bytes to standard output. To a pipe or a file they go as
// they are. To a console, virtual terminal processing is turned on for the
// run; UTF-8 (the translating console) is shown as UTF-16 through
// WriteConsoleW, and Shift JIS goes to the console's code page 932 as bytes,
// its cursor sequences made the terminal's own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/console_sink.h"
#include "platform/terminal.h"
#include "platform/windows/console_text.h"
#include "platform/windows/win_io.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace lumo {

namespace {

class StdoutSink final : public ConsoleSink {
 public:
  ~StdoutSink() override {
    if (!console_) return;
    // What a block left held back at the end of the output.
    if (utf8_) {
      const std::size_t units = utf16_.finish(wide_);
      if (units > 0)
        WriteConsoleW(h_, reinterpret_cast<const wchar_t*>(wide_), 1, nullptr, nullptr);
    } else {
      windows::write_all(h_, bytes_, cursor_.finish(bytes_));
    }
    SetConsoleMode(h_, mode_);
  }

  bool write(const char* p, std::size_t n) override {
    if (!ready_) setup();
    if (!console_) return windows::write_all(h_, p, n);
    while (n > 0) {
      const std::size_t k = n < CHUNK ? n : CHUNK;
      if (!(utf8_ ? show_utf8(p, k) : show_sjis(p, k))) return false;
      p += k;
      n -= k;
    }
    return true;
  }

 private:
  static constexpr std::size_t CHUNK = 8192;

  void setup() {
    ready_ = true;
    h_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (h_ == nullptr || h_ == INVALID_HANDLE_VALUE || !GetConsoleMode(h_, &mode)) return;
    console_ = true;
    mode_ = mode;
    SetConsoleMode(h_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    utf8_ = console_wants_utf8();
  }

  bool show_utf8(const char* p, std::size_t n) {
    const std::size_t units = utf16_.feed(p, n, wide_);
    const auto* w = reinterpret_cast<const wchar_t*>(wide_);
    std::size_t left = units;
    while (left > 0) {
      DWORD done = 0;
      if (!WriteConsoleW(h_, w, static_cast<DWORD>(left), &done, nullptr) || done == 0)
        return false;
      w += done;
      left -= done;
    }
    return true;
  }

  bool show_sjis(const char* p, std::size_t n) {
    const std::size_t k = cursor_.feed(p, n, bytes_);
    return windows::write_all(h_, bytes_, k);
  }

  HANDLE h_ = nullptr;
  bool ready_ = false;
  bool console_ = false;
  bool utf8_ = false;
  DWORD mode_ = 0;
  windows::Utf8ToUtf16 utf16_;
  windows::CursorSequences cursor_;
  char16_t wide_[CHUNK + 8];
  char bytes_[CHUNK + 16];
};

}  // namespace

ConsoleSink& standard_output() {
  static StdoutSink sink;
  return sink;
}

}  // namespace lumo
