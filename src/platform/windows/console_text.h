// What the Windows console sink does to the bytes before a console shows
// them, in plain C++ so that every build can test it: UTF-8 becomes UTF-16
// for WriteConsoleW, and on a Shift JIS console the cursor sequences private
// to the tool's old console become the terminal's own. Both keep what a
// block ends with in the middle of a character or a sequence for the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumo::windows {

// UTF-8 to UTF-16, any bytes: what is no UTF-8 shows as U+FFFD.
class Utf8ToUtf16 {
 public:
  // Converts the n bytes at p into out (room for at least n + 4 units);
  // returns the units written. A character cut at the end waits for the
  // next call.
  std::size_t feed(const char* p, std::size_t n, char16_t* out) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(p[i]);
      if (need_ > 0) {
        if ((b & 0xc0) == 0x80) {
          cp_ = cp_ << 6 | (b & 0x3f);
          if (--need_ == 0) k += put(cp_, out + k);
          continue;
        }
        // Cut short: the sequence is no character, and b starts afresh.
        need_ = 0;
        out[k++] = u'\xfffd';
      }
      if (b < 0x80) {
        out[k++] = static_cast<char16_t>(b);
      } else if (b >= 0xc2 && b <= 0xdf) {
        start(b & 0x1f, 1, 0x80);
      } else if (b >= 0xe0 && b <= 0xef) {
        start(b & 0x0f, 2, 0x800);
      } else if (b >= 0xf0 && b <= 0xf4) {
        start(b & 0x07, 3, 0x10000);
      } else {
        out[k++] = u'\xfffd';
      }
    }
    return k;
  }
  // At the end of the output: a character cut short shows as U+FFFD.
  std::size_t finish(char16_t* out) {
    if (need_ == 0) return 0;
    need_ = 0;
    out[0] = u'\xfffd';
    return 1;
  }

 private:
  void start(uint32_t bits, int need, uint32_t least) {
    cp_ = bits;
    need_ = need;
    least_ = least;
  }
  std::size_t put(uint32_t c, char16_t* out) const {
    if (c < least_ || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
      out[0] = u'\xfffd';
      return 1;
    }
    if (c < 0x10000) {
      out[0] = static_cast<char16_t>(c);
      return 1;
    }
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xd800 | c >> 10);
    out[1] = static_cast<char16_t>(0xdc00 | (c & 0x3ff));
    return 2;
  }

  uint32_t cp_ = 0;
  uint32_t least_ = 0;
  int need_ = 0;
};

// "\033[>5h" and "\033[>5l" (hide and show the cursor on the old console)
// become "\033[?25l" and "\033[?25h"; every other byte stays.
class CursorSequences {
 public:
  // Rewrites the n bytes at p into out (room for at least n + 8 bytes);
  // returns the bytes written. The start of a sequence at the end of the
  // block waits for the next call.
  std::size_t feed(const char* p, std::size_t n, char* out) {
    static constexpr char OLD[] = "\033[>5";
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = p[i];
      if (held_ == 4) {
        held_ = 0;
        if (c == 'h' || c == 'l') {
          std::memcpy(out + k, c == 'h' ? "\033[?25l" : "\033[?25h", 6);
          k += 6;
          continue;
        }
        std::memcpy(out + k, OLD, 4);
        k += 4;
      }
      if (c == OLD[held_]) {
        ++held_;
        continue;
      }
      if (held_ > 0) {
        std::memcpy(out + k, OLD, static_cast<std::size_t>(held_));
        k += static_cast<std::size_t>(held_);
        held_ = 0;
        if (c == OLD[0]) {
          held_ = 1;
          continue;
        }
      }
      out[k++] = c;
    }
    return k;
  }
  // At the end of the output: the start of a sequence held back, as it was.
  std::size_t finish(char* out) {
    const auto k = static_cast<std::size_t>(held_);
    std::memcpy(out, "\033[>5", k);
    held_ = 0;
    return k;
  }

 private:
  int held_ = 0;  // bytes of the sequence seen so far
};

}  // namespace lumo::windows
