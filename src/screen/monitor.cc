#include "screen/monitor.h"

#include <cstdio>
#include <cstring>

#include "screen/ansi.h"

namespace lumo {

void build_item_row(const Context& ctx, int ip, char* row) {
  const ItemDef& it = ctx.def.item_def[ip];
  // " %c:%3d %3d %s", then blanks up to byte 34.
  char head[64];
  int n = std::snprintf(head, sizeof head, " %c:%3d %3d %s", it.seq, it.skip, it.len, it.form);
  if (n < 0) n = 0;
  if (n > 63) n = 63;
  std::memcpy(row, head, static_cast<std::size_t>(n));
  int len = n;
  while (len < 34) row[len++] = ' ';
  if (it.out < 0) {
    row[1] = ' ';
  } else {
    // "%3d \"" over the last two blanks, at byte 32.
    char num[24];
    int k = std::snprintf(num, sizeof num, "%3d \"", it.outlen);
    if (k < 0) k = 0;
    std::memcpy(row + 32, num, static_cast<std::size_t>(k));
    len = 37;  // the text begins at byte 37 whatever the length's width
    const int take = it.outlen < 38 ? it.outlen : 38;
    char text[39];
    strmid(text, ctx.rec.item_buf + it.out, 1, take);
    const int tl = static_cast<int>(std::strlen(text));
    std::memcpy(row + len, text, static_cast<std::size_t>(tl));
    len += tl;
    // The closing quote never follows the lead byte of a double-byte
    // character: it takes that byte's place.
    const auto last = static_cast<unsigned char>(row[len - 1]);
    if ((last >= 0x80 && last <= 0x9f) || last >= 0xe0) --len;
    row[len++] = '"';
  }
  while (len < 76) row[len++] = ' ';
  row[76] = '\0';
  // The definition part shows no control bytes and no double-byte bytes.
  for (int i = 0; i <= 36; ++i) {
    const auto c = static_cast<unsigned char>(row[i]);
    if (c < 0x20 || c >= 0x80) row[i] = ' ';
  }
}

void show_item(Context& ctx, int ip) {
  if (ip >= ctx.def.item_count) return;
  char row[128];
  build_item_row(ctx, ip, row);
  locate(ctx.con, ip + 10, 3);
  ctx.con.write(row, 76);
}

}  // namespace lumo
