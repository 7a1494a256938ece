// Cutting items out of the current line or record and editing them into the
// item buffer.
#include <cstring>

#include "engine/engine.h"
#include "engine/format_edit.h"
#include "engine/format_plan.h"
#include "engine/item_loop.h"
#include "floor/messages.h"
#include "floor/report.h"
#include "platform/bytes.h"

namespace lumo {

namespace {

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
  ctx.con.write_data_line(text, std::strlen(text));
  ctx.con.put('\n');
}

void input_edit_report(Context& ctx, int ip) {
  report(ctx, msg::HDR_INPUT_EDIT, msg::MSG_INPUT_EDIT, {}, At::fault_row);
  // The length of the line as read, its line feed included; a DAM record is
  // read as its lrl bytes and the line feed stored after them.
  const int64_t buf = ctx.def.sw.dam ? ctx.def.sw.lrl + 1 : ctx.line_len;
  debug_line(ctx, ip, buf, ctx.scan_pos, ctx.def.item_def[ip].len);
  dump(ctx, ctx.line_buf);
}

// Appends n bytes to item ip's text: in one piece when they fit, else byte
// by byte up to the first that does not (with its report).
Status append_bytes(Context& ctx, int ip, const char* p, int n) {
  ItemText& t = ctx.rec.item[ip];
  const int at = ctx.rec.ibp + t.outlen;
  if (at + n <= ITEM_BUF_SIZE) {
    copy_bytes(ctx.rec.item_buf + at, p, static_cast<std::size_t>(n));
    t.outlen = static_cast<int16_t>(t.outlen + n);
    return Status::ok;
  }
  for (int k = 0; k < n; ++k)
    if (put_item_char(ctx, ip, p[k]) != Status::ok) return Status::failed;
  return Status::ok;
}

// Copies bytes up to the terminator (not passed over), the line feed or the
// end of the line; limit is the end of the line or record.
Status cut_to_term(Context& ctx, int ip, int limit) {
  const int from = ctx.scan_pos;
  const int found = term_end(ctx, ctx.def.item_def[ip], from, limit);
  const int n = found - from;
  const Status r = append_bytes(ctx, ip, ctx.line_buf + from, n);
  ctx.scan_pos = r == Status::ok ? found : from + ctx.rec.item[ip].outlen;
  return r;
}

}  // namespace

void overflow_report(Context& ctx, int ip) {
  RecordState& rec = ctx.rec;
  report(ctx, msg::HDR_OUTPUT_EDIT, msg::MSG_OVERFLOW, {}, At::fault_row);
  rec.item_buf[ITEM_BUF_SIZE] = '\0';
  debug_line(ctx, ip, static_cast<int64_t>(std::strlen(rec.item_buf)), rec.ibp,
             ctx.rec.item[ip].outlen);
  dump(ctx, rec.item_buf);
}

int unit_limit(const Context& ctx) {
  if (ctx.def.sw.dam) return ctx.def.sw.lrl;
  int limit = ctx.line_len;
  if (limit > 0 && ctx.line_buf[limit - 1] == '\n') --limit;
  return limit;
}

int term_end(const Context& ctx, const ItemDef& it, int from, int limit) {
  const char* line = ctx.line_buf;
  // The search ends at a line feed or at the end of the line as read: a
  // line ends at its first NUL and holds no line feed before its end; a
  // record is its lrl bytes, NUL bytes among them being data.
  int stop = from;
  if (!ctx.def.sw.dam) {
    stop = unit_limit(ctx);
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
    if (!ctx.def.sw.dam) return stop;  // a line holds no NUL before its end
    if (const void* hit = std::memchr(line + from, '\0', static_cast<std::size_t>(stop - from)))
      found = static_cast<int>(static_cast<const char*>(hit) - line);
  } else if (tlen == 1) {
    if (const void* hit =
            std::memchr(line + from, it.form[0], static_cast<std::size_t>(stop - from)))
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
  return found;
}

namespace {

// Edits item ip near the end of the buffer, every append checked against
// its limit; failed (after the report of a full buffer, if full).
[[gnu::noinline]] Status edit_near_end(Context& ctx, int ip, const char* src) {
  const ItemDef& it = ctx.def.item_def[ip];
  const int room = ITEM_BUF_SIZE - ctx.rec.ibp;
  const Edited e =
      edit_format(it.form, it.len, src, CheckedText{ctx.rec.item_buf + ctx.rec.ibp, room});
  ctx.rec.item[ip].outlen = static_cast<int16_t>(e.length);
  if (e.end == EditEnd::full) overflow_report(ctx, ip);
  return e.end == EditEnd::done ? Status::ok : Status::failed;
}

// One item; inlined into the loop over a unit's items, where the common
// formats are edited in place.
[[gnu::always_inline]] inline Status cut_one(Context& ctx, const ConvDef& def, int ip, int limit) {
  const ItemDef& it = def.item_def[ip];
  ItemText& t = ctx.rec.item[ip];
  ctx.scan_pos += it.skip;
  // No item reads past its line (without the line feed) or its record.
  if (ctx.scan_pos + it.len > limit) {
    input_edit_report(ctx, ip);
    return Status::failed;
  }
  t.out = ctx.rec.ibp;
  ctx.rec.seq_map[it.seq - 'a'] = static_cast<uint8_t>(ip);
  t.outlen = 0;
  ctx.rec.touched |= 1u << ip;

  Status result = Status::ok;
  const char* src = ctx.line_buf + ctx.scan_pos;
  switch (it.kind) {
    case ITEM_FIXED:
      if (ctx.rec.ibp + it.len <= ITEM_BUF_SIZE) {
        copy_bytes(ctx.rec.item_buf + ctx.rec.ibp, src, static_cast<std::size_t>(it.len));
        t.outlen = it.len;
      } else {
        // Every byte is offered, also after a failed one.
        for (int k = 0; k < it.len; ++k)
          if (put_item_char(ctx, ip, src[k]) != Status::ok) result = Status::failed;
      }
      ctx.scan_pos += it.len;
      break;
    case ITEM_FORM: {
      // Far from the buffer's end no append can fail and none is checked.
      char* const dst = ctx.rec.item_buf + ctx.rec.ibp;
      if (ITEM_BUF_SIZE - ctx.rec.ibp >= TEXT_MAX + 12) {
        const FormPlan* plan = ctx.form_plans != nullptr ? &ctx.form_plans[ip] : nullptr;
        const Edited e = edit_roomy(plan, it.form, it.len, src, dst);
        t.outlen = static_cast<int16_t>(e.length);
        result = e.end == EditEnd::done ? Status::ok : Status::failed;
      } else {
        result = edit_near_end(ctx, ip, src);
      }
      ctx.scan_pos += it.len;
      break;
    }
    default: result = cut_to_term(ctx, ip, def.sw.dam ? def.sw.lrl : ctx.line_len); break;
  }
  ctx.rec.ibp += t.outlen;
  return result;
}

}  // namespace

Status cut_item(Context& ctx, int ip) { return cut_one(ctx, ctx.def, ip, unit_limit(ctx)); }

Status cut_items(Context& ctx, int first, int last) {
  const ConvDef& def = ctx.def;  // read once: the stores of the loop might alias the reference
  const int limit = unit_limit(ctx);
  // With the compiled formats the common items are cut in place; where every
  // record is to take the ordinary way (no compiled formats), each item alone.
  if (ctx.form_plans != nullptr) return cut_in_registers(ctx, def, first, last, limit);
  for (int ip = first; ip < last; ++ip)
    if (cut_one(ctx, def, ip, limit) != Status::ok) return Status::failed;
  return Status::ok;
}

}  // namespace lumo
