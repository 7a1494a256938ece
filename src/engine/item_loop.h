// The loop over a unit's items that cuts the common ones in place: fixed
// cuts, formats with a compiled plan and terminators, far from the item
// buffer's end. Shared by the item cutter and the multi-line units.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/format_plan.h"
#include "platform/bytes.h"

namespace lumo {

// Copies the n bytes of an item's text from the unit to the item buffer at
// ibp, in pieces of 16 where the buffer has room for the last piece: the
// bytes past the text there are not part of the record (a full buffer, whose
// bytes are all the record's, is reported), and the unit's buffer has 16
// bytes to spare past the longest unit.
[[gnu::always_inline]] inline void copy_item(char* dst, const char* src, int n, int ibp) {
  static_assert(LINE_BUF_SIZE >= 1002 + 16);
  if (n <= 64 && ibp + 64 <= ITEM_BUF_SIZE)
    copy_in_sixteens(dst, src, static_cast<std::size_t>(n));
  else
    copy_bytes(dst, src, static_cast<std::size_t>(n));
}

// The items first to last - 1 one after another, each as cut_item would
// cut it, with the cursor, the buffer's end and the touched bits in registers:
// the byte stores into the item buffer could alias them in the context.
// Items that could fail, reach the buffer's end or need the format editor
// are cut by cut_item, with the state handed over and taken back. Inlined
// into the routine that takes a unit's items, where they are cut with the
// compiled formats (form_plans).
[[gnu::always_inline]] inline Status cut_in_registers(Context& ctx, const ConvDef& def, int first,
                                                      int last, int limit) {
  RecordState& rec = ctx.rec;
  const char* const line = ctx.line_buf;
  char* const buf = rec.item_buf;
  const FormPlan* const plans = ctx.form_plans;
  const bool dam = def.sw.dam != 0;
  int pos = ctx.scan_pos;
  int ibp = rec.ibp;
  uint32_t touched = rec.touched;
  for (int ip = first; ip < last; ++ip) {
    const ItemDef& it = def.item_def[ip];
    const int start = pos + it.skip;
    const int len = it.len;
    int n = -1;  // the text's length, or -1: cut_item cuts the item
    if (start + len <= limit) {
      const char* const src = line + start;
      char* const dst = buf + ibp;
      if (it.kind == ITEM_FIXED) {
        if (ibp + len <= ITEM_BUF_SIZE) {
          copy_item(dst, src, len, ibp);
          n = len;
          pos = start + len;
        }
      } else if (it.kind == ITEM_FORM) {
        if (ITEM_BUF_SIZE - ibp >= TEXT_MAX + 12 && plans[ip].usable) {
          n = run_form(plans[ip], src, len, dst);
          pos = start + len;
        }
      } else {
        int found;
        if (len == 1) {
          // The terminator, or a record's line feed, or the unit's end: a
          // line holds no line feed before its end.
          found = start + find_byte(src, limit - start, it.form[0], dam);
        } else {
          found = term_end(ctx, it, start, dam ? def.sw.lrl : ctx.line_len);
        }
        if (ibp + (found - start) <= ITEM_BUF_SIZE) {
          n = found - start;
          copy_item(dst, src, n, ibp);
          pos = found;
        }
      }
    }
    if (n < 0) {
      ctx.scan_pos = pos;
      rec.ibp = ibp;
      rec.touched = touched;
      if (cut_item(ctx, ip) != Status::ok) return Status::failed;
      pos = ctx.scan_pos;
      ibp = rec.ibp;
      touched = rec.touched;
      continue;
    }
    rec.seq_map[it.seq - 'a'] = static_cast<uint8_t>(ip);
    touched |= 1u << ip;
    rec.item[ip].out = ibp;
    rec.item[ip].outlen = static_cast<int16_t>(n);
    ibp += n;
  }
  ctx.scan_pos = pos;
  rec.ibp = ibp;
  rec.touched = touched;
  return Status::ok;
}

}  // namespace lumo
