// The edit definition section: CASE lines and the SW, MV and PS commands
// under them, from the line after "CASEDEF" up to "ENDCASE".
#include <cstring>

#include "definition/load_def.h"
#include "floor/messages.h"
#include "floor/report.h"

namespace lumo {

namespace {

// A letter that must name a defined item; reports and fails otherwise.
Status letter_in_use(Context& ctx, const Letters& letters, char c) {
  if (!is_seq_letter(c)) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_SEQ_BAD, c);
    return Status::failed;
  }
  if (!letters.has(c)) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_SEQ_UNUSED, c);
    return Status::failed;
  }
  return Status::ok;
}

// One CASE line; scan_pos stands on "CASE:".
Status read_case(Context& ctx, const Letters& letters) {
  ConvDef& def = DefinitionAccess::of(ctx);
  const char* line = ctx.line_buf;
  if (def.case_count == MAX_CASES) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CASE_TOO_MANY, line);
    return Status::failed;
  }
  CaseDef& cs = def.case_def[def.case_count];
  ctx.scan_pos += 5;
  char c = line[ctx.scan_pos];
  if (letter_in_use(ctx, letters, c) != Status::ok) return Status::failed;
  cs.seq = static_cast<uint8_t>(c);
  // Only spaces may stand between the letter and the operator.
  ++ctx.scan_pos;
  while (line[ctx.scan_pos] == ' ') ++ctx.scan_pos;
  char op = line[ctx.scan_pos];
  if (op != '<' && op != '=' && op != '>') {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CASE_BAD_OP, op);
    return Status::failed;
  }
  cs.op = static_cast<uint8_t>(op);
  ++ctx.scan_pos;
  if (scan_token(ctx, cs.value) == 0 || cs.value[0] == '\0') {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CASE_NO_VALUE, line);
    return Status::failed;
  }
  cs.first_cmd = def.cmd_count;
  ++def.case_count;
  return Status::ok;
}

// One command line; scan_pos stands on its first byte that is not a blank.
Status read_command(Context& ctx, const Letters& letters) {
  ConvDef& def = DefinitionAccess::of(ctx);
  const char* line = ctx.line_buf;
  if (def.cmd_count == MAX_COMMANDS) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CMD_TOO_MANY, line);
    return Status::failed;
  }
  EditCmd& cmd = def.edit_cmd[def.cmd_count];
  char word[TEXT_MAX + 1];
  int r = scan_token(ctx, word);
  const bool sw = std::strcmp(word, "SW") == 0;
  const bool mv = std::strcmp(word, "MV") == 0;
  if (std::strcmp(word, "PS") == 0) {
    if (r != -1) {  // a ',' followed, or the quote was left unclosed
      report(ctx, msg::HDR_EDITDEF_NL, msg::MSG_PS_OPERAND, line);
      return Status::failed;
    }
    cmd.op = CMD_DROP;
    ++def.cmd_count;
    return Status::ok;
  }
  if (!(sw || mv) || r <= 0) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CMD_UNKNOWN, line);
    return Status::failed;
  }
  char dst[TEXT_MAX + 1];
  if (scan_token(ctx, dst) <= 0) {
    report(ctx, msg::HDR_EDITDEF_NL, msg::MSG_CMD_NO_DST, line);
    return Status::failed;
  }
  if (letter_in_use(ctx, letters, dst[0]) != Status::ok) return Status::failed;
  // A source in double quotes is a constant; only spaces are passed to tell.
  int p = ctx.scan_pos;
  while (line[p] == ' ') ++p;
  const bool constant = line[p] == '"';
  if (sw && constant) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_SW_CONST, line);
    return Status::failed;
  }
  char src[TEXT_MAX + 1];
  if (scan_token(ctx, src) == 0) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CMD_SRC_UNCLOSED, line);
    return Status::failed;
  }
  cmd.dst = static_cast<uint8_t>(dst[0]);
  if (mv && constant) {
    cmd.op = CMD_MOVE_CONST;
    std::memcpy(cmd.operand, src, sizeof src);
    ++def.cmd_count;
    return Status::ok;
  }
  if (std::strlen(src) > 1) {
    report(ctx, msg::HDR_EDITDEF, msg::MSG_CMD_SRC_QUOTE, src);
    return Status::failed;
  }
  if (letter_in_use(ctx, letters, src[0]) != Status::ok) return Status::failed;
  cmd.op = sw ? CMD_SWAP : CMD_MOVE_ITEM;
  cmd.operand[0] = src[0];
  cmd.operand[1] = '\0';
  ++def.cmd_count;
  return Status::ok;
}

}  // namespace

Status read_edit_section(Context& ctx, const Letters& letters) {
  ConvDef& def = DefinitionAccess::of(ctx);
  Status line = Status::ok;  // how the last line was taken
  bool got;
  while (line == Status::ok) {
    if (read_section_line(ctx, "ENDCASE", got) != Status::ok) return Status::failed;
    if (!got) break;
    if (std::strncmp(ctx.line_buf + ctx.scan_pos, "CASE:", 5) == 0) {
      line = read_case(ctx, letters);
    } else {
      line = read_command(ctx, letters);
    }
  }
  def.case_def[def.case_count].first_cmd = def.cmd_count;
  // Told also after a refused line.
  if (def.cmd_count == 0 && def.case_count > 0) {
    report(ctx, msg::HDR_DEF_NL, msg::MSG_NO_CMDS);
    return Status::failed;
  }
  return line;
}

}  // namespace lumo
