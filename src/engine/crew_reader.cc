// The crew's reading: parts of the text file, read in a thread of its own.
#include "engine/crew_reader.h"

#include <cstdint>
#include <cstring>

#include "platform/threads.h"

namespace lumo {

namespace {

// The unit that begins at p (n bytes known, more behind them): whether the
// first record selector takes it; -1 when the bytes known cannot tell.
int takes_record(const RecSel& sel, const char* p, std::size_t n) {
  // The unit's text: up to its line end, its first NUL or 999 bytes.
  std::size_t k = 0;
  std::size_t text = SIZE_MAX;
  while (k < 999) {
    if (k == n) return -1;
    const char c = p[k];
    if (c == '\n') break;
    if (c == '\r') {
      if (k + 1 == n) return -1;
      if (p[k + 1] == '\n') break;
    }
    if (c == '\0' && text == SIZE_MAX) text = k;
    ++k;
  }
  if (text == SIZE_MAX) text = k;
  return rc_match(p, static_cast<int>(text), sel) ? 1 : 0;
}

// Whether the record at p (lrl bytes) begins a record.
bool record_begins(const ConvDef& def, const char* p) {
  char unit[1002];
  std::memcpy(unit, p, static_cast<std::size_t>(def.sw.lrl));
  return rc_match(unit, end_record_unit(unit, def.sw.lrl), def.rec_sel[0]);
}

}  // namespace

PartReader::PartReader(const Context& ctx, std::size_t bytes, std::size_t block)
    : part_bytes_(bytes),
      read_(block),
      data_(new char[CARRY_MAX + (block > 1000 ? block : 1000)]),
      fs_(ctx.fs),
      txt_h_(ctx.txt_fp.handle()) {}

void PartReader::next(const Context& ctx, Slot& s) {
  if (!in_block_) read_block(ctx);
  Part& part = s.part;
  part = Part{};
  part.number = parts_++;
  part.first = part.number == 0;
  const std::size_t from = b_.cut;
  const std::size_t to = part_end(ctx, from);
  std::memcpy(s.in.get(), data_.get() + from, to - from);
  part.data = s.in.get();
  part.len = to - from;
  part.end = to == b_.len ? b_.end : End::more;
  part.rest = b_.rest;
  part.first_record = b_.first_record;
  if (ctx.def.sw.dam)
    part.first_record += static_cast<int64_t>(from / static_cast<std::size_t>(ctx.def.sw.lrl));
  b_.cut = to;
  in_block_ = to < b_.len;
}

void PartReader::fit(const Slot& s, std::size_t len) {
  if (len < LEAST) return;  // too little to tell
  std::size_t bytes = MOST;
  auto fill = [&](std::size_t used, std::size_t soft) {
    if (used > 0 && len * (soft / 2) / used < bytes) bytes = len * (soft / 2) / used;
  };
  fill(s.con_len, Slot::CON_SOFT);
  fill(s.q8_len, Slot::Q8_SOFT);
  fill(static_cast<std::size_t>(s.marks), Slot::MARKS_SOFT);
  part_bytes_.store(bytes < LEAST ? LEAST : bytes, std::memory_order_relaxed);
}

void PartReader::read_block(const Context& ctx) {
  b_ = Block{};
  in_block_ = true;
  if (ctx.def.sw.dam)
    read_records(ctx);
  else
    read_lines(ctx);
}

std::size_t PartReader::part_end(const Context& ctx, std::size_t from) const {
  const ConvDef& def = ctx.def;
  const char* const data = data_.get();
  const std::size_t bytes = part_bytes_.load(std::memory_order_relaxed);
  if (b_.rest || b_.len - from <= bytes || b_.open_from >= b_.len) return b_.len;
  const std::size_t least = from + bytes > b_.open_from ? from + bytes : b_.open_from;
  if (def.sw.dam) {
    const auto lrl = static_cast<std::size_t>(def.sw.lrl);
    std::size_t at = from + (bytes / lrl + 1) * lrl;
    if (!def.sw.multi) return at < b_.len ? at : b_.len;
    while (at < least) at += lrl;
    for (; at < b_.len; at += lrl)
      if (record_begins(def, data + at)) return at;
    return b_.len;
  }
  // After the first line feed from there on (that a line beginning a
  // record follows, for multi-line records).
  for (std::size_t at = least; at < b_.len; ++at) {
    const void* lf = std::memchr(data + at, '\n', b_.len - at);
    if (lf == nullptr) return b_.len;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
    if (at == b_.len) return b_.len;
    if (!def.sw.multi || takes_record(def.rec_sel[0], data + at, b_.len - at) == 1) return at;
    --at;
  }
  return b_.len;
}

// Reads text after what the block before handed on, a block at a time,
// until the block can end at the end of a line (before a line that begins a
// record, for multi-line records), or the text ends.
void PartReader::read_lines(const Context& ctx) {
  char* const data = data_.get();
  Block& b = b_;
  if (carry_len_ > 0) std::memmove(data, carry_, carry_len_);
  std::size_t len = carry_len_;
  carry_len_ = 0;
  for (;;) {
    if (len > CARRY_MAX) {
      // No place to end it: the main thread converts the rest itself.
      b.len = len;
      b.rest = true;
      read_all_ = true;
      return;
    }
    const int64_t r = fs_.read(txt_h_, data + len, read_);
    End end = End::more;
    if (r == READ_STOPPED) {
      end = End::stopped;
    } else if (r < 0) {
      end = End::error;
    } else if (r == 0) {
      end = End::eof;
    } else {
      const auto got = static_cast<std::size_t>(r);
      // A Ctrl-Z ends the text: nothing after it is read.
      if (const void* z = std::memchr(data + len, 0x1a, got)) {
        len = static_cast<std::size_t>(static_cast<const char*>(z) - data);
        end = End::eof;
      } else {
        len += got;
      }
    }
    b.open_from = opening(ctx, data, len);
    if (end != End::more) {
      b.len = len;
      b.end = end;
      read_all_ = true;
      return;
    }
    const std::size_t at = lines_boundary(ctx, data, len, b.open_from);
    if (at > 0) {
      begun_ = begun_ || ctx.def.sw.multi;
      b.len = at;
      carry_ = data + at;
      carry_len_ = len - at;
      return;
    }
  }
}

std::size_t PartReader::opening(const Context& ctx, const char* data, std::size_t len) const {
  const ConvDef& def = ctx.def;
  if (!def.sw.multi || begun_) return 0;
  if (def.sw.dam) {
    const auto lrl = static_cast<std::size_t>(def.sw.lrl);
    for (std::size_t at = 0; at + lrl <= len; at += lrl)
      if (record_begins(def, data + at)) return at + 1;
    return SIZE_MAX;
  }
  for (std::size_t at = 0; at < len;) {
    const int takes = takes_record(def.rec_sel[0], data + at, len - at);
    if (takes < 0) break;
    if (takes == 1) return at + 1;
    const void* lf = std::memchr(data + at, '\n', len - at);
    if (lf == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
  }
  return SIZE_MAX;
}

// After the last line feed, or for multi-line records after the last line
// feed that a line beginning a record follows; 0 for nowhere.
std::size_t PartReader::lines_boundary(const Context& ctx, const char* p, std::size_t n,
                                       std::size_t open_from) const {
  const ConvDef& def = ctx.def;
  std::size_t end = n;
  while (end > 0 && end >= open_from) {
    std::size_t b = end;
    while (b > 0 && p[b - 1] != '\n') --b;
    if (b == 0 || b < open_from) return 0;
    if (!def.sw.multi) return b;
    if (b < n && takes_record(def.rec_sel[0], p + b, n - b) == 1) return b;
    end = b - 1;
  }
  return 0;
}

// Reads whole records after those the block before handed on, a window of
// the file at a time as the record reader reads them.
void PartReader::read_records(const Context& ctx) {
  char* const data = data_.get();
  Block& b = b_;
  const ConvDef& def = ctx.def;
  const auto lrl = static_cast<std::size_t>(def.sw.lrl);
  if (carry_len_ > 0) std::memmove(data, carry_, carry_len_);
  std::size_t len = carry_len_;
  carry_len_ = 0;
  b.first_record = next_record_ - static_cast<int64_t>(len / lrl);
  for (;;) {
    if (len > CARRY_MAX) {
      b.len = 0;
      b.rest = true;
      read_all_ = true;
      return;
    }
    End end = End::more;
    if (next_record_ >= ctx.run.fsiz) {
      end = End::eof;
    } else {
      const int64_t r = fs_.read_at_whole(txt_h_, next_record_ * def.sw.lrl, data + len, window());
      if (r == READ_STOPPED) {
        end = End::stopped;
      } else if (r < 0) {
        end = End::error;
      } else {
        int64_t k = r / def.sw.lrl;
        if (k > ctx.run.fsiz - next_record_) k = ctx.run.fsiz - next_record_;
        if (k == 0) {
          end = End::error;  // the record is cut short
        } else {
          next_record_ += k;
          len += static_cast<std::size_t>(k) * lrl;
          if (next_record_ == ctx.run.fsiz) end = End::eof;
        }
      }
    }
    b.open_from = opening(ctx, data, len);
    if (end != End::more || !def.sw.multi) {
      b.len = len;
      b.end = end;
      if (end != End::more) read_all_ = true;
      return;
    }
    // The last record that begins a record, but the first, ends the block.
    for (std::size_t at = len - lrl; at > 0 && at >= b.open_from; at -= lrl) {
      if (record_begins(def, data + at)) {
        begun_ = true;
        b.len = at;
        carry_ = data + at;
        carry_len_ = len - at;
        return;
      }
    }
  }
}

bool ReaderThread::start() {
  return start_crew_thread(thread_, [this] { run(); });
}

void ReaderThread::join() {
  if (thread_.joinable()) thread_.join();
}

void ReaderThread::run() {
  // The signals go to the main thread; reads of a file on a disk are not
  // cut short by them.
  keep_signals_off_this_thread();
  while (!parts_.done()) {
    int i = 0;
    const Wait w = free_.pop(i, nullptr, CrewClock::now() + std::chrono::seconds(1),
                             std::chrono::microseconds(50));
    if (w == Wait::closed) return;
    if (w != Wait::got) continue;
    Slot& s = *slots_[i];
    parts_.next(ctx_, s);
    if (!s.part.rest && !work_.push(i)) return;
    if (!read_.push(i)) return;
  }
}

}  // namespace lumo
