// The crew's Q8 writing thread.
#include "engine/crew_q8.h"

#include "platform/threads.h"

namespace lumo {

namespace {

// The waits for a block: the main thread's for one written (a block of a
// file on a disk takes a millisecond or so), the thread's for one to write.
constexpr std::chrono::microseconds LOOK(50);
constexpr std::chrono::seconds SLICE(1);

}  // namespace

Q8Thread::Q8Thread()
    : second_(new char[TextWriter::BUFFER]),
      full_(2, std::chrono::microseconds(0)),
      empty_(2, std::chrono::microseconds(0)) {}

bool Q8Thread::start() {
  started_ = start_crew_thread(thread_, [this] { run(); });
  return started_;
}

void Q8Thread::attach(TextWriter& out) {
  if (!started_) return;
  out_ = &out;
  // The main thread gathers in the writer's own block; the second is free.
  block_[0].p = out.block();
  block_[1].p = second_.get();
  empty_.push(1);
  attached_ = true;
  out.hand_blocks_to(this);
}

void Q8Thread::run() {
  keep_signals_off_this_thread();
  // A stop is not heeded here: the main thread waits for the blocks it
  // handed over. The file is a file on a disk, whose writes end as its file
  // system lets them (no signal reaches this thread).
  for (;;) {
    int i = 0;
    const Wait w = full_.pop(i, nullptr, CrewClock::now() + SLICE, LOOK);
    if (w == Wait::closed) return;
    if (w != Wait::got) continue;
    const Block& b = block_[i];
    out_->write_block(b.p, b.n, b.inner);
    if (!empty_.push(i)) return;
  }
}

int Q8Thread::written_block() {
  for (;;) {
    int j = 0;
    // The write of the block before ends (a file on a disk): the main
    // thread does not give up on it, also after a stop.
    const Wait w = empty_.pop(j, nullptr, CrewClock::now() + SLICE, LOOK);
    if (w == Wait::got) return j;
    if (w == Wait::closed) return -1;
  }
}

char* Q8Thread::take(char* block, std::size_t n, std::size_t inner) {
  const int i = block == block_[0].p ? 0 : 1;
  block_[i].n = n;
  block_[i].inner = inner;
  if (!full_.push(i)) {
    out_->write_block(block, n, inner);  // the thread has ended
    return block;
  }
  // The queues are closed only by stop(), on this thread: a block comes.
  const int j = written_block();
  return block_[j >= 0 ? j : i].p;
}

void Q8Thread::finish() {
  if (!attached_) return;
  attached_ = false;
  // The block the main thread does not hold comes back once written.
  (void)written_block();
  out_->hand_blocks_to(nullptr);
}

void Q8Thread::stop() {
  finish();
  if (!started_) return;
  started_ = false;
  full_.close();
  empty_.close();
  thread_.join();
}

}  // namespace lumo
