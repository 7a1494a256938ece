// The Q8 writer: one line a record, every field in double quotes, commas
// between, CR LF at the end.
#include <cstring>

#include "engine/engine.h"
#include "platform/bytes.h"
#include "screen/screen.h"

namespace lumo {

namespace {

// The text of field k: its bytes after trimming, before the NUL rule.
// Empty when the letter has no item or the item no text.
struct Field {
  const char* p;
  int n;
};

inline __attribute__((always_inline)) Field field_text(const Context& ctx, const ConvDef& def,
                                                       int k) {
  const int m = ctx.rec.seq_map[k];
  if (m == NO_ITEM) return {nullptr, 0};
  const ItemText& t = ctx.rec.item[m];
  Field f{ctx.rec.item_buf + t.out, t.outlen};
  if (f.n > 0 && trims_blanks(def, def.item_def[m])) {
    trim_blanks(f.p, f.n);  // only 0x20 counts as a blank here
  }
  return f;
}

// A DAM record can bring NUL bytes and line feeds into the items: a field
// ends at its first NUL, and a line feed in it reaches the file as CR LF.
void write_fields_translated(Context& ctx, const ConvDef& def, int wic) {
  Field fields[26];  // only the first wic are used
  std::size_t need = 2;
  for (int k = 0; k < wic; ++k) {
    fields[k] = field_text(ctx, def, k);
    need += 4 + 2 * static_cast<std::size_t>(fields[k].n);
  }
  char* const start = ctx.out_fp.reserve(need);
  char* w = start;
  std::size_t inner = 0;  // line feeds inside the record
  for (int k = 0; k < wic; ++k) {
    *w++ = '"';
    const char* p = fields[k].p;
    std::size_t n = static_cast<std::size_t>(fields[k].n);
    if (n > 0) {
      if (const void* nul = std::memchr(p, '\0', n))
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
      if (std::memchr(p, '\n', n) == nullptr) {
        copy_bytes(w, p, n);
        w += n;
      } else {
        for (std::size_t i = 0; i < n; ++i) {
          if (p[i] == '\n') {
            *w++ = '\r';
            ++inner;
          }
          *w++ = p[i];
        }
      }
    }
    *w++ = '"';
    *w++ = ',';
  }
  w[-1] = '\r';
  *w++ = '\n';
  ctx.out_fp.commit(static_cast<std::size_t>(w - start));
  ctx.out_fp.inner_lines(inner);
}

// Every item text of the record lies in the first ibp bytes of the buffer.
bool has_nul_or_lf(const char* buf, int32_t ibp) {
  const auto n = static_cast<std::size_t>(ibp);
  return std::memchr(buf, '\0', n) != nullptr || std::memchr(buf, '\n', n) != nullptr;
}

// Items cut from lines hold neither a NUL nor a line feed (the line ends at
// both), so their fields go out as they are, straight into the buffer.
void write_fields_plain(Context& ctx, const ConvDef& def, int wic) {
  // Every field's text lies in the first ibp bytes of the buffer; without
  // edit commands no item fills two fields, so all of them together do.
  const auto ibp = static_cast<std::size_t>(ctx.rec.ibp);
  const auto fields = static_cast<std::size_t>(wic);
  const std::size_t text = def.case_count == 0 ? ibp : fields * ibp;
  char* const start = ctx.out_fp.reserve(2 + 3 * fields + text);
  char* w = start;
  for (int k = 0; k < wic; ++k) {
    const Field f = field_text(ctx, def, k);
    *w++ = '"';
    copy_bytes(w, f.p, static_cast<std::size_t>(f.n));
    w += f.n;
    *w++ = '"';
    *w++ = ',';
  }
  w[-1] = '\r';
  *w++ = '\n';
  ctx.out_fp.commit(static_cast<std::size_t>(w - start));
}

}  // namespace

void reset_record(Context& ctx) {
  ctx.rec.ibp = 0;
  std::memset(ctx.rec.seq_map, NO_ITEM, sizeof ctx.rec.seq_map);
  // Only items given a text in this record can have a length: those up to
  // the last of them are cleared, the others among them had none.
  const uint32_t touched = ctx.rec.touched;
  const int items = touched == 0 ? 0 : 32 - __builtin_clz(touched);
  for (int ip = 0; ip < items; ++ip) ctx.rec.item[ip].outlen = 0;
  ctx.rec.touched = 0;
}

Fate write_record(Context& ctx) {
  const ConvDef& def = ctx.def;
  if (def.case_count != 0 && run_cases(ctx) == Fate::rejected) {
    reset_record(ctx);
    return Fate::rejected;
  }
  if (ctx.run.show_screen) {
    if (ctx.monitor != nullptr) {
      ctx.monitor->show(ctx);
    } else {
      for (int ip = 0; ip <= 10; ++ip) show_item(ctx, ip);
    }
  }
  const int wic = def.sw.wic;
  if (wic == 0) {
    // A definition without "WIC:" writes each record as an empty line.
    ctx.out_fp.put('\n');
  } else if (def.sw.dam && has_nul_or_lf(ctx.rec.item_buf, ctx.rec.ibp)) {
    write_fields_translated(ctx, def, wic);
  } else {
    write_fields_plain(ctx, def, wic);
  }
  reset_record(ctx);
  return Fate::written;
}

}  // namespace lumo
