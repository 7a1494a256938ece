// The steps of one unit: the edit labels, the record selectors, the two
// record types.
#include "engine/units.h"

#include <cstring>

#include "engine/bad_file.h"
#include "engine/item_loop.h"
#include "floor/messages.h"
#include "floor/report.h"
#include "platform/signals.h"
#include "screen/monitor.h"

namespace lumo {

UnitLabels::UnitLabels(const ConvDef& def) {
  const int sels = def.rc_count + def.rd_count;
  for (int s = 0; s < sels && s < MAX_SELECTORS; ++s) {
    const bool rc = s < def.rc_count;
    lay(s, rc ? "[ RC_Edit:" : "[ RD_Edit:", rc ? s : s - def.rc_count, def.rec_sel[s].min_len);
  }
  lay(MAX_SELECTORS, "[ 1Line ED ", -1, sels > 0 ? def.rec_sel[0].min_len : 0);
}

void UnitLabels::lay(int s, const char* label, int index, int32_t min_len) {
  char* w = text_[s];
  auto add = [&](const char* p, int n) {
    std::memcpy(w, p, static_cast<std::size_t>(n));
    w += n;
  };
  // "%Nd" of v.
  auto add_int = [&](int64_t v, int width) {
    char digits[24];
    const int n = format_int(digits, v);
    for (int pad = n; pad < width; ++pad) *w++ = ' ';
    add(digits, n);
  };
  w += locate_text(w, 22, 51);
  add(label, static_cast<int>(std::strlen(label)));
  if (index >= 0) {
    add_int(index, 2);
    *w++ = ' ';
  }
  add("] len:", 6);
  add_int(min_len, 3);
  len_[s] = static_cast<int>(w - text_[s]);
}

void count_written(Context& ctx, Counts& n) {
  if (write_record(ctx) == Fate::written) {
    ++n.write;
  } else {
    ++n.error;
    if (ctx.bad != nullptr) ctx.bad->reject();
  }
}

void fatal_write(Context& ctx) {
  report(ctx, msg::HDR_BARE, msg::MSG_Q8_WRITE, Name{ctx.run.out_path}, At::fault_row);
}

Status unreadable(Context& ctx) {
  if (stop_requested) return Status::failed;
  report(ctx, msg::HDR_INPUT, msg::MSG_TXT_READ, Name{ctx.run.txt_path}, At::fault_row);
  return Status::failed;
}

bool rc_match(const char* unit, int text_len, const RecSel& sel) {
  const int mlen = sel.match_len;
  if (mlen == 0) return true;
  const int start = sel.pos > 0 ? sel.pos - 1 : 0;
  // Most matches are a byte or two: their first byte decides most units.
  return text_len - start >= mlen && unit[start] == sel.match[0] &&
         (mlen == 1 ||
          std::memcmp(unit + start + 1, sel.match + 1, static_cast<std::size_t>(mlen - 1)) == 0);
}

Status handle_multi(Context& ctx, Counts& n, MultiState& st, const UnitLabels& labels) {
  const ConvDef& def = ctx.def;
  const bool lines = !def.sw.dam;
  // The first RC selector that takes the unit, else the RD selector of its
  // line of the record.
  int s = 0;
  while (s < def.rc_count && !rc_match(ctx.line_buf, ctx.line_len, def.rec_sel[s])) ++s;
  const bool rc = s < def.rc_count;
  if (rc) {
    if (s == 0 && st.head_done) {
      // Its label and the record before went out with the part before.
      st.head_done = false;
    } else if (ctx.run.show_screen) {
      labels.show(ctx.con, s);
    }
    if (s == 0) {
      if (st.record_pending && st.record_valid) {
        count_written(ctx, n);
      } else if (st.record_pending) {
        // The rejected record is dropped; nothing of it reaches the next.
        reset_record(ctx);
      }
      // The units before the first record belong to it, unless they were
      // rejected themselves.
      if (ctx.bad != nullptr && (st.record_pending || !st.record_valid)) ctx.bad->next_record();
      st.record_pending = true;
      st.record_valid = true;
      st.rel_line = 1;
    }
  } else {
    const int end = def.rc_count + def.rd_count;
    while (s < end && def.rec_sel[s].pos != st.rel_line) ++s;
    if (s == end) {
      // A unit no selector takes is still one of its record's.
      if (ctx.bad != nullptr) ctx.bad->keep_unit();
      return Status::ok;
    }
  }
  if (ctx.bad != nullptr) ctx.bad->keep_unit();
  const RecSel& sel = def.rec_sel[s];
  const int limit = unit_limit(ctx);
  if (lines && st.record_valid && limit < sel.min_len) {
    st.record_valid = false;
    ++n.error;
    if (ctx.bad != nullptr) ctx.bad->reject();
    return Status::ok;
  }
  if (!st.record_valid) return Status::ok;
  if (!rc && ctx.run.show_screen) labels.show(ctx.con, s);
  const int first = sel.first_item;
  const int last = def.rec_sel[s + 1].first_item;
  // The items in place where the formats are compiled.
  if (ctx.form_plans == nullptr) return cut_items(ctx, first, last);
  return cut_in_registers(ctx, def, first, last, limit);
}

Status handle_single(Context& ctx, Counts& n, const UnitLabels& labels, const DirectPlan& direct) {
  const ConvDef& def = ctx.def;
  const int32_t min_len = def.rc_count + def.rd_count > 0 ? def.rec_sel[0].min_len : 0;
  if (ctx.run.show_screen) labels.show(ctx.con, MAX_SELECTORS);
  if (ctx.bad != nullptr) {
    ctx.bad->next_record();
    ctx.bad->keep_unit();
  }
  if (!def.sw.dam && unit_limit(ctx) < min_len) {
    ++n.error;
    if (ctx.bad != nullptr) ctx.bad->reject();
    return Status::ok;
  }
  if (direct.usable && write_direct(ctx, direct)) {
    ++n.write;
    return Status::ok;
  }
  if (cut_items(ctx, 0, def.item_count) != Status::ok) return Status::failed;
  count_written(ctx, n);
  return Status::ok;
}

}  // namespace lumo
