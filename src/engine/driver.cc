// The conversion loop: reads the text file a unit at a time (a line, or a
// fixed-length record), assembles records from the units and hands each
// complete record to the writer, counting Read, Write and Error.
#include <cstring>

#include "engine/counter_line.h"
#include "engine/direct.h"
#include "engine/engine.h"
#include "engine/format_plan.h"
#include "floor/messages.h"
#include "floor/report.h"
#include "platform/ansi.h"
#include "platform/signals.h"
#include "screen/monitor.h"
#include "screen/screen.h"

namespace lumo {

namespace {

struct Counts {
  int64_t read = 0;
  int64_t write = 0;
  int64_t error = 0;
};

// The edit labels at row 22, column 51, "[ RC_Edit:%2d ] len:%3d" and its
// kin, laid out once for the run: one for each selector, and the label of
// the single-line type.
class UnitLabels {
 public:
  explicit UnitLabels(const ConvDef& def) {
    const int sels = def.rc_count + def.rd_count;
    for (int s = 0; s < sels && s < MAX_SELECTORS; ++s) {
      const bool rc = s < def.rc_count;
      lay(s, rc ? "[ RC_Edit:" : "[ RD_Edit:", rc ? s : s - def.rc_count, def.rec_sel[s].min_len);
    }
    lay(MAX_SELECTORS, "[ 1Line ED ", -1, sels > 0 ? def.rec_sel[0].min_len : 0);
  }
  // The label of selector s, or with MAX_SELECTORS that of the single-line type.
  void show(Console& con, int s) const {
    con.region_begin(REGION_LABEL);
    con.write(text_[s], static_cast<std::size_t>(len_[s]));
    con.region_end();
  }

 private:
  void lay(int s, const char* label, int index, int32_t min_len) {
    char* w = text_[s];
    auto add = [&](const char* p, int n) {
      std::memcpy(w, p, static_cast<std::size_t>(n));
      w += n;
    };
    // "%Nd" of v.
    auto add_int = [&](int64_t v, int width) {
      char digits[24];
      const int n = format_int(digits, v);
      for (int pad = n; pad < width; ++pad) *w++ = ' ';
      add(digits, n);
    };
    w += locate_text(w, 22, 51);
    add(label, static_cast<int>(std::strlen(label)));
    if (index >= 0) {
      add_int(index, 2);
      *w++ = ' ';
    }
    add("] len:", 6);
    add_int(min_len, 3);
    len_[s] = static_cast<int>(w - text_[s]);
  }

  char text_[MAX_SELECTORS + 1][64] = {};
  int len_[MAX_SELECTORS + 1] = {};
};

void count_written(Context& ctx, Counts& n) {
  if (write_record(ctx) == Fate::written)
    ++n.write;
  else
    ++n.error;
}

void fatal_write(Context& ctx) {
  report(ctx, msg::HDR_BARE, msg::MSG_Q8_WRITE, Name{ctx.run.out_path}, At::fault_row);
}

// A unit that cannot be read whole; a read that a stop cut short is no
// fault of the file and is not reported.
Status unreadable(Context& ctx) {
  if (stop_requested) return Status::failed;
  report(ctx, msg::HDR_INPUT, msg::MSG_TXT_READ, Name{ctx.run.txt_path}, At::fault_row);
  return Status::failed;
}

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
    got = true;
    return Status::ok;
  }
  if (read_count > ctx.run.fsiz) return Status::ok;
  const int64_t off = static_cast<int64_t>(sw.lrl) * (read_count - 1);
  // A record cut short (the file shrank while it was read, or its size was
  // told wrongly) is no record: the rest of the buffer holds the one before.
  if (ctx.dam_fp.read_at(off, ctx.line_buf, sw.lrl) != sw.lrl) return unreadable(ctx);
  ctx.line_buf[sw.lrl] = '\n';
  ctx.line_buf[sw.lrl + 1] = '\0';
  ctx.line_len = static_cast<int>(std::strlen(ctx.line_buf));
  got = true;
  return Status::ok;
}

// Whether an RC selector takes the current unit: its match stands at its
// column. (The bytes there, as many as the match is long, equal it; a column
// past the end of the unit yields no bytes, which only an empty match equals.)
bool rc_takes(const Context& ctx, const RecSel& sel) {
  const int mlen = sel.match_len;
  if (mlen == 0) return true;
  const int start = sel.pos > 0 ? sel.pos - 1 : 0;
  // Most matches are a byte or two: their first byte decides most units.
  return ctx.line_len - start >= mlen && ctx.line_buf[start] == sel.match[0] &&
         std::memcmp(ctx.line_buf + start + 1, sel.match + 1, static_cast<std::size_t>(mlen - 1)) ==
             0;
}

struct MultiState {
  int64_t rel_line = 0;
  bool record_valid = true;
  bool record_pending = false;
};

// A unit of the multi-line type; failed on a fatal failure.
Status handle_multi(Context& ctx, Counts& n, MultiState& st, const UnitLabels& labels) {
  const ConvDef& def = ctx.def;
  const bool lines = !def.sw.dam;
  for (int s = 0; s < def.rc_count; ++s) {
    const RecSel& sel = def.rec_sel[s];
    if (!rc_takes(ctx, sel)) continue;
    if (ctx.run.show_screen) labels.show(ctx.con, s);
    if (s == 0) {
      if (st.record_pending && st.record_valid) {
        count_written(ctx, n);
      } else if (st.record_pending) {
        // The rejected record is dropped; nothing of it reaches the next.
        reset_record(ctx);
      }
      st.record_pending = true;
      st.record_valid = true;
      st.rel_line = 1;
    }
    if (lines && st.record_valid && unit_limit(ctx) < sel.min_len) {
      st.record_valid = false;
      ++n.error;
      return Status::ok;
    }
    if (st.record_valid) return cut_items(ctx, sel.first_item, def.rec_sel[s + 1].first_item);
    return Status::ok;
  }
  for (int s = def.rc_count; s < def.rc_count + def.rd_count; ++s) {
    const RecSel& sel = def.rec_sel[s];
    if (sel.pos != st.rel_line) continue;
    if (lines && st.record_valid && unit_limit(ctx) < sel.min_len) {
      st.record_valid = false;
      ++n.error;
      return Status::ok;
    }
    if (!st.record_valid) return Status::ok;
    if (ctx.run.show_screen) labels.show(ctx.con, s);
    return cut_items(ctx, sel.first_item, def.rec_sel[s + 1].first_item);
  }
  return Status::ok;
}

// A unit of the single-line type; failed on a fatal failure.
Status handle_single(Context& ctx, Counts& n, const UnitLabels& labels, const DirectPlan& direct) {
  const ConvDef& def = ctx.def;
  const int32_t min_len = def.rc_count + def.rd_count > 0 ? def.rec_sel[0].min_len : 0;
  if (ctx.run.show_screen) labels.show(ctx.con, MAX_SELECTORS);
  if (!def.sw.dam && unit_limit(ctx) < min_len) {
    ++n.error;
    return Status::ok;
  }
  if (direct.usable && write_direct(ctx, direct)) {
    ++n.write;
    return Status::ok;
  }
  if (cut_items(ctx, 0, def.item_count) != Status::ok) return Status::failed;
  count_written(ctx, n);
  return Status::ok;
}

// After an interrupt: on a terminal, which may have dropped the output it
// held, the whole screen once more; then how many records the Q8 file holds.
void report_interrupt(Context& ctx, int64_t written) {
  Console& con = ctx.con;
  if (con.terminal()) {
    con.puts(ANSI_CANCEL);
    if (ctx.run.show_screen) draw_screen(ctx);
    con.redraw_regions();
  }
  if (!ctx.out_fp.flush()) {
    fatal_write(ctx);
    return;
  }
  // Into a pipe that nobody read, the stop dropped the records that could
  // not be handed over: the file holds the lines handed over before.
  const int64_t held = ctx.out_fp.stopped() ? ctx.out_fp.lines_out() : written;
  locate(con, FAULT_ROW, 1);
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
  if (!ctx.run.show_screen) con.puts(ANSI_SAVE);
  // With the screen on, the counts stand on row 22 in cyan; with it off, the
  // line is rewritten in place at the saved cursor position.
  CounterLine counter =
      ctx.run.show_screen
          ? CounterLine(AnsiText().color(CYAN).locate(22, 1).text("   [ ").c_str(),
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

  for (;;) {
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
    con.region_begin(REGION_COUNTER);
    counter.show(con, n.read, n.write, n.error);
    con.region_end();
    ctx.scan_pos = 0;
    result =
        def.sw.multi ? handle_multi(ctx, n, st, labels) : handle_single(ctx, n, labels, direct);
    if (result == Status::ok && ctx.out_fp.failed()) {
      fatal_write(ctx);
      result = Status::failed;
    }
    if (result != Status::ok) break;
  }

  if (interrupted) report_interrupt(ctx, n.write);
  if (result == Status::ok && def.sw.multi && st.record_pending && st.record_valid)
    count_written(ctx, n);
  if (result == Status::ok && !ctx.out_fp.flush()) {
    fatal_write(ctx);
    result = Status::failed;
  }
  if (result == Status::ok && ctx.run.show_screen) {
    locate(con, 22, 1);
    con.puts(ANSI_ERASE_EOL);
    con.puts(msg::END_1);
    con.put_ints(msg::END_2, n.write, n.error);
    con.puts(msg::END_3);
  } else {
    con.put('\n');
  }
  return result;
}

}  // namespace lumo
