// The command line: the options and names into the run settings, with
// their default extensions, and the usage screen shown when they are wrong.
#include "shell/args.h"

#include <cstring>

#include "floor/messages.h"
#include "floor/report.h"
#include "platform/ansi.h"
#include "screen/banner.h"

namespace lumo {

// Splits the command line into the file names and the screen switch of the run settings, filling
// in default extensions. parse_args takes the arguments in order and hands each name to add_ext,
// which checks the length before it writes the field. The first fault prints its message and ends
// the parse; run() then shows the usage text, so the message stands above it.
void print_usage(Console& con) {
  print_banner(con);
  color(con, WHITE);
  con.puts(msg::USAGE_1);
  con.puts(msg::USAGE_2);
  con.puts(msg::USAGE_3);
  con.puts(msg::USAGE_4);
  color(con, YELLOW);
  con.puts(msg::USAGE_LINE);
  color(con, WHITE);
  con.puts(msg::USAGE_OPT_N);
  con.puts(msg::USAGE_OPT_D);
  con.puts(msg::USAGE_BRACKETS);
  con.puts("\n\n");
}

Status add_ext(Context& ctx, char* field, const char* name, const char* ext, bool replace) {
  const std::size_t len = std::strlen(name);
  const char* dot = std::strchr(name, '.');
  std::size_t result_len;
  if (dot != nullptr) {
    // The first '.' counts and is kept: with replace set, "a.b.c" and "q8" keep 2 bytes and give
    // "a.q8".
    const std::size_t keep = static_cast<std::size_t>(dot - name) + 1;
    result_len = replace ? keep + std::strlen(ext) : len;
    // A name with a '.' must fit the field as well, before and after.
    if (len > PATH_FIELD - 1 || result_len > PATH_FIELD - 1) {
      report(ctx, msg::HDR_ARGS, msg::MSG_PATH_TOO_LONG, Name{name});
      return Status::failed;
    }
    std::memcpy(field, name, len + 1);
    if (replace) std::memcpy(field + keep, ext, std::strlen(ext) + 1);
    return Status::ok;
  }
  // 21 characters, the '.', an extension of three letters and the NUL fill the 26 bytes of the
  // field.
  if (len > 21) {
    report(ctx, msg::HDR_ARGS, msg::MSG_PATH_TOO_LONG, Name{name});
    return Status::failed;
  }
  std::memcpy(field, name, len);
  field[len] = '.';
  std::memcpy(field + len + 1, ext, std::strlen(ext) + 1);
  return Status::ok;
}

Status parse_args(Context& ctx, int argc, char** argv) {
  if (argc <= 1) return Status::failed;
  RunSettings& run = ctx.run;
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '/' || arg[0] == '-') {
      // A lone "/" or "-" gives the NUL here and ends as an unknown option.
      char c = arg[1];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == 'N') {
        run.show_screen = 0;
      } else if (c == 'D') {
        if (arg[2] != '=' || arg[3] == '\0') {
          report(ctx, msg::HDR_ARGS, msg::MSG_OPT_EQ, Name{arg});
          return Status::failed;
        }
        if (add_ext(ctx, run.def_path, arg + 3, "lmd", false) != Status::ok) return Status::failed;
      } else {
        report(ctx, msg::HDR_ARGS, msg::MSG_OPT_UNKNOWN, Name{arg});
        return Status::failed;
      }
      continue;
    }
    ++names;
    if (names == 1) {
      if (add_ext(ctx, run.txt_path, arg, "txt", false) != Status::ok) return Status::failed;
      // The first name serves twice: "abc.dat" gives the text file "abc.dat" and the Q8 file
      // "abc.q8". A second name overwrites the latter.
      if (add_ext(ctx, run.out_path, arg, "q8", true) != Status::ok) return Status::failed;
    } else if (names == 2) {
      if (add_ext(ctx, run.out_path, arg, "q8", false) != Status::ok) return Status::failed;
    } else {
      report(ctx, msg::HDR_ARGS_NL, msg::MSG_TOO_MANY_ARGS, Name{arg});
      return Status::failed;
    }
  }
  return Status::ok;
}

}  // namespace lumo
