// Definitions the reader refuses: each definition text in, the exact bytes
// printed out. A new refusal is one more row.
#include <gtest/gtest.h>

#include <string>

#include "capture_console.h"
#include "definition/load_def.h"
#include "floor/messages.h"

namespace lumo {
namespace {

// The bytes of a fault: the header, then the message with arg in place of
// its "%s" or "%c".
std::string told(const char* header, const char* message, const std::string& arg = "") {
  // A std::string, so the placeholder can be replaced by text of another length; a NUL byte in arg
  // is kept as well, which the row with a NUL as item letter needs.
  std::string m = message;
  // Only the first '%' is looked for, so a message can carry one argument. One without a '%' stays
  // whole and arg goes unused, as in the rows that pass none.
  const std::size_t at = m.find('%');
  // The 2 covers the '%' and the letter after it; a placeholder with a width, such as "%5d", would
  // leave its tail in the text.
  if (at != std::string::npos) m.replace(at, 2, arg);
  return header + m;
}

// Repeats a line to go one past a limit: of 17 RC lines the first 16 pass and the last is refused,
// so its message is wanted once.
std::string times(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// Left open, without ENDREC, so that a row can add the line to be refused. Items a and b are
// taken, which makes c the first free letter.
const std::string REC = "RECDEF\nRC:!\na: 0, 1\nb: 0, 1\n";
// Closes the record and opens the edit section, where a CASE or a command can name only a or b.
const std::string EDIT = REC + "ENDREC\nCASEDEF\n";
// This CASE has no command yet. A row that adds a refused one is also told that there are none,
// unless it puts a good command such as PS first.
const std::string CASE_A = EDIT + "CASE:a = X\n";

// One row of the table; a def and a want that are both built from the pieces above stay in step
// when those change.
struct Refusal {
  // Names the row in a failure, since the loop checks them all in one test.
  const char* what;
  std::string def;  // the definition file; none at all for "missing file"
  // All that is printed, in order; two faults are two told() results joined.
  std::string want;
};

// Reading ends at the refused line: in "17 RC lines" an item follows, yet the reader still tells
// that there are no items. RC and RD lines share one limit, so one RC and 16 RD lines make the
// 17th. The NUL row gives its length, 8, because a plain literal would end at the NUL.
const Refusal kRefusals[] = {
    {"missing file", "", told(msg::HDR_DEF, msg::MSG_DEF_NOT_FOUND, "def.lmd")},
    {"switch value", "SPC: x\nRECDEF\n", told(msg::HDR_DEF, msg::MSG_BAD_SWITCH, "SPC: x\n")},
    {"DAM without LRL", "DAM: +\n" + REC + "ENDREC\n", told(msg::HDR_DEF, msg::MSG_DAM_NO_LRL)},
    {"no RECDEF", "WIC: 1\n  RECORD\n", told(msg::HDR_DEF, msg::MSG_NO_RECDEF, "RECORD\n")},
    // A refused line with no item before it is told, and then that no item is.
    {"RC after RD", "RECDEF\nRC: 1,A\nRD: 2\nRC: 1,B\n",
     told(msg::HDR_DEF, msg::MSG_RC_AFTER_RD, "RC: 1,B\n") +
         told(msg::HDR_DEF_NL, msg::MSG_NO_ITEMS)},
    {"17 RC lines", "RECDEF\n" + times(17, "RC: 1,A\n") + "a: 0, 1\n",
     told(msg::HDR_DEF, msg::MSG_RC_TOO_MANY, "RC: 1,A\n") +
         told(msg::HDR_DEF_NL, msg::MSG_NO_ITEMS)},
    {"17 RC and RD lines", "RECDEF\nRC: 1,A\na: 0, 1\n" + times(16, "RD: 2\n"),
     told(msg::HDR_DEF, msg::MSG_RD_TOO_MANY, "RD: 2\n")},
    {"RC! in a multi-line type", "RECDEF\nRC: 1,A\na: 0, 1\nRC:!\n",
     told(msg::HDR_DEF, msg::MSG_RC_MULTI, "RC:!\n")},
    {"a second RC!", REC + "RC:!\n", told(msg::HDR_DEF, msg::MSG_RC_SINGLE_DONE, "RC:!\n")},
    {"RC without position", "RECDEF\nRC: 1,A\na: 0, 1\nRC: ,B\n",
     told(msg::HDR_RCDEF, msg::MSG_RC_NO_POS, "RC: ,B\n")},
    {"RC without match", "RECDEF\nRC: 1,A\na: 0, 1\nRC: 2,\n",
     told(msg::HDR_RCDEF, msg::MSG_RC_NO_MATCH, "RC: 2,\n")},
    {"RD in a single-line type", REC + "RD: 2\n",
     told(msg::HDR_RDDEF, msg::MSG_RD_SINGLE, "RD: 2\n")},
    {"RD without position", "RECDEF\nRC: 1,A\na: 0, 1\nRD: x\n",
     told(msg::HDR_RDDEF, msg::MSG_RD_NO_POS, "RD: x\n")},
    {"item letter", REC + "A: 0, 1\n", told(msg::HDR_DEF, msg::MSG_ITEM_BAD_SEQ, "A")},
    {"item letter a NUL byte", REC + std::string("\0: 0, 1\n", 8),
     told(msg::HDR_DEF, msg::MSG_ITEM_BAD_SEQ, std::string(1, '\0'))},
    {"item letter twice", REC + "a: 2, 1\n", told(msg::HDR_DEF, msg::MSG_ITEM_SEQ_USED, "a")},
    {"item without length", REC + "c: 0\n", told(msg::HDR_DEF, msg::MSG_ITEM_NO_LEN, "c: 0\n")},
    {"terminator unclosed", REC + "c: 0,\"/\n",
     told(msg::HDR_DEF, msg::MSG_ITEM_NO_TERM, "c: 0,\"/\n")},
    {"format shorter than the cut", REC + "c: 0, 3, xx\n",
     told(msg::HDR_DEF, msg::MSG_ITEM_FORM_SHORT, "c: 0, 3, xx\n")},
    {"binary of three bytes", REC + "c: 0, 3, b\n",
     told(msg::HDR_DEF_NL, msg::MSG_ITEM_BAD_FORM, "c: 0, 3, b\n")},
    {"no items", "RECDEF\nRC:!\nENDREC\n", told(msg::HDR_DEF_NL, msg::MSG_NO_ITEMS)},
    {"CASE letter", EDIT + "CASE:1 = X\n", told(msg::HDR_EDITDEF, msg::MSG_SEQ_BAD, "1")},
    {"CASE letter without item", EDIT + "CASE:c = X\n",
     told(msg::HDR_EDITDEF, msg::MSG_SEQ_UNUSED, "c")},
    {"CASE operator", EDIT + "CASE:a ! X\n", told(msg::HDR_EDITDEF, msg::MSG_CASE_BAD_OP, "!")},
    {"CASE without value", EDIT + "CASE:a =\n",
     told(msg::HDR_EDITDEF, msg::MSG_CASE_NO_VALUE, "CASE:a =\n")},
    {"33 CASE lines", EDIT + times(33, "CASE:a = X\n"),
     told(msg::HDR_EDITDEF, msg::MSG_CASE_TOO_MANY, "CASE:a = X\n") +
         told(msg::HDR_DEF_NL, msg::MSG_NO_CMDS)},
    {"33 commands", CASE_A + times(33, "  SW, a, b\n"),
     told(msg::HDR_EDITDEF, msg::MSG_CMD_TOO_MANY, "  SW, a, b\n")},
    // A refused command under a CASE without one is told, and then that no
    // command is.
    {"unknown command", CASE_A + "  XX, a, b\n",
     told(msg::HDR_EDITDEF, msg::MSG_CMD_UNKNOWN, "  XX, a, b\n") +
         told(msg::HDR_DEF_NL, msg::MSG_NO_CMDS)},
    {"PS with an operand", CASE_A + "  PS, a\n",
     told(msg::HDR_EDITDEF_NL, msg::MSG_PS_OPERAND, "  PS, a\n") +
         told(msg::HDR_DEF_NL, msg::MSG_NO_CMDS)},
    {"MV without source", CASE_A + "  PS\n  MV, a\n",
     told(msg::HDR_EDITDEF_NL, msg::MSG_CMD_NO_DST, "  MV, a\n")},
    {"MV to a letter without item", CASE_A + "  PS\n  MV, c, a\n",
     told(msg::HDR_EDITDEF, msg::MSG_SEQ_UNUSED, "c")},
    {"SW with a constant", CASE_A + "  PS\n  SW, a, \"1\"\n",
     told(msg::HDR_EDITDEF, msg::MSG_SW_CONST, "  SW, a, \"1\"\n")},
    {"constant unclosed", CASE_A + "  PS\n  MV, a, \"12\n",
     told(msg::HDR_EDITDEF, msg::MSG_CMD_SRC_UNCLOSED, "  MV, a, \"12\n")},
    {"source of two letters", CASE_A + "  PS\n  MV, a, bc\n",
     told(msg::HDR_EDITDEF, msg::MSG_CMD_SRC_QUOTE, "bc")},
    {"CASE without command", CASE_A + "ENDCASE\n", told(msg::HDR_DEF_NL, msg::MSG_NO_CMDS)},
};

TEST(DefinitionRefusal, PrintsItsMessage) {
  for (const Refusal& r : kRefusals) {
    // Made anew for each row, so that neither the file nor the printed bytes of one row reach the
    // next.
    Captured run;
    // An empty def adds no file, so a row cannot stand for a file that is there but empty.
    if (!r.def.empty()) run.fs.add("def.lmd", r.def);
    // EXPECT rather than ASSERT: after a wrong status the printed bytes are still compared, and
    // the later rows still run.
    EXPECT_EQ(load_def(*run.ctx), Status::failed) << r.what;
    // The whole output is compared, so an extra message fails the row just as a missing one does.
    EXPECT_EQ(run.printed(), r.want) << r.what;
  }
}

}  // namespace
}  // namespace lumo
