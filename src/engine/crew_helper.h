// A helper thread of the crew: takes slots from the work queue, converts
// their parts into them and hands them back on the done queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/crew_part.h"
#include "engine/crew_queue.h"

namespace lumo {

class Helper {
 public:
  // counter_len: the length of the writing's counter line, as it publishes
  // it.
  Helper(const Context& main, std::unique_ptr<Slot>* slots, CrewQueue<int>& work,
         CrewQueue<int>& done, const std::atomic<uint32_t>& counter_len);
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  // Starts the thread; false when the system has none to give.
  bool start();
  // Waits for the thread, once the work queue is closed.
  void join();
  // Before the conversion: what the run compiled for it, and the modes of
  // its console (on a terminal or a translating one the helper's console
  // keeps the calls, which the writing makes on the run's). Where the
  // writing takes the bytes as they are and the screen is on, each unit
  // leaves room for its counter line before its own bytes.
  void prepare(const Context& main) {
    con_.record_like(main.con);
    cv_.prepare(main);
    counter_room_ = !main.con.slow_way() && main.run.show_screen && !main.run.quiet;
  }

 private:
  void run();
  void convert(Slot& s);
  // Converts the part in s; later: its regions drawn at its end. False when
  // that could not be.
  bool convert_into(Slot& s, bool later);
  // The regions of a part converted with them drawn later, drawn.
  bool draw_later(Slot& s);

  SlotConsole sink_;
  Console con_;
  Converter cv_;
  std::unique_ptr<Slot>* slots_;
  CrewQueue<int>& work_;
  CrewQueue<int>& done_;
  const std::atomic<uint32_t>& counter_len_;
  bool counter_room_ = false;
  // What it converts a part into before that goes to the slot whole.
  std::unique_ptr<char[]> q8_;
  std::unique_ptr<Mark[]> mark_;
  int64_t keeps_;  // tests: the part never handed back
  std::thread thread_;
};

}  // namespace lumo
