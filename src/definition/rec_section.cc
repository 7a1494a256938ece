// The record definition section: RC and RD selector lines and item lines,
// from the line after "RECDEF" up to "ENDREC".
#include <cstring>

#include "definition/load_def.h"
#include "floor/messages.h"
#include "floor/report.h"

namespace lumo {

namespace {

// Byte check of a format string for a cut of len bytes; false at the first
// byte that the rules refuse.
bool format_ok(const char* form, int len) {
  const bool binary = form[0] == 'b';
  for (int i = 0; form[i] != '\0'; ++i) {
    char c = form[i];
    bool ok;
    if (std::strchr("$*+,-./nxz", c) != nullptr || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9')) {
      ok = !binary;
    } else if (c == 'b') {
      ok = i == 0 && len != 3 && len <= 4;
    } else if (c == 'u') {
      ok = i == 1 || binary;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

// One RC line; scan_pos stands on "RC:". Failed when refused.
Status read_rc(Context& ctx) {
  ConvDef& def = DefinitionAccess::of(ctx);
  const char* line = ctx.line_buf;
  if (def.rc_count == MAX_SELECTORS) {
    report(ctx, msg::HDR_DEF, msg::MSG_RC_TOO_MANY, line);
    return Status::failed;
  }
  // All RC entries must stand before the RD entries in the table.
  if (def.rd_count > 0) {
    report(ctx, msg::HDR_DEF, msg::MSG_RC_AFTER_RD, line);
    return Status::failed;
  }
  RecSel& sel = def.rec_sel[def.rc_count];
  if (line[ctx.scan_pos + 3] == '!') {
    if (def.sw.multi == 1) {
      report(ctx, msg::HDR_DEF, msg::MSG_RC_MULTI, line);
      return Status::failed;
    }
    if (def.rc_count > 0) {
      report(ctx, msg::HDR_DEF, msg::MSG_RC_SINGLE_DONE, line);
      return Status::failed;
    }
    sel.pos = 0;
    sel.match[0] = '\0';
  } else {
    def.sw.multi = 1;
    ctx.scan_pos += 3;
    int pos = scan_number(ctx);
    if (pos < 1 || !after_comma(ctx)) {
      report(ctx, msg::HDR_RCDEF, msg::MSG_RC_NO_POS, line);
      return Status::failed;
    }
    // A quoted match left unclosed counts as far as it goes.
    (void)scan_token(ctx, sel.match);
    if (sel.match[0] == '\0') {
      report(ctx, msg::HDR_RCDEF, msg::MSG_RC_NO_MATCH, line);
      return Status::failed;
    }
    sel.pos = static_cast<int16_t>(pos);
  }
  sel.match_len = static_cast<int16_t>(std::strlen(sel.match));
  sel.first_item = def.item_count;
  ++def.rc_count;
  return Status::ok;
}

// One RD line; scan_pos stands on "RD:".
Status read_rd(Context& ctx) {
  ConvDef& def = DefinitionAccess::of(ctx);
  const char* line = ctx.line_buf;
  if (def.rc_count + def.rd_count == MAX_SELECTORS) {
    report(ctx, msg::HDR_DEF, msg::MSG_RD_TOO_MANY, line);
    return Status::failed;
  }
  if (def.sw.multi == 0) {
    report(ctx, msg::HDR_RDDEF, msg::MSG_RD_SINGLE, line);
    return Status::failed;
  }
  ctx.scan_pos += 3;
  int pos = scan_number(ctx);
  if (pos < 1) {
    report(ctx, msg::HDR_RDDEF, msg::MSG_RD_NO_POS, line);
    return Status::failed;
  }
  RecSel& sel = def.rec_sel[def.rc_count + def.rd_count];
  sel.pos = static_cast<int16_t>(pos);
  sel.match[0] = '\0';
  sel.first_item = def.item_count;
  ++def.rd_count;
  return Status::ok;
}

// One item line; scan_pos stands on its letter.
Status read_item(Context& ctx, Letters& letters) {
  ConvDef& def = DefinitionAccess::of(ctx);
  const char* line = ctx.line_buf;
  char c = line[ctx.scan_pos];
  if (!is_seq_letter(c)) {
    report(ctx, msg::HDR_DEF, msg::MSG_ITEM_BAD_SEQ, c);
    return Status::failed;
  }
  if (letters.has(c)) {
    report(ctx, msg::HDR_DEF, msg::MSG_ITEM_SEQ_USED, c);
    return Status::failed;
  }
  ItemDef& it = def.item_def[def.item_count];
  it.seq = static_cast<uint8_t>(c);
  letters.add(c);
  // The letter and one separator byte of any value (never past the line's end).
  ++ctx.scan_pos;
  if (line[ctx.scan_pos] != '\0') ++ctx.scan_pos;
  it.skip = static_cast<int16_t>(scan_number(ctx));
  if (!after_comma(ctx)) {
    report(ctx, msg::HDR_DEF, msg::MSG_ITEM_NO_LEN, line);
    return Status::failed;
  }
  if (line[ctx.scan_pos] == '"') {
    if (scan_token(ctx, it.form) == 0) {
      report(ctx, msg::HDR_DEF, msg::MSG_ITEM_NO_TERM, line);
      return Status::failed;
    }
    it.kind = ITEM_TERM;
    it.len = static_cast<int16_t>(std::strlen(it.form));
  } else {
    int len = scan_number(ctx);
    if (len == 0) {
      report(ctx, msg::HDR_DEF, msg::MSG_ITEM_NO_LEN, line);
      return Status::failed;
    }
    it.len = static_cast<int16_t>(len);
    if (!after_comma(ctx)) {
      it.kind = ITEM_FIXED;
    } else {
      int r = scan_token(ctx, it.form);
      if (r == 0 || (it.form[0] != 'b' && static_cast<int>(std::strlen(it.form)) < len)) {
        report(ctx, msg::HDR_DEF, msg::MSG_ITEM_FORM_SHORT, line);
        return Status::failed;
      }
      if (!format_ok(it.form, len)) {
        report(ctx, msg::HDR_DEF_NL, msg::MSG_ITEM_BAD_FORM, line);
        return Status::failed;
      }
      it.kind = ITEM_FORM;
    }
  }
  ++def.item_count;
  return Status::ok;
}

}  // namespace

Status read_rec_section(Context& ctx, Letters& letters) {
  ConvDef& def = DefinitionAccess::of(ctx);
  Status line = Status::ok;  // how the last line was taken
  bool got;
  while (line == Status::ok) {
    if (read_section_line(ctx, "ENDREC", got) != Status::ok) return Status::failed;
    if (!got) break;
    const char* at = ctx.line_buf + ctx.scan_pos;
    if (std::strncmp(at, "RC:", 3) == 0) {
      line = read_rc(ctx);
    } else if (std::strncmp(at, "RD:", 3) == 0) {
      line = read_rd(ctx);
    } else {
      line = read_item(ctx, letters);
    }
  }

  const int nsel = def.rc_count + def.rd_count;
  def.rec_sel[nsel].first_item = def.item_count;
  // Told also after a refused line.
  if (def.item_count == 0) {
    report(ctx, msg::HDR_DEF_NL, msg::MSG_NO_ITEMS);
    return Status::failed;
  }
  if (line != Status::ok) return Status::failed;
  for (int s = 0; s < nsel; ++s) {
    int32_t sum = 0;
    for (int i = def.rec_sel[s].first_item; i < def.rec_sel[s + 1].first_item; ++i)
      sum += def.item_def[i].skip + def.item_def[i].len;
    def.rec_sel[s].min_len = sum;
  }
  return Status::ok;
}

}  // namespace lumo
