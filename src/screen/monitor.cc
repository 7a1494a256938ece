// The item monitor rows: laid out from an item's definition and its text.
#include "screen/monitor.h"

#include <cstring>

#include "platform/ansi.h"
#include "platform/bytes.h"

namespace lumo {

namespace {

// v as "%3d" at w; returns the end.
char* put_3d(char* w, int64_t v) {
  char digits[24];
  const int n = format_int(digits, v);
  for (int pad = n; pad < 3; ++pad) *w++ = ' ';
  std::memcpy(w, digits, static_cast<std::size_t>(n));
  return w + n;
}

// " %c:%3d %3d %s" with the item's letter, skip, length and format, then
// blanks up to byte 34. Returns the length (34 or more).
int lay_definition(const ItemDef& it, char* row) {
  char* w = row;
  *w++ = ' ';
  *w++ = static_cast<char>(it.seq);
  *w++ = ':';
  w = put_3d(w, it.skip);
  *w++ = ' ';
  w = put_3d(w, it.len);
  *w++ = ' ';
  const std::size_t f = strnlen(it.form, sizeof it.form);
  std::memcpy(w, it.form, f);
  w += f;
  int len = static_cast<int>(w - row);
  while (len < 34) row[len++] = ' ';
  return len;
}

// The definition part shows no control bytes and no double-byte bytes.
void blank_definition_part(char* row) {
  for (int i = 0; i <= 36; ++i) {
    const auto c = static_cast<unsigned char>(row[i]);
    if (c < 0x20 || c >= 0x80) row[i] = ' ';
  }
}

// The shown text of an item: its first bytes, at most 38, up to a NUL.
int shown_text(const Context& ctx, const ItemText& it) {
  int take = it.outlen < 38 ? it.outlen : 38;
  if (take > ITEM_BUF_SIZE - it.out) take = ITEM_BUF_SIZE - it.out;
  if (take <= 0) return 0;
  const char* src = ctx.rec.item_buf + it.out;
  if (const void* nul = std::memchr(src, '\0', static_cast<std::size_t>(take)))
    return static_cast<int>(static_cast<const char*>(nul) - src);
  return take;
}

// Puts the closing quote behind the text that ends before row[end]; it never
// follows the lead byte of a double-byte character, but takes that byte's
// place. Returns the end of the row's content.
int close_quote(char* row, int end) {
  end -= ROW_LEADS.t[static_cast<unsigned char>(row[end - 1])];
  row[end++] = '"';
  return end;
}

constexpr int ROW_LEN = 76;
constexpr int TEXT_AT = 37;  // the item's text begins here

}  // namespace

void build_item_row(const Context& ctx, int ip, char* row) {
  const ItemText& it = ctx.rec.item[ip];
  int len = lay_definition(ctx.def.item_def[ip], row);
  if (it.out < 0) {
    row[1] = ' ';  // never cut: the definition alone
  } else {
    // "%3d \"" over the last two blanks, at byte 32.
    char* w = put_3d(row + 32, it.outlen);
    *w++ = ' ';
    *w = '"';
    const int tl = shown_text(ctx, it);
    copy_bytes(row + TEXT_AT, ctx.rec.item_buf + it.out, static_cast<std::size_t>(tl));
    len = close_quote(row, TEXT_AT + tl);
  }
  while (len < ROW_LEN) row[len++] = ' ';
  row[ROW_LEN] = '\0';
  blank_definition_part(row);
}

void show_item(Context& ctx, int ip) {
  if (ip >= ctx.def.item_count) return;
  char row[128];
  build_item_row(ctx, ip, row);
  locate(ctx.con, ip + 10, 3);
  ctx.con.write_data(row, ROW_LEN);  // the item's text is data
}

ItemMonitor::ItemMonitor(const Context& ctx) {
  rows_ = ctx.def.item_count < ROWS ? ctx.def.item_count : ROWS;
  if (rows_ < 0) rows_ = 0;
  char* w = block_;
  for (int ip = 0; ip < rows_; ++ip) {
    // The cursor to row ip + 10, column 3, then the row.
    w += locate_text(w, ip + 10, 3);
    Row& r = row_[ip];
    r.at = static_cast<int>(w - block_);
    // The row of an item never cut, as build_item_row lays it out.
    char tmp[128];
    int len = lay_definition(ctx.def.item_def[ip], tmp);
    tmp[1] = ' ';
    while (len < ROW_LEN) tmp[len++] = ' ';
    blank_definition_part(tmp);
    std::memcpy(w, tmp, ROW_LEN);
    r.mode = Mode::definition;
    const ItemDef& def = ctx.def.item_def[ip];
    r.nul_free = def.kind == ITEM_FORM &&
                 std::memchr(def.form, 'x', strnlen(def.form, sizeof def.form)) == nullptr;
    w += ROW_LEN;
    // Bytes 0 to 36 of the row of an item with a text, but for its length.
    char* head = head_[ip];
    lay_definition(ctx.def.item_def[ip], tmp);
    std::memcpy(head, tmp, 32);
    std::memcpy(head + 32, "    \"", 5);
    blank_definition_part(head);
  }
  size_ = static_cast<int>(w - block_);
}

void ItemMonitor::enter_text(Row& r, int ip) {
  std::memcpy(block_ + r.at, head_[ip], TEXT_AT);
  r.mode = Mode::text;
}

int ItemMonitor::cut_at_nul(char* row, int tl) {
  const int k = nul_offset(row + TEXT_AT, tl);
  std::memset(row + TEXT_AT + k, ' ', static_cast<std::size_t>(tl - k));
  return k;
}

void ItemMonitor::show(Context& ctx) {
  const bool may_hold_nul = ctx.def.sw.dam != 0;
  for (int ip = 0; ip < rows_; ++ip) {
    const ItemText& it = ctx.rec.item[ip];
    Row& r = row_[ip];
    if (it.out < 0 || it.outlen < 0 || it.outlen > 999 || it.out + it.outlen > ITEM_BUF_SIZE) {
      // A row that depends on the definition alone stays as it is; a length
      // of four digits moves the text's opening quote: both are rare (and a
      // text never passes the buffer's end).
      if (it.out >= 0 || r.mode != Mode::definition) {
        char tmp[128];
        build_item_row(ctx, ip, tmp);
        std::memcpy(block_ + r.at, tmp, ROW_LEN);
        r.mode = it.out < 0 ? Mode::definition : Mode::whole;
      }
      continue;
    }
    if (r.mode != Mode::text) [[unlikely]]
      enter_text(r, ip);
    set_text(r, ctx.rec.item_buf + it.out, it.outlen, may_hold_nul, false);
  }
  write(ctx.con);
}

void ItemMonitor::write_region(Console& con) const {
  con.region_begin(REGION_ITEM_ROWS);
  con.write(block_, static_cast<std::size_t>(size_));
  for (int ip = 0; ip < rows_; ++ip)
    con.region_data(static_cast<std::size_t>(row_[ip].at), ROW_LEN);
  con.region_end();
}

}  // namespace lumo
