// The console control sequences the tool uses, and no others.
#pragma once

#include "platform/console.h"

namespace lumo {

inline constexpr char ANSI_CLEAR[] = "\033[2J";  // clear the screen
inline constexpr char ANSI_SAVE[] = "\033[s";    // save the cursor position
// "\033[u" (back to the saved position) stands in the counter line's ready
// text, which the driver lays out once (engine/counter_line.h).
inline constexpr char ANSI_ERASE_EOL[] = "\033[0K";  // erase to the end of the line
// Hiding and showing the cursor ("\033[>5h", "\033[>5l", private to the
// console) is Console::cursor_hidden, which speaks the terminal's own
// sequences on a UTF-8 terminal.

// Colours and their roles.
inline constexpr int GREEN = 32;   // labels
inline constexpr int YELLOW = 33;  // title, usage line
inline constexpr int CYAN = 36;    // banner, frame, progress counters
inline constexpr int WHITE = 37;   // values, monitor rows, everything else

// "\033[%d;%dH": the cursor to row, column, both from 1.
inline void locate(Console& con, int row, int col) {
  con.write("\033[", 2);
  con.put_int(row);
  con.put(';');
  con.put_int(col);
  con.put('H');
}

// "\033[%dm": the colour of the text that follows.
inline void color(Console& con, int c) {
  con.write("\033[", 2);
  con.put_int(c);
  con.put('m');
}

}  // namespace lumo
