// Scanning primitives: read the fields of the current line at a cursor, and
// cut pieces out of texts. A blank is a space or a tab; every scan stops at
// the NUL that ends the line as at a line end.
#pragma once

namespace lumo {

// Holds at least a line of 999 bytes and a NUL, or a record of 1000 bytes
// with "\n" and a NUL behind it.
inline constexpr int LINE_BUF_SIZE = 1024;

struct LineState {
  char line_buf[LINE_BUF_SIZE] = {};
  int scan_pos = 0;
};

// Copies len bytes of src from the 1-based position pos (0 counts as 1) into
// dst, which needs len + 1 bytes. Returns dst, or nullptr (dst empty) when
// pos lies outside src.
char* strmid(char* dst, const char* src, int pos, int len);

// scan_pos = first byte of the line that is not a blank.
void skip_blanks(LineState& ls);
// Past blanks: 1 for '+', 0 for '-', -1 otherwise; scan_pos stays on it.
int scan_sign(LineState& ls);
// A decimal number of at most 10 digits (above 32767 counts as 32767); then
// scan_pos moves to the next ',', "\n", ';' or end, and past a ','.
int scan_number(LineState& ls);
// A bare or double-quoted string of at most 16 bytes into dst (17 bytes).
// Returns the new scan_pos when a ',' followed (it is passed), -1 at the end
// of the fields, 0 for a quoted string left unclosed.
int scan_token(LineState& ls, char* dst);
// True when the field just scanned ended at a ',' (scan_pos is past it).
inline bool after_comma(const LineState& ls) {
  return ls.scan_pos > 0 && ls.line_buf[ls.scan_pos - 1] == ',';
}

}  // namespace lumo
