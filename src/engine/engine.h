// The conversion engine: the driver, the item extractor, the edit commands
// and the Q8 writer. A routine that can fail returns a Status; a record's
// end is its Fate.
#pragma once

#include <cstdint>

#include "floor/context.h"
#include "floor/result.h"

namespace lumo {

// Converts the open text file into the open Q8 file. Ok when the text file
// was processed to its end, failed after a fatal error.
Status convert(Context& ctx);

// Clears the record state: ibp 0, every letter without item, every outlen 0.
void reset_record(Context& ctx);

// Prints the report of a full item buffer while item ip is being made.
void overflow_report(Context& ctx, int ip);

// Appends byte c to item ip's text; failed (after the overflow report) when
// the item buffer is full.
inline Status put_item_char(Context& ctx, int ip, char c) {
  ItemText& t = ctx.rec.item[ip];
  const int at = ctx.rec.ibp + t.outlen;
  if (at >= ITEM_BUF_SIZE) {
    overflow_report(ctx, ip);
    return Status::failed;
  }
  ctx.rec.item_buf[at] = c;
  ++t.outlen;
  return Status::ok;
}

// Whether the field of item it goes out with its blanks taken off (only
// 0x20 counts): every field, or under mode 2 those of items whose format
// string is empty.
inline bool trims_blanks(const ConvDef& def, const ItemDef& it) {
  const uint8_t mode = def.sw.spc_mode;
  return mode == 1 || (mode == 2 && it.form[0] == '\0');
}

// Where the items of the current unit must end: the length of the line
// without its line feed, or the record's lrl bytes.
int unit_limit(const Context& ctx);

// Where the search of terminator item it, from byte from of the unit, ends:
// on the terminator's first byte, or on the line feed or the unit's end.
// limit: line_len, or lrl for a record.
int term_end(const Context& ctx, const ItemDef& it, int from, int limit);

// Cuts item ip from line_buf at scan_pos (ctx.line_len tells the length of
// the line as read), edits it and appends it to the item buffer.
Status cut_item(Context& ctx, int ip);

// Cuts the items first to last - 1 of the current unit in order, stopping
// at the first failure.
Status cut_items(Context& ctx, int first, int last);

// Runs the CASE conditions and their commands on the current record: it is
// to be written, or it is rejected (by PS, or by an MV that overflowed).
Fate run_cases(Context& ctx);

// Whether the item text t (tlen bytes) satisfies the condition op v.
bool case_holds(const char* t, int tlen, uint8_t op, const char* v);

// Runs the edit commands, shows and writes one Q8 line, clears the record.
Fate write_record(Context& ctx);

}  // namespace lumo
