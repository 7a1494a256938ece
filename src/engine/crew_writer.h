// The crew's writing stage, in the main thread: the parts in the file's
// order, each written from what a helper made of it, or converted here,
// straight to the console and the Q8 file. It counts, shows each unit's
// counter line, and tells a fault where the conversion loop tells it.
#pragma once

#include <cstdint>

#include "engine/counter_line.h"
#include "engine/crew_part.h"

namespace lumo {

enum class Outcome : uint8_t { go_on, ok, failed, interrupted };

class PartWriter {
 public:
  // here: the main thread's own converter, whose console is ctx's.
  PartWriter(Context& ctx, CounterLine& counter, Counts& n, Converter& here, FileSystem& fs,
             FileHandle txt_h);
  // Writes what a helper made of slot s, all of it (whole) or up to where
  // it stopped (short_of_room). go_on while the run goes on. The counter
  // lines are laid into the room the helper left for them. Its console
  // bytes may be held by the console where they lie (Console::holds()):
  // the slot is not changed until they went out or the console settled.
  Outcome write(Slot& s);
  // Converts part here, as a helper would, every step written at once.
  Outcome convert_here(const Part& part);
  // Whether what a helper made of a part can be written: the monitor rows
  // it took as cut before the part were.
  bool usable(const Slot& s) const;
  // A unit is under way: its counter line was shown, its end was not
  // written yet (a part that began it ended).
  bool mid_unit() const { return mid_unit_; }
  // The length of the counter line as last shown.
  std::size_t counter_length() const { return counter_.length(); }
  // After the last part was written: the run's outcome.
  Outcome at_end() const {
    return !final_seen_ && stop_requested ? Outcome::interrupted : Outcome::ok;
  }

 private:
  class Direct;
  class Q8Out;
  // The steps both ways share.
  void show_counter();
  // Q8 bytes of records that asked for `need` bytes of room and hold
  // `inner` line feeds of their own.
  void record(const char* p, std::size_t len, std::size_t need, std::size_t inner);
  Outcome read_error();
  // A step's counts, and whether a unit is under way after it.
  void count_step(uint8_t flags, int written, int errors);
  // On a terminal: whether slot s can be shown by its regions' latest
  // contents (its helper showed nothing but regions, and no step of it ends
  // the run), and that way of writing it.
  bool latest_only(const Slot& s) const;
  Outcome write_latest(const Slot& s);
  // The latest content of each region in the slot's console records up to
  // byte upto, with the counter line (when counted) shown at byte
  // counter_at with the counts `shown`, in the order in which they were
  // written last.
  void draw_latest(const Slot& s, std::size_t upto, bool counted, std::size_t counter_at,
                   const Counts& shown);
  // After a step's console bytes: whether the run goes on.
  Outcome step_ends(uint8_t flags, int written, int errors);
  // The units from mark i on that show nothing but their counter line
  // (their steps end at byte `at` of the console bytes), written up to one
  // that does not, a stop, or a failed Q8 write. Returns the mark after the
  // last written.
  int write_plain(const Slot& s, int i, uint32_t at, Q8Out& q8, std::size_t& q8_at);
  // write_plain where the lines are shown and nothing is held: laid
  // straight into the console's buffer.
  int lay_plain(const Slot& s, int i, uint32_t at, Q8Out& q8, std::size_t& q8_at);
  // The units from mark i on that show a step of their own each, their
  // counter lines laid into the room before them (step_at: where the
  // room of mark i begins, moved on to the end of the last laid), up to
  // one whose line does not fit its room exactly, a stop, or a failed Q8
  // write. Returns the mark after the last laid.
  int lay_counters(Slot& s, int i, std::size_t& step_at, Q8Out& q8, std::size_t& q8_at);
  // The end of step m of such a run, whose counts are kept in c (not in n_,
  // which to the compiler any byte of a line laid out could be): its Q8
  // lines handed on, its counts added. False when a Q8 write failed.
  bool run_step(const Mark& m, Counts& c, Q8Out& q8, std::size_t& q8_at);
  // After such a run: its counts, and no unit under way where a step ran.
  void run_ends(const Counts& c, bool stepped) {
    n_ = c;
    if (stepped) mid_unit_ = false;
  }

  Context& ctx_;
  CounterLine& counter_;
  Counts& n_;
  Converter& here_;
  FileSystem& fs_;
  FileHandle txt_h_;
  uint32_t rows_ = 0;      // the monitor rows the definition has
  uint32_t cut_rows_ = 0;  // the monitor rows whose item was ever cut, as far as written
  bool final_seen_ = false;
  bool mid_unit_ = false;
  char q8_[Slot::Q8_CAP];  // the Q8 lines of a step converted here
};

}  // namespace lumo
