// The console's buffer, its Shift JIS to UTF-8 translation (through the
// generated table: the same on every system) and its number formatting.
#include "platform/console.h"

#include "platform/signals.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/ansi.h"
#include "platform/sjis_table.h"

namespace lumo {

namespace {

constexpr char REPLACEMENT[] = "\xef\xbf\xbd";  // U+FFFD

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

// The default frame characters, each two columns wide on the console they
// were made for: two box-drawing characters (or one and a blank) keep the
// frame's columns, so the boxes still close.
const char* frame_text(unsigned char lead, unsigned char trail) {
  if (lead != 0x86) return nullptr;
  switch (trail) {
    case 0xa2: return "\xe2\x94\x80\xe2\x94\x80";  // horizontal line
    case 0xa4: return "\xe2\x94\x82 ";             // vertical line
    case 0xae: return "\xe2\x94\x8c\xe2\x94\x80";  // top-left corner
    case 0xb2: return "\xe2\x94\x90 ";             // top-right corner
    case 0xb6: return "\xe2\x94\x94\xe2\x94\x80";  // bottom-left corner
    case 0xba: return "\xe2\x94\x98 ";             // bottom-right corner
    default: return nullptr;
  }
}

// UTF-8 of every Shift JIS character (code page 932), from the generated
// table of code points: 4 bytes a code, the first holding the length (0 for
// a code that stands for no character).
struct SjisTable {
  unsigned char two[60][256][4] = {};  // lead bytes 0x81-0x9f, 0xe0-0xfc
  unsigned char kana[64][4] = {};      // single bytes 0xa1-0xdf
  static constexpr void encode(uint16_t c, unsigned char* out) {
    if (c == 0) return;
    if (c < 0x80) {
      out[0] = 1;
      out[1] = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      out[0] = 2;
      out[1] = static_cast<unsigned char>(0xc0 | c >> 6);
      out[2] = static_cast<unsigned char>(0x80 | (c & 0x3f));
    } else {
      out[0] = 3;
      out[1] = static_cast<unsigned char>(0xe0 | c >> 12);
      out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
      out[3] = static_cast<unsigned char>(0x80 | (c & 0x3f));
    }
  }
  constexpr SjisTable() {
    static_assert(SJIS_LEADS == 60);
    for (int l = 0; l < SJIS_LEADS; ++l)
      for (int t = 0; t < SJIS_TRAILS; ++t) encode(SJIS_TWO[l][t], two[l][SJIS_TRAIL_FIRST + t]);
    for (int k = 0; k < 63; ++k) encode(SJIS_KANA[k], kana[k]);
  }
};

constexpr SjisTable SJIS;

const SjisTable& sjis_table() { return SJIS; }

}  // namespace

void Console::append(const char* p, std::size_t n) {
  if (n > sizeof buf_ - len_) {
    spill(p, n);
    return;
  }
  std::memcpy(buf_ + len_, p, n);
  len_ += n;
}

void Console::translate(const char* p, std::size_t n) {
  const SjisTable& table = sjis_table();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (lead_ >= 0) {
      const auto lead = static_cast<unsigned char>(lead_);
      lead_ = -1;
      if (const char* frame = frame_text(lead, c)) {
        append(frame, std::strlen(frame));
        continue;
      }
      const int l = lead <= 0x9f ? lead - 0x81 : 31 + (lead - 0xe0);
      const unsigned char* u = table.two[l][c];
      if (u[0] != 0) {
        append(reinterpret_cast<const char*>(u + 1), u[0]);
        continue;
      }
      append(REPLACEMENT, 3);
      // A byte that cannot end the pair starts afresh.
      if (c < 0x40) --i;
      continue;
    }
    if (c < 0x80) {
      if (len_ == sizeof buf_) flush();
      buf_[len_++] = static_cast<char>(c);
    } else if (is_lead(c)) {
      lead_ = c;
    } else if (c >= 0xa1 && c <= 0xdf && table.kana[c - 0xa1][0] != 0) {
      append(reinterpret_cast<const char*>(table.kana[c - 0xa1] + 1), table.kana[c - 0xa1][0]);
    } else {
      append(REPLACEMENT, 3);
    }
  }
}

void Console::write_raw(const char* p, std::size_t n) {
  if (lead_ >= 0) {
    lead_ = -1;
    append(REPLACEMENT, 3);
  }
  append(p, n);
}

void Console::cursor_hidden(bool hidden) {
  if (utf8_)
    puts(hidden ? TERMINAL_CURSOR_HIDE : TERMINAL_CURSOR_SHOW);
  else
    puts(hidden ? ANSI_CURSOR_HIDE : ANSI_CURSOR_SHOW);
}

void Console::puts(const char* s) { write(s, std::strlen(s)); }

void Console::vprintf(const char* fmt, va_list ap) {
  char tmp[4096];
  int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
  if (n < 0) return;
  std::size_t len = static_cast<std::size_t>(n);
  if (len >= sizeof tmp) len = sizeof tmp - 1;
  write(tmp, len);
}

int format_int(char* p, int64_t v) {
  // Two digits a step from a table of the hundred pairs, written from the
  // end of the number backwards.
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int len = 0;
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) {
    p[len++] = '-';
    u = 0 - u;
  }
  // The number of digits from the number of bits: 1233 / 4096 is just
  // above log10(2), and one comparison with a power of ten settles it.
  static constexpr uint64_t powers[20] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};
  const int bits = 64 - __builtin_clzll(u | 1);
  const int guess = (bits * 1233) >> 12;
  const int digits = guess + (u >= powers[guess] ? 1 : 0) + (u == 0 ? 1 : 0);
  char* e = p + len + digits;
  while (u > 0xffffffffu) {
    const auto r = static_cast<unsigned>(u % 100);
    u /= 100;
    e -= 2;
    std::memcpy(e, pairs + 2 * r, 2);
  }
  auto w = static_cast<uint32_t>(u);  // the rest in 32-bit steps
  while (w >= 100) {
    const uint32_t r = w % 100;
    w /= 100;
    e -= 2;
    std::memcpy(e, pairs + 2 * r, 2);
  }
  u = w;
  if (u >= 10) {
    e -= 2;
    std::memcpy(e, pairs + 2 * u, 2);
  } else {
    *--e = static_cast<char>('0' + u);
  }
  return len + digits;
}

void Console::put_int(int64_t v, int width) {
  static constexpr char blanks[] = "                        ";  // 24
  char digits[24];
  const int n = format_int(digits, v);
  int pad = width - n;
  if (pad > 24) pad = 24;
  if (pad > 0) write(blanks, static_cast<std::size_t>(pad));
  write(digits, static_cast<std::size_t>(n));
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
  send(p, n);
}

void Console::flush() {
  const std::size_t n = len_;
  len_ = 0;
  send(buf_, n);
}

void Console::send(const char* p, std::size_t n) {
  if (n == 0 || broken_) return;
  // What a stop cut short is dropped; the display goes on for the lines
  // that end the run.
  if (!sink_.write(p, n) && !stop_requested) broken_ = true;
}

}  // namespace lumo
