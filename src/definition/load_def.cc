// The frame of the definition reader and its switch section.
#include "definition/load_def.h"

#include <cstring>

#include "floor/messages.h"
#include "floor/report.h"
#include "platform/signals.h"

namespace lumo {

int read_def_line(Context& ctx) {
  const int n = ctx.def_fp.read_line(ctx.line_buf, 1000);
  if (n > 0) return 1;
  if (n == 0) return 0;
  // A read that a stop cut short is no fault of the file; the run ends.
  if (!stop_requested) report_name(ctx, msg::HDR_DEF, msg::MSG_DEF_READ, ctx.run.def_path);
  return -1;
}

bool starts_with(const char* line, const char* kw) {
  return std::strncmp(line, kw, std::strlen(kw)) == 0;
}

namespace {

// The value of one switch line; scan_pos stands right after its colon.
// Returns false when the value is refused.
bool read_switch(Context& ctx, const char* kw) {
  Switches& sw = DefinitionAccess::of(ctx).sw;
  if (std::strcmp(kw, "SPC:") == 0 || std::strcmp(kw, "SPL:") == 0 ||
      std::strcmp(kw, "DAM:") == 0) {
    int sign = scan_sign(ctx);
    if (sign < 0) return false;
    if (kw[2] == 'C') {
      sw.spc_mode = static_cast<uint8_t>(sign);
    } else if (kw[2] == 'L') {
      if (sign == 1 && sw.spc_mode == 0) sw.spc_mode = 2;
    } else {
      sw.dam = static_cast<uint8_t>(sign);
    }
    return true;
  }
  if (std::strcmp(kw, "LRL:") == 0 || std::strcmp(kw, "WIC:") == 0) {
    int n = scan_number(ctx);
    int top = kw[0] == 'L' ? 1000 : 26;
    if (n < 1 || n > top) return false;
    (kw[0] == 'L' ? sw.lrl : sw.wic) = static_cast<int16_t>(n);
    return true;
  }
  // "WIN:": a scratch string first, so a wrong length never reaches the field.
  char tmp[TEXT_MAX + 1];
  scan_token(ctx, tmp);
  if (std::strlen(tmp) != 12) return false;
  std::memcpy(sw.win_chars, tmp, 13);
  return true;
}

constexpr const char* SWITCHES[] = {"SPC:", "SPL:", "DAM:", "LRL:", "WIC:", "WIN:"};

}  // namespace

int load_def(Context& ctx) {
  ConvDef& def = DefinitionAccess::of(ctx);
  for (ItemDef& it : def.item_def) {
    it.seq = 0;
    it.kind = 0;
    it.form[0] = '\0';
  }
  Letters letters;

  if (!ctx.def_fp.is_open() && !ctx.def_fp.open(ctx.fs, ctx.run.def_path)) {
    report_name(ctx, msg::HDR_DEF, msg::MSG_DEF_NOT_FOUND, ctx.run.def_path);
    return 1;
  }
  ctx.def_id = ctx.def_fp.id();
  ctx.line_buf[0] = '\0';

  bool refused = false;
  int got;
  while ((got = read_def_line(ctx)) > 0) {
    if (skipped_line(ctx.line_buf)) continue;
    skip_blanks(ctx);
    const char* kw = nullptr;
    for (const char* s : SWITCHES)
      if (std::strncmp(ctx.line_buf + ctx.scan_pos, s, 4) == 0) kw = s;
    if (kw == nullptr) break;
    ctx.scan_pos += 4;
    if (!read_switch(ctx, kw)) {
      refused = true;
      break;
    }
  }

  int result = 1;
  if (got < 0) {
    // Reported as it happened.
  } else if (refused) {
    report(ctx, msg::HDR_DEF, msg::MSG_BAD_SWITCH, ctx.line_buf);
  } else if (def.sw.dam == 1 && def.sw.lrl == 0) {
    report(ctx, msg::HDR_DEF, msg::MSG_DAM_NO_LRL);
  } else if (!starts_with(ctx.line_buf, "RECDEF")) {
    skip_blanks(ctx);
    report(ctx, msg::HDR_DEF, msg::MSG_NO_RECDEF, ctx.line_buf + ctx.scan_pos);
  } else if (read_rec_section(ctx, letters) == 0) {
    // After the record section: an edit section, or nothing more is read.
    result = 0;
    while ((got = read_def_line(ctx)) > 0) {
      if (skipped_line(ctx.line_buf)) continue;
      if (starts_with(ctx.line_buf, "CASEDEF")) result = read_edit_section(ctx, letters);
      break;
    }
    if (got < 0) result = 1;
  }
  ctx.def_fp.close();
  return result;
}

}  // namespace lumo
