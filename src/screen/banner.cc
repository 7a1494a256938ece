// The banner's lines, in the banner's colour.
#include "screen/banner.h"

#include "floor/messages.h"
#include "platform/ansi.h"

namespace lumo {

void print_banner(Console& con) {
  color(con, CYAN);
  con.puts(msg::VERSION_TEXT);
  con.puts(msg::CREDIT_1);
  for (int i = 0; i < 54; ++i) con.put(' ');
  con.puts(msg::CREDIT_2);
}

}  // namespace lumo
