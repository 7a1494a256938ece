// The run sequence: the command line, the definition, the text and Q8
// files, the conversion, and the exit status; and the tool's entry.
#include "shell/run.h"

#include <memory>
#include <new>

#include "definition/load_def.h"
#include "engine/bad_file.h"
#include "engine/crew.h"
#include "engine/engine.h"
#include "floor/messages.h"
#include "floor/report.h"
#include "platform/ansi.h"
#include "platform/console_sink.h"
#include "platform/file_system.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "screen/banner.h"
#include "screen/screen.h"
#include "shell/args.h"

namespace lumo {

namespace {

// The bad file, while the run has it open.
struct KeptIn {
  Context& ctx;
  KeptIn(Context& c, BadFile* bad) : ctx(c) { ctx.bad = bad; }
  ~KeptIn() { ctx.bad = nullptr; }
  KeptIn(const KeptIn&) = delete;
  KeptIn& operator=(const KeptIn&) = delete;
};

// Steps after the definition: the text file, then the Q8 file, then the
// conversion.
Status open_and_convert(Context& ctx) {
  RunSettings& run = ctx.run;
  if (!ctx.txt_fp.open(ctx.fs, run.txt_path)) {
    report(ctx, msg::HDR_BARE, msg::MSG_TXT_NOT_FOUND, Name{run.txt_path});
    return Status::failed;
  }
  if (ctx.def.sw.dam) {
    ctx.dam_fp.attach(ctx.fs, ctx.txt_fp.handle());
    const int64_t size = ctx.dam_fp.size();
    run.fsiz = size > 0 ? size / ctx.def.sw.lrl : 0;
    if (run.fsiz == 0) {
      report(ctx, msg::HDR_BARE, msg::MSG_TXT_NO_DATA, Name{run.txt_path});
      return Status::failed;
    }
  }
  // Emptying the Q8 file must never empty an input.
  const FileId out_id = ctx.fs.identity(run.out_path);
  if (out_id.same(ctx.txt_fp.id()) || out_id.same(ctx.def_id)) {
    report(ctx, msg::HDR_BARE, msg::MSG_Q8_SAME_AS_INPUT, Name{run.out_path});
    return Status::failed;
  }
  // The bad file is neither an input nor the Q8 file: told before anything
  // is emptied.
  if (run.bad_path != nullptr) {
    const FileId bad_id = ctx.fs.identity(run.bad_path);
    if (bad_id.same(ctx.txt_fp.id()) || bad_id.same(ctx.def_id) || bad_id.same(out_id)) {
      report(ctx, msg::HDR_BARE, msg::MSG_BAD_SAME_AS_FILE, Name{run.bad_path});
      return Status::failed;
    }
  }
  // The bad file before the Q8 file: a bad file that cannot be made leaves
  // the Q8 file of an earlier run as it was.
  std::unique_ptr<BadFile> bad;
  if (run.bad_path != nullptr) {
    // Its hold is made here, before the conversion; without the memory
    // the file cannot be kept.
    try {
      bad.reset(new BadFile);
    } catch (const std::bad_alloc&) {
    }
    if (bad == nullptr || bad->open(ctx.fs, run.bad_path) != ExclusiveOpen::ok) {
      report(ctx, msg::HDR_BARE, msg::MSG_BAD_CANNOT_CREATE, Name{run.bad_path});
      return Status::failed;
    }
    // Two names of a bad file that was only just made.
    if (ctx.fs.identity(run.bad_path).same(ctx.fs.identity(run.out_path))) {
      report(ctx, msg::HDR_BARE, msg::MSG_BAD_SAME_AS_FILE, Name{run.bad_path});
      return Status::failed;
    }
  }
  // Held under a lock from here to the end of the run; another run on the
  // same file is refused before anything is emptied.
  switch (ctx.out_fp.open_exclusive(ctx.fs, run.out_path)) {
    case ExclusiveOpen::ok: break;
    case ExclusiveOpen::cannot_open:
    case ExclusiveOpen::held:
      report(ctx, msg::HDR_BARE, msg::MSG_Q8_CANNOT_CREATE, Name{run.out_path});
      return Status::failed;
    case ExclusiveOpen::cannot_empty:
      report(ctx, msg::HDR_BARE, msg::MSG_Q8_NOT_FOUND, Name{run.out_path});
      return Status::failed;
  }
  const KeptIn kept_in(ctx, bad.get());
  if (!run.quiet) ctx.con.cursor_hidden(true);
  if (run.show_screen) draw_screen(ctx);
  // Helper threads, made before the conversion, where they can share it.
  CrewPtr crew;
  if (crew_fits(ctx)) crew = make_crew(ctx, ctx.helpers, ctx.helper_block);
  ctx.crew = crew.get();
  Status status = convert(ctx);
  ctx.crew = nullptr;
  crew.reset();
  if (!ctx.out_fp.close() && status == Status::ok) {
    report(ctx, msg::HDR_BARE, msg::MSG_Q8_WRITE, Name{run.out_path});
    status = Status::failed;
  }
  if (bad != nullptr) {
    if (!bad->close() && status == Status::ok) {
      report(ctx, msg::HDR_BARE, msg::MSG_BAD_WRITE, Name{run.bad_path});
      status = Status::failed;
    }
    // What it holds, unless a write to it failed or was cut short.
    if (!bad->failed() && !bad->stopped()) tell_bad_file(ctx);
  }
  return status;
}

}  // namespace

int run(Context& ctx, int argc, char** argv) {
  Status status = parse_args(ctx, argc, argv);
  // A quiet run writes no control sequence at all, nor does a check: its
  // lines stand alone.
  const bool checking = status == Status::ok && ctx.run.task == RunTask::check;
  const bool quiet = ctx.run.quiet || checking;
  if (quiet) ctx.con.set_colors(false);
  if (status != Status::ok || ctx.run.task == RunTask::usage) {
    print_usage(ctx.con);
  } else if (ctx.run.task == RunTask::version) {
    print_banner(ctx.con);
  } else if ((status = load_def(ctx)) != Status::ok || stop_requested) {
    // A stop while the definition was read touches no file, and says so:
    // the Q8 file holds none of this run's records.
    if (stop_requested) {
      ctx.con.puts(msg::HDR_BARE);
      ctx.con.put_ints(msg::MSG_INTERRUPTED, 0, 0);
    }
    status = Status::failed;
  } else if (checking) {
    print_def(ctx);
  } else {
    status = open_and_convert(ctx);
  }
  color(ctx.con, WHITE);
  if (ctx.con.default_white() && ctx.con.colors()) ctx.con.puts(ANSI_RESET);
  if (!quiet) ctx.con.cursor_hidden(false);
  ctx.def_fp.close();
  ctx.dam_fp.close();
  ctx.txt_fp.close();
  ctx.out_fp.close();
  ctx.con.flush();
  return status == Status::ok ? 0 : 1;
}

int lumo_main(int argc, char** argv) {
  open_missing_std_fds();
  install_signal_handlers();
  static Console con(standard_output());
  con.set_utf8(console_wants_utf8());
  con.set_terminal(stdout_is_terminal());
  con.set_colors(console_wants_color());
  static Context ctx(con, native_file_system());
  ctx.helpers = crew_size();
  return run(ctx, argc, argv);
}

}  // namespace lumo
