// The terminal on Windows: whether standard output is a console, and the
// console's output code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace lumo {

namespace {

bool stdout_is_console() {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace

// A missing standard handle is no number that a file opened later could
// take: nothing to do.
void open_missing_std_fds() {}

bool stdout_is_terminal() { return stdout_is_console(); }

bool console_wants_utf8() {
  const char* forced = std::getenv("LUMO_CONSOLE");
  if (forced != nullptr && *forced != '\0') {
    return _stricmp(forced, "utf-8") == 0 || _stricmp(forced, "utf8") == 0;
  }
  // A console shows Shift JIS as it is only with code page 932; any other
  // gets the translation (as UTF-16, see stdout_sink.cc).
  return stdout_is_console() && GetConsoleOutputCP() != 932;
}

bool console_wants_color() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

}  // namespace lumo
