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
  const std::size_t ext_len = std::strlen(ext);
  // Only the last part counts: a '.' in a folder's name is no extension,
  // and the folders may make the path as long as the field holds.
  const std::size_t base = ctx.fs.name_start(name);
  const char* dot = std::strchr(name + base, '.');
  std::size_t keep;        // bytes of name that stay
  std::size_t result_len;  // bytes of the completed path
  bool fits;
  if (dot != nullptr) {
    keep = replace ? static_cast<std::size_t>(dot - name) + 1 : len;
    result_len = replace ? keep + ext_len : len;
    // A name with a '.' must fit as well, before and after.
    fits = len - base <= NAME_BYTES && result_len - base <= NAME_BYTES;
  } else {
    // 21 bytes, with room for the '.' and an extension of three.
    keep = len;
    result_len = len + 1 + ext_len;
    fits = len - base <= NAME_BYTES - 4;
  }
  if (!fits || result_len > PATH_FIELD - 1) {
    report(ctx, msg::HDR_ARGS, msg::MSG_PATH_TOO_LONG, Name{name});
    return Status::failed;
  }
  std::memcpy(field, name, keep);
  if (dot == nullptr) field[keep++] = '.';
  if (dot == nullptr || replace) {
    std::memcpy(field + keep, ext, ext_len + 1);
  } else {
    field[keep] = '\0';
  }
  return Status::ok;
}

namespace {

// Whether arg is an option rather than a name. A '-' begins one. A '/'
// begins one only where the argument cannot be a path: it holds no second
// '/' and names no file or folder, so that "/n" and "/d=conv" are options
// while "/data/in.txt" and "/tmp" are names. A '/' alone stays the option
// it always was (an unknown one): the root folder is no text file.
bool is_option(Context& ctx, const char* arg) {
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  if (arg[1] == '\0') return true;
  return std::strchr(arg + 1, '/') == nullptr && !ctx.fs.exists(arg);
}

// What follows the '=' of an option that takes a name ("-d=conv"), or null
// after the fault is told: a third character other than '=', or nothing
// after it.
const char* option_value(Context& ctx, const char* arg) {
  if (arg[2] != '=' || arg[3] == '\0') {
    report(ctx, msg::HDR_ARGS, msg::MSG_OPT_EQ, Name{arg});
    return nullptr;
  }
  return arg + 3;
}

// One option. Only its second character selects it, in either case.
Status take_option(Context& ctx, const char* arg) {
  RunSettings& run = ctx.run;
  char c = arg[1];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 'N': run.show_screen = 0; return Status::ok;
    case 'Q':
      run.show_screen = 0;
      run.quiet = true;
      return Status::ok;
    case 'D': {
      const char* value = option_value(ctx, arg);
      if (value == nullptr) return Status::failed;
      return add_ext(ctx, run.def_path, value, "lmd", false);
    }
    case 'E': {
      // The bad file, named as given.
      const char* value = option_value(ctx, arg);
      if (value == nullptr) return Status::failed;
      run.bad_path = value;
      return Status::ok;
    }
    case 'C': run.task = RunTask::check; return Status::ok;
    default: report(ctx, msg::HDR_ARGS, msg::MSG_OPT_UNKNOWN, Name{arg}); return Status::failed;
  }
}

// One name: the first is the text file's, the second the Q8 file's.
Status take_name(Context& ctx, const char* arg, int names) {
  RunSettings& run = ctx.run;
  if (names == 1) {
    if (add_ext(ctx, run.txt_path, arg, "txt", false) != Status::ok) return Status::failed;
    return add_ext(ctx, run.out_path, arg, "q8", true);
  }
  if (names == 2) return add_ext(ctx, run.out_path, arg, "q8", false);
  report(ctx, msg::HDR_ARGS_NL, msg::MSG_TOO_MANY_ARGS, Name{arg});
  return Status::failed;
}

}  // namespace

Status parse_args(Context& ctx, int argc, char** argv) {
  if (argc <= 1) return Status::failed;
  RunSettings& run = ctx.run;
  int names = 0;
  bool options = true;  // until "--"
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && is_option(ctx, arg)) {
      if (std::strcmp(arg, "--") == 0) {
        options = false;
        continue;
      }
      // The usage screen or the version is all that is asked for.
      if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
        run.task = arg[2] == 'h' ? RunTask::usage : RunTask::version;
        return Status::ok;
      }
      if (take_option(ctx, arg) != Status::ok) return Status::failed;
      continue;
    }
    if (take_name(ctx, arg, ++names) != Status::ok) return Status::failed;
  }
  return Status::ok;
}

}  // namespace lumo
