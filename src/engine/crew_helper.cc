// A helper thread: parts converted into slots.
#include "engine/crew_helper.h"

#include <cstring>

#include "engine/counter_line.h"
#include "platform/threads.h"

namespace lumo {

namespace {

constexpr std::chrono::microseconds LOOK(20);  // a helper's look for work before it sleeps

// Where a helper's steps go: marks, beside the console bytes and the Q8
// lines its converter wrote, counted in its slot.
class SlotOutput {
 public:
  SlotOutput(Converter& cv, Console& con, Slot& s, Mark* mark)
      : cv_(cv), con_(con), s_(s), mark_(mark) {}
  // A unit's bytes begin with the room for its counter line.
  bool unit_begins() {
    static constexpr char blank[CounterLine::MOST] = {};
    if (s_.counter_room != 0) con_.write(blank, s_.counter_room);
    return true;
  }
  bool final_begins() { return true; }
  bool roomy() const {
    return static_cast<std::size_t>(s_.marks) <= Slot::MARKS_SOFT &&
           cv_.ctx.out_fp.size() <= Slot::Q8_SOFT && console_bytes() <= Slot::CON_SOFT;
  }
  bool step(uint8_t flags, const Counts& before, const Counts& after, std::size_t q8_before) {
    const TextWriter& q8 = cv_.ctx.out_fp;
    // Regions drawn later: a part that shows anything else ends here, to
    // be converted again.
    if (con_.regions_later() && con_.shown_outside()) return false;
    // A step that ran past the slot's room is not marked: the slot is
    // given up, so no mark ever points past what it holds.
    if (q8.failed() || console_bytes() > Slot::CON_CAP || s_.con_over) {
      s_.made = Made::over;
      return false;
    }
    Mark& m = mark_[static_cast<std::size_t>(s_.marks++)];
    m.con_end = static_cast<uint32_t>(console_bytes());
    m.q8_end = static_cast<uint32_t>(q8.size());
    m.need = q8.size() != q8_before ? static_cast<uint32_t>(q8.asked()) : 0;
    m.inner = static_cast<uint32_t>(q8.inner() - inner_before_);
    inner_before_ = q8.inner();
    m.flags = flags;
    m.written = static_cast<uint8_t>(after.write - before.write);
    m.errors = static_cast<uint8_t>(after.error - before.error);
    con_.step_done();
    // Room for the next unit's mark and the part's last one, and for any
    // record; else the slot is given up.
    if (static_cast<std::size_t>(s_.marks) + 2 >= Slot::MARKS || q8.size() > Slot::Q8_HARD) {
      s_.made = Made::over;
      return false;
    }
    return true;
  }
  void stop_at(std::size_t offset) {
    s_.made = Made::short_of_room;
    s_.taken = offset;
  }
  void finish() {}

 private:
  std::size_t console_bytes() const { return s_.con_len + con_.pending(); }
  Converter& cv_;
  Console& con_;
  Slot& s_;
  Mark* mark_;
  std::size_t inner_before_ = 0;  // the Q8 writer's inner line feeds at the last mark
};

}  // namespace

Helper::Helper(const Context& main, std::unique_ptr<Slot>* slots, CrewQueue<int>& work,
               CrewQueue<int>& done, const std::atomic<uint32_t>& counter_len)
    : con_(sink_),
      cv_(con_, main),
      slots_(slots),
      work_(work),
      done_(done),
      counter_len_(counter_len),
      q8_(new char[Slot::Q8_CAP]),
      mark_(new Mark[Slot::MARKS]),
      keeps_(main.helper_keeps_part) {}

bool Helper::start() {
  return start_crew_thread(thread_, [this] { run(); });
}

void Helper::join() {
  if (thread_.joinable()) thread_.join();
}

void Helper::run() {
  keep_signals_off_this_thread();
  for (;;) {
    // A helper does not heed a stop: the main thread may still wait for
    // the part it holds, and ends the run itself. It ends when the work
    // queue is closed.
    int i = 0;
    const Wait w = work_.pop(i, nullptr, CrewClock::now() + std::chrono::seconds(1), LOOK);
    if (w == Wait::closed) return;
    if (w != Wait::got) continue;
    if (slots_[i]->part.number == keeps_) {
      stop_requested = 1;
      continue;
    }
    convert(*slots_[i]);
    if (!done_.push(i)) return;
  }
}

void Helper::convert(Slot& s) {
  // On a terminal only each region's latest content counts: the parts of
  // single-line records are converted with their regions drawn once, at
  // the end (the label and the monitor rows of each unit are drawn over
  // by the next). A part that shows anything else, or whose steps the
  // writing must follow one by one, is converted again with every region
  // drawn as it comes.
  const Context& ctx = cv_.ctx;
  const bool later = con_.terminal() && ctx.run.show_screen && !ctx.def.sw.multi;
  if (later && convert_into(s, true)) return;
  convert_into(s, false);
}

bool Helper::convert_into(Slot& s, bool later) {
  s.made = Made::whole;
  s.taken = 0;
  s.marks = 0;
  s.con_len = 0;
  s.con_over = false;
  s.later = false;
  const uint32_t len = counter_len_.load(std::memory_order_relaxed);
  s.counter_room = later || !counter_room_ ? 0 : len < CounterLine::MOST ? len : 0;
  sink_.slot = &s;
  con_.restart_records();
  con_.set_regions_later(later);
  Context& ctx = cv_.ctx;
  ctx.out_fp.capture(q8_.get(), Slot::Q8_CAP);
  SlotOutput out(cv_, con_, s, mark_.get());
  // A record of one line shows the rows of items it cut itself. Of
  // multi-line records, the rows of a part after the first are taken as
  // cut before it: the main thread checks that they were.
  const uint32_t rows = s.part.first || !ctx.def.sw.multi ? 0 : ALL_ROWS;
  convert_part(cv_, s.part, rows, ctx.fs, NO_FILE, out);
  if (con_.regions_later() && s.made != Made::over && !draw_later(s)) {
    // What it showed goes to the slot, to be written over.
    con_.flush();
    sink_.slot = nullptr;
    return false;
  }
  con_.set_regions_later(false);
  con_.flush();
  s.regions_only = con_.latest(s.latest);
  s.q8_len = ctx.out_fp.size();
  if (s.con_over) s.made = Made::over;
  // The slot's room was last read by the main thread: a store into it
  // waits for that core to give the line up, so the Q8 lines and the
  // marks are made in the helper's own room and copied over whole.
  if (s.made != Made::over) {
    std::memcpy(s.q8.get(), q8_.get(), s.q8_len);
    std::memcpy(s.mark.get(), mark_.get(), sizeof(Mark) * static_cast<std::size_t>(s.marks));
  }
  s.cut_rows = cut_rows(cv_);
  sink_.slot = nullptr;
  return true;
}

bool Helper::draw_later(Slot& s) {
  // Nothing but regions, each drawn only where it changed (the monitor
  // rows hold what they were last drawn with), and steps of whole units.
  if (con_.shown_outside() || s.con_len + con_.pending() != 0) return false;
  if (cv_.monitor && cv_.monitor->unshown()) return false;
  Mark* const mark = mark_.get();
  for (int i = 0; i < s.marks; ++i)
    if ((mark[i].flags & ~(COUNTER | END)) != 0) return false;
  con_.set_regions_later(false);
  // The regions in the order of their last change.
  int order[Console::REGIONS];
  int count = 0;
  for (int r = 0; r < Console::REGIONS; ++r) {
    if (con_.later_region(r).order == 0) continue;
    int k = count++;
    for (; k > 0 && con_.later_region(order[k - 1]).order > con_.later_region(r).order; --k)
      order[k] = order[k - 1];
    order[k] = r;
  }
  // A step ends after the regions that last changed in it or before.
  int i = 0;
  uint32_t end = 0;
  for (int k = 0; k < count; ++k) {
    const Console::LaterRegion& r = con_.later_region(order[k]);
    for (; i < s.marks && static_cast<uint32_t>(i) < r.step; ++i) mark[i].con_end = end;
    if (order[k] == REGION_LABEL)
      cv_.labels->show(con_, r.arg);
    else if (order[k] == REGION_ITEM_ROWS && cv_.monitor)
      cv_.monitor->write(con_);
    else
      return false;
    end = static_cast<uint32_t>(s.con_len + con_.pending());
  }
  for (; i < s.marks; ++i) mark[i].con_end = end;
  s.later = true;
  return true;
}

}  // namespace lumo
