// The console control sequences the tool uses, and no others: the fixed
// ones by name, those with numbers (a cursor position, a colour) made by
// the routines below.
#pragma once

#include <cstring>

#include "platform/console.h"

namespace lumo {

inline constexpr char ANSI_CLEAR[] = "\033[2J";      // clear the screen
inline constexpr char ANSI_SAVE[] = "\033[s";        // save the cursor position
inline constexpr char ANSI_RESTORE[] = "\033[u";     // back to the saved position
inline constexpr char ANSI_ERASE_EOL[] = "\033[0K";  // erase to the end of the line
// Hiding and showing the cursor: the console's own private sequences, and
// those of a UTF-8 terminal, which the console speaks there instead.
inline constexpr char ANSI_CURSOR_HIDE[] = "\033[>5h";
inline constexpr char ANSI_CURSOR_SHOW[] = "\033[>5l";
inline constexpr char TERMINAL_CURSOR_HIDE[] = "\033[?25l";
inline constexpr char TERMINAL_CURSOR_SHOW[] = "\033[?25h";
// Only on a terminal:
inline constexpr char ANSI_DEFAULT_FG[] = "\033[39m";  // the terminal's own foreground
inline constexpr char ANSI_RESET[] = "\033[0m";        // every attribute back to normal
// Cancels a sequence that the terminal may have been left in the middle of
// when it dropped queued output at an interrupt.
inline constexpr char ANSI_CANCEL[] = "\030";

// The screen parts drawn anew for every unit (Console regions).
inline constexpr int REGION_COUNTER = 0;    // the Read/Write/Error counter line
inline constexpr int REGION_LABEL = 1;      // the edit label on row 22
inline constexpr int REGION_ITEM_ROWS = 2;  // the monitor rows

// Colours and their roles.
inline constexpr int GREEN = 32;   // labels
inline constexpr int YELLOW = 33;  // title, usage line
inline constexpr int CYAN = 36;    // banner, frame, progress counters
inline constexpr int WHITE = 37;   // values, monitor rows, everything else

// "\033[%d;%dH" into p (at least 48 bytes): the cursor to row, column, both
// from 1. Returns its length.
inline int locate_text(char* p, int row, int col) {
  int n = 0;
  p[n++] = '\033';
  p[n++] = '[';
  n += format_int(p + n, row);
  p[n++] = ';';
  n += format_int(p + n, col);
  p[n++] = 'H';
  return n;
}

// "\033[%dm" into p (at least 24 bytes): the colour of the text that
// follows. Returns its length. White is the terminal's own foreground on a
// translated terminal (Console::default_white).
inline int color_text(char* p, int c) {
  int n = 0;
  p[n++] = '\033';
  p[n++] = '[';
  n += format_int(p + n, c);
  p[n++] = 'm';
  return n;
}

inline void locate(Console& con, int row, int col) {
  char t[48];
  con.write(t, static_cast<std::size_t>(locate_text(t, row, col)));
}

inline void color(Console& con, int c) {
  if (!con.colors()) return;
  if (c == WHITE && con.default_white()) {
    con.puts(ANSI_DEFAULT_FG);
    return;
  }
  char t[24];
  con.write(t, static_cast<std::size_t>(color_text(t, c)));
}

// A short text laid out once from control sequences and plain bytes, such
// as the frame of a line that is printed again and again.
class AnsiText {
 public:
  AnsiText& locate(int row, int col) {
    n_ += locate_text(t_ + n_, row, col);
    return *this;
  }
  AnsiText& color(int c) {
    n_ += color_text(t_ + n_, c);
    return *this;
  }
  // The colour as color(con, c) writes it on con: none when its colours
  // are off.
  AnsiText& color(int c, const Console& con) {
    if (!con.colors()) return *this;
    if (c == WHITE && con.default_white()) return text(ANSI_DEFAULT_FG);
    return color(c);
  }
  // The whole text stays well below 80 bytes.
  AnsiText& text(const char* s) {
    const std::size_t k = std::strlen(s);
    std::memcpy(t_ + n_, s, k + 1);
    n_ += static_cast<int>(k);
    return *this;
  }
  const char* c_str() const { return t_; }

 private:
  char t_[128] = {};
  int n_ = 0;
};

}  // namespace lumo
