// Printing a fault: the header, then the message with its arguments.
#include "floor/report.h"

#include <cstdarg>
#include <cstring>

namespace lumo {

void report(Context& ctx, const char* header, const char* fmt, ...) {
  ctx.con.puts(header);
  // The text may hold a NUL byte (a "%c" of 0): it is written whole.
  va_list ap;
  va_start(ap, fmt);
  ctx.con.vprintf(fmt, ap);
  va_end(ap);
}

void report_name(Context& ctx, const char* header, const char* fmt, const char* name) {
  Console& con = ctx.con;
  con.puts(header);
  const char* at = std::strstr(fmt, "%s");
  if (at == nullptr) {
    con.puts(fmt);
    return;
  }
  con.write(fmt, static_cast<std::size_t>(at - fmt));
  con.puts_raw(name);
  con.puts(at + 2);
}

}  // namespace lumo
