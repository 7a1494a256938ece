// The text-mode reader, the record reader and the text-mode writer, over
// whichever file system opened their file.
#include "platform/files.h"
#include "platform/bytes.h"
#include "platform/line_search.h"

#include <cstring>

namespace lumo {

bool TextReader::open(FileSystem& fs, const char* path) {
  close();
  FileHandle h = NO_FILE;
  FileId id;
  if (!fs.open_read(path, h, id)) return false;
  fs_ = &fs;
  h_ = h;
  id_ = id;
  ended_ = error_ = false;
  pos_ = end_ = 0;
  return true;
}

void TextReader::close() {
  if (h_ != NO_FILE) fs_->close(h_);
  h_ = NO_FILE;
  id_ = {};
}

bool TextReader::would_wait() const {
  return pos_ == end_ && h_ != NO_FILE && !ended_ && fs_->would_wait(h_);
}

// Moves the unread bytes to the front and reads more behind them; false when
// nothing more came.
bool TextReader::fill() {
  if (ended_) return false;
  if (h_ == NO_FILE) {
    ended_ = error_ = true;
    return false;
  }
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const int64_t r = fs_->read(h_, buf_ + end_, sizeof buf_ - end_);
  if (r == READ_STOPPED) return false;  // the run is ending
  if (r < 0) error_ = true;
  if (r <= 0) {
    ended_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(r);
  return true;
}

int TextReader::read_line_apart(char* dst, int cap, int* text_len) {
  int n = 0;
  int nul = -1;  // where the first NUL byte went
  const int max = cap - 1;
  while (n < max) {
    if (pos_ == end_ && !fill()) break;
    // The bytes up to the next line feed, CR, Ctrl-Z or NUL go over as they are.
    std::size_t avail = end_ - pos_;
    std::size_t want = static_cast<std::size_t>(max - n);
    if (want > avail) want = avail;
    const char* p = buf_ + pos_;
    const std::size_t run = copy_to_stop(p, want, dst + n);
    n += static_cast<int>(run);
    pos_ += run;
    if (run == want) continue;
    const char c = buf_[pos_];
    if (c == '\n') {
      ++pos_;
      dst[n++] = '\n';
      break;
    }
    if (c == '\0') {
      // Data like any other byte; only the line's text ends there.
      if (nul < 0) nul = n;
      ++pos_;
      dst[n++] = '\0';
      continue;
    }
    if (c == '\x1a') {
      ended_ = true;
      end_ = pos_;
      break;
    }
    // A CR: a CR LF pair is one line end; a lone CR is data.
    if (pos_ + 1 == end_) fill();
    if (pos_ + 1 < end_ && buf_[pos_ + 1] == '\n') {
      pos_ += 2;
      crlf_ = true;
      dst[n++] = '\n';
      break;
    }
    ++pos_;
    dst[n++] = '\r';
  }
  // A read error belongs to the line it cut: none of it is delivered.
  if (error_) return -1;
  if (n == 0) return 0;
  dst[n] = '\0';
  if (text_len != nullptr) *text_len = nul < 0 ? n : nul;
  return n;
}

void RecordReader::attach(FileSystem& fs, FileHandle h) {
  close();
  fs_ = &fs;
  h_ = h;
}

void RecordReader::close() {
  // The file belongs to whoever opened it.
  h_ = NO_FILE;
  win_off_ = 0;
  win_len_ = 0;
}

int64_t RecordReader::size() const { return h_ == NO_FILE ? -1 : fs_->size(h_); }

int RecordReader::read_at_apart(int64_t off, char* dst, int n) {
  if (off < 0 || n < 0) return -1;
  const std::size_t want = static_cast<std::size_t>(n);
  // Records are read in order: serve them from a window of the file.
  if (off < win_off_ || off + n > win_off_ + static_cast<int64_t>(win_len_)) {
    win_off_ = off;
    win_len_ = 0;
    const int64_t r = fs_->read_at_whole(h_, off, buf_, sizeof buf_);
    if (r < 0) return -1;
    win_len_ = static_cast<std::size_t>(r);
  }
  std::size_t start = static_cast<std::size_t>(off - win_off_);
  std::size_t k = win_len_ > start ? win_len_ - start : 0;
  if (k > want) k = want;
  std::memcpy(dst, buf_ + start, k);
  return static_cast<int>(k);
}

void TextWriter::start_over() {
  close();
  failed_ = stopped_ = from_start_ = false;
  taker_ = nullptr;
  records_out_ = out_ = whole_ = 0;
  inner_ = 0;
  len_ = 0;
  buf_ = own_;
  cap_ = FIRST_BLOCK;
  pieces_ = false;
}

void TextWriter::capture(char* area, std::size_t cap) {
  if (h_ != NO_FILE) close();
  fs_ = nullptr;
  failed_ = stopped_ = false;
  inner_ = 0;
  buf_ = area;
  cap_ = cap;
  len_ = 0;
}

bool TextWriter::open(FileSystem& fs, const char* path, WriteStart start) {
  start_over();
  FileHandle h = NO_FILE;
  if (!fs.open_write(path, start, h)) return false;
  fs_ = &fs;
  h_ = h;
  from_start_ = start == WriteStart::empty;
  return true;
}

ExclusiveOpen TextWriter::open_exclusive(FileSystem& fs, const char* path) {
  start_over();
  FileHandle h = NO_FILE;
  std::size_t whole = 0;
  const ExclusiveOpen got = fs.open_exclusive(path, h, whole);
  if (got != ExclusiveOpen::ok) return got;
  fs_ = &fs;
  h_ = h;
  from_start_ = true;
  // Into a pipe, records go in pieces that a stop never cuts in two.
  pieces_ = whole > 0 && whole < FIRST_BLOCK;
  if (pieces_) cap_ = whole;
  return got;
}

void TextWriter::put(const char* p, std::size_t n) {
  while (n > 0) {
    // Copy up to the next line feed in one piece.
    const void* lf = std::memchr(p, '\n', n);
    std::size_t run = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
    while (run > 0) {
      if (len_ >= cap_) flush();
      std::size_t k = cap_ - len_ < run ? cap_ - len_ : run;
      std::memcpy(buf_ + len_, p, k);
      len_ += k;
      p += k;
      n -= k;
      run -= k;
    }
    if (lf) {
      put('\n');
      ++p;
      --n;
    }
  }
}

bool TextWriter::flush() {
  const std::size_t n = len_;
  const std::size_t inner = inner_;
  len_ = 0;
  inner_ = 0;
  // The first records reach a file soon; the blocks after them grow to
  // the whole buffer.
  if (!pieces_ && fs_ != nullptr && cap_ < sizeof own_)
    cap_ = cap_ < sizeof own_ / 2 ? cap_ * 2 : sizeof own_;
  if (taker_ != nullptr) {
    if (n > 0) buf_ = taker_->take(buf_, n, inner);
    return !failed_;
  }
  return write_block(buf_, n, inner);
}

void TextWriter::hand_blocks_to(BlockTaker* t) {
  taker_ = t;
  if (t != nullptr || buf_ == own_) return;
  // What was gathered in the taker's block moves home.
  std::memmove(own_, buf_, len_);
  buf_ = own_;
}

bool TextWriter::write_block(const char* p, std::size_t n, std::size_t inner) {
  if (n == 0 || failed_ || stopped_) return !failed_;
  if (fs_ == nullptr) {  // gathering in memory: these records are lost
    failed_ = true;
    return false;
  }
  // A write that a requested stop ended is no failure; nothing more goes
  // out after it, so the file keeps the whole records it has.
  std::size_t done = 0;
  const Wrote w = fs_->write_out(h_, p, n, done);
  if (done > n) done = n;
  const int64_t start = out_;
  out_ += static_cast<int64_t>(done);
  if (w == Wrote::all) {
    records_out_ += static_cast<int64_t>(count_byte(p, n, '\n')) - static_cast<int64_t>(inner);
    whole_ = out_;
    return true;
  }
  // Part of the block went out: its records end where its last line ends,
  // unless a record holds line feeds of its own; then where they end is not
  // known, and the block is taken back whole.
  std::size_t keep = 0;
  if (inner == 0) {
    keep = done;
    while (keep > 0 && p[keep - 1] != '\n') --keep;
    records_out_ += static_cast<int64_t>(count_byte(p, keep, '\n'));
  }
  whole_ = start + static_cast<int64_t>(keep);
  (w == Wrote::stopped ? stopped_ : failed_) = true;
  cut_back();
  return !failed_;
}

void TextWriter::cut_back() {
  // Into a pipe no byte can be taken back: its records go in whole pieces.
  if (out_ == whole_ || !from_start_ || !fs_->is_regular(h_)) return;
  if (fs_->truncate(h_, whole_))
    out_ = whole_;
  else
    failed_ = true;
}

bool TextWriter::close() {
  if (h_ == NO_FILE) return !failed_;
  flush();
  if (!fs_->close(h_)) failed_ = true;
  h_ = NO_FILE;
  return !failed_;
}

}  // namespace lumo
