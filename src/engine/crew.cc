// The crew: its threads and slots, and the main thread's round of reading
// parts, handing them out and writing them back in order.
#include "engine/crew.h"

#include <cstdlib>
#include <new>
#include <optional>

#include "engine/crew_helper.h"
#include "engine/crew_reader.h"
#include "engine/crew_writer.h"
#include "platform/threads.h"

namespace lumo {

namespace {

constexpr std::size_t PART_PLAIN = 16 << 10;  // bytes of text in a part at first
constexpr std::size_t PART_SCREEN = 4 << 10;  // ... with the screen on
constexpr int SLOTS_EACH = 2;                 // slots for each helper
// The main thread's look for a slot before it sleeps: all wait for it.
// Helpers are never woken: the work queue holds parts for all of them,
// and a helper without one looks again after a nap.
constexpr std::chrono::microseconds LOOK(500);
constexpr std::chrono::microseconds HELPER_NAP(100);

}  // namespace

class Crew {
 public:
  Crew(const Context& ctx, int helpers, std::size_t block);
  ~Crew() { stop(); }
  // Starts the helpers; false when the system has no thread to give.
  bool start();
  Status convert(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted);

 private:
  Slot& slot(int64_t k) { return *slots_[static_cast<std::size_t>(k % slot_count_)]; }
  int index(int64_t k) const { return static_cast<int>(k % slot_count_); }
  // Waits for the helper's work on the k-th part.
  Outcome await(int64_t k);
  // Ends the helpers: the work queue closed, the threads joined.
  void stop();

  int count_;
  int slot_count_;
  FileSystem& fs_;
  FileHandle txt_h_;
  PartReader reader_;
  std::unique_ptr<std::unique_ptr<Slot>[]> slots_;
  std::unique_ptr<bool[]> back_;  // the main thread's: slot i was handed back
  CrewQueue<int> work_;
  CrewQueue<int> done_;
  std::unique_ptr<std::unique_ptr<Helper>[]> helpers_;
  int started_ = 0;
  Converter here_;  // the main thread's own, whose console is the run's
  std::optional<PartWriter> writer_;
};

Crew::Crew(const Context& ctx, int helpers, std::size_t block)
    : count_(helpers),
      slot_count_(helpers * SLOTS_EACH),
      fs_(ctx.fs),
      txt_h_(ctx.txt_fp.handle()),
      reader_(ctx, ctx.run.show_screen ? PART_SCREEN : PART_PLAIN, block),
      slots_(new std::unique_ptr<Slot>[static_cast<std::size_t>(slot_count_)]),
      back_(new bool[static_cast<std::size_t>(slot_count_)]()),
      work_(static_cast<std::size_t>(slot_count_), HELPER_NAP),
      done_(static_cast<std::size_t>(slot_count_), std::chrono::microseconds(0)),
      helpers_(new std::unique_ptr<Helper>[static_cast<std::size_t>(helpers)]),
      here_(ctx.con, ctx) {
  for (int i = 0; i < slot_count_; ++i)
    slots_[static_cast<std::size_t>(i)].reset(new Slot(reader_.input_room()));
  for (int i = 0; i < count_; ++i)
    helpers_[static_cast<std::size_t>(i)].reset(new Helper(ctx, slots_.get(), work_, done_));
}

bool Crew::start() {
  for (; started_ < count_; ++started_)
    if (!helpers_[static_cast<std::size_t>(started_)]->start()) {
      stop();
      return false;
    }
  return true;
}

void Crew::stop() {
  work_.close();
  done_.close();
  for (int i = 0; i < started_; ++i) helpers_[static_cast<std::size_t>(i)]->join();
  started_ = 0;
}

Outcome Crew::await(int64_t k) {
  const int want = index(k);
  while (!back_[static_cast<std::size_t>(want)]) {
    int i = 0;
    const Wait w = done_.pop(i, &stop_requested, CrewClock::now() + std::chrono::seconds(1), LOOK);
    if (w == Wait::got) {
      back_[static_cast<std::size_t>(i)] = true;
    } else if (w == Wait::stopped) {
      // Between two units the run ends here. Within one, the rest of the
      // unit comes first: the main thread reads the part (as the helper
      // does, which writes only into the slot's other room) and converts
      // it up to the unit's end.
      return writer_->mid_unit() ? writer_->convert_here(slot(k).part) : Outcome::interrupted;
    } else if (w == Wait::closed) {
      return Outcome::failed;
    }
  }
  back_[static_cast<std::size_t>(want)] = false;
  return Outcome::go_on;
}

Status Crew::convert(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted) {
  here_.prepare(ctx);
  for (int i = 0; i < count_; ++i) helpers_[static_cast<std::size_t>(i)]->converter().prepare(ctx);
  writer_.emplace(ctx, counter, n, here_, fs_, txt_h_);
  const auto lrl = static_cast<std::size_t>(ctx.def.sw.dam ? ctx.def.sw.lrl : 1);
  int64_t read = 0;     // parts read
  int64_t written = 0;  // parts written
  Outcome e = Outcome::go_on;
  while (e == Outcome::go_on) {
    // Parts for the helpers, as far as the slots go; the rest of the file,
    // with no place to cut it, is the main thread's.
    while (!reader_.done() && read - written < slot_count_) {
      Slot& s = slot(read++);
      reader_.next(ctx, s);
      if (!s.part.rest) work_.push(index(read - 1));
    }
    if (written == read) break;
    Slot& s = slot(written);
    if (s.part.rest) {
      e = writer_->convert_here(s.part);
      if (e == Outcome::go_on) e = writer_->at_end();
      break;
    }
    e = await(written);
    if (e != Outcome::go_on) break;
    if (!writer_->usable(s)) {
      e = writer_->convert_here(s.part);
    } else {
      e = writer_->write(s);
      reader_.fit(s, s.made == Made::short_of_room ? s.taken : s.part.len);
      if (e == Outcome::go_on && s.made == Made::short_of_room) {
        // The rest of the part begins where a part may begin: it goes out
        // again as a part of its own, and is written next.
        Part& part = s.part;
        part.data += s.taken;
        part.len -= s.taken;
        part.first_record += static_cast<int64_t>(s.taken / lrl);
        part.first = false;
        work_.push(index(written));
        continue;
      }
    }
    if (e == Outcome::go_on && s.part.end != End::more) e = writer_->at_end();
    ++written;
  }
  stop();
  writer_.reset();
  interrupted = e == Outcome::interrupted;
  return e == Outcome::ok ? Status::ok : Status::failed;
}

void CrewDeleter::operator()(Crew* c) const { delete c; }

bool crew_fits(const Context& ctx) {
  const ConvDef& def = ctx.def;
  // The units of rejected records go to a bad file from this thread only.
  if (ctx.bad != nullptr || ctx.con.terminal() || ctx.con.utf8() || !ctx.out_fp.is_open() ||
      ctx.out_fp.whole_pieces() || !ctx.txt_fp.is_open() || !ctx.fs.is_regular(ctx.txt_fp.handle()))
    return false;
  return !def.sw.dam || (def.sw.lrl > 0 && def.sw.lrl <= 998);
}

CrewPtr make_crew(const Context& ctx, int helpers, std::size_t block) {
  if (helpers < 1 || block < 1 || block > (1 << 16)) return nullptr;
  if (helpers > MOST_HELPERS) helpers = MOST_HELPERS;
  // Without the memory or the threads, the run goes on without helpers.
  try {
    CrewPtr crew(new Crew(ctx, helpers, block));
    if (crew->start()) return crew;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

int crew_size() {
  // Asked for: so many, wherever the run is (tests make helpers run on any
  // machine so).
  if (const char* s = std::getenv("LUMO_THREADS")) {
    const int n = std::atoi(s);
    return n < 0 ? 0 : n > MOST_HELPERS ? MOST_HELPERS : n;
  }
  // One usable CPU: a helper would only take turns with the main thread.
  if (usable_cpus() <= 1) return 0;
  return helper_threads_wanted();
}

Status convert_with_crew(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted) {
  return ctx.crew->convert(ctx, counter, n, interrupted);
}

}  // namespace lumo
