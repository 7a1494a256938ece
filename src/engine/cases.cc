// CASE conditions and the edit commands they run on a complete record.
#include <cstring>

#include "engine/engine.h"
#include "platform/bytes.h"

namespace lumo {

namespace {

// The sign of memcmp over n bytes, a byte at a step: a CASE's value is
// short, and most texts part from it within its first bytes.
int compare_bytes(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    if (d != 0) return d;
  }
  return 0;
}

bool same_bytes(const char* a, const char* b, int n) { return compare_bytes(a, b, n) == 0; }

// Byte order of unsigned bytes; a text that begins a longer one is smaller.
int compare(const char* a, int alen, const char* b, int blen) {
  const int n = alen < blen ? alen : blen;
  int r = compare_bytes(a, b, n);
  if (r != 0) return r;
  return alen < blen ? -1 : alen > blen ? 1 : 0;
}

// "=": equal, or a leading "?" for any run of bytes before the rest of the
// value, or a trailing "?" for exactly one byte.
bool equals(const char* t, int tlen, const char* v, int vlen) {
  if (tlen == vlen && same_bytes(t, v, tlen)) return true;
  if (tlen < vlen - 1) return false;
  if (v[0] == '?') return same_bytes(t + tlen - (vlen - 1), v + 1, vlen - 1);
  if (v[vlen - 1] == '?') return tlen == vlen && same_bytes(t, v, vlen - 1);
  return false;
}

// The item that the definition gives letter c.
int item_of_letter(const ConvDef& def, uint8_t c) {
  for (int i = 0; i < def.item_count; ++i)
    if (def.item_def[i].seq == c) return i;
  return -1;
}

// MV with a constant: the item of dst gets the constant as its new text;
// failed when the item buffer overflows.
Status move_constant(Context& ctx, const EditCmd& cmd) {
  uint8_t& entry = ctx.rec.seq_map[cmd.dst - 'a'];
  if (entry == NO_ITEM) {
    // The letter stands for no item in this record: give the constant to
    // the item that carries the letter in the definition.
    int k = item_of_letter(ctx.def, cmd.dst);
    if (k < 0) return Status::ok;
    entry = static_cast<uint8_t>(k);
  }
  const int k = entry;
  ItemText& t = ctx.rec.item[k];
  t.outlen = 0;
  t.out = ctx.rec.ibp;
  ctx.rec.touched |= 1u << k;
  Status result = Status::ok;
  for (const char* p = cmd.operand; *p != '\0'; ++p) {
    if ((result = put_item_char(ctx, k, *p)) != Status::ok) break;
  }
  ctx.rec.ibp += t.outlen;
  return result;
}

}  // namespace

bool case_holds(const char* t, int tlen, uint8_t op, const char* v) {
  const int vlen = static_cast<int>(std::strlen(v));
  if (op == '=') return equals(t, tlen, v, vlen);
  const int c = compare(t, tlen, v, vlen);
  return op == '<' ? c < 0 : c > 0;
}

namespace {

// The length of a CASE's value: at most TEXT_MAX bytes and a NUL, looked
// at a word at a time.
int value_length(const char (&v)[TEXT_MAX + 1]) {
  static_assert(TEXT_MAX == 16);
  uint64_t w;
  std::memcpy(&w, v, 8);
  if (const uint64_t z = zero_byte_flags(w)) return zero_bytes_at_start(z);
  std::memcpy(&w, v + 8, 8);
  if (const uint64_t z = zero_byte_flags(w)) return 8 + zero_bytes_at_start(z);
  return 16;
}

// case_holds on the value of a CASE.
bool holds(const char* t, int tlen, uint8_t op, const char (&v)[TEXT_MAX + 1]) {
  const int vlen = value_length(v);
  if (op == '=') return equals(t, tlen, v, vlen);
  const int c = compare(t, tlen, v, vlen);
  return op == '<' ? c < 0 : c > 0;
}

}  // namespace

Fate run_cases(Context& ctx) {
  const ConvDef& def = ctx.def;
  uint8_t* seq_map = ctx.rec.seq_map;
  const bool dam = def.sw.dam != 0;
  for (int c = 0; c < def.case_count; ++c) {
    const CaseDef& cs = def.case_def[c];
    const int k = seq_map[cs.seq - 'a'];
    if (k == NO_ITEM) continue;
    const ItemText& it = ctx.rec.item[k];
    const char* t = ctx.rec.item_buf + it.out;
    // A text ends at its first NUL, which only a record's bytes can bring:
    // a line ends at its first NUL, and neither formats nor constants make one.
    const int tlen =
        dam ? static_cast<int>(strnlen(t, static_cast<std::size_t>(it.outlen))) : it.outlen;
    if (!holds(t, tlen, cs.op, cs.value)) continue;
    for (int i = cs.first_cmd; i < def.case_def[c + 1].first_cmd; ++i) {
      const EditCmd& cmd = def.edit_cmd[i];
      uint8_t& dst = seq_map[cmd.dst - 'a'];
      switch (cmd.op) {
        case CMD_SWAP: {
          uint8_t& src = seq_map[cmd.operand[0] - 'a'];
          const uint8_t tmp = dst;
          dst = src;
          src = tmp;
          break;
        }
        case CMD_MOVE_ITEM: dst = seq_map[cmd.operand[0] - 'a']; break;
        case CMD_MOVE_CONST:
          if (move_constant(ctx, cmd) != Status::ok) return Fate::rejected;
          break;
        default:  // PS
          return Fate::rejected;
      }
    }
  }
  return Fate::written;
}

}  // namespace lumo
