#include "platform/files.h"
#include "platform/signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumo {

namespace {

// Offset of the first line feed, CR or Ctrl-Z among the n bytes at p, or n.
std::size_t special_byte(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8('\x1a');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmpeq_epi8(v, eof));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\r' || p[i] == '\x1a') return i;
  return n;
}

FileId id_of(const struct stat& st) {
  FileId id;
  id.valid = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  return id;
}

}  // namespace

FileId file_id(const char* path, MemFs* fs) {
  if (fs != nullptr) {
    FileId id;
    id.ino = fs->index_of(fs->find(path));
    id.valid = id.ino != 0;
    return id;
  }
  struct stat st;
  if (::stat(path, &st) != 0) return {};
  return id_of(st);
}

bool TextReader::open(const char* path, MemFs* fs) {
  close();
  if (fs != nullptr) {
    MemFs::File* f = fs->find(path);
    if (f == nullptr || f->is_dir) return false;
    open_memory(f->data.data(), f->data.size());
    id_ = file_id(path, fs);
    return true;
  }
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  id_ = id_of(st);
  ended_ = error_ = false;
  pos_ = end_ = 0;
  return true;
}

void TextReader::open_memory(const char* data, std::size_t len) {
  close();
  // Memory input goes through the same buffer: fill() copies it in blocks.
  mem_ = data;
  end_ = pos_ = 0;
  ended_ = error_ = false;
  mem_len_ = len;
  mem_off_ = 0;
}

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  mem_ = nullptr;
  id_ = {};
}

// Moves the unread bytes to the front and reads more behind them; false when
// nothing more came.
bool TextReader::fill() {
  if (ended_) return false;
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  std::size_t room = sizeof buf_ - end_;
  if (mem_ != nullptr) {
    std::size_t n = mem_len_ - mem_off_;
    if (n > room) n = room;
    std::memcpy(buf_ + end_, mem_ + mem_off_, n);
    mem_off_ += n;
    end_ += n;
    if (n == 0) ended_ = true;
    return n > 0;
  }
  for (;;) {
    ssize_t r = ::read(fd_, buf_ + end_, room);
    if (r < 0 && errno == EINTR) {
      if (stop_requested) return false;  // the run is ending
      continue;
    }
    if (r < 0) error_ = true;
    if (r <= 0) {
      ended_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(r);
    return true;
  }
}

int TextReader::read_line(char* dst, int cap) {
  int n = 0;
  const int max = cap - 1;
  while (n < max) {
    if (pos_ == end_ && !fill()) break;
    // The bytes up to the next line feed, CR or Ctrl-Z go over as they are.
    std::size_t avail = end_ - pos_;
    std::size_t want = static_cast<std::size_t>(max - n);
    if (want > avail) want = avail;
    const char* p = buf_ + pos_;
    const std::size_t run = special_byte(p, want);
    const bool at_lf = run < want && p[run] == '\n';
    std::memcpy(dst + n, p, run);
    n += static_cast<int>(run);
    pos_ += run;
    if (at_lf) {
      ++pos_;
      dst[n++] = '\n';
      break;
    }
    if (n == max || pos_ == end_) continue;
    const char c = buf_[pos_];
    if (c == '\x1a') {
      ended_ = true;
      end_ = pos_;
      break;
    }
    // A CR: a CR LF pair is one line end; a lone CR is data.
    if (pos_ + 1 == end_) fill();
    if (pos_ + 1 < end_ && buf_[pos_ + 1] == '\n') {
      pos_ += 2;
      dst[n++] = '\n';
      break;
    }
    ++pos_;
    dst[n++] = '\r';
  }
  if (n == 0) return error_ ? -1 : 0;
  dst[n] = '\0';
  return n;
}

void RecordReader::open_memory(const char* data, std::size_t len) {
  close();
  mem_ = data;
  mem_len_ = len;
}

void RecordReader::close() {
  // The descriptor belongs to whoever attached it.
  fd_ = -1;
  mem_ = nullptr;
  win_len_ = 0;
}

int64_t RecordReader::size() const {
  if (mem_ != nullptr) return static_cast<int64_t>(mem_len_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int RecordReader::read_at(int64_t off, char* dst, int n) {
  if (off < 0 || n < 0) return -1;
  const std::size_t want = static_cast<std::size_t>(n);
  if (mem_ != nullptr) {
    std::size_t o = static_cast<std::size_t>(off);
    if (o >= mem_len_) return 0;
    std::size_t k = mem_len_ - o < want ? mem_len_ - o : want;
    std::memcpy(dst, mem_ + o, k);
    return static_cast<int>(k);
  }
  // Records are read in order: serve them from a window of the file.
  if (off < win_off_ || off + n > win_off_ + static_cast<int64_t>(win_len_)) {
    win_off_ = off;
    win_len_ = 0;
    for (;;) {
      ssize_t r = ::pread(fd_, buf_, sizeof buf_, off);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      win_len_ = static_cast<std::size_t>(r);
      break;
    }
  }
  std::size_t start = static_cast<std::size_t>(off - win_off_);
  std::size_t k = win_len_ > start ? win_len_ - start : 0;
  if (k > want) k = want;
  std::memcpy(dst, buf_ + start, k);
  return static_cast<int>(k);
}

bool TextWriter::open(const char* path, int flags, MemFs* fs) {
  close();
  if (fs != nullptr) {
    MemFs::File* f = fs->find(path);
    if (f != nullptr && f->is_dir) return false;
    if (f == nullptr) f = &fs->add(path);
    if (flags & O_TRUNC) f->data.clear();
    sink_ = &f->data;
    fs_ = fs;
    failed_ = false;
    len_ = 0;
    return true;
  }
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  failed_ = false;
  len_ = 0;
  return fd_ >= 0;
}

void TextWriter::put(const char* p, std::size_t n) {
  while (n > 0) {
    // Copy up to the next line feed in one piece.
    const void* lf = std::memchr(p, '\n', n);
    std::size_t run = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
    while (run > 0) {
      if (len_ == sizeof buf_) flush();
      std::size_t k = sizeof buf_ - len_ < run ? sizeof buf_ - len_ : run;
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
  const char* p = buf_;
  std::size_t n = len_;
  len_ = 0;
  if (sink_ != nullptr) {
    if (n > 0 && fs_->full) failed_ = true;
    if (!failed_) sink_->append(p, n);
    return !failed_;
  }
  while (n > 0 && !failed_) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      break;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return !failed_;
}

bool TextWriter::close() {
  if (sink_ != nullptr) {
    flush();
    sink_ = nullptr;
    return !failed_;
  }
  if (fd_ < 0) return !failed_;
  flush();
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
}

}  // namespace lumo
