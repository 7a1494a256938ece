// File streams as the converter sees them: a text-mode line reader, a raw
// reader of fixed-length records, and a text-mode writer. All three are
// buffered and allocate nothing once opened.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memfs.h"

namespace lumo {

// Which file a name stands for, to tell two names of the same file apart.
struct FileId {
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool same(const FileId& o) const { return valid && o.valid && dev == o.dev && ino == o.ino; }
};

// Identity of the file at path; invalid when it does not exist. With fs, the
// name is looked up there instead of on the disk.
FileId file_id(const char* path, MemFs* fs = nullptr);

// Reads a file in text mode: a CR LF pair is delivered as one "\n", a lone
// CR as it is, and a Ctrl-Z byte (0x1A) ends the data.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader() { close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // False when the file is missing, unreadable or a directory.
  bool open(const char* path, MemFs* fs = nullptr);
  // Reads from memory instead of a file (tests, fuzzers); data must outlive
  // the reader.
  void open_memory(const char* data, std::size_t len);
  bool is_open() const { return fd_ >= 0 || mem_ != nullptr; }
  FileId id() const { return id_; }
  int fd() const { return fd_; }
  // True when the next line needs a read from the file.
  bool drained() const { return pos_ == end_; }
  void close();

  // Reads one line as fgets does: at most cap - 1 bytes, up to and including
  // the first "\n", then a NUL. A longer line comes in pieces. Returns the
  // number of bytes stored, 0 at the end of the data (dst untouched), -1 on a
  // read error.
  int read_line(char* dst, int cap);

 private:
  bool fill();

  int fd_ = -1;
  const char* mem_ = nullptr;
  std::size_t mem_len_ = 0;
  std::size_t mem_off_ = 0;
  FileId id_;
  bool ended_ = false;  // end of file, Ctrl-Z or a read error
  bool error_ = false;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  char buf_[1 << 16];
};

// Reads fixed-length records by byte offset, without any translation.
class RecordReader {
 public:
  RecordReader() = default;
  ~RecordReader() { close(); }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Takes over an open descriptor (the text file); reads by offset from then on.
  void attach(int fd) { fd_ = fd; }
  void open_memory(const char* data, std::size_t len);
  void close();
  // Size of the file in bytes; -1 when it cannot be told.
  int64_t size() const;
  // Reads n bytes at byte offset off into dst. Returns the bytes read (fewer
  // at the end of the file), or -1 on a read error.
  int read_at(int64_t off, char* dst, int n);

 private:
  int fd_ = -1;
  const char* mem_ = nullptr;
  std::size_t mem_len_ = 0;
  int64_t win_off_ = 0;
  std::size_t win_len_ = 0;
  char buf_[1 << 16];
};

// Writes a file in text mode: every "\n" is stored as CR LF. A failed write
// is remembered; flush() and close() say whether everything reached the file.
class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter() { close(); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // flags as for open(2) (O_APPEND or O_TRUNC); false when it cannot be opened.
  bool open(const char* path, int flags, MemFs* fs = nullptr);
  bool is_open() const { return fd_ >= 0 || sink_ != nullptr; }
  // Text in byte-exact form: the bytes go out as they are, "\n" as CR LF.
  void put(const char* p, std::size_t n);
  void put(char c) {
    if (len_ + 2 > sizeof buf_) flush();
    if (c == '\n') buf_[len_++] = '\r';
    buf_[len_++] = c;
  }
  // Room for n more bytes, written as they are (no line-end translation),
  // then commit(k) for the k bytes written; n must not exceed 64 KiB.
  char* reserve(std::size_t n) {
    if (len_ + n > sizeof buf_) flush();
    return buf_ + len_;
  }
  void commit(std::size_t n) { len_ += n; }
  bool failed() const { return failed_; }
  bool flush();
  // Flushes and closes; true when every byte was written and the close went well.
  bool close();

 private:
  int fd_ = -1;
  std::string* sink_ = nullptr;  // a file in memory
  MemFs* fs_ = nullptr;
  bool failed_ = false;
  std::size_t len_ = 0;
  char buf_[1 << 16];
};

}  // namespace lumo
