// The terminal on POSIX systems: isatty, the locale's character set, and
// the standard descriptors at start-up.
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumo {

void open_missing_std_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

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
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  ::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace lumo
