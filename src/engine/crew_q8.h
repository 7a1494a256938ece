// The crew's Q8 writing, in a thread of its own: the blocks of Q8 lines
// that the main thread gathers are written to the Q8 file here, one after
// the other, while the main thread gathers the next one.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>

#include "engine/crew_queue.h"
#include "platform/files.h"

namespace lumo {

// Two blocks take turns: the main thread gathers records in one while this
// thread writes the other. A block handed over is written after the one
// before it; the main thread's next block is the other one, once written.
// While the thread runs, the Q8 writer's counts and its cut-back after a
// failed write are made here; the main thread asks only whether a write
// failed or stopped, and so learns of a failure at a later unit than the
// one whose record filled the block (the message, the status and the
// file's records stay those of the run without helpers).
class Q8Thread final : public BlockTaker {
 public:
  // Makes the second block, before the conversion.
  Q8Thread();
  Q8Thread(const Q8Thread&) = delete;
  Q8Thread& operator=(const Q8Thread&) = delete;
  ~Q8Thread() override { stop(); }
  // Starts the thread, which waits for blocks; false when the system has
  // no thread to give.
  bool start();
  // Hands the blocks of out (the run's Q8 writer, open on a file on a
  // disk) to the thread, until finish().
  void attach(TextWriter& out);
  char* take(char* block, std::size_t n, std::size_t inner) override;
  // Waits until every block taken is written; out writes its blocks itself
  // again.
  void finish();
  // Ends the thread (after finish()).
  void stop();

 private:
  void run();
  // The block written and given back by the thread; -1 once it has ended.
  int written_block();

  struct Block {
    char* p = nullptr;
    std::size_t n = 0;
    std::size_t inner = 0;
  };
  TextWriter* out_ = nullptr;
  std::unique_ptr<char[]> second_;
  Block block_[2];
  CrewQueue<int> full_;   // blocks to write, in turn
  CrewQueue<int> empty_;  // blocks written
  std::thread thread_;
  bool started_ = false;
  bool attached_ = false;
};

}  // namespace lumo
