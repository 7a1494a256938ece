// The console's buffer, its Shift JIS to UTF-8 translation (through the
// generated table: the same on every system) and its number formatting.
#include "platform/console.h"

#include <bit>
#include <chrono>
#include <cstring>

#include "platform/ansi.h"
#include "platform/signals.h"
#include "platform/sjis_table.h"

namespace lumo {

namespace {

constexpr char REPLACEMENT[] = "\xef\xbf\xbd";  // U+FFFD

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool is_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7e) || (c >= 0x80 && c <= 0xfc); }

bool is_cont(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the UTF-8 character at p (n bytes left) that a terminal may
// show: 0 for a control character (C0, DEL or C1, such as the 8-bit CSI and
// OSC) or a byte that begins no whole, well-formed character.
std::size_t utf8_char(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  if (c < 0x80) return is_control(c) ? 0 : 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2;
    if (c == 0xc2) lo = 0xa0;  // U+0080 to U+009F are the C1 controls
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;  // no surrogates
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (n < len || p[1] < lo || p[1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (!is_cont(p[k])) return 0;
  return len;
}

// The same for Shift JIS: a single byte, or a lead byte and its trail byte.
std::size_t sjis_char(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  if (c < 0x80) return is_control(c) ? 0 : 1;
  if (c >= 0xa1 && c <= 0xdf) return 1;
  if (is_lead(c)) return n >= 2 && is_trail(p[1]) ? 2 : 0;
  return 0;
}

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

void Console::translate(const char* p, std::size_t n, Kind kind) {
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
      if ((kind == DATA && is_control(c)) || (kind == REPLAY && c == 0x7f)) {
        append(REPLACEMENT, 3);
        continue;
      }
      if (len_ == sizeof buf_) flush_buffer();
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

void Console::emit(const char* p, std::size_t n, Kind kind) {
  if (utf8_ && kind != RAW) {
    translate(p, n, terminal_ ? kind : OWN);  // off a terminal data is text as any
    return;
  }
  if (lead_ >= 0) {  // raw bytes after half a character
    lead_ = -1;
    append(REPLACEMENT, 3);
  }
  if (kind == OWN || !terminal_) {
    append(p, n);
    return;
  }
  const char* repl = utf8_ ? REPLACEMENT : "?";
  const std::size_t repl_len = utf8_ ? 3 : 1;
  std::size_t from = 0;
  if (kind != REPLAY) {
    // Data or a name on a terminal: every control byte, and every byte that
    // begins no character of the terminal's encoding, shows as the
    // replacement; so no byte of a file or an argument can drive it.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n;) {
      const std::size_t len = utf8_ ? utf8_char(u + i, n - i) : sjis_char(u + i, n - i);
      if (len > 0) {
        i += len;
        continue;
      }
      append(p + from, i - from);
      append(repl, repl_len);
      from = ++i;
    }
    append(p + from, n - from);
    return;
  }
  // A region drawn again: its marked control bytes become the replacement.
  for (std::size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) != 0x7f) continue;
    append(p + from, i - from);
    append(repl, repl_len);
    from = i + 1;
  }
  append(p + from, n - from);
}

void Console::write_slow(const char* p, std::size_t n, Kind kind) {
  if (recording_) {
    if (region_ < 0) outside_ = true;
    record(REC_WRITE, static_cast<uint32_t>(kind), static_cast<uint32_t>(n), p);
    return;
  }
  if (region_ >= 0) {
    Region& r = regions_[region_];
    const std::size_t room = REGION_BYTES - r.len;
    if (n > room) n = room;
    char* w = r.bytes + r.len;
    std::memcpy(w, p, n);
    const std::size_t at = r.len;
    r.len = static_cast<uint16_t>(r.len + n);
    if (kind != OWN) add_span(r, at, n, kind);
    return;
  }
  if (dirty_ != 0) draw_regions();
  emit(p, n, kind);
}

void Console::write_data_line(const char* p, std::size_t n) {
  if (n > 0 && p[n - 1] == '\n') {
    write_data(p, n - 1);
    write("\n", 1);
    return;
  }
  write_data(p, n);
}

namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// At most about 30 pictures a second.
constexpr int64_t FRAME_NS = 33'000'000;
// The clock is read after this many region writes.
constexpr int CLOCK_EVERY = 16;

}  // namespace

void Console::begin_capture(int slot) {
  if (slot < 0 || slot >= REGIONS) return;
  if (recording_) {
    // The console that replays it captures the region (and limits it).
    region_ = slot;
    group_at_ = sent_ + len_;
    record(REC_BEGIN, static_cast<uint32_t>(slot), 0, nullptr);
    return;
  }
  region_ = slot;
  regions_[slot].len = 0;
  regions_[slot].spans = 0;
}

void Console::add_span(Region& r, std::size_t at, std::size_t n, Kind kind) {
  if (n == 0 || at >= r.len) return;
  if (n > r.len - at) n = r.len - at;
  Span* last = r.spans > 0 ? &r.span[r.spans - 1] : nullptr;
  if (last != nullptr && last->at + last->len == at && last->kind == kind) {
    last->len = static_cast<uint16_t>(last->len + n);
  } else if (r.spans < SPANS && (last == nullptr || last->at + last->len <= at)) {
    r.span[r.spans++] = Span{static_cast<uint16_t>(at), static_cast<uint16_t>(n), kind};
  } else {
    for (std::size_t i = at; i < at + n; ++i)
      if (is_control(static_cast<unsigned char>(r.bytes[i]))) r.bytes[i] = '\x7f';
  }
}

void Console::mark_data(std::size_t at, std::size_t n) {
  if (recording_) {
    record(REC_DATA, static_cast<uint32_t>(at), static_cast<uint32_t>(n), nullptr);
    return;
  }
  add_span(regions_[region_], at, n, DATA);
}

void Console::end_capture() {
  if (recording_) {
    const int slot = region_;
    region_ = -1;
    record(REC_END, 0, 0, nullptr);
    latest_.at[slot] = group_at_;
    latest_.end[slot] = sent_ + len_;
    return;
  }
  Region& r = regions_[region_];
  const int slot = region_;
  region_ = -1;
  r.used = true;
  r.stamp = ++stamp_;
  dirty_ |= 1u << slot;
  if (++ends_ < CLOCK_EVERY) return;
  ends_ = 0;
  const int64_t now = now_ns();
  if (now - last_draw_ns_ < FRAME_NS) return;
  draw_regions();
  flush_buffer();
  last_draw_ns_ = now;
}

void Console::draw_regions() {
  uint32_t todo = dirty_;
  dirty_ = 0;
  // Oldest change first, as they were written.
  while (todo != 0) {
    int first = -1;
    for (uint32_t m = todo; m != 0; m &= m - 1) {
      const int s = __builtin_ctz(m);
      if (first < 0 || regions_[s].stamp < regions_[first].stamp) first = s;
    }
    todo &= ~(1u << first);
    const Region& r = regions_[first];
    std::size_t at = 0;
    for (int k = 0; k < r.spans; ++k) {
      emit(r.bytes + at, r.span[k].at - at, REPLAY);
      emit(r.bytes + r.span[k].at, r.span[k].len, r.span[k].kind);
      at = r.span[k].at + r.span[k].len;
    }
    emit(r.bytes + at, r.len - at, REPLAY);
  }
}

void Console::redraw_regions() {
  for (int s = 0; s < REGIONS; ++s)
    if (regions_[s].used) dirty_ |= 1u << s;
  draw_regions();
}

void Console::cursor_hidden(bool hidden) {
  if (utf8_)
    puts(hidden ? TERMINAL_CURSOR_HIDE : TERMINAL_CURSOR_SHOW);
  else
    puts(hidden ? ANSI_CURSOR_HIDE : ANSI_CURSOR_SHOW);
}

void Console::puts(const char* s) { write(s, std::strlen(s)); }

namespace {

// The hundred pairs of digits, "00" to "99".
constexpr char PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* put_pair(char* p, uint32_t v) {  // v below 100, two digits
  std::memcpy(p, PAIRS + 2 * v, 2);
  return p + 2;
}
char* put_lead(char* p, uint32_t v) {  // v below 100, no leading zero; two bytes written
  // Below 10 the pair's second digit alone, without a branch: the leading
  // digits of the binary items' numbers come as they like.
  const uint32_t one = v < 10 ? 1 : 0;
  std::memcpy(p, PAIRS + 2 * v + one, 2);
  return p + 2 - one;
}
char* put_4(char* p, uint32_t v) {  // v below 10^4, four digits
  return put_pair(put_pair(p, v / 100), v % 100);
}
char* put_8(char* p, uint32_t v) {  // v below 10^8, eight digits
  return put_4(put_4(p, v / 10000), v % 10000);
}

// A number below 2^32: its leading one or two digits, then the rest in
// pairs, with one division by a power of ten for each size.
char* put_u32(char* p, uint32_t u) {
  if (u < 100) return put_lead(p, u);
  if (u < 10000) return put_pair(put_lead(p, u / 100), u % 100);
  if (u < 1000000) return put_4(put_lead(p, u / 10000), u % 10000);
  if (u < 100000000) {
    const uint32_t rest = u % 1000000;
    return put_4(put_pair(put_lead(p, u / 1000000), rest / 10000), rest % 10000);
  }
  return put_8(put_lead(p, u / 100000000), u % 100000000);
}

// The eight digits of v (below 10^8), the first in the lowest byte, each
// as its value: v split by 10^4, the halves by 100 and the pairs by 10,
// each split done to every group at once in the lanes of one word (the
// products never reach the next lane, and a multiplication and a shift
// stand for each division).
uint64_t digit_lanes(uint32_t v) {
  uint64_t x = (v / 10000) | static_cast<uint64_t>(v % 10000) << 32;
  const uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007f0000007fULL;
  x = hundreds | (x - 100 * hundreds) << 16;
  const uint64_t tens = ((x * 103) >> 10) & 0x000f000f000f000fULL;
  return tens | (x - 10 * tens) << 8;
}

constexpr uint64_t ZEROS = 0x3030303030303030ULL;  // '0' in every byte

// v below 10^8 without its leading zeros (one digit for 0); eight bytes
// are written.
char* put_up_to_8(char* p, uint32_t v) {
  const uint64_t d = digit_lanes(v);
  const int lead = d == 0 ? 7 : std::countr_zero(d) >> 3;  // the zeros before the first digit
  const uint64_t text = (d + ZEROS) >> (8 * lead);
  std::memcpy(p, &text, 8);
  return p + 8 - lead;
}

// A number below 2^32, the digits of each word at once.
char* put_u32_lanes(char* p, uint32_t u) {
  if (u < 100000000) return put_up_to_8(p, u);
  p = put_lead(p, u / 100000000);
  const uint64_t text = digit_lanes(u % 100000000) + ZEROS;
  std::memcpy(p, &text, 8);
  return p + 8;
}

// v in decimal, the numbers below 2^32 by put_small.
template <char* (*put_small)(char*, uint32_t)>
int format_with(char* p, int64_t v) {
  // The sign without a branch: the numbers of the binary items are as often
  // negative as not. The '-' goes in either way; a positive number's first
  // digit covers it.
  const uint64_t negative = static_cast<uint64_t>(v) >> 63;
  *p = '-';
  char* w = p + negative;
  const uint64_t u = (static_cast<uint64_t>(v) ^ (0 - negative)) + negative;
  if (u <= 0xffffffffu) return static_cast<int>(put_small(w, static_cast<uint32_t>(u)) - p);
  // Above 2^32: the digits above the last eight (and above the last
  // sixteen, past 10^16), then eight at a time.
  const uint64_t top = u / 100000000;
  if (top < 100000000) {
    w = put_u32(w, static_cast<uint32_t>(top));
  } else {
    w = put_u32(w, static_cast<uint32_t>(top / 100000000));
    w = put_8(w, static_cast<uint32_t>(top % 100000000));
  }
  w = put_8(w, static_cast<uint32_t>(u % 100000000));
  return static_cast<int>(w - p);
}

}  // namespace

int format_int(char* p, int64_t v) {
  if constexpr (std::endian::native == std::endian::little)
    return format_with<put_u32_lanes>(p, v);
  else
    return format_with<put_u32>(p, v);
}

int format_int_by_pairs(char* p, int64_t v) { return format_with<put_u32>(p, v); }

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

void Console::record_like(const Console& like) {
  terminal_ = like.terminal_;
  utf8_ = like.utf8_;
  colors_ = like.colors_;
  slow_ = utf8_ || terminal_;
  recording_ = slow_;
}

void Console::restart_records() {
  sent_ = 0;
  outside_ = false;
  latest_ = LatestRegions{};
  later_ = false;
  later_order_ = 0;
  later_step_ = 0;
  for (LaterRegion& r : later_region_) r = LaterRegion{};
}

void Console::record(Record r, uint32_t a, uint32_t b, const char* p) {
  char head[9] = {r};
  std::memcpy(head + 1, &a, 4);
  std::memcpy(head + 5, &b, 4);
  append(head, sizeof head);
  if (r == REC_WRITE) append(p, b);
}

bool Console::record_at(const char* p, std::size_t n, std::size_t at, RecordAt& rec) {
  if (at > n || n - at < 9) return false;
  rec.r = p[at];
  std::memcpy(&rec.a, p + at + 1, 4);
  std::memcpy(&rec.b, p + at + 5, 4);
  rec.next = at + 9 + (rec.r == REC_WRITE ? rec.b : 0);
  return true;
}

void Console::replay(const char* p, std::size_t n) {
  RecordAt rec;
  for (std::size_t at = 0; record_at(p, n, at, rec); at = rec.next) {
    switch (rec.r) {
      case REC_WRITE: {
        const std::size_t k = rec.next <= n ? rec.b : n - at - 9;
        const char* text = p + at + 9;
        if (slow_)
          write_slow(text, k, rec.a == DATA ? DATA : rec.a == RAW ? RAW : OWN);
        else
          write(text, k);
        break;
      }
      case REC_BEGIN: region_begin(static_cast<int>(rec.a)); break;
      case REC_DATA: region_data(rec.a, rec.b); break;
      case REC_END: region_end(); break;
      default: return;  // no record: nothing more is known
    }
  }
}

bool Console::latest_regions(const char* p, std::size_t n, LatestRegions& out) {
  out = LatestRegions{};
  int open = -1;  // the region being written
  std::size_t begun = 0;
  RecordAt rec;
  std::size_t at = 0;
  for (; at < n; at = rec.next) {
    if (!record_at(p, n, at, rec) || rec.next > n) return false;
    switch (rec.r) {
      case REC_BEGIN:
        if (open >= 0 || rec.a >= static_cast<uint32_t>(REGIONS)) return false;
        open = static_cast<int>(rec.a);
        begun = at;
        break;
      case REC_END:
        if (open < 0) return false;
        out.at[open] = begun;
        out.end[open] = rec.next;
        open = -1;
        break;
      case REC_WRITE:
      case REC_DATA:
        if (open < 0) return false;  // shown outside a region
        break;
      default: return false;
    }
  }
  return open < 0;
}

void Console::spill(const char* p, std::size_t n) {
  flush_buffer();
  if (n <= sizeof buf_) {
    std::memcpy(buf_, p, n);
    len_ = n;
    return;
  }
  send(p, n);
}

void Console::write_bulk(const char* p, std::size_t n) {
  settle();
  if (slow_ || n < sizeof buf_ - len_) {
    write(p, n);
    return;
  }
  // The buffer filled up and sent, whole buffers sent from p, the rest kept.
  if (len_ > 0) {
    const std::size_t top = sizeof buf_ - len_;
    std::memcpy(buf_ + len_, p, top);
    len_ = sizeof buf_;
    flush_buffer();
    p += top;
    n -= top;
  }
  for (; n >= sizeof buf_; p += sizeof buf_, n -= sizeof buf_) send(p, sizeof buf_);
  std::memcpy(buf_, p, n);
  len_ = n;
}

void Console::write_held(const char* p, std::size_t n) {
  if (slow_ || !sink_.gathers()) {
    write_bulk(p, n);
    return;
  }
  // A few bytes are copied: a piece costs the sink more than they do.
  if (n < HELD_LEAST) {
    write(p, n);
    return;
  }
  add_piece(p, n);
}

void Console::add_piece(const char* p, std::size_t n) {
  for (;;) {
    if (!held_) {
      // What the buffer holds comes first.
      held_ = true;
      pieces_ = 0;
      held_len_ = len_;
      own_last_ = len_ > 0;
      if (own_last_) piece_[pieces_++] = {buf_, len_};
    }
    // The pieces go out in blocks as full as the buffer's: the piece that
    // fills one is cut, and its rest begins the next.
    const std::size_t top = sizeof buf_ - held_len_;
    const std::size_t k = n < top ? n : top;
    piece_[pieces_++] = {p, k};
    own_last_ = false;
    held_len_ += k;
    if (held_len_ < sizeof buf_) return;
    send_pieces();
    p += k;
    n -= k;
    if (n == 0) return;
  }
}

void Console::write_beside_held(const char* p, std::size_t n) {
  // As much as fills the block joins it (the buffer has room for it: it
  // holds no more than the block), the rest begins the next.
  const std::size_t top = sizeof buf_ - held_len_;
  const std::size_t k = n < top ? n : top;
  char* const at = buf_ + len_;
  std::memcpy(at, p, k);
  len_ += k;
  if (own_last_) {
    piece_[pieces_ - 1].n += k;
  } else {
    piece_[pieces_++] = {at, k};
    own_last_ = true;
  }
  held_len_ += k;
  if (held_len_ < sizeof buf_) return;
  send_pieces();
  if (n > k) write(p + k, n - k);
}

void Console::send_pieces() {
  const std::size_t n = held_len_;
  ++releases_;
  held_ = false;
  len_ = 0;
  sent_ += n;
  if (n == 0 || broken_) return;
  if (!sink_.write_pieces(piece_, pieces_) && !stop_requested) broken_ = true;
}

void Console::settle_pieces() {
  // All that waits fits the buffer. Each piece goes to where it stands in
  // the output, from the last to the first: a piece of the buffer only
  // moves on (the pieces before it hold at least its bytes before it), and
  // over no byte of a piece before it.
  std::size_t at = held_len_;
  for (int i = pieces_ - 1; i >= 0; --i) {
    at -= piece_[i].n;
    std::memmove(buf_ + at, piece_[i].p, piece_[i].n);
  }
  len_ = held_len_;
  ++releases_;
  held_ = false;
}

void Console::flush() {
  if (dirty_ != 0) draw_regions();
  flush_buffer();
}

void Console::flush_buffer() {
  if (held_) {
    send_pieces();
    return;
  }
  const std::size_t n = len_;
  len_ = 0;
  send(buf_, n);
}

void Console::send(const char* p, std::size_t n) {
  sent_ += n;
  if (n == 0 || broken_) return;
  // What a stop cut short is dropped; the display goes on for the lines
  // that end the run.
  if (!sink_.write(p, n) && !stop_requested) broken_ = true;
}

}  // namespace lumo
