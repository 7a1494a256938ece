// The straight way of plain single-line records: each item is cut and edited
// into the Q8 line in the writer's buffer, trimmed there, and the line is
// committed whole. Whatever could make the ordinary way act otherwise (a
// report, translated fields, a flush) sends the unit back to it before
// anything is committed.
#include <cstring>

#include "engine/direct.h"

#include "engine/format_edit.h"
#include "engine/format_plan.h"
#include "platform/bytes.h"
#include "screen/monitor.h"

namespace lumo {

namespace {

// Room that a format's edit may use, whatever it keeps.
constexpr int FORM_ROOM = TEXT_MAX + 12;
// Room past a line that a field's copy may write over.
constexpr std::size_t FIELD_SLACK = 16;
// A unit (at most 1,000 bytes, its line feed and a NUL) leaves 16 bytes of
// its buffer past any item's text.
static_assert(LINE_BUF_SIZE >= 1002 + 16);

}  // namespace

DirectPlan::DirectPlan(const Context& ctx) {
  const ConvDef& def = ctx.def;
  if (def.sw.multi || def.case_count != 0 || def.sw.wic < 1 || def.sw.wic > 26 ||
      ctx.run.ordinary_only || def.item_count > MAX_ITEMS)
    return;
  items = def.item_count;
  wic = def.sw.wic;
  // The item of each field: the last with its letter.
  int field_item[26];
  for (int k = 0; k < 26; ++k) field_item[k] = -1;
  for (int ip = 0; ip < items; ++ip) {
    const int k = def.item_def[ip].seq - 'a';
    if (k < 0 || k >= 26) return;
    if (k < wic) field_item[k] = ip;
  }
  for (int ip = 0; ip < items; ++ip) {
    const ItemDef& it = def.item_def[ip];
    // Formats make digits, blanks and their own characters, but for "x".
    step[ip].raw = it.kind != ITEM_FORM || std::strchr(it.form, 'x') != nullptr;
    if (it.kind == ITEM_TERM && it.len == 1) {
      step[ip].term1 = true;
      step[ip].term = it.form[0];
    }
  }
  // The fields must come in the order of their items.
  int last_ip = -1;
  int last_field = -1;
  bound = 2 + 3 * wic;
  for (int k = 0; k < wic; ++k) {
    const int ip = field_item[k];
    if (ip < 0) continue;
    if (ip <= last_ip) return;
    const ItemDef& it = def.item_def[ip];
    Step& st = step[ip];
    st.field = static_cast<int8_t>(k);
    st.trim = trims_blanks(def, it);
    int n = 0;
    for (int e = last_field + 1; e < k; ++e) {
      std::memcpy(lead[ip] + n, "\"\",", 3);
      n += 3;
    }
    lead[ip][n++] = '"';
    st.lead_len = static_cast<uint8_t>(n);
    if (it.kind == ITEM_FIXED)
      bound += it.len > 0 ? it.len : 0;
    else if (it.kind == ITEM_FORM)
      bound += FORM_ROOM;
    else
      term_written = true;
    last_ip = ip;
    last_field = k;
  }
  for (int e = last_field + 1; e < wic; ++e) {
    std::memcpy(tail + tail_len, "\"\",", 3);
    tail_len += 3;
  }
  usable = true;
  int pos = 0;
  int room = 0;  // the item buffer's bytes the items may take
  placed = true;
  for (int ip = 0; ip < items; ++ip) {
    const ItemDef& it = def.item_def[ip];
    if (it.kind == ITEM_TERM || it.skip < 0 || it.len < 0) placed = false;
    pos += it.skip;
    at[ip] = static_cast<int16_t>(pos);
    pos += it.len;
    room += it.kind == ITEM_FORM ? FORM_ROOM : it.len;
  }
  if (room > ITEM_BUF_SIZE) placed = false;
  end = pos;
}

namespace {

// The field of item ip, whose n bytes of text are at text (its edit's, at
// `at`, for a format), behind its lead at w. Returns the field's end in w.
[[gnu::always_inline]] inline void put_field(const DirectPlan& plan, int ip, const ItemDef& it,
                                             const char* text, int n, char*& w) {
  const DirectPlan::Step& st = plan.step[ip];
  char* const at = w + st.lead_len;
  if (st.lead_len == 1)
    *w = '"';
  else
    copy_bytes(w, plan.lead[ip], st.lead_len);
  if (st.trim) {
    const char* p = text;
    // A cut's text lies in the unit's buffer, with 16 bytes past it.
    if (it.kind != ITEM_FORM)
      trim_blanks_roomy(p, n);
    else
      trim_blanks(p, n);
    text = p;
  }
  if (it.kind != ITEM_FORM) {
    // A text of up to 16 bytes in one copy of 16, whatever its length (the
    // lengths of trimmed or delimited texts vary from record to record,
    // and a branch on each would mostly guess wrong): the unit's buffer
    // holds 16 bytes past any item, and the Q8 room FIELD_SLACK past the
    // line; the bytes past the text are written over or never committed.
    if (n <= 16)
      copy_bytes(at, text, 16);
    else
      copy_bytes(at, text, static_cast<std::size_t>(n));
  } else if (text != at)  // the edit's text, trimmed in place
    std::memmove(at, text, static_cast<std::size_t>(n));
  w = at + n;
  *w++ = '"';
  *w++ = ',';
}

// The line's end after its last field, and its commit, as the ordinary
// writer would make it: false when that writer would flush first. The
// monitor rows, if any, are written once the line is sure to be committed.
[[gnu::always_inline]] inline bool end_line(Context& ctx, const DirectPlan& plan, char* start,
                                            char* w, int ibp, int pos, ItemMonitor* monitor) {
  TextWriter& q8 = ctx.out_fp;
  copy_bytes(w, plan.tail, static_cast<std::size_t>(plan.tail_len));
  w += plan.tail_len;
  w[-1] = '\r';
  *w++ = '\n';
  // The ordinary writer asks for this much room and flushes without it.
  const auto need = static_cast<std::size_t>(2 + 3 * plan.wic + ibp);
  if (q8.room() < need) return false;
  ctx.scan_pos = pos;
  if (monitor != nullptr) monitor->write(ctx.con);
  q8.ask(need);
  q8.commit(static_cast<std::size_t>(w - start));
  return true;
}

// The straight way where every item's place is known (plan.placed) and no
// monitor row takes the texts.
bool write_placed(Context& ctx, const DirectPlan& plan) {
  const ConvDef& def = ctx.def;
  const bool dam = def.sw.dam != 0;
  if (plan.end > unit_limit(ctx)) return false;  // the ordinary way reports it
  TextWriter& q8 = ctx.out_fp;
  if (q8.room() < static_cast<std::size_t>(plan.bound) + FIELD_SLACK) return false;
  char* const start = q8.tail();
  char* w = start;
  const char* const line = ctx.line_buf;
  int ibp = 0;  // the bytes the items would take in the item buffer
  char scratch[FORM_ROOM + 16];
  for (int ip = 0; ip < plan.items; ++ip) {
    const ItemDef& it = def.item_def[ip];
    const int8_t field = plan.step[ip].field;
    const char* text = line + plan.at[ip];
    int n = it.len;
    if (it.kind == ITEM_FORM) {
      char* const dst = field >= 0 ? w + plan.step[ip].lead_len : scratch;
      const FormPlan* fp = ctx.form_plans != nullptr ? &ctx.form_plans[ip] : nullptr;
      const Edited e = edit_roomy(fp, it.form, it.len, text, dst);
      if (e.end != EditEnd::done) return false;
      n = e.length;
      text = dst;
    }
    // An item of a record with a NUL or a line feed, shown or not, makes
    // the ordinary writer translate the fields (with room for each twice).
    if (dam && plan.step[ip].raw && holds_nul_or_lf(text, n)) return false;
    ibp += n;
    if (field >= 0) put_field(plan, ip, it, text, n, w);
  }
  return end_line(ctx, plan, start, w, ibp, plan.end, nullptr);
}

}  // namespace

bool write_direct(Context& ctx, const DirectPlan& plan) {
  const ConvDef& def = ctx.def;
  const bool dam = def.sw.dam != 0;
  const int limit = unit_limit(ctx);
  const int term_limit = dam ? def.sw.lrl : ctx.line_len;
  TextWriter& q8 = ctx.out_fp;
  // With the screen on, the monitor rows take each item's text as it is cut.
  ItemMonitor* const monitor = ctx.run.show_screen ? ctx.monitor : nullptr;
  if (ctx.run.show_screen && monitor == nullptr) return false;
  if (plan.placed && monitor == nullptr) return write_placed(ctx, plan);
  const std::size_t most = static_cast<std::size_t>(plan.bound) +
                           (plan.term_written ? static_cast<std::size_t>(limit) : 0);
  if (q8.room() < most + FIELD_SLACK) return false;
  char* const start = q8.tail();
  char* w = start;
  const char* const line = ctx.line_buf;
  int pos = 0;
  int ibp = 0;  // the bytes the items would take in the item buffer
  char scratch[FORM_ROOM + 16];
  for (int ip = 0; ip < plan.items; ++ip) {
    const ItemDef& it = def.item_def[ip];
    const DirectPlan::Step& st = plan.step[ip];
    pos += it.skip;
    if (pos + it.len > limit) return false;  // the ordinary way reports it
    const char* text = line + pos;
    int n;
    char* const at = w + st.lead_len;  // where the field's text begins
    if (it.kind == ITEM_FIXED) {
      n = it.len;
      pos += n;
      if (ibp + n > ITEM_BUF_SIZE) return false;
    } else if (it.kind == ITEM_FORM) {
      if (ITEM_BUF_SIZE - ibp < FORM_ROOM) return false;
      char* const dst = st.field >= 0 ? at : scratch;
      const FormPlan* fp = ctx.form_plans != nullptr ? &ctx.form_plans[ip] : nullptr;
      const Edited e = edit_roomy(fp, it.form, it.len, text, dst);
      if (e.end != EditEnd::done) return false;
      n = e.length;
      text = dst;
      pos += it.len;
    } else {
      int found;
      if (st.term1) {
        // The terminator or the line feed of a record, or the unit's end: a
        // line holds no line feed before its end.
        const int span = limit - pos;
        found = pos + (span > 0 ? find_byte(text, span, st.term, dam) : 0);
      } else {
        found = term_end(ctx, it, pos, term_limit);
      }
      n = found - pos;
      pos = found;
      if (ibp + n > ITEM_BUF_SIZE) return false;
    }
    // As in write_placed: the ordinary writer translates the fields.
    if (dam && st.raw && holds_nul_or_lf(text, n)) return false;
    ibp += n;
    if (monitor != nullptr) {
      if (n > 999) return false;  // a length of four digits: the ordinary way shows it
      monitor->stage(ip, text, n, dam);
    }
    if (st.field >= 0) put_field(plan, ip, it, text, n, w);
  }
  return end_line(ctx, plan, start, w, ibp, pos, monitor);
}

}  // namespace lumo
