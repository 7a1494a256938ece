// A format compiled once, at the start of a conversion, into runs: a run of
// "n" or "z", a literal, an "x" or a "$". Where the cut bytes under a run of
// "n" or "z" are all digits, the run is edited eight bytes at a step;
// elsewhere byte by byte, by the same table as the format editor. Formats
// with a binary conversion ("b", "u") are left to the format editor.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/format_edit.h"
#include "floor/conv_def.h"
#include "platform/bytes.h"

namespace lumo {

// FIRST_BYTES[k]: a word whose first k bytes in memory are 0xFF, the rest 0.
alignas(8) inline constexpr unsigned char FIRST_BYTES[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xff, 0, 0, 0, 0, 0, 0, 0},
    {0xff, 0xff, 0, 0, 0, 0, 0, 0},
    {0xff, 0xff, 0xff, 0, 0, 0, 0, 0},
    {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0},
    {0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0},
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0},
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0},
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};

struct FormPlan {
  enum Op : uint8_t { n_run, z_run, literal, x, skip };
  struct Run {
    Op op;
    uint8_t count;  // characters of a run of "n" or "z"
    char c;         // the literal
  };
  bool usable = false;  // false: a binary format, for the format editor
  uint8_t runs = 0;
  Run run[TEXT_MAX];
  // A format of "n", "z" and literals only, as a template: over a cut whose
  // bytes under the format's characters are all digits, every character
  // makes one byte, the k-th "n" or "z" takes the k-th cut byte, and only
  // the leading "0"s under each group's leading "z"s become blanks.
  struct Group {
    uint8_t out;    // where its characters stand in the format
    uint8_t src;    // the cut byte of its first character
    uint8_t count;  // its "n" and "z" characters, at most 8
    uint8_t zlead;  // its leading "z" characters
  };
  bool templ = false;
  // The cut bytes under the template's characters, the first eight and the
  // next eight: keep_a and keep_b hold the bytes looked at, fill_a and
  // fill_b a "0" for each byte not looked at (masks read from memory, so
  // their bytes stand where the text's do on either byte order).
  uint64_t keep_a = 0, fill_a = 0, keep_b = 0, fill_b = 0;
  uint8_t slots = 0;  // "n" and "z" characters
  uint8_t length = 0;
  uint8_t groups = 0;
  Group group[TEXT_MAX];
  char text[TEXT_MAX + 8] = {};  // the format's literals in place
};

inline FormPlan compile_form(const char* form) {
  FormPlan p;
  for (const char* f = form; *f != '\0'; ++f) {
    const char fc = *f;
    if (fc == 'b' || fc == 'u' || p.runs >= TEXT_MAX) return FormPlan{};
    const FormPlan::Op op = fc == 'n'   ? FormPlan::n_run
                            : fc == 'z' ? FormPlan::z_run
                            : fc == 'x' ? FormPlan::x
                            : fc == '$' ? FormPlan::skip
                                        : FormPlan::literal;
    if ((op == FormPlan::n_run || op == FormPlan::z_run) && p.runs > 0 &&
        p.run[p.runs - 1].op == op) {
      ++p.run[p.runs - 1].count;
      continue;
    }
    p.run[p.runs++] = {op, 1, fc};
  }
  p.usable = true;
  // The template: groups of at most 8 characters, literal runs of at most 8.
  p.templ = true;
  int literal_run = 0;
  for (int i = 0; form[i] != '\0'; ++i) {
    const char fc = form[i];
    p.text[i] = fc;
    p.length = static_cast<uint8_t>(i + 1);
    if (fc == 'x' || fc == '$') p.templ = false;
    if (fc != 'n' && fc != 'z') {
      if (++literal_run > 8) p.templ = false;
      continue;
    }
    const bool starts = literal_run > 0 || i == 0;
    literal_run = 0;
    if (starts) p.group[p.groups++] = {static_cast<uint8_t>(i), p.slots, 0, 0};
    FormPlan::Group& g = p.group[p.groups - 1];
    if (fc == 'z' && g.zlead == g.count) ++g.zlead;
    if (++g.count > 8) p.templ = false;
    ++p.slots;
  }
  constexpr uint64_t zeros = 0x3030303030303030ULL;
  std::memcpy(&p.keep_a, FIRST_BYTES[p.slots < 8 ? p.slots : 8], 8);
  std::memcpy(&p.keep_b, FIRST_BYTES[p.slots > 8 ? p.slots - 8 : 0], 8);
  p.fill_a = zeros & ~p.keep_a;
  p.fill_b = zeros & ~p.keep_b;
  return p;
}

// Whether all eight bytes of x are digits ("0" to "9"). Exact: a byte from
// 0x80 up fails on its own high bit; below it no lane carries into another.
inline bool all_digits(uint64_t x) {
  constexpr uint64_t high = 0x8080808080808080ULL;
  return ((x | (x + 0x4646464646464646ULL) | (x - 0x3030303030303030ULL)) & high) == 0;
}

// run_form by the runs of the plan, where the template does not serve.
[[gnu::noinline]] inline int run_form_runs(const FormPlan& p, const char* src, int len, char* dst) {
  char* w = dst;
  int j = 0;
  unsigned seen = 0;  // digit_seen
  for (int r = 0; r < p.runs; ++r) {
    const FormPlan::Run run = p.run[r];
    switch (run.op) {
      case FormPlan::literal:
        seen = 0;
        *w++ = run.c;
        break;
      case FormPlan::x:
        seen = 0;
        if (j < len) *w++ = src[j++];
        break;
      case FormPlan::skip:
        seen = 0;
        ++j;
        break;
      default: {
        const bool z = run.op == FormPlan::z_run;
        int m = len - j;
        if (m > run.count) m = run.count;
        if (m <= 0) break;
        if (m <= 8) {
          // Eight bytes at a step: the cut bytes, those past the run taken
          // as digits, all of them digits. Masks are read from memory, so
          // their bytes stand where the text's do on either byte order.
          uint64_t word, keep;
          std::memcpy(&word, src + j, 8);
          std::memcpy(&keep, FIRST_BYTES[m], 8);
          word = (word & keep) | (0x3030303030303030ULL & ~keep);
          if (all_digits(word)) {
            int lead = 0;
            if (z && !seen) {
              const uint64_t zeros = word ^ 0x3030303030303030ULL;  // 0 where a "0" stands
              lead = zeros == 0 ? m : zero_bytes_at_start(zeros);
              if (lead > m) lead = m;
              uint64_t blank;
              std::memcpy(&blank, FIRST_BYTES[lead], 8);
              word = (word & ~blank) | (0x2020202020202020ULL & blank);
            }
            std::memcpy(w, &word, 8);  // the room is there; m bytes are kept
            if (lead < m || !z) seen = 1;
            w += m;
            j += m;
            break;
          }
        }
        for (const int end = j + m; j < end; ++j) {
          const uint16_t e = DIGITS.t[2 * z + seen][static_cast<unsigned char>(src[j])];
          *w = static_cast<char>(e);
          w += (e >> 8) & 1;
          seen = (e >> 9) & 1;
        }
        break;
      }
    }
  }
  return static_cast<int>(w - dst);
}

// Edits the len cut bytes at src through the plan into dst, which has room
// to spare (RoomyText's room); returns the text's length. Makes the very
// bytes of edit_format on the plan's format. Reads up to 15 bytes past the
// cut (a line or record buffer has them), never using them.
[[gnu::always_inline]] inline int run_form(const FormPlan& p, const char* src, int len, char* dst) {
  if (p.templ && len >= p.slots) {
    constexpr uint64_t zeros = 0x3030303030303030ULL;
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + 8, 8);
    if (all_digits((a & p.keep_a) | p.fill_a) &&
        (p.slots <= 8 || all_digits((b & p.keep_b) | p.fill_b))) {
      // Each store of eight bytes runs past its piece; the next store, and
      // the room to spare behind the text, take what it overwrote.
      std::memcpy(dst, p.text, 8);  // literals before the first group
      for (int g = 0; g < p.groups; ++g) {
        const FormPlan::Group gr = p.group[g];
        uint64_t digits;
        std::memcpy(&digits, src + gr.src, 8);
        if (gr.zlead != 0) {
          const uint64_t z = digits ^ zeros;  // 0 where a "0" stands
          int lead = z == 0 ? 8 : zero_bytes_at_start(z);
          if (lead > gr.zlead) lead = gr.zlead;
          uint64_t blank;
          std::memcpy(&blank, FIRST_BYTES[lead], 8);
          digits = (digits & ~blank) | (0x2020202020202020ULL & blank);
        }
        std::memcpy(dst + gr.out, &digits, 8);
        std::memcpy(dst + gr.out + gr.count, p.text + gr.out + gr.count, 8);  // literals after it
      }
      return p.length;
    }
  }
  return run_form_runs(p, src, len, dst);
}

// Edits the len cut bytes at src through form into dst, which has
// RoomyText's room: by the format's plan when it has a usable one (plan may
// be null), else by the format editor.
[[gnu::always_inline]] inline Edited edit_roomy(const FormPlan* plan, const char* form, int len,
                                                const char* src, char* dst) {
  if (plan != nullptr && plan->usable) return {EditEnd::done, run_form(*plan, src, len, dst)};
  return edit_format(form, len, src, RoomyText{dst});
}

}  // namespace lumo
