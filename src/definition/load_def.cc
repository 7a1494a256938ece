// The frame of the definition reader and its switch section.
#include "definition/load_def.h"

#include <cstring>

#include "floor/messages.h"
#include "floor/report.h"
#include "platform/signals.h"

namespace lumo {

Status read_def_line(Context& ctx, bool& got) {
  const int n = ctx.def_fp.read_line(ctx.line_buf, 1000);
  got = n > 0;
  if (n >= 0) return Status::ok;
  // A read that a stop cut short is no fault of the file; the run ends.
  if (!stop_requested) report(ctx, msg::HDR_DEF, msg::MSG_DEF_READ, Name{ctx.run.def_path});
  return Status::failed;
}

Status read_section_line(Context& ctx, const char* end, bool& got) {
  do {
    if (read_def_line(ctx, got) != Status::ok) return Status::failed;
    if (!got || starts_with(ctx.line_buf, end)) {
      got = false;
      return Status::ok;
    }
  } while (skipped_line(ctx.line_buf));
  skip_blanks(ctx);
  return Status::ok;
}

bool starts_with(const char* line, const char* kw) {
  return std::strncmp(line, kw, std::strlen(kw)) == 0;
}

namespace {

// Whether the value of switch kw is taken; scan_pos stands right after the
// colon.
bool switch_value(Context& ctx, const char* kw) {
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

// The value of one switch line; scan_pos stands right after its colon.
// Failed when the value is refused.
Status read_switch(Context& ctx, const char* kw) {
  if (switch_value(ctx, kw)) return Status::ok;
  report(ctx, msg::HDR_DEF, msg::MSG_BAD_SWITCH, ctx.line_buf);
  return Status::failed;
}

constexpr const char* SWITCHES[] = {"SPC:", "SPL:", "DAM:", "LRL:", "WIC:", "WIN:"};

}  // namespace

Status load_def(Context& ctx) {
  ConvDef& def = DefinitionAccess::of(ctx);
  for (ItemDef& it : def.item_def) {
    it.seq = 0;
    it.kind = 0;
    it.form[0] = '\0';
  }
  Letters letters;

  if (!ctx.def_fp.is_open() && !ctx.def_fp.open(ctx.fs, ctx.run.def_path)) {
    report(ctx, msg::HDR_DEF, msg::MSG_DEF_NOT_FOUND, Name{ctx.run.def_path});
    return Status::failed;
  }
  ctx.def_id = ctx.def_fp.id();
  ctx.line_buf[0] = '\0';

  // The switch lines, up to the first line that is none.
  Status result = Status::ok;
  bool got;
  while ((result = read_def_line(ctx, got)) == Status::ok && got) {
    if (skipped_line(ctx.line_buf)) continue;
    skip_blanks(ctx);
    const char* kw = nullptr;
    for (const char* s : SWITCHES)
      if (std::strncmp(ctx.line_buf + ctx.scan_pos, s, 4) == 0) kw = s;
    if (kw == nullptr) break;
    ctx.scan_pos += 4;
    if ((result = read_switch(ctx, kw)) != Status::ok) break;
  }

  if (result != Status::ok) {
    // Reported as it happened.
  } else if (def.sw.dam == 1 && def.sw.lrl == 0) {
    report(ctx, msg::HDR_DEF, msg::MSG_DAM_NO_LRL);
    result = Status::failed;
  } else if (!starts_with(ctx.line_buf, "RECDEF")) {
    skip_blanks(ctx);
    report(ctx, msg::HDR_DEF, msg::MSG_NO_RECDEF, ctx.line_buf + ctx.scan_pos);
    result = Status::failed;
  } else if ((result = read_rec_section(ctx, letters)) == Status::ok) {
    // After the record section: an edit section, or nothing more is read.
    while ((result = read_def_line(ctx, got)) == Status::ok && got) {
      if (skipped_line(ctx.line_buf)) continue;
      if (starts_with(ctx.line_buf, "CASEDEF")) result = read_edit_section(ctx, letters);
      break;
    }
  }
  ctx.def_fp.close();
  return result;
}

}  // namespace lumo
