// Cutting items out of the current line or record and editing them into the
// item buffer.
#include <cstring>

#include "engine/engine.h"
#include "floor/messages.h"
#include "floor/report.h"
#include "platform/bytes.h"
#include "screen/ansi.h"

namespace lumo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void debug_line(Context& ctx, int ip, int64_t buf, int64_t ibp, int64_t len) {
  Console& con = ctx.con;
  con.puts("\t[ip:");
  con.put_int(ip);
  con.puts(", buf:");
  con.put_int(buf);
  con.puts(", ibp:");
  con.put_int(ibp);
  con.puts(", len:");
  con.put_int(len);
  con.puts("]\n");
}

void dump(Context& ctx, const char* text) {
  ctx.con.puts(">>");
  ctx.con.puts(text);
  ctx.con.put('\n');
}

void input_edit_report(Context& ctx, int ip) {
  locate(ctx.con, 24, 1);
  ctx.con.puts(msg::HDR_INPUT_EDIT);
  ctx.con.puts(msg::MSG_INPUT_EDIT);
  // The length of the line as read, its line feed included; a DAM record is
  // read as its lrl bytes and the line feed stored after them.
  const int64_t buf = ctx.def.sw.dam ? ctx.def.sw.lrl + 1 : ctx.line_len;
  debug_line(ctx, ip, buf, ctx.scan_pos, ctx.def.item_def[ip].len);
  dump(ctx, ctx.line_buf);
}

// The len bytes at p as an integer, lowest byte first, in decimal into
// text (12 bytes). Returns the text's length, or -1 when len is no integer
// size.
int binary_text(char* text, const unsigned char* p, int len, bool is_unsigned) {
  int64_t v;
  switch (len) {
    case 1:
      v = is_unsigned ? p[0] : static_cast<int8_t>(p[0]);
      break;
    case 2: {
      uint16_t u = static_cast<uint16_t>(p[0] | p[1] << 8);
      v = is_unsigned ? u : static_cast<int16_t>(u);
      break;
    }
    case 4: {
      uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
      v = is_unsigned ? static_cast<int64_t>(u) : static_cast<int32_t>(u);
      break;
    }
    default:
      return -1;
  }
  return format_int(text, v);
}

// Edits the len source bytes at src through the item's format string, any
// format, every append checked against the buffer's limit. The text is
// built at the item's place in the buffer through local counters, and its
// length stored when the edit ends.
int edit_form(Context& ctx, int ip, const char* src) {
  ItemDef& it = ctx.def.item_def[ip];
  const char* form = it.form;
  const int len = it.len;
  const auto* raw = reinterpret_cast<const unsigned char*>(src);
  char* dst = ctx.rec.item_buf + ctx.rec.ibp;
  const int room = ITEM_BUF_SIZE - ctx.rec.ibp;
  int n = 0;
  // Appends c; false (after the overflow report) when the buffer is full.
  auto put = [&](char c) {
    if (n >= room) {
      it.outlen = static_cast<int16_t>(n);
      overflow_report(ctx, ip);
      return false;
    }
    dst[n++] = c;
    return true;
  };
  int j = 0;
  bool digit_seen = false;
  bool ok = true;
  for (int f = 0; ok && form[f] != '\0'; ++f) {
    const char fc = form[f];
    switch (fc) {
      case '$':
        digit_seen = false;
        ++j;
        break;
      case 'x':
        digit_seen = false;
        if (j < len) ok = put(src[j++]);
        break;
      case 'n':
      case 'z':
        if (j < len) {
          const char c = src[j++];
          if (!digit_seen && (c == ' ' || (fc == 'z' && c == '0'))) {
            ok = put(fc == 'z' ? ' ' : '0');
          } else if (is_digit(c) || c == '.') {
            ok = put(c);
            digit_seen = true;
          }
        }
        break;
      case 'b':
      case 'u': {
        // "b" followed by "u" leaves the conversion to the "u".
        if (fc == 'b' && form[1] == 'u') break;
        char text[24];
        const int k = binary_text(text, raw, len, fc == 'u');
        if (k < 0) {
          it.outlen = static_cast<int16_t>(n);
          return 1;
        }
        // The decimal text replaces whatever the item held so far.
        n = 0;
        for (int i = 0; ok && i < k; ++i) ok = put(text[i]);
        break;
      }
      default:  // a literal
        digit_seen = false;
        ok = put(fc);
        break;
    }
  }
  it.outlen = static_cast<int16_t>(n);
  return ok ? 0 : 1;
}

// What "n" and "z" do with one source byte, by the format character and by
// digit_seen: bits 0-7 the byte appended, bit 8 set when one is appended,
// bit 9 digit_seen afterwards. A table, so the digits and blanks of the data
// cost no branches.
struct DigitTable {
  uint16_t t[4][256] = {};  // [2 * (is "z") + digit_seen][byte]
  constexpr DigitTable() {
    for (int z = 0; z < 2; ++z) {
      for (int seen = 0; seen < 2; ++seen) {
        for (int b = 0; b < 256; ++b) {
          const char c = static_cast<char>(b);
          const bool digit = (c >= '0' && c <= '9') || c == '.';
          uint16_t e = static_cast<uint16_t>(seen << 9);  // nothing appended
          if (!seen && (c == ' ' || (z && c == '0')))
            e = static_cast<uint16_t>(0x100 | (z ? ' ' : '0'));
          else if (digit)
            e = static_cast<uint16_t>(0x300 | b);
          t[2 * z + seen][b] = e;
        }
      }
    }
  }
};
constexpr DigitTable DIGITS;

// The common case of edit_form: a format without binary conversion, with
// room in the buffer for all it can make. Returns the text's length.
int edit_plain_form(const char* form, int len, const char* src, char* dst) {
  char* w = dst;
  int j = 0;
  unsigned seen = 0;
  for (; *form != '\0'; ++form) {
    const char fc = *form;
    if (fc == 'n' || fc == 'z') {
      if (j < len) {
        const uint16_t e =
            DIGITS.t[2 * (fc == 'z') + seen][static_cast<unsigned char>(src[j++])];
        *w = static_cast<char>(e);  // the room is there; kept only when appended
        w += (e >> 8) & 1;
        seen = (e >> 9) & 1;
      }
    } else if (fc == 'x') {
      seen = 0;
      if (j < len) *w++ = src[j++];
    } else if (fc == '$') {
      seen = 0;
      ++j;  // may pass the cut: later characters then take nothing
    } else {
      seen = 0;
      *w++ = fc;
    }
  }
  return static_cast<int>(w - dst);
}

// Appends n bytes to item ip's text: in one piece when they fit, else byte
// by byte up to the first that does not (with its report). 1 on a failure.
int append_bytes(Context& ctx, int ip, const char* p, int n) {
  ItemDef& it = ctx.def.item_def[ip];
  const int at = ctx.rec.ibp + it.outlen;
  if (at + n <= ITEM_BUF_SIZE) {
    copy_bytes(ctx.rec.item_buf + at, p, static_cast<std::size_t>(n));
    it.outlen = static_cast<int16_t>(it.outlen + n);
    return 0;
  }
  for (int k = 0; k < n; ++k)
    if (put_item_char(ctx, ip, p[k]) != 0) return 1;
  return 0;
}

// Copies bytes up to the terminator (not passed over), the line feed or the
// end of the line; limit is the end of the line or record.
int cut_to_term(Context& ctx, int ip, int limit) {
  const ItemDef& it = ctx.def.item_def[ip];
  const char* line = ctx.line_buf;
  const int from = ctx.scan_pos;
  // The search ends at a line feed or at the end of the line as read: a
  // line ends at its first NUL and holds no line feed before its end; a
  // record is its lrl bytes, NUL bytes among them being data.
  int stop = from;
  if (!ctx.def.sw.dam) {
    stop = ctx.line_len;
    if (stop > 0 && line[stop - 1] == '\n') --stop;
    if (stop < from) stop = from;
  } else if (from < limit) {
    const std::size_t span = static_cast<std::size_t>(limit - from);
    const char* lf = static_cast<const char*>(std::memchr(line + from, '\n', span));
    stop = lf != nullptr ? static_cast<int>(lf - line) : limit;
  }
  // The terminator matches only where all of its bytes stand. An empty one
  // is matched by its closing NUL alone, which only a NUL byte of a record
  // equals: a line ends at its first NUL.
  const int tlen = it.len;
  int found = stop;
  if (tlen == 0) {
    if (const void* hit = std::memchr(line + from, '\0', static_cast<std::size_t>(stop - from)))
      found = static_cast<int>(static_cast<const char*>(hit) - line);
  } else if (tlen == 1) {
    if (const void* hit = std::memchr(line + from, it.form[0], static_cast<std::size_t>(stop - from)))
      found = static_cast<int>(static_cast<const char*>(hit) - line);
  } else if (tlen > 1) {
    for (int p = from; p < stop;) {
      const void* hit = std::memchr(line + p, it.form[0], static_cast<std::size_t>(stop - p));
      if (hit == nullptr) break;
      p = static_cast<int>(static_cast<const char*>(hit) - line);
      if (p + tlen <= limit &&
          std::memcmp(line + p, it.form, static_cast<std::size_t>(tlen)) == 0) {
        found = p;
        break;
      }
      ++p;
    }
  }
  const int n = found - from;
  const int r = append_bytes(ctx, ip, line + from, n);
  ctx.scan_pos = r == 0 ? found : from + ctx.def.item_def[ip].outlen;
  return r;
}

}  // namespace

void overflow_report(Context& ctx, int ip) {
  RecordState& rec = ctx.rec;
  locate(ctx.con, 24, 1);
  ctx.con.puts(msg::HDR_OUTPUT_EDIT);
  ctx.con.puts(msg::MSG_OVERFLOW);
  rec.item_buf[ITEM_BUF_SIZE] = '\0';
  debug_line(ctx, ip, static_cast<int64_t>(std::strlen(rec.item_buf)), rec.ibp,
             ctx.def.item_def[ip].outlen);
  dump(ctx, rec.item_buf);
}

int unit_limit(const Context& ctx) {
  if (ctx.def.sw.dam) return ctx.def.sw.lrl;
  int limit = ctx.line_len;
  if (limit > 0 && ctx.line_buf[limit - 1] == '\n') --limit;
  return limit;
}

namespace {

inline int cut_one(Context& ctx, int ip, int limit) {
  ItemDef& it = ctx.def.item_def[ip];
  ctx.scan_pos += it.skip;
  // No item reads past its line (without the line feed) or its record.
  if (ctx.scan_pos + it.len > limit) {
    input_edit_report(ctx, ip);
    return 1;
  }
  it.out = ctx.rec.ibp;
  ctx.rec.seq_map[it.seq - 'a'] = static_cast<uint8_t>(ip);
  it.outlen = 0;
  ctx.rec.touched |= 1u << ip;

  int result = 0;
  const char* src = ctx.line_buf + ctx.scan_pos;
  switch (it.kind) {
    case ITEM_FIXED:
      if (ctx.rec.ibp + it.len <= ITEM_BUF_SIZE) {
        copy_bytes(ctx.rec.item_buf + ctx.rec.ibp, src, static_cast<std::size_t>(it.len));
        it.outlen = it.len;
      } else {
        // Every byte is offered, also after a failed one.
        for (int k = 0; k < it.len; ++k) result |= put_item_char(ctx, ip, src[k]);
      }
      ctx.scan_pos += it.len;
      break;
    case ITEM_FORM: {
      // A format makes at most one byte per character, or a decimal text of
      // up to 11 bytes in place of what it made before: with that much room
      // no append can fail, and the common formats take a short way.
      const bool room = ITEM_BUF_SIZE - ctx.rec.ibp >= TEXT_MAX + 12;
      char* const dst = ctx.rec.item_buf + ctx.rec.ibp;
      if (room && it.form[0] != 'b' && it.form[1] != 'u') {
        it.outlen = static_cast<int16_t>(edit_plain_form(it.form, it.len, src, dst));
      } else if (room && it.form[0] == 'b') {
        // "b" converts signed; with "u" after it, unsigned (again and again,
        // to the same text).
        const int k = binary_text(dst, reinterpret_cast<const unsigned char*>(src), it.len,
                                  it.form[1] == 'u');
        if (k < 0) {
          result = 1;
        } else {
          it.outlen = static_cast<int16_t>(k);
        }
      } else {
        result = edit_form(ctx, ip, src);
      }
      ctx.scan_pos += it.len;
      break;
    }
    default:
      result = cut_to_term(ctx, ip, ctx.def.sw.dam ? ctx.def.sw.lrl : ctx.line_len);
      break;
  }
  ctx.rec.ibp += it.outlen;
  return result;
}

}  // namespace

int cut_item(Context& ctx, int ip) { return cut_one(ctx, ip, unit_limit(ctx)); }

int cut_items(Context& ctx, int first, int last) {
  const int limit = unit_limit(ctx);
  for (int ip = first; ip < last; ++ip)
    if (cut_one(ctx, ip, limit) != 0) return 1;
  return 0;
}

}  // namespace lumo
