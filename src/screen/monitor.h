// The item monitor: one row for each of the first eleven items, with its
// definition and its text in the last written record.
#pragma once

#include <cstdint>

#include "floor/context.h"

namespace lumo {

// Shows the monitor row of item ip at screen row ip + 10, column 3; nothing
// for an index at or beyond item_count.
void show_item(Context& ctx, int ip);

// Builds the 76-byte monitor row of item ip into row (at least 80 bytes) and
// terminates it with a NUL.
void build_item_row(const Context& ctx, int ip, char* row);

// The monitor rows of a whole run, kept ready: the definition part of each
// row is laid out once, and a record rewrites only the length and the text
// of each row. show() writes the same bytes as show_item for items 0 to 10.
class ItemMonitor {
 public:
  // For the definition of ctx, which stays the same while the monitor lives.
  explicit ItemMonitor(const Context& ctx);
  void show(Context& ctx);

 private:
  static constexpr int ROWS = 11;
  enum class Mode : uint8_t {
    fresh,       // not shown yet
    definition,  // the row of an item never cut: the definition alone
    whole,       // built whole by build_item_row
    text,        // the head laid out, the length and text kept up to date
  };
  struct Row {
    int at = 0;  // where the row's 76 bytes stand in block_
    Mode mode = Mode::fresh;
    int shown_len = -1;  // the length shown in bytes 32 to 34
    int text_end = 0;    // end of the text and its closing quote
  };
  int rows_ = 0;
  int size_ = 0;
  Row row_[ROWS];
  char head_[ROWS][40] = {};    // bytes 0 to 36 of a row with a text, the length blank
  char block_[ROWS * 84] = {};  // each row behind its cursor sequence
};

}  // namespace lumo
