// The crew's writing stage: parts written in order, in the main thread.
#include "engine/crew_writer.h"

#include <cstring>

#include "floor/report.h"
#include "platform/bytes.h"

namespace lumo {

// Where the steps of a part converted here go: at once to the console (the
// converter's is the run's) and, by way of a small area, to the Q8 file.
class PartWriter::Direct {
 public:
  explicit Direct(PartWriter& w) : w_(w), q8_(w.here_.ctx.out_fp) {
    q8_.capture(w.q8_, sizeof w.q8_);
  }
  bool unit_begins() {
    if (stop_requested) return end(Outcome::interrupted);
    w_.show_counter();
    return true;
  }
  bool final_begins() {
    if (stop_requested) return end(Outcome::interrupted);
    w_.final_seen_ = true;
    return true;
  }
  bool roomy() const { return true; }
  void stop_at(std::size_t) {}
  bool step(uint8_t flags, const Counts& before, const Counts& after, std::size_t) {
    if ((flags & STOPPED) != 0) return end(Outcome::interrupted);
    if ((flags & READ_ERROR) != 0) return end(w_.read_error());
    if (q8_.size() > 0) {
      w_.record(w_.q8_, q8_.size(), q8_.asked(), q8_.inner());
      q8_.capture(w_.q8_, sizeof w_.q8_);
    }
    return end(w_.step_ends(flags, static_cast<int>(after.write - before.write),
                            static_cast<int>(after.error - before.error)));
  }
  void finish() {}
  Outcome outcome = Outcome::go_on;

 private:
  bool end(Outcome e) {
    outcome = e;
    return e == Outcome::go_on;
  }
  PartWriter& w_;
  TextWriter& q8_;
};

PartWriter::PartWriter(Context& ctx, CounterLine& counter, Counts& n, Converter& here,
                       FileSystem& fs, FileHandle txt_h)
    : ctx_(ctx), counter_(counter), n_(n), here_(here), fs_(fs), txt_h_(txt_h) {
  const int rows = ctx.def.item_count < MONITOR_ROWS ? ctx.def.item_count : MONITOR_ROWS;
  rows_ = rows > 0 ? (1u << rows) - 1 : 0;
}

void PartWriter::show_counter() {
  ++n_.read;
  if (ctx_.run.quiet) return;  // a quiet run shows no counts
  ctx_.con.region_begin(REGION_COUNTER);
  counter_.show(ctx_.con, n_.read, n_.write, n_.error);
  ctx_.con.region_end();
}

void PartWriter::record(const char* p, std::size_t len, std::size_t need, std::size_t inner) {
  std::memcpy(ctx_.out_fp.reserve(need), p, len);
  ctx_.out_fp.commit(len);
  ctx_.out_fp.inner_lines(inner);
}

Outcome PartWriter::read_error() {
  // A read that a stop cut short ends the run as the stop does.
  if (stop_requested) return Outcome::interrupted;
  (void)unreadable(ctx_);  // always failed
  return Outcome::failed;
}

void PartWriter::count_step(uint8_t flags, int written, int errors) {
  n_.write += written;
  n_.error += errors;
  // A unit that began at the end of a part (its counter line, and the
  // record before it written) ends with the next part's first step.
  if ((flags & END) != 0)
    mid_unit_ = false;
  else if ((flags & COUNTER) != 0)
    mid_unit_ = true;
}

Outcome PartWriter::step_ends(uint8_t flags, int written, int errors) {
  count_step(flags, written, errors);
  if ((flags & FATAL) != 0) return Outcome::failed;
  if ((flags & END) != 0 && ctx_.out_fp.failed()) {
    fatal_write(ctx_);
    return Outcome::failed;
  }
  return Outcome::go_on;
}

bool PartWriter::usable(const Slot& s) const {
  if (s.made == Made::over) return false;
  // With the screen on, the helper took every monitor row of multi-line
  // records as cut before its part.
  return !ctx_.run.show_screen || !ctx_.def.sw.multi || s.part.first ||
         (cut_rows_ & rows_) == rows_;
}

// A slot's Q8 lines go to the Q8 writer in runs of steps, as far as its
// steps were written: a run ends where the conversion loop's writer would
// have flushed before a step's record (so the blocks, and what a failed
// write leaves in the file, are the same), or where the slot's writing
// ends. A write that fails is told at the end of the first unit ended
// after it: where the slot ends, unless a unit is under way there.
class PartWriter::Q8Out {
 public:
  Q8Out(PartWriter& w, const Slot& s) : w_(w), s_(s) {}
  // Step m's record (if it made one) joins the run, after the run is handed
  // over and flushed where the record would not have fitted.
  void step(const Mark& m, std::size_t from) {
    if (m.q8_end <= from) return;
    TextWriter& out = w_.ctx_.out_fp;
    if ((from - handed_) + m.need > out.room()) {
      hand_over(from);
      out.flush();
    }
    inner_ += m.inner;
  }
  // Hands over the slot's lines up to byte `upto`.
  void hand_over(std::size_t upto) {
    if (upto > handed_) w_.record(s_.q8.get() + handed_, upto - handed_, upto - handed_, inner_);
    handed_ = upto;
    inner_ = 0;
  }
  // At the slot's end: hands over the rest; false when a write failed
  // (told here, between two units).
  bool at_end(std::size_t upto) {
    hand_over(upto);
    if (!w_.ctx_.out_fp.failed() || w_.mid_unit_) return true;
    fatal_write(w_.ctx_);
    return false;
  }

 private:
  PartWriter& w_;
  const Slot& s_;
  std::size_t handed_ = 0;
  std::size_t inner_ = 0;
};

bool PartWriter::latest_only(const Slot& s) const {
  if (!ctx_.con.terminal() || !s.regions_only || stop_requested) return false;
  for (int i = 0; i < s.marks; ++i)
    if ((s.mark[static_cast<std::size_t>(i)].flags & ~(COUNTER | END)) != 0) return false;
  return true;
}

void PartWriter::draw_latest(const Slot& s, std::size_t upto, bool counted, std::size_t counter_at,
                             const Counts& shown) {
  Console& con = ctx_.con;
  const char* const p = s.con.get();
  // The helper's console told where the regions of the whole slot stand.
  Console::LatestRegions latest = s.latest;
  if (upto != s.con_len && !Console::latest_regions(p, upto, latest)) {
    // A step ends between two whole regions, so a slot of regions is one
    // up to any of its steps; should that fail, every content is shown.
    con.replay(p, upto);
    latest = Console::LatestRegions{};
  }
  // What to show, in the order in which it was written last: the regions'
  // contents and the counter line (-1), which came before what its unit
  // showed.
  struct Item {
    std::size_t at;
    int region;
  };
  Item items[Console::REGIONS + 1];
  int count = 0;
  auto add = [&](std::size_t at, int region) {
    int k = count++;
    for (; k > 0 && items[k - 1].at > at; --k) items[k] = items[k - 1];
    items[k] = {at, region};
  };
  if (counted && !ctx_.run.quiet) add(counter_at, -1);
  for (int r = 0; r < Console::REGIONS; ++r)
    if (latest.end[r] != 0) add(latest.at[r], r);
  for (int k = 0; k < count; ++k) {
    const int r = items[k].region;
    if (r < 0) {
      con.region_begin(REGION_COUNTER);
      counter_.show(con, shown.read, shown.write, shown.error);
      con.region_end();
    } else {
      con.replay(p + latest.at[r], latest.end[r] - latest.at[r]);
    }
  }
}

Outcome PartWriter::write_latest(const Slot& s) {
  std::size_t q8_at = 0;    // the slot's Q8 bytes of the steps written
  std::size_t step_at = 0;  // where the step begins in the console records
  bool counted = false;     // a counter line was due in the slot: where, with what
  std::size_t counter_at = 0;
  Counts shown;
  Q8Out q8(*this, s);
  for (int i = 0; i < s.marks; ++i) {
    const Mark& m = s.mark[static_cast<std::size_t>(i)];
    if ((m.flags & COUNTER) != 0) {
      if (stop_requested && (i == 0 || !s.later)) {
        // A stop before the unit: nothing of it is shown.
        draw_latest(s, step_at, counted, counter_at, shown);
        q8.hand_over(q8_at);
        return Outcome::interrupted;
      }
      ++n_.read;
      counted = true;
      counter_at = step_at;
      shown = n_;
    }
    q8.step(m, q8_at);
    q8_at = m.q8_end > q8_at ? m.q8_end : q8_at;
    count_step(m.flags, m.written, m.errors);
    if ((m.flags & END) != 0 && ctx_.out_fp.failed() && !s.later) {
      draw_latest(s, m.con_end, counted, counter_at, shown);
      fatal_write(ctx_);
      return Outcome::failed;
    }
    step_at = m.con_end;
  }
  draw_latest(s, s.con_len, counted, counter_at, shown);
  // A slot whose regions were drawn at its end holds only the latest
  // state of its units: a stop during it, or a write that failed, is met
  // at its end.
  if (s.later && stop_requested && !ctx_.out_fp.failed()) {
    q8.hand_over(q8_at);
    return Outcome::interrupted;
  }
  if (s.made == Made::whole || s.made == Made::short_of_room) cut_rows_ |= s.cut_rows;
  return q8.at_end(q8_at) ? Outcome::go_on : Outcome::failed;
}

Outcome PartWriter::write(Slot& s) {
  // On a terminal only the latest state of the screen's regions counts.
  if (s.later || latest_only(s)) return write_latest(s);
  const char* const con = s.con.get();
  std::size_t out = 0;      // the slot's console bytes written
  std::size_t q8_at = 0;    // the slot's Q8 bytes of the steps written
  std::size_t step_at = 0;  // where the step begins in the console bytes
  Q8Out q8(*this, s);
  // Where the steps show much, their bytes go out from the slot; a few
  // bytes a step are copied at less cost than they are held, but for
  // units with room for their counter lines, which go out a run at a time.
  const bool hold =
      s.counter_room != 0 ||
      (s.marks > 0 && s.con_len / static_cast<std::size_t>(s.marks) >= 2 * Console::HELD_LEAST);
  auto emit_to = [&](std::size_t at) {
    if (at <= out) return;
    if (ctx_.con.slow_way())
      ctx_.con.replay(con + out, at - out);
    else if (hold)
      ctx_.con.write_held(con + out, at - out);
    else
      ctx_.con.write_bulk(con + out, at - out);
    out = at;
  };
  // Off a terminal, and without translation, the units that show nothing
  // but their counter lines are written a run at a time; so are the units
  // whose counter lines go into the room before their bytes.
  const std::size_t room = s.counter_room;
  const bool plain = !ctx_.con.slow_way() && room == 0;
  for (int i = 0; i < s.marks; ++i) {
    if (room != 0 && s.mark[static_cast<std::size_t>(i)].flags == (COUNTER | END)) {
      const int next = lay_counters(s, i, step_at, q8, q8_at);
      emit_to(step_at);
      if (next > i && ctx_.out_fp.failed()) {
        fatal_write(ctx_);
        return Outcome::failed;
      }
      if (next == s.marks) break;
      i = next;
    }
    if (plain && s.mark[static_cast<std::size_t>(i)].con_end == step_at) {
      const int next = write_plain(s, i, static_cast<uint32_t>(step_at), q8, q8_at);
      if (next > i && ctx_.out_fp.failed()) {
        fatal_write(ctx_);
        return Outcome::failed;
      }
      if (next == s.marks) break;
      i = next;
    }
    const Mark& m = s.mark[static_cast<std::size_t>(i)];
    if ((m.flags & (COUNTER | FINAL | STOPPED)) != 0 && stop_requested) {
      // A stop before the unit, or before the end of the text was read: the
      // last record is not written then, and nothing of it is shown.
      emit_to((m.flags & STOPPED) != 0 ? m.con_end : step_at);
      q8.hand_over(q8_at);
      return Outcome::interrupted;
    }
    if ((m.flags & STOPPED) != 0) {
      emit_to(m.con_end);
      q8.hand_over(q8_at);
      return Outcome::interrupted;
    }
    if ((m.flags & READ_ERROR) != 0) {
      emit_to(m.con_end);
      q8.hand_over(q8_at);
      return read_error();
    }
    if ((m.flags & FINAL) != 0) final_seen_ = true;
    if ((m.flags & COUNTER) != 0) {
      emit_to(step_at);
      show_counter();
      out = step_at + room;  // the room goes unused
    }
    q8.step(m, q8_at);
    q8_at = m.q8_end > q8_at ? m.q8_end : q8_at;
    emit_to(m.con_end);
    if ((m.flags & FATAL) != 0) q8.hand_over(q8_at);
    const Outcome e = step_ends(m.flags, m.written, m.errors);
    if (e != Outcome::go_on) return e;
    step_at = m.con_end;
  }
  emit_to(s.con_len);
  if (s.made == Made::whole || s.made == Made::short_of_room) cut_rows_ |= s.cut_rows;
  return q8.at_end(q8_at) ? Outcome::go_on : Outcome::failed;
}

int PartWriter::write_plain(const Slot& s, int i, uint32_t at, Q8Out& q8, std::size_t& q8_at) {
  const bool quiet = ctx_.run.quiet;  // a quiet run shows no counts
  Console& con = ctx_.con;
  if (!quiet && !con.holds()) return lay_plain(s, i, at, q8, q8_at);
  // While bytes are held (where every write may send them) each line is
  // written alone.
  Counts c = n_;
  const int first = i;
  for (; i < s.marks; ++i) {
    const Mark m = s.mark[static_cast<std::size_t>(i)];
    if (m.flags != (COUNTER | END) || m.con_end != at || stop_requested) break;
    ++c.read;
    if (!quiet) counter_.show(con, c.read, c.write, c.error);
    if (!run_step(m, c, q8, q8_at)) {
      ++i;
      break;
    }
  }
  run_ends(c, i > first);
  return i;
}

int PartWriter::lay_plain(const Slot& s, int i, uint32_t at, Q8Out& q8, std::size_t& q8_at) {
  Console& con = ctx_.con;
  // The lines go straight into the console's buffer, each where writing it
  // alone would put it: a line that does not fit sends the buffer first.
  char* start = con.tail();
  char* w = start;
  char* end = start + con.room();
  Counts c = n_;
  const int first = i;
  // Most lines differ from the one before in Read alone, or in Read and one
  // more count, each one up: those are laid out in a copy of the line here
  // (valid), which shows the counts `shown`; it stands for the counts of
  // the unit to come where `ready`. Any other (a count that needs another
  // column, or grows by more) goes the counter line's own way, and the copy
  // is taken again after it. The copy's length and last digits are locals.
  CounterLine::Run r;
  int64_t shown[3] = {};
  bool valid = counter_.run_begins(r, shown);
  bool ready = valid && shown[0] == c.read && shown[1] == c.write && shown[2] == c.error;
  std::size_t len = 0;
  CounterLine::Digits d;
  if (valid) {
    len = static_cast<std::size_t>(r.len);
    d = CounterLine::Digits(r);
  }
  const Mark* const marks = s.mark.get();
  const int count = s.marks;
  // While the line stands for the counts (ready), the units whose line is
  // the run's with Read one up, and whose Write and Error then grow by at
  // most one each, as many as fit the buffer: each is a copy of the line
  // and its three digits. Any other unit, and the buffer's end, go the way
  // below.
  bool q8_failed = false;
  auto fast = [&] {
    const std::size_t fit = static_cast<std::size_t>(end - w) / len;
    const int to = static_cast<std::size_t>(count - i) < fit ? count : i + static_cast<int>(fit);
    const int from = i;
    int back_w = 0, back_e = 0;  // what the line does not show where it stays as it was
    for (; i < to; ++i) {
      const Mark& m = marks[static_cast<std::size_t>(i)];
      if (m.flags != (COUNTER | END) || m.con_end != at || (m.written | m.errors) > 1 ||
          stop_requested || !d.bump(r, 0))
        break;
      d.store(w, r, len);
      w += len;
      const bool ok = run_step(m, c, q8, q8_at);
      const int stale = d.after_unit(r, m.written, m.errors);
      if (stale != 0 || !ok) {
        q8_failed = !ok;
        if (stale == 1) back_w = m.written;
        if (stale != 0) {
          back_e = m.errors;
          ready = false;
        }
        ++i;
        break;
      }
    }
    c.read += i - from;
    shown[0] = c.read;
    shown[1] = c.write - back_w;
    shown[2] = c.error - back_e;
  };
  for (; i < count; ++i) {
    if (ready) {
      fast();
      if (i >= count || q8_failed) break;
    }
    const Mark m = marks[static_cast<std::size_t>(i)];
    if (m.flags != (COUNTER | END) || m.con_end != at || stop_requested) break;
    ++c.read;
    std::size_t n = len;
    if (ready && d.bump(r, 0)) {
      shown[0] = c.read;
    } else {
      if (valid) {
        d.save(r);
        counter_.run_ends(r, shown);
      }
      n = counter_.lay(c.read, c.write, c.error);
      valid = counter_.run_begins(r, shown);
      if (valid) {
        len = static_cast<std::size_t>(r.len);
        d = CounterLine::Digits(r);
      }
      ready = valid;
    }
    if (n > static_cast<std::size_t>(end - w)) {
      con.laid(static_cast<std::size_t>(w - start));
      con.next_buffer();
      start = w = con.tail();
      end = start + con.room();
    }
    if (valid)
      d.store(w, r, n);
    else
      std::memcpy(w, counter_.text(), n);
    w += n;
    if (!run_step(m, c, q8, q8_at)) {
      ++i;
      break;
    }
    if ((m.written | m.errors) != 0 && ready) {
      // The next line shows the counts of this unit's end.
      if (m.written == 1 && d.bump(r, 1))
        shown[1] = c.write;
      else if (m.written != 0)
        ready = false;
      if (m.errors == 1 && d.bump(r, 2))
        shown[2] = c.error;
      else if (m.errors != 0)
        ready = false;
    }
  }
  if (valid) {
    d.save(r);
    counter_.run_ends(r, shown);
  }
  con.laid(static_cast<std::size_t>(w - start));
  run_ends(c, i > first);
  return i;
}

bool PartWriter::run_step(const Mark& m, Counts& c, Q8Out& q8, std::size_t& q8_at) {
  if (m.q8_end > q8_at) {
    q8.step(m, q8_at);
    q8_at = m.q8_end;
  }
  c.write += m.written;
  c.error += m.errors;
  return !ctx_.out_fp.failed();
}

int PartWriter::lay_counters(Slot& s, int i, std::size_t& step_at, Q8Out& q8, std::size_t& q8_at) {
  constexpr int AHEAD = 8;
  char* const con = s.con.get();
  const std::size_t room = s.counter_room;
  const Mark* const marks = s.mark.get();
  const int count = s.marks;
  Counts c = n_;
  std::size_t at = step_at;
  const int first = i;
  // The lines of the room were last written by the helper's core: the room
  // a few units on is fetched for writing before it is needed (a store into
  // a line that another core holds waits for it, and the units' stores are
  // laid one after another).
  const bool prefetch = can_prefetch_for_write();
  auto fetch_ahead = [&] {
    if (prefetch && i + AHEAD < count) {
      // Every line of its room (up to 159 bytes: three lines at most).
      const std::size_t ahead = marks[static_cast<std::size_t>(i + AHEAD - 1)].con_end;
      if (ahead + room <= s.con_len) {
        prefetch_for_write(con + ahead);
        if (room > 64) prefetch_for_write(con + ahead + 64);
        prefetch_for_write(con + ahead + room - 1);
      }
    }
  };
  bool failed = false;
  while (i < count) {
    // While the counter line fills the room and stands for the counts, the
    // units whose line is the one before with Read one up, and whose Write
    // and Error then grow by at most one each, are laid from a copy of the
    // line (see lay_plain), its counts in locals; a carry is made in the
    // copy.
    CounterLine::Run r;
    int64_t shown[3];
    // The line was last laid out before the unit before it wrote its record
    // or found its error: those counts are one up in the copy first.
    auto caught_up = [&](int k, int64_t now) {
      if (shown[k] == now) return true;
      if (shown[k] + 1 != now || !CounterLine::run_bump(r, k)) return false;
      shown[k] = now;
      return true;
    };
    if (counter_.run_begins(r, shown) && static_cast<std::size_t>(r.len) == room &&
        shown[0] == c.read && caught_up(1, c.write) && caught_up(2, c.error)) {
      CounterLine::Digits d(r);
      const int from = i;
      int back_w = 0, back_e = 0;  // what the line does not show where it stays as it was
      for (; i < count; ++i) {
        const Mark& m = marks[static_cast<std::size_t>(i)];
        if (m.flags != (COUNTER | END) || (m.written | m.errors) > 1 || stop_requested ||
            !d.bump(r, 0))
          break;
        fetch_ahead();
        d.store(con + at, r, room);
        at = m.con_end;
        const bool ok = run_step(m, c, q8, q8_at);
        // Where a count of the unit's end needs another column, the way
        // below lays the next line.
        const int stale = d.after_unit(r, m.written, m.errors);
        if (stale != 0 || !ok) {
          failed = !ok;
          if (stale == 1) back_w = m.written;
          if (stale != 0) back_e = m.errors;
          ++i;
          break;
        }
      }
      c.read += i - from;
      d.save(r);
      shown[0] = c.read;
      shown[1] = c.write - back_w;
      shown[2] = c.error - back_e;
      counter_.run_ends(r, shown);
      if (failed || i >= count) break;
    }
    // Any other unit: its line laid out the counter line's own way.
    const Mark m = marks[static_cast<std::size_t>(i)];
    if (m.flags != (COUNTER | END) || stop_requested) break;
    // A count that needs another column makes the line longer than the
    // room left when the part began.
    if (counter_.lay(c.read + 1, c.write, c.error) != room) break;
    ++c.read;
    fetch_ahead();
    CounterLine::copy_exact(con + at, counter_.text(), room);
    at = m.con_end;
    ++i;
    if (!run_step(m, c, q8, q8_at)) break;
  }
  run_ends(c, i > first);
  step_at = at;
  return i;
}

Outcome PartWriter::convert_here(const Part& part) {
  Direct out(*this);
  // The rows cut before the part are known here.
  convert_part(here_, part, part.first ? 0 : cut_rows_, fs_, txt_h_, out);
  if (out.outcome == Outcome::go_on) cut_rows_ |= cut_rows(here_);
  return out.outcome;
}

}  // namespace lumo
