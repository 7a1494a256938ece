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

namespace {

// The locale name that decides the character set, as the C library takes it.
const char* ctype_locale_name() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return v;
  }
  return "";
}

// Whether a locale name such as "ja_JP.UTF-8" or "en_US.utf8@euro" names
// UTF-8 as its character set.
bool names_utf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  const char* cs = dot + 1;
  const std::size_t n = std::strcspn(cs, "@");
  return (n == 5 && strncasecmp(cs, "utf-8", 5) == 0) ||
         (n == 4 && strncasecmp(cs, "utf8", 4) == 0);
}

}  // namespace

bool console_wants_utf8() {
  const char* forced = std::getenv("LUMO_CONSOLE");
  if (forced != nullptr && *forced != '\0') {
    return strcasecmp(forced, "utf-8") == 0 || strcasecmp(forced, "utf8") == 0;
  }
  if (!stdout_is_terminal()) return false;
  // The plain C locale says nothing about the terminal, and terminals
  // nearly all speak UTF-8.
  const char* name = ctype_locale_name();
  if (*name == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return true;
  // The locale's character set, looked at and then put back.
  const char* old = ::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  const bool installed = ::setlocale(LC_CTYPE, "") != nullptr;
  const char* codeset = ::nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr &&
              (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  ::setlocale(LC_CTYPE, saved.c_str());
  // A locale that is not installed still tells its character set by name.
  if (!installed) utf8 = names_utf8(name);
  return utf8;
}

bool console_wants_color() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

}  // namespace lumo
