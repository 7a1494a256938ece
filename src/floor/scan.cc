// The scanning primitives: fields of the current line at its cursor, and
// pieces cut out of texts.
#include "floor/scan.h"

#include <cstring>

namespace lumo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_field(char c) { return c == ',' || c == '\n' || c == ';' || c == '\0'; }

void pass_blanks(LineState& ls) {
  while (is_blank(ls.line_buf[ls.scan_pos])) ++ls.scan_pos;
}

// Moves to the next ',', "\n", ';' or end of text, and past a ','.
// Returns true when it passed a ','.
bool to_field_end(LineState& ls) {
  while (!ends_field(ls.line_buf[ls.scan_pos])) ++ls.scan_pos;
  if (ls.line_buf[ls.scan_pos] != ',') return false;
  ++ls.scan_pos;
  return true;
}

}  // namespace

char* strmid(char* dst, const char* src, int pos, int len) {
  dst[0] = '\0';
  int start = pos > 0 ? pos - 1 : pos;
  if (start < 0 || static_cast<std::size_t>(start) >= std::strlen(src)) return nullptr;
  int n = 0;
  const char* s = src + start;
  while (n < len && s[n] != '\0') {
    dst[n] = s[n];
    ++n;
  }
  dst[n] = '\0';
  return dst;
}

void skip_blanks(LineState& ls) {
  ls.scan_pos = 0;
  pass_blanks(ls);
}

int scan_sign(LineState& ls) {
  pass_blanks(ls);
  char c = ls.line_buf[ls.scan_pos];
  return c == '+' ? 1 : c == '-' ? 0 : -1;
}

int scan_number(LineState& ls) {
  pass_blanks(ls);
  int value = 0;
  for (int digits = 0; digits < 10; ++digits) {
    char c = ls.line_buf[ls.scan_pos];
    if (c < '0' || c > '9') break;
    // A number too large for the tables counts as their largest value.
    value = value * 10 + (c - '0');
    if (value > 32767) value = 32767;
    ++ls.scan_pos;
  }
  to_field_end(ls);
  return value;
}

int scan_token(LineState& ls, char* dst) {
  pass_blanks(ls);
  const bool quoted = ls.line_buf[ls.scan_pos] == '"';
  if (quoted) ++ls.scan_pos;
  bool closed = false;
  int n = 0;
  while (n < 16) {
    char c = ls.line_buf[ls.scan_pos];
    if (c == '\n' || c == '\0') break;
    if (quoted && c == '"') {
      closed = true;
      break;
    }
    if (!quoted && (c == ',' || is_blank(c))) break;
    dst[n++] = c;
    ++ls.scan_pos;
  }
  dst[n] = '\0';
  if (quoted && !closed) return 0;
  return to_field_end(ls) ? ls.scan_pos : -1;
}

}  // namespace lumo
