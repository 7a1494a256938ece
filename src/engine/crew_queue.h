// The one hand-off between the crew's threads: a bounded queue of small
// values (the numbers of slots), made before the conversion. A wait ends
// when a value comes, when the queue is closed, at a deadline, or, for a
// waiter that heeds it, when a stop is requested (a signal handler cannot
// wake a waiter, so a waiter looks at the request every few milliseconds).
// Waking a sleeping waiter costs the one who pushes more than it costs the
// waiter to look again now and then: a queue made with `nap` wakes nobody,
// and its waiters look again after each nap.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace lumo {

using CrewClock = std::chrono::steady_clock;

enum class Wait { got, closed, stopped, timed_out };

template <class T>
class CrewQueue {
 public:
  // nap: zero for a queue whose pushes wake a sleeping waiter.
  CrewQueue(std::size_t cap, std::chrono::microseconds nap)
      : cap_(cap), nap_(nap), ring_(new T[cap]) {}
  CrewQueue(const CrewQueue&) = delete;
  CrewQueue& operator=(const CrewQueue&) = delete;

  // Adds v; false when the queue is closed. The crew never has more values
  // out than a queue holds, so a push never waits.
  bool push(T v) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_ || count_ == cap_) return false;
      ring_[(head_ + count_) % cap_] = v;
      ++count_;
      ready_.store(count_, std::memory_order_release);
    }
    if (nap_.count() == 0) cv_.notify_one();
    return true;
  }

  // Takes the oldest value into v. stop: the stop request to heed, or
  // nullptr for a waiter that must not give up on it. A value mostly comes
  // within microseconds: the waiter looks for `look` before it sleeps.
  Wait pop(T& v, const std::atomic<int>* stop, CrewClock::time_point deadline,
           std::chrono::microseconds look) {
    // While it looks, a waiter takes the lock only when it is free: one
    // who blocks on it would have to be woken by the one who has it.
    const auto until = CrewClock::now() + look;
    for (int i = 1; !closed_flag_.load(std::memory_order_acquire); ++i) {
      if (ready_.load(std::memory_order_acquire) > 0 && mutex_.try_lock()) {
        std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
        if (take(v)) return Wait::got;
      }
      if (i % 64 == 0 && CrewClock::now() >= until) break;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (take(v)) return Wait::got;
      if (closed_) return Wait::closed;
      if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) return Wait::stopped;
      const auto now = CrewClock::now();
      if (now >= deadline) return Wait::timed_out;
      const CrewClock::duration slice =
          nap_.count() > 0 ? CrewClock::duration(nap_) : std::chrono::milliseconds(5);
      cv_.wait_for(lock, deadline - now < slice ? deadline - now : slice);
    }
  }

  // No more values: every waiter, now and later, gets closed.
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      closed_flag_.store(true, std::memory_order_release);
    }
    cv_.notify_all();
  }

 private:
  // The oldest value into v, under the lock; false when there is none.
  bool take(T& v) {
    if (count_ == 0) return false;
    v = ring_[head_];
    head_ = (head_ + 1) % cap_;
    --count_;
    ready_.store(count_, std::memory_order_release);
    return true;
  }

  const std::size_t cap_;
  const std::chrono::microseconds nap_;
  std::unique_ptr<T[]> ring_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool closed_ = false;
  // For the look before sleeping, without the lock.
  std::atomic<std::size_t> ready_{0};
  std::atomic<bool> closed_flag_{false};
};

// Starts a crew thread that runs body; false when the system has no thread
// to give.
template <class Body>
bool start_crew_thread(std::thread& t, Body body) {
  try {
    t = std::thread(body);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace lumo
