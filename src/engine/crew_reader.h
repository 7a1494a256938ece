// The crew's reading, in a thread of its own: the text file read as the
// conversion loop would read it, cut into parts that each begin where a
// conversion may begin, each put into a free slot and handed on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/crew_part.h"
#include "engine/crew_queue.h"

namespace lumo {

class PartReader {
 public:
  // bytes: the text a part takes at first; block: the bytes read at a time.
  PartReader(const Context& ctx, std::size_t bytes, std::size_t block);
  // The room a part's bytes need in a slot.
  std::size_t input_room() const { return CARRY_MAX + window(); }
  // Puts the next part into slot s, reading a block of the file first
  // when the one before is all handed out.
  void next(const Context& ctx, Slot& s);
  // The parts that follow are cut to fill about half of a slot's room, as
  // far as slot s, written up to its part's byte `len`, tells.
  void fit(const Slot& s, std::size_t len);
  // Whether the last part was handed out.
  bool done() const { return read_all_ && !in_block_; }

 private:
  static constexpr std::size_t CARRY_MAX = 1 << 16;  // bytes a block hands on to the next
  static constexpr std::size_t LEAST = 1 << 10;      // the text of a part, at least
  static constexpr std::size_t MOST = 1 << 15;       // ... and at most
  // A block as read: lines up to a line feed, or whole records.
  struct Block {
    std::size_t len = 0;  // bytes of lines; of records, records * lrl
    int64_t first_record = 0;
    End end = End::more;
    bool rest = false;    // the rest of the file, read by the main thread as it converts
    std::size_t cut = 0;  // bytes handed out as parts
    // Multi-line records: a part ends only before a record, and only after
    // the first record of the file began (the units before it leave their
    // items to it): at or past this offset.
    std::size_t open_from = 0;
  };
  void read_block(const Context& ctx);
  void read_lines(const Context& ctx);
  void read_records(const Context& ctx);
  // Where the part of the block from byte `from` on ends.
  std::size_t part_end(const Context& ctx, std::size_t from) const;
  // Multi-line records: from where in data (len bytes, at the start of a
  // unit) a part may end, for a part read up to there.
  std::size_t opening(const Context& ctx, const char* data, std::size_t len) const;
  // Where a part of lines p (n bytes, more behind them) can end.
  std::size_t lines_boundary(const Context& ctx, const char* p, std::size_t n,
                             std::size_t open_from) const;
  // The bytes a read asks for: a part's, and at least a record (of 1000
  // bytes at most, where the crew fits).
  std::size_t window() const { return read_ > 1000 ? read_ : 1000; }

  std::atomic<std::size_t> part_bytes_;  // set by the writing, read by the reading
  std::size_t read_;
  std::unique_ptr<char[]> data_;  // the block's bytes
  Block b_;
  bool in_block_ = false;  // the block is not all handed out
  FileSystem& fs_;
  FileHandle txt_h_;
  const char* carry_ = nullptr;
  std::size_t carry_len_ = 0;
  int64_t next_record_ = 0;
  bool read_all_ = false;
  bool begun_ = false;  // the first record of the file began in a part before
  int64_t parts_ = 0;   // handed out
};

// The reading thread: takes a free slot, puts the next part into it and
// hands it on, to the helpers (work) and, in the file's order, to the
// writing (read); the rest of a file with no place to cut it goes to the
// writing alone. It ends after the last part, or when the free queue is
// closed.
class ReaderThread {
 public:
  ReaderThread(const Context& ctx, PartReader& parts, std::unique_ptr<Slot>* slots,
               CrewQueue<int>& free, CrewQueue<int>& work, CrewQueue<int>& read)
      : ctx_(ctx), parts_(parts), slots_(slots), free_(free), work_(work), read_(read) {}
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;
  // Starts the thread; false when the system has none to give.
  bool start();
  void join();

 private:
  void run();

  const Context& ctx_;
  PartReader& parts_;
  std::unique_ptr<Slot>* slots_;
  CrewQueue<int>& free_;
  CrewQueue<int>& work_;
  CrewQueue<int>& read_;
  std::thread thread_;
};

}  // namespace lumo
