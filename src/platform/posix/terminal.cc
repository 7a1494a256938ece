// The terminal on POSIX systems: isatty, and the locale's character set.
#include "platform/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace lumo {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool console_wants_utf8() {
  const char* forced = std::getenv("LUMO_CONSOLE");
  if (forced != nullptr && *forced != '\0') {
    return strcasecmp(forced, "utf-8") == 0 || strcasecmp(forced, "utf8") == 0;
  }
  if (!::isatty(STDOUT_FILENO)) return false;
  // The locale's character set, looked at and then put back.
  const char* old = ::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  ::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                           std::strcmp(codeset, "utf8") == 0);
  ::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace lumo
