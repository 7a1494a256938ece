// The loaded conversion definition: switches, selectors, items, CASE
// conditions and edit commands, each in a table of fixed capacity. Filled
// once by load_def; read-only afterwards.
#pragma once

#include <cstdint>

namespace lumo {

inline constexpr int MAX_SELECTORS = 16;  // RC and RD lines together
inline constexpr int MAX_ITEMS = 26;      // one item a letter
inline constexpr int MAX_CASES = 32;
inline constexpr int MAX_COMMANDS = 32;
inline constexpr int TEXT_MAX = 16;  // bytes of a string kept in a table

// Item kinds.
inline constexpr uint8_t ITEM_FIXED = 1;  // the cut bytes are the item
inline constexpr uint8_t ITEM_FORM = 2;   // the cut bytes edited through form
inline constexpr uint8_t ITEM_TERM = 3;   // the bytes up to the terminator in form

// Edit command codes.
inline constexpr uint8_t CMD_SWAP = 'S';        // SW
inline constexpr uint8_t CMD_MOVE_CONST = 'M';  // MV with a constant
inline constexpr uint8_t CMD_MOVE_ITEM = 'm';   // MV with a letter
inline constexpr uint8_t CMD_DROP = 'P';        // PS

struct Switches {
  uint8_t spc_mode = 0;  // 0 no trimming, 1 SPC (every item), 2 SPL (items without form)
  uint8_t dam = 0;       // 1: fixed-length records of lrl bytes
  int16_t lrl = 0;       // 1..1000; 0 without an "LRL:" line
  int16_t wic = 0;       // fields a line, 1..26; 0 without a "WIC:" line
  // Frame characters: horizontal, vertical, top-left, top-right,
  // bottom-left, bottom-right; two bytes each.
  char win_chars[13] = "\x86\xa2\x86\xa4\x86\xae\x86\xb2\x86\xb6\x86\xba";
  int16_t multi = 0;  // 1: a record spans several lines
};

struct RecSel {
  int16_t pos = 0;  // RC: column of match; RD: line number within the record
  char match[TEXT_MAX + 1] = {};
  int16_t first_item = 0;  // the selector's items run up to the next one's first_item
  int32_t min_len = 0;     // sum of skip + len over its items
  int16_t match_len = 0;   // strlen(match), kept for the driver
};

struct ItemDef {
  uint8_t seq = 0;  // letter 'a'..'z'
  int16_t skip = 0;
  int16_t len = 0;  // cut length; for ITEM_TERM the terminator's length
  uint8_t kind = 0;
  char form[TEXT_MAX + 1] = {};  // format or terminator; empty for ITEM_FIXED
};

struct CaseDef {
  uint8_t seq = 0;  // letter of the item tested
  uint8_t op = 0;   // '<', '=' or '>'
  char value[TEXT_MAX + 1] = {};
  int16_t first_cmd = 0;  // its commands run up to the next CASE's first_cmd
};

struct EditCmd {
  uint8_t op = 0;                   // CMD_SWAP, CMD_MOVE_CONST, CMD_MOVE_ITEM, CMD_DROP
  uint8_t dst = 0;                  // letter changed
  char operand[TEXT_MAX + 1] = {};  // constant, or the source letter
};

struct ConvDef {
  Switches sw;
  RecSel rec_sel[MAX_SELECTORS + 1];  // RC entries first, then RD; one sentinel
  ItemDef item_def[MAX_ITEMS];
  CaseDef case_def[MAX_CASES + 1];  // one sentinel
  EditCmd edit_cmd[MAX_COMMANDS];
  int16_t rc_count = 0;
  int16_t rd_count = 0;
  int16_t item_count = 0;
  int16_t case_count = 0;
  int16_t cmd_count = 0;
};

}  // namespace lumo
