// A helper thread of the crew: takes slots from the work queue, converts
// their parts into them and hands them back on the done queue.
#pragma once

#include <memory>
#include <thread>

#include "engine/crew_part.h"
#include "engine/crew_queue.h"

namespace lumo {

class Helper {
 public:
  Helper(const Context& main, std::unique_ptr<Slot>* slots, CrewQueue<int>& work,
         CrewQueue<int>& done);
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  // Starts the thread; false when the system has none to give.
  bool start();
  // Waits for the thread, once the work queue is closed.
  void join();
  // Before the conversion: what the run compiled for it, and the modes of
  // its console (on a terminal or a translating one the helper's console
  // keeps the calls, which the writing makes on the run's).
  void prepare(const Context& main) {
    con_.record_like(main.con);
    cv_.prepare(main);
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
  // What it converts a part into before that goes to the slot whole.
  std::unique_ptr<char[]> q8_;
  std::unique_ptr<Mark[]> mark_;
  int64_t keeps_;  // tests: the part never handed back
  std::thread thread_;
};

}  // namespace lumo
