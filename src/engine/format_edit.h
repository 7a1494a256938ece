// The format editor: every rule of an item format ("x", "n", "z", "$",
// literals, the binary "b" and "u"), written once as a template over where
// the text goes. RoomyText needs no checks (the caller made sure of the
// room); CheckedText stops at the first byte past its room.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace lumo {

// How an edit ended.
enum class EditEnd : uint8_t {
  done,
  full,         // the text met the end of its room (CheckedText only)
  not_integer,  // a binary conversion of a cut that is no integer size
};

// The len bytes at p as an integer, lowest byte first, in decimal into
// text (at least 21 bytes). Returns the text's length, or -1 when len is
// no integer size (1, 2 or 4 bytes).
inline int binary_text(char* text, const unsigned char* p, int len, bool is_unsigned) {
  int64_t v;
  switch (len) {
    case 1: v = is_unsigned ? p[0] : static_cast<int8_t>(p[0]); break;
    case 2: {
      const auto u = static_cast<uint16_t>(p[0] | p[1] << 8);
      v = is_unsigned ? u : static_cast<int16_t>(u);
      break;
    }
    case 4: {
      const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
      v = is_unsigned ? static_cast<int64_t>(u) : static_cast<int32_t>(u);
      break;
    }
    default: return -1;
  }
  return format_int(text, v);
}

// What "n" and "z" do with one source byte, by the format character and by
// digit_seen: bits 0-7 the byte appended, bit 8 set when one is appended,
// bit 9 digit_seen afterwards. A blank before the first digit becomes "0"
// ("n") or stays a blank ("z"), as does a "0" under "z"; digits and "." are
// kept; any other byte is dropped. A table, so the digits and blanks of the
// data cost no branches.
struct DigitTable {
  uint16_t t[4][256] = {};  // [2 * (is "z") + digit_seen][byte]
  constexpr DigitTable() {
    for (int z = 0; z < 2; ++z) {
      for (int seen = 0; seen < 2; ++seen) {
        for (int b = 0; b < 256; ++b) {
          const char c = static_cast<char>(b);
          const bool digit = (c >= '0' && c <= '9') || c == '.';
          auto e = static_cast<uint16_t>(seen << 9);  // nothing appended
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
inline constexpr DigitTable DIGITS;

// A text with room to spare for all that a format can make: at least
// TEXT_MAX + 12 bytes (a byte per format character, or a decimal text of up
// to 11 bytes in place of what was made before it, then the rest; the
// conversion itself writes up to 21).
struct RoomyText {
  static constexpr bool checked = false;
  char* const start;
  char* w = start;

  bool put(char c) {
    *w++ = c;
    return true;
  }
  // Appends c when keep is set; the byte is stored either way.
  bool put_if(char c, bool keep) {
    *w = c;
    w += keep;
    return true;
  }
  int length() const { return static_cast<int>(w - start); }
};

// A text of at most room bytes; a byte that does not fit ends the edit.
struct CheckedText {
  static constexpr bool checked = true;
  char* const start;
  const int room;
  int n = 0;

  bool put(char c) {
    if (n >= room) return false;
    start[n++] = c;
    return true;
  }
  bool put_if(char c, bool keep) { return !keep || put(c); }
  int length() const { return n; }
};

// What an edit made: how it ended and the text's length.
struct Edited {
  EditEnd end;
  int length;
};

// The binary conversion: the len bytes of the cut as an integer, signed or
// unsigned, in decimal; the text replaces whatever the item held so far.
template <class Text>
[[gnu::always_inline]] inline EditEnd put_binary(Text& out, const char* src, int len,
                                                 bool is_unsigned) {
  const auto* raw = reinterpret_cast<const unsigned char*>(src);
  if constexpr (Text::checked) {
    char text[24];
    const int k = binary_text(text, raw, len, is_unsigned);
    if (k < 0) return EditEnd::not_integer;
    out.n = 0;
    for (int i = 0; i < k; ++i)
      if (!out.put(text[i])) return EditEnd::full;
  } else {
    const int k = binary_text(out.start, raw, len, is_unsigned);
    if (k < 0) return EditEnd::not_integer;
    out.w = out.start + k;
  }
  return EditEnd::done;
}

// Edits the len source bytes at src through form into out. The source is
// read only up to len bytes; "$" passes one over (and may pass the cut:
// later characters then take nothing). The text is made in a copy of out,
// which the byte stores cannot alias. Inlined: its callers are the item
// cutter's loop and the one routine for the buffer's end.
template <class Text>
[[gnu::always_inline]] inline Edited edit_format(const char* form, int len, const char* src,
                                                 Text out) {
  // A binary format ("b" first, then "u"s only) is one conversion of the
  // cut: signed, or unsigned with a "u" after the "b".
  if (form[0] == 'b') return {put_binary(out, src, len, form[1] == 'u'), out.length()};
  int j = 0;
  unsigned seen = 0;  // digit_seen: a digit or "." was kept since the last other character
  for (; *form != '\0'; ++form) {
    const char fc = *form;
    if (fc == 'n' || fc == 'z') {
      if (j < len) {
        const uint16_t e = DIGITS.t[2 * (fc == 'z') + seen][static_cast<unsigned char>(src[j++])];
        if (!out.put_if(static_cast<char>(e), (e >> 8) & 1)) return {EditEnd::full, out.length()};
        seen = (e >> 9) & 1;
      }
    } else if (fc == 'x') {
      seen = 0;
      if (j < len && !out.put(src[j++])) return {EditEnd::full, out.length()};
    } else if (fc == '$') {
      seen = 0;
      ++j;
    } else if (fc == 'u' || fc == 'b') {
      // After the first character, "u" converts the cut unsigned (a "b"
      // there, which the definition reader refuses, signed); the cut is not
      // passed over.
      const EditEnd end = put_binary(out, src, len, fc == 'u');
      if (end != EditEnd::done) return {end, out.length()};
    } else {  // a literal
      seen = 0;
      if (!out.put(fc)) return {EditEnd::full, out.length()};
    }
  }
  return {EditEnd::done, out.length()};
}

}  // namespace lumo
