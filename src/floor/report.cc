// Printing a fault: at its row, the header, then the message with its
// argument.
#include "floor/report.h"

#include <cstring>

#include "platform/ansi.h"

namespace lumo {

void report(Context& ctx, const char* header, const char* message, MessageArg arg, At at) {
  Console& con = ctx.con;
  // A quiet run has no screen to keep the message below.
  if (at == At::fault_row && !ctx.run.quiet) locate(con, FAULT_ROW, 1);
  con.puts(header);
  const char* p = message;
  while ((p = std::strchr(p, '%')) != nullptr && p[1] != 's' && p[1] != 'c') ++p;
  if (p == nullptr) {
    con.puts(message);
    return;
  }
  con.write(message, static_cast<std::size_t>(p - message));
  // The argument comes from the data: a line or a byte that is echoed (a
  // line feed that ends the line stays one), or a name.
  if (arg.is_char_)
    con.write_data(&arg.c_, 1);
  else if (arg.raw_)
    con.puts_raw(arg.text_);
  else
    con.write_data_line(arg.text_, std::strlen(arg.text_));
  con.puts(p + 2);
}

}  // namespace lumo
