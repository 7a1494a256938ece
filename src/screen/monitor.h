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
  // Writes the rows of items 0 to 10 from the record state.
  void show(Context& ctx);
  // The straight way of a record, which keeps no record state: item ip (any
  // index; those past the rows are passed over) has been cut with the text
  // of n bytes at text (at most 999); may_hold_nul when the text may hold a
  // NUL byte (a DAM record). write() then writes all rows.
  void stage(int ip, const char* text, int n, bool may_hold_nul) {
    if (ip < rows_) set_text(row_[ip], ip, text, n, may_hold_nul);
  }
  // On a terminal the rows are one region of the screen (Console), and the
  // items' texts in them data.
  void write(Console& con) const {
    if (con.terminal()) {
      write_region(con);
      return;
    }
    con.write(block_, static_cast<std::size_t>(size_));
  }

 private:
  void write_region(Console& con) const;
  static constexpr int ROWS = 11;
  enum class Mode : uint8_t {
    definition,  // the row of an item never cut: the definition alone
    whole,       // built whole by build_item_row
    text,        // the head laid out, the length and text kept up to date
  };
  struct Row {
    int at = 0;  // where the row's 76 bytes stand in block_
    Mode mode = Mode::definition;
    int shown_len = -1;  // the length shown in bytes 32 to 34
    int text_end = 0;    // end of the text and its closing quote
  };
  struct Row;
  void set_text(Row& r, int ip, const char* text, int n, bool may_hold_nul);

  int rows_ = 0;
  int size_ = 0;
  Row row_[ROWS];
  char head_[ROWS][40] = {};    // bytes 0 to 36 of a row with a text, the length blank
  char block_[ROWS * 84] = {};  // each row behind its cursor sequence
};

}  // namespace lumo
