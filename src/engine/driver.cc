// The conversion loop: reads the text file a unit at a time (a line, or a
// fixed-length record), assembles records from the units and hands each
// complete record to the writer, counting Read, Write and Error.
#include <cstring>

#include "engine/bad_file.h"
#include "engine/counter_line.h"
#include "engine/crew.h"
#include "engine/direct.h"
#include "engine/engine.h"
#include "engine/format_plan.h"
#include "engine/units.h"
#include "floor/messages.h"
#include "floor/report.h"
#include "platform/ansi.h"
#include "platform/signals.h"
#include "screen/monitor.h"
#include "screen/screen.h"

namespace lumo {

namespace {

// Reads the next unit into line_buf; got tells whether there was one (none
// at the end). Failed after a fatal error (reported).
Status read_unit(Context& ctx, int64_t read_count, bool& got) {
  const Switches& sw = ctx.def.sw;
  got = false;
  if (!sw.dam) {
    // A NUL byte read from the file ends the line as a text.
    int text_len = 0;
    const int n = ctx.txt_fp.read_line(ctx.line_buf, 1000, &text_len);
    if (n < 0) return unreadable(ctx);
    if (n == 0) return Status::ok;
    ctx.line_len = text_len;
    if (ctx.bad != nullptr) ctx.bad->unit(ctx.line_buf, n, ctx.txt_fp.last_end_crlf());
    got = true;
    return Status::ok;
  }
  if (read_count > ctx.run.fsiz) return Status::ok;
  const int64_t off = static_cast<int64_t>(sw.lrl) * (read_count - 1);
  // A record cut short (the file shrank while it was read, or its size was
  // told wrongly) is no record: the rest of the buffer holds the one before.
  if (ctx.dam_fp.read_at(off, ctx.line_buf, sw.lrl) != sw.lrl) return unreadable(ctx);
  ctx.line_len = end_record_unit(ctx.line_buf, sw.lrl);
  if (ctx.bad != nullptr) ctx.bad->unit(ctx.line_buf, sw.lrl, false);
  got = true;
  return Status::ok;
}

// On a terminal, where only the finished screen counts, the counter line
// once more with the final counts: drawn as each unit begins, it would end
// one unit behind. Through a pipe or into a file the bytes stay those of the
// units.
void show_final_counts(Context& ctx, CounterLine& counter, const Counts& n) {
  Console& con = ctx.con;
  if (!con.terminal() || ctx.run.quiet || n.read == 0) return;
  con.region_begin(REGION_COUNTER);
  counter.show(con, n.read, n.write, n.error);
  con.region_end();
}

// After an interrupt: on a terminal, which may have dropped the output it
// held, the whole screen once more; then how many records the Q8 file holds.
void report_interrupt(Context& ctx, CounterLine& counter, const Counts& n) {
  Console& con = ctx.con;
  const bool quiet = ctx.run.quiet;
  if (con.terminal() && !quiet) {
    con.puts(ANSI_CANCEL);
    if (ctx.run.show_screen) draw_screen(ctx);
    show_final_counts(ctx, counter, n);
    con.redraw_regions();
  }
  if (!ctx.out_fp.flush()) {
    fatal_write(ctx);
    return;
  }
  // Into a pipe that nobody read, the stop dropped the records that could
  // not be handed over: the file holds the lines handed over before.
  const int64_t held = ctx.out_fp.stopped() ? ctx.out_fp.records_out() : n.write;
  if (!quiet) locate(con, FAULT_ROW, 1);
  con.puts(msg::HDR_BARE);
  con.put_ints(msg::MSG_INTERRUPTED, held, 0);
}

}  // namespace

Status convert(Context& ctx) {
  Console& con = ctx.con;
  reset_record(ctx);
  Counts n;
  MultiState st;
  Status result = Status::ok;
  // A quiet run shows no counts.
  const bool quiet = ctx.run.quiet;
  if (!ctx.run.show_screen && !quiet) con.puts(ANSI_SAVE);
  // With the screen on, the counts stand on row 22 in cyan; with it off, the
  // line is rewritten in place at the saved cursor position.
  CounterLine counter =
      ctx.run.show_screen
          ? CounterLine(AnsiText().color(CYAN, con).locate(22, 1).text("   [ ").c_str(),
                        AnsiText().text(" ]").color(WHITE, con).c_str())
          : CounterLine(AnsiText().text(ANSI_RESTORE).text("LUMO [ ").c_str(), " ]");
  bool interrupted = false;
  const ConvDef& def = ctx.def;
  const UnitLabels labels(def);
  const DirectPlan direct(ctx);
  // The monitor rows are kept ready while this conversion runs.
  struct MonitorOn {
    Context& ctx;
    ItemMonitor rows;
    explicit MonitorOn(Context& c) : ctx(c), rows(c) {
      if (ctx.run.show_screen) ctx.monitor = &rows;
    }
    ~MonitorOn() { ctx.monitor = nullptr; }
  } monitor_on(ctx);
  // The formats compiled once for the run, but where every record is to
  // take the ordinary way.
  struct FormsOn {
    Context& ctx;
    FormPlan plans[MAX_ITEMS];
    explicit FormsOn(Context& c) : ctx(c) {
      if (ctx.run.ordinary_only) return;
      for (int ip = 0; ip < ctx.def.item_count && ip < MAX_ITEMS; ++ip)
        if (ctx.def.item_def[ip].kind == ITEM_FORM)
          plans[ip] = compile_form(ctx.def.item_def[ip].form);
      ctx.form_plans = plans;
    }
    ~FormsOn() { ctx.form_plans = nullptr; }
  } forms_on(ctx);

  // Helpers convert parts of the file where they can; else every unit is
  // converted here.
  const bool crew = ctx.crew != nullptr && crew_fits(ctx);
  if (crew) result = convert_with_crew(ctx, counter, n, interrupted);
  while (!crew) {
    if (stop_requested) {
      // Interrupted: the run ends here as after a fatal error.
      interrupted = true;
      result = Status::failed;
      break;
    }
    // A watched screen shows what it has before the tool waits for input.
    if (con.terminal() && !def.sw.dam && ctx.txt_fp.would_wait()) con.flush();
    ++n.read;
    bool got;
    const Status read = read_unit(ctx, n.read, got);
    if (stop_requested) {
      --n.read;
      continue;  // the unit is dropped; the check above ends the run
    }
    if (read != Status::ok || !got) {
      result = read;
      --n.read;
      break;
    }
    if (st.rel_line > 0) ++st.rel_line;
    if (!quiet) {
      con.region_begin(REGION_COUNTER);
      counter.show(con, n.read, n.write, n.error);
      con.region_end();
    }
    ctx.scan_pos = 0;
    result =
        def.sw.multi ? handle_multi(ctx, n, st, labels) : handle_single(ctx, n, labels, direct);
    if (result == Status::ok && ctx.out_fp.failed()) {
      fatal_write(ctx);
      result = Status::failed;
    }
    if (result == Status::ok && ctx.bad != nullptr && ctx.bad->failed()) {
      fatal_bad_write(ctx);
      result = Status::failed;
    }
    if (result != Status::ok) break;
  }

  if (interrupted) report_interrupt(ctx, counter, n);
  if (result == Status::ok && def.sw.multi && st.record_pending && st.record_valid)
    count_written(ctx, n);
  if (result == Status::ok) show_final_counts(ctx, counter, n);
  if (result == Status::ok && !ctx.out_fp.flush()) {
    fatal_write(ctx);
    result = Status::failed;
  }
  if (result == Status::ok && ctx.bad != nullptr && !ctx.bad->flush()) {
    fatal_bad_write(ctx);
    result = Status::failed;
  }
  // The end message: on the screen's row 22, or alone in a quiet run; with
  // the counter line alone, or after a fatal error, only a line end after
  // the counter.
  if (result == Status::ok && (ctx.run.show_screen || quiet)) {
    if (!quiet) {
      locate(con, 22, 1);
      con.puts(ANSI_ERASE_EOL);
    }
    con.puts(msg::END_1);
    con.put_ints(msg::END_2, n.write, n.error);
    con.puts(msg::END_3);
  } else if (!quiet) {
    con.put('\n');
  }
  return result;
}

}  // namespace lumo
