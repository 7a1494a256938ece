// The crew: its threads, slots and queues, and the writing's round in the
// main thread: each part in the file's order taken, waited for and written.
#include "engine/crew.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

#include "engine/crew_helper.h"
#include "engine/crew_q8.h"
#include "engine/crew_reader.h"
#include "engine/crew_writer.h"
#include "platform/threads.h"

namespace lumo {

namespace {

constexpr std::size_t PART_PLAIN = 16 << 10;  // bytes of text in a part at first
constexpr std::size_t PART_SCREEN = 4 << 10;  // ... with the screen on
constexpr int SLOTS_EACH = 3;                 // slots for each helper,
constexpr int SLOTS_EACH_SCREEN = 2;          // ... with the screen on (their parts
                                              // show up to half of a slot's console room)
constexpr int SLOTS_LEAST = 8;                // ... and at least these in all: the
                                              // reading keeps ahead of a nap
// The main thread's look for a slot before it sleeps: all wait for it.
constexpr std::chrono::microseconds LOOK(500);
// The helpers are never woken: the work queue holds parts for all of
// them, and one without a part looks again after a nap. The reading is
// woken when a slot comes back: all the slots hold about as much of the
// writing's work as a nap lasts (with the screen on, parts are small), so
// a reading that naps leaves the writing without parts.
constexpr std::chrono::microseconds NAP(100);
constexpr std::chrono::microseconds AWAKE(0);  // a queue whose waiter is woken

// The most slots a crew has: of MOST_HELPERS helpers, without the screen.
constexpr int MOST_SLOTS = std::max(MOST_HELPERS * SLOTS_EACH, SLOTS_LEAST);

// helpers: 1 to MOST_HELPERS.
int slots_for(int helpers, bool screen) {
  const int n = helpers * (screen ? SLOTS_EACH_SCREEN : SLOTS_EACH);
  return n > SLOTS_LEAST ? n : SLOTS_LEAST;
}

}  // namespace

class Crew {
 public:
  Crew(const Context& ctx, int helpers, std::size_t block);
  ~Crew() { stop(); }
  // Starts the reading and the helpers; false when the system has no
  // thread to give.
  bool start();
  Status convert(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted);

 private:
  // The next part in the file's order, read: its slot in i.
  Outcome next_part(int& i);
  // Waits for the helper's work on slot i.
  Outcome await(int i);
  // Writes the part in slot i; again when the rest of it went out again
  // as a part of its own.
  Outcome write(int i, bool& again);
  // Ends the threads: every queue closed, the threads joined.
  void stop();
  // Slot i is written: it goes back to the reading once the console holds
  // none of its bytes. Slots wait for the bytes of the next to fill a block
  // with theirs (a part with the screen on shows up to about 100 KiB); where
  // WAITING_MOST of them do not, the console copies what it holds.
  void written(int i);
  // The console holds no slot's bytes: the slots waiting go back.
  void settle();
  void give_back_waiting();

  int count_;
  int slot_count_;
  FileSystem& fs_;
  FileHandle txt_h_;
  std::size_t lrl_;  // DAM: the record length; else 1
  PartReader parts_;
  std::unique_ptr<Slot> slots_[MOST_SLOTS];
  bool back_[MOST_SLOTS] = {};  // the main thread's: slot i was handed back
  Console& con_;                // the run's
  // The slots written whose bytes the console may hold, with its
  // releases() when each was written.
  static constexpr int WAITING_MOST = 3;
  int waiting_[WAITING_MOST] = {};
  uint64_t waiting_since_[WAITING_MOST] = {};
  int waiting_count_ = 0;
  CrewQueue<int> free_;  // slots for the reading
  CrewQueue<int> work_;  // slots for the helpers
  CrewQueue<int> done_;  // slots the helpers converted
  CrewQueue<int> read_;  // slots read, in the file's order
  ReaderThread reader_;
  bool reading_ = false;
  std::unique_ptr<Helper> helpers_[MOST_HELPERS];
  int started_ = 0;
  // The counter line's length as the writing last laid it out, for the
  // helpers to leave room for it.
  std::atomic<uint32_t> counter_len_{0};
  Converter here_;  // the main thread's own, whose console is the run's
  std::optional<PartWriter> writer_;
  Q8Thread q8_;  // writes the blocks of the run's Q8 writer
};

Crew::Crew(const Context& ctx, int helpers, std::size_t block)
    : count_(helpers),
      slot_count_(slots_for(helpers, ctx.run.show_screen)),
      fs_(ctx.fs),
      txt_h_(ctx.txt_fp.handle()),
      lrl_(static_cast<std::size_t>(ctx.def.sw.dam ? ctx.def.sw.lrl : 1)),
      parts_(ctx, ctx.run.show_screen ? PART_SCREEN : PART_PLAIN, block),
      con_(ctx.con),
      free_(static_cast<std::size_t>(slot_count_), AWAKE),
      work_(static_cast<std::size_t>(slot_count_), NAP),
      done_(static_cast<std::size_t>(slot_count_), AWAKE),
      read_(static_cast<std::size_t>(slot_count_), AWAKE),
      reader_(ctx, parts_, slots_, free_, work_, read_),
      here_(ctx.con, ctx) {
  for (int i = 0; i < slot_count_; ++i)
    slots_[static_cast<std::size_t>(i)].reset(new Slot(parts_.input_room()));
  for (int i = 0; i < count_; ++i)
    helpers_[static_cast<std::size_t>(i)].reset(
        new Helper(ctx, slots_, work_, done_, counter_len_));
}

bool Crew::start() {
  reading_ = reader_.start();
  if (!reading_) return false;
  // Without a thread for them, the Q8 blocks are written by the main thread.
  (void)q8_.start();
  for (; started_ < count_; ++started_)
    if (!helpers_[static_cast<std::size_t>(started_)]->start()) {
      stop();
      return false;
    }
  return true;
}

void Crew::stop() {
  q8_.stop();
  free_.close();
  work_.close();
  done_.close();
  read_.close();
  if (reading_) reader_.join();
  reading_ = false;
  for (int i = 0; i < started_; ++i) helpers_[static_cast<std::size_t>(i)]->join();
  started_ = 0;
}

Outcome Crew::next_part(int& i) {
  for (;;) {
    // Within a unit (a part ended with the counter line of the next part's
    // first unit) a stop waits for the part: the file on a disk gives it.
    const Wait w = read_.pop(i, writer_->mid_unit() ? nullptr : &stop_requested,
                             CrewClock::now() + std::chrono::seconds(1), LOOK);
    if (w == Wait::got) return Outcome::go_on;
    if (w == Wait::stopped) return Outcome::interrupted;
    if (w == Wait::closed) return Outcome::failed;
  }
}

Outcome Crew::await(int i) {
  while (!back_[static_cast<std::size_t>(i)]) {
    int j = 0;
    const Wait w = done_.pop(j, &stop_requested, CrewClock::now() + std::chrono::seconds(1), LOOK);
    if (w == Wait::got) {
      back_[static_cast<std::size_t>(j)] = true;
    } else if (w == Wait::stopped) {
      // Between two units the run ends here. Within one, the rest of the
      // unit comes first: the main thread reads the part (as the helper
      // does, which writes only into the slot's other room) and converts
      // it up to the unit's end.
      Slot& s = *slots_[static_cast<std::size_t>(i)];
      return writer_->mid_unit() ? writer_->convert_here(s.part) : Outcome::interrupted;
    } else if (w == Wait::closed) {
      return Outcome::failed;
    }
  }
  back_[static_cast<std::size_t>(i)] = false;
  return Outcome::go_on;
}

Outcome Crew::write(int i, bool& again) {
  again = false;
  Slot& s = *slots_[static_cast<std::size_t>(i)];
  if (s.part.rest) return writer_->convert_here(s.part);
  const Outcome e = await(i);
  if (e != Outcome::go_on) return e;
  if (!writer_->usable(s)) return writer_->convert_here(s.part);
  const Outcome w = writer_->write(s);
  counter_len_.store(static_cast<uint32_t>(writer_->counter_length()), std::memory_order_relaxed);
  parts_.fit(s, s.made == Made::short_of_room ? s.taken : s.part.len);
  if (w != Outcome::go_on || s.made != Made::short_of_room) return w;
  // The rest of the part begins where a part may begin: it goes out again
  // as a part of its own, and is written next (into the slot's room).
  settle();
  Part& part = s.part;
  part.data += s.taken;
  part.len -= s.taken;
  part.first_record += static_cast<int64_t>(s.taken / lrl_);
  part.first = false;
  again = work_.push(i);
  return again ? Outcome::go_on : Outcome::failed;
}

Status Crew::convert(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted) {
  here_.prepare(ctx);
  for (int i = 0; i < count_; ++i) helpers_[static_cast<std::size_t>(i)]->prepare(ctx);
  writer_.emplace(ctx, counter, n, here_, fs_, txt_h_);
  counter_len_.store(static_cast<uint32_t>(counter.length()), std::memory_order_relaxed);
  q8_.attach(ctx.out_fp);
  // Every slot to the reading, which then goes ahead as far as they go.
  for (int i = 0; i < slot_count_; ++i) free_.push(i);
  Outcome e = Outcome::go_on;
  while (e == Outcome::go_on) {
    int i = 0;
    e = next_part(i);
    bool again = e == Outcome::go_on;
    while (again) e = write(i, again);
    const Part& part = slots_[static_cast<std::size_t>(i)]->part;
    if (e == Outcome::go_on && (part.rest || part.end != End::more)) {
      e = writer_->at_end();
      break;
    }
    if (e == Outcome::go_on) written(i);
  }
  settle();
  stop();
  writer_.reset();
  interrupted = e == Outcome::interrupted;
  return e == Outcome::ok ? Status::ok : Status::failed;
}

void Crew::written(int i) {
  // A slot whose bytes were held before the console last let go of what it
  // held goes back.
  int kept = 0;
  for (int k = 0; k < waiting_count_; ++k) {
    if (waiting_since_[k] != con_.releases()) {
      free_.push(waiting_[k]);
      continue;
    }
    waiting_[kept] = waiting_[k];
    waiting_since_[kept++] = waiting_since_[k];
  }
  waiting_count_ = kept;
  if (con_.holds() && waiting_count_ < WAITING_MOST) {
    waiting_[waiting_count_] = i;
    waiting_since_[waiting_count_++] = con_.releases();
    return;
  }
  settle();
  free_.push(i);
}

void Crew::settle() {
  con_.settle();
  give_back_waiting();
}

void Crew::give_back_waiting() {
  for (int k = 0; k < waiting_count_; ++k) free_.push(waiting_[k]);
  waiting_count_ = 0;
}

void CrewDeleter::operator()(Crew* c) const { delete c; }

bool crew_fits(const Context& ctx) {
  const ConvDef& def = ctx.def;
  // The units of rejected records go to a bad file from this thread only.
  if (ctx.bad != nullptr || !ctx.out_fp.is_open() || ctx.out_fp.whole_pieces() ||
      !ctx.txt_fp.is_open() || !ctx.fs.is_regular(ctx.txt_fp.handle()))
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
