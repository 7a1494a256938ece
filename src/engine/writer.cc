// The Q8 writer: one line a record, every field in double quotes, commas
// between, CR LF at the end.
#include <cstring>

#include "engine/engine.h"
#include "screen/screen.h"

namespace lumo {

namespace {

void write_field(Context& ctx, int k, char sep) {
  TextWriter& out = ctx.out_fp;
  const int m = ctx.rec.seq_map[k];
  out.put('"');
  if (m != NO_ITEM && ctx.def.item_def[m].outlen > 0) {
    const ItemDef& it = ctx.def.item_def[m];
    const char* p = ctx.rec.item_buf + it.out;
    int n = it.outlen;
    const uint8_t mode = ctx.def.sw.spc_mode;
    if (mode == 1 || (mode == 2 && it.form[0] == '\0')) {
      // Only 0x20 counts as a blank here.
      while (n > 0 && *p == ' ') {
        ++p;
        --n;
      }
      while (n > 0 && p[n - 1] == ' ') --n;
    }
    // The text ends at a NUL (only a DAM record can bring one in); a line
    // feed in it reaches the file as CR LF.
    if (ctx.def.sw.dam) n = static_cast<int>(strnlen(p, static_cast<std::size_t>(n)));
    out.put(p, static_cast<std::size_t>(n));
  }
  out.put('"');
  out.put(sep);
}

}  // namespace

void reset_record(Context& ctx) {
  ctx.rec.ibp = 0;
  std::memset(ctx.rec.seq_map, NO_ITEM, sizeof ctx.rec.seq_map);
  for (ItemDef& it : ctx.def.item_def) it.outlen = 0;
}

int write_record(Context& ctx) {
  if (ctx.def.case_count != 0 && run_cases(ctx) != 0) {
    reset_record(ctx);
    return 1;
  }
  if (ctx.run.show_screen)
    for (int ip = 0; ip <= 10; ++ip) show_item(ctx, ip);
  const int wic = ctx.def.sw.wic;
  for (int k = 0; k < wic; ++k) write_field(ctx, k, k + 1 < wic ? ',' : '\n');
  // A definition without "WIC:" writes each record as an empty line.
  if (wic == 0) ctx.out_fp.put('\n');
  reset_record(ctx);
  return 0;
}

}  // namespace lumo
