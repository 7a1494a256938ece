// How a fault is told: at its row, its header from the message catalogue,
// then the message with its one argument. Every layer that refuses
// something prints it through report.
#pragma once

#include "floor/context.h"

namespace lumo {

// The row below the conversion screen where the converter tells its faults.
inline constexpr int FAULT_ROW = 24;

// Where a fault is told: where the cursor stands (the command line, the
// definition and the files, before the screen is drawn), or from the start
// of FAULT_ROW (a fault met while converting).
enum class At : uint8_t { cursor, fault_row };

// A file name or an argument for a message's "%s": it goes out as it came,
// never translated.
struct Name {
  const char* name;
};

// The one argument a message may take: a text for its "%s" (Shift JIS like
// the message, such as a definition line), a Name, or a byte for its "%c".
// All three come from the data: on a terminal their control bytes show as
// replacements (Console::write_data).
class MessageArg {
 public:
  MessageArg() = default;
  // Implicit, so that a call reads as its message does.
  MessageArg(const char* text) : text_(text) {}
  MessageArg(Name n) : text_(n.name), raw_(true) {}
  MessageArg(char c) : c_(c), is_char_(true) {}

 private:
  friend void report(Context&, const char*, const char*, MessageArg, At);
  const char* text_ = "";
  bool raw_ = false;
  char c_ = 0;
  bool is_char_ = false;
};

// Prints a fault: the cursor to its row (not in a quiet run), its header,
// then the message with arg in place of its "%s" or "%c" (a "%c" of 0 is
// written as a NUL byte).
void report(Context& ctx, const char* header, const char* message, MessageArg arg = {},
            At at = At::cursor);

}  // namespace lumo
