// The console's buffer, its Shift JIS to UTF-8 translation and its number
// formatting.
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/code_page.h"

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
    case 0xa4: return "\xe2\x94\x82 ";               // vertical line
    case 0xae: return "\xe2\x94\x8c\xe2\x94\x80";  // top-left corner
    case 0xb2: return "\xe2\x94\x90 ";               // top-right corner
    case 0xb6: return "\xe2\x94\x94\xe2\x94\x80";  // bottom-left corner
    case 0xba: return "\xe2\x94\x98 ";               // bottom-right corner
    default: return nullptr;
  }
}

// UTF-8 of every Shift JIS character (code page 932), made once with the
// system's converter: 4 bytes a code, the first holding the length (0 for a
// code that stands for no character).
struct SjisTable {
  unsigned char two[60][256][4] = {};   // lead bytes 0x81-0x9f, 0xe0-0xfc
  unsigned char kana[64][4] = {};       // single bytes 0xa1-0xdf
  SjisTable() {
    Cp932Decoder decoder;
    auto conv = [&](const char* in, std::size_t inlen, unsigned char* out) {
      char dst[8];
      const std::size_t n = decoder.decode(in, inlen, dst);
      if (n == 0 || n > 3) return;
      out[0] = static_cast<unsigned char>(n);
      std::memcpy(out + 1, dst, n);
    };
    for (int l = 0; l < 60; ++l) {
      const int lead = l < 31 ? 0x81 + l : 0xe0 + (l - 31);
      for (int t = 0x40; t <= 0xfc; ++t) {
        if (t == 0x7f) continue;
        const char in[2] = {static_cast<char>(lead), static_cast<char>(t)};
        conv(in, 2, two[l][t]);
      }
    }
    for (int k = 0xa1; k <= 0xdf; ++k) {
      const char in[1] = {static_cast<char>(k)};
      conv(in, 1, kana[k - 0xa1]);
    }
  }
};

const SjisTable& sjis_table() {
  static const SjisTable* table = new SjisTable();
  return *table;
}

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
    puts(hidden ? "\033[?25l" : "\033[?25h");
  else
    puts(hidden ? "\033[>5h" : "\033[>5l");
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
  send(p, n);
}

void Console::flush() {
  const std::size_t n = len_;
  len_ = 0;
  send(buf_, n);
}

void Console::send(const char* p, std::size_t n) {
  if (n == 0 || broken_) return;
  if (!sink_.write(p, n)) broken_ = true;
}

}  // namespace lumo
