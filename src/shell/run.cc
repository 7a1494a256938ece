#include "shell/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "definition/load_def.h"
#include "engine/engine.h"
#include "platform/signals.h"
#include "screen/ansi.h"
#include "screen/screen.h"
#include "shell/messages.h"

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

void print_banner(Console& con) {
  color(con, CYAN);
  con.puts(msg::VERSION_TEXT);
  con.puts(msg::CREDIT_1);
  for (int i = 0; i < 54; ++i) con.put(' ');
  con.puts(msg::CREDIT_2);
}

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

int add_ext(Context& ctx, char* field, const char* name, const char* ext, bool replace) {
  const std::size_t len = std::strlen(name);
  const char* dot = std::strchr(name, '.');
  std::size_t result_len;
  if (dot != nullptr) {
    const std::size_t keep = static_cast<std::size_t>(dot - name) + 1;
    result_len = replace ? keep + std::strlen(ext) : len;
    // A name with a '.' must fit the field as well, before and after.
    if (len > PATH_FIELD - 1 || result_len > PATH_FIELD - 1) {
      report_name(ctx, msg::HDR_ARGS, msg::MSG_PATH_TOO_LONG, name);
      return 1;
    }
    std::memcpy(field, name, len + 1);
    if (replace) std::memcpy(field + keep, ext, std::strlen(ext) + 1);
    return 0;
  }
  if (len > 21) {
    report_name(ctx, msg::HDR_ARGS, msg::MSG_PATH_TOO_LONG, name);
    return 1;
  }
  std::memcpy(field, name, len);
  field[len] = '.';
  std::memcpy(field + len + 1, ext, std::strlen(ext) + 1);
  return 0;
}

int parse_args(Context& ctx, int argc, char** argv) {
  if (argc <= 1) return 1;
  RunSettings& run = ctx.run;
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '/' || arg[0] == '-') {
      char c = arg[1];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == 'N') {
        run.show_screen = 0;
      } else if (c == 'D') {
        if (arg[2] != '=' || arg[3] == '\0') {
          report_name(ctx, msg::HDR_ARGS, msg::MSG_OPT_EQ, arg);
          return 1;
        }
        if (add_ext(ctx, run.def_path, arg + 3, "lmd", false) != 0) return 1;
      } else {
        report_name(ctx, msg::HDR_ARGS, msg::MSG_OPT_UNKNOWN, arg);
        return 1;
      }
      continue;
    }
    ++names;
    if (names == 1) {
      if (add_ext(ctx, run.txt_path, arg, "txt", false) != 0) return 1;
      if (add_ext(ctx, run.out_path, arg, "q8", true) != 0) return 1;
    } else if (names == 2) {
      if (add_ext(ctx, run.out_path, arg, "q8", false) != 0) return 1;
    } else {
      report_name(ctx, msg::HDR_ARGS_NL, msg::MSG_TOO_MANY_ARGS, arg);
      return 1;
    }
  }
  return 0;
}

namespace {

// Steps after the definition: the text file, then the Q8 file, then the
// conversion. Returns the exit status.
int open_and_convert(Context& ctx) {
  RunSettings& run = ctx.run;
  if (!ctx.txt_fp.open(run.txt_path, ctx.fs)) {
    report_name(ctx, msg::HDR_BARE, msg::MSG_TXT_NOT_FOUND, run.txt_path);
    return 1;
  }
  if (ctx.def.sw.dam) {
    if (ctx.fs != nullptr) {
      const MemFs::File* f = ctx.fs->find(run.txt_path);
      ctx.dam_fp.open_memory(f->data.data(), f->data.size());
    } else {
      ctx.dam_fp.attach(ctx.txt_fp.fd());
    }
    const int64_t size = ctx.dam_fp.size();
    run.fsiz = size > 0 ? size / ctx.def.sw.lrl : 0;
    if (run.fsiz == 0) {
      report_name(ctx, msg::HDR_BARE, msg::MSG_TXT_NO_DATA, run.txt_path);
      return 1;
    }
  }
  // Emptying the Q8 file must never empty an input.
  const FileId out_id = file_id(run.out_path, ctx.fs);
  if (out_id.same(ctx.txt_fp.id()) || out_id.same(ctx.def_id)) {
    report_name(ctx, msg::HDR_BARE, msg::MSG_Q8_SAME_AS_INPUT, run.out_path);
    return 1;
  }
  if (!ctx.out_fp.open(run.out_path, O_APPEND, ctx.fs)) {
    report_name(ctx, msg::HDR_BARE, msg::MSG_Q8_CANNOT_CREATE, run.out_path);
    return 1;
  }
  ctx.out_fp.close();
  if (!ctx.out_fp.open(run.out_path, O_TRUNC, ctx.fs)) {
    report_name(ctx, msg::HDR_BARE, msg::MSG_Q8_NOT_FOUND, run.out_path);
    return 1;
  }
  ctx.con.cursor_hidden(true);
  if (run.show_screen) draw_screen(ctx);
  int status = convert(ctx);
  if (!ctx.out_fp.close() && status == 0) {
    report_name(ctx, msg::HDR_BARE, msg::MSG_Q8_WRITE, run.out_path);
    status = 1;
  }
  return status;
}

}  // namespace

int run(Context& ctx, int argc, char** argv) {
  int status;
  if (parse_args(ctx, argc, argv) != 0) {
    print_usage(ctx.con);
    status = 1;
  } else if (load_def(ctx) != 0) {
    status = 1;
  } else {
    status = open_and_convert(ctx);
  }
  color(ctx.con, WHITE);
  ctx.con.cursor_hidden(false);
  ctx.def_fp.close();
  ctx.dam_fp.close();
  ctx.txt_fp.close();
  ctx.out_fp.close();
  ctx.con.flush();
  return status;
}

int lumo_main(int argc, char** argv) {
  install_signal_handlers();
  static Console con(1);
  con.set_utf8(console_wants_utf8());
  con.set_interactive(::isatty(1) == 1);
  static Context ctx(con);
  return run(ctx, argc, argv);
}

}  // namespace lumo
