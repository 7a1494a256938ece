// The item monitor: one row for each of the first eleven items, with its
// definition and its text in the last written record.
#pragma once

#include <cstdint>
#include <cstring>

#include "floor/context.h"
#include "platform/ansi.h"
#include "platform/bytes.h"

namespace lumo {

// Shows the monitor row of item ip at screen row ip + 10, column 3; nothing
// for an index at or beyond item_count.
void show_item(Context& ctx, int ip);

// Builds the 76-byte monitor row of item ip into row (at least 80 bytes) and
// terminates it with a NUL.
void build_item_row(const Context& ctx, int ip, char* row);

// "%3d " of each length from 0 to 999, as a monitor row shows it.
struct RowLengths {
  char t[1000][4] = {};
  constexpr RowLengths() {
    for (int n = 0; n < 1000; ++n) {
      t[n][0] = n >= 100 ? static_cast<char>('0' + n / 100) : ' ';
      t[n][1] = n >= 10 ? static_cast<char>('0' + n / 10 % 10) : ' ';
      t[n][2] = static_cast<char>('0' + n % 10);
      t[n][3] = ' ';
    }
  }
};
inline constexpr RowLengths ROW_LENGTHS;

// 1 for a byte that the closing quote of a monitor row's text takes the
// place of (0x80 to 0x9f, 0xe0 to 0xff: it may lead a double-byte
// character), else 0.
struct RowLeads {
  uint8_t t[256] = {};
  constexpr RowLeads() {
    for (int b = 0; b < 256; ++b) t[b] = (b >= 0x80 && b <= 0x9f) || b >= 0xe0 ? 1 : 0;
  }
};
inline constexpr RowLeads ROW_LEADS;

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
  // index below MAX_ITEMS; those past the rows are passed over) has been cut
  // with the text of n bytes at text (at most 999); may_hold_nul when the
  // text may hold a NUL byte (a DAM record). write() then writes all rows.
  void stage(int ip, const char* text, int n, bool may_hold_nul) {
    unshown_ = true;
    Row& r = row_[ip];
    if (r.mode != Mode::text) [[unlikely]] {
      if (ip >= rows_) return;
      enter_text(r, ip);
    }
    set_text(r, text, n, may_hold_nul, true);
  }
  // On a terminal the rows are one region of the screen (Console), and the
  // items' texts in them data; where regions are drawn later, the rows only
  // tell that they changed.
  void write(Console& con) {
    unshown_ = false;
    if (con.terminal()) {
      if (con.regions_later()) {
        con.region_later(REGION_ITEM_ROWS, 0);
        return;
      }
      write_region(con);
      return;
    }
    con.write(block_, static_cast<std::size_t>(size_));
  }
  // Whether a record was staged since the rows were last written: they
  // then no longer hold what was written last.
  bool unshown() const { return unshown_; }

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
    // A format without "x" makes digits, blanks and its own characters: the
    // text that stage() is given holds no NUL byte.
    bool nul_free = false;
  };
  static constexpr int TEXT_AT = 37;  // the item's text begins here
  static constexpr int SHOWN = 38;    // of a text, the bytes shown at most
  // The opening quote and the blanks of a row without a text: bytes 36 to 75.
  static constexpr char EMPTY_TEXT[] = "\"                                       ";
  static_assert(sizeof EMPTY_TEXT - 1 == 76 - 36);

  // The row of item ip from here on shows a text.
  void enter_text(Row& r, int ip);
  // Bytes 32 to 75 of a row that shows a text, from the length and the text
  // (n at most 999). by_form: the text is the item's own, as cut and edited
  // (nul_free holds).
  [[gnu::always_inline]] void set_text(Row& r, const char* text, int n, bool may_hold_nul,
                                       bool by_form) {
    char* const row = block_ + r.at;
    std::memcpy(row + 32, ROW_LENGTHS.t[n], 4);
    std::memcpy(row + 36, EMPTY_TEXT, sizeof EMPTY_TEXT - 1);
    // The first bytes of the text, at most 38, up to a NUL.
    int tl = n < SHOWN ? n : SHOWN;
    copy_short(row + TEXT_AT, text, static_cast<std::size_t>(tl));
    if (may_hold_nul && !(by_form && r.nul_free) && holds_nul(row + TEXT_AT, tl)) [[unlikely]]
      tl = cut_at_nul(row, tl);
    // The closing quote never follows the lead byte of a double-byte
    // character, but takes that byte's place.
    const int end = TEXT_AT + tl;
    const auto last = static_cast<unsigned char>(row[end - 1]);
    if (last >= 0x80) [[unlikely]] {
      row[end - ROW_LEADS.t[last]] = '"';
      return;
    }
    row[end] = '"';
  }
  // Whether the first tl bytes of the text in a row hold a NUL; the bytes
  // behind them up to the row's end are blanks.
  static bool holds_nul(const char* at, int tl) {
    for (int i = 0; i < tl; i += 8) {
      uint64_t x;
      // The last word ends with the row's last byte.
      std::memcpy(&x, at + (i < SHOWN - 7 ? i : SHOWN - 7), 8);
      if (word_has_zero(x)) return true;
    }
    return false;
  }
  // The text of tl bytes in row ends at its first NUL: blanks from there on.
  // Returns the text's new length.
  static int cut_at_nul(char* row, int tl);

  int rows_ = 0;
  int size_ = 0;
  bool unshown_ = false;
  Row row_[MAX_ITEMS];          // those from rows_ on are never shown
  char head_[ROWS][40] = {};    // bytes 0 to 36 of a row with a text, the length blank
  char block_[ROWS * 84] = {};  // each row behind its cursor sequence
};

}  // namespace lumo
