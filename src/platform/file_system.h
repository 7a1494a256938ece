// What the tool asks of the files it works on, and no more: a name is opened
// for reading or for writing, an open file is read in blocks, from its start
// on or at a byte offset, and written in blocks; a name tells which file it
// stands for. Every file is opened as bytes: the readers and the writer in
// files.h do the text mode themselves, the same on every system.
//
// The operating system's implementation is native_file_system(); tests and
// fuzzers put files in memory behind the same interface. The streams call it
// once per block (of up to 384 KiB), never per line or per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumo {

// Which file a name stands for, to tell two names of one file apart: a
// device or volume, and the file's number on it.
struct FileId {
  bool valid = false;
  uint64_t volume = 0;
  uint64_t index = 0;
  bool same(const FileId& o) const {
    return valid && o.valid && volume == o.volume && index == o.index;
  }
};

// An open file as its file system numbers it; NO_FILE for none.
using FileHandle = int64_t;
inline constexpr FileHandle NO_FILE = -1;

// How a file opened for writing begins: with what it holds (bytes go after
// it; the file is made when missing), or emptied.
enum class WriteStart { keep, empty };

// read(), read_at(): the read was cut short because the run is ending.
inline constexpr int64_t READ_STOPPED = -2;

// How a write went: every byte went out; the file took no more (a write
// failed, or wrote nothing); or, after a stop request, it took no more
// within the grace period.
enum class Wrote { all, failed, stopped };

// How open_exclusive() went.
enum class ExclusiveOpen {
  ok,
  cannot_open,   // it cannot be made or opened for writing
  held,          // another process holds it
  cannot_empty,  // it was opened but cannot be emptied
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The identity of the file at path; invalid when there is none.
  virtual FileId identity(const char* path) = 0;
  // Whether a file or a folder of that name exists.
  virtual bool exists(const char* path) { return identity(path).valid; }
  // Where the last part of path (the file's own name) begins: after the last
  // folder separator, 0 when there is none. A separator is a '/' (on Windows
  // also a backslash, and the ':' after a drive letter).
  virtual std::size_t name_start(const char* path) const {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
  }
  // Opens path for reading; false when it is missing, unreadable or a
  // folder. id: the identity of the file opened.
  virtual bool open_read(const char* path, FileHandle& h, FileId& id) = 0;
  // Opens path for writing, made when missing; false when it cannot be.
  virtual bool open_write(const char* path, WriteStart start, FileHandle& h) = 0;
  // Reads up to n bytes from where the last read ended: the number read, 0
  // at the end of the file, -1 on an error, READ_STOPPED when a stop request
  // ended a read that waited.
  virtual int64_t read(FileHandle h, char* dst, std::size_t n) = 0;
  // Reads up to n bytes at byte offset off: the number read (fewer at the
  // end of the file), -1 on an error, READ_STOPPED when a stop request ended
  // a read that waited.
  virtual int64_t read_at(FileHandle h, int64_t off, char* dst, std::size_t n) = 0;
  // read_at, and again after a short read (a network or user-space file
  // system gives fewer bytes than asked) until n bytes came or the file
  // ends: the number read, -1 or READ_STOPPED as read_at tells them. A
  // fault after some bytes leaves them read; the next read meets it.
  int64_t read_at_whole(FileHandle h, int64_t off, char* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const int64_t r = read_at(h, off + static_cast<int64_t>(got), dst + got, n - got);
      if (r < 0) return got > 0 ? static_cast<int64_t>(got) : r;
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return static_cast<int64_t>(got);
  }
  // Whether a read of h would now wait for data that its writer has not
  // written yet (a pipe, a terminal); files in memory never wait.
  virtual bool would_wait(FileHandle) { return false; }
  // Whether h is a file on a disk, which keeps its bytes for whoever reads
  // ahead (no pipe, terminal or device); files in memory are.
  virtual bool is_regular(FileHandle) { return true; }
  // The size of the file in bytes; -1 when it cannot be told.
  virtual int64_t size(FileHandle h) = 0;
  // Opens path for writing as the one writer of the run: made when missing,
  // held under an exclusive lock until it is closed (a second opener is
  // refused before it changes anything), and only then emptied. whole: the
  // largest write that a stop never cuts in two (a pipe's PIPE_BUF), 0 when
  // there is no such limit. Without locks: the file is opened emptied.
  virtual ExclusiveOpen open_exclusive(const char* path, FileHandle& h, std::size_t& whole) {
    whole = 0;
    return open_write(path, WriteStart::empty, h) ? ExclusiveOpen::ok : ExclusiveOpen::cannot_open;
  }
  // Writes all n bytes; done: the bytes the file took, all of them or the
  // first of them before it took no more.
  virtual Wrote write_out(FileHandle h, const char* p, std::size_t n, std::size_t& done) = 0;
  // True when all n bytes were written.
  bool write_all(FileHandle h, const char* p, std::size_t n) {
    std::size_t done = 0;
    return write_out(h, p, n, done) == Wrote::all;
  }
  // Cuts the file back to its first `size` bytes; false when it cannot be.
  virtual bool truncate(FileHandle, int64_t) { return false; }
  // Closes the file; false when the close failed (written bytes may be lost).
  virtual bool close(FileHandle h) = 0;
};

// The operating system's files, from the platform's implementation.
FileSystem& native_file_system();

}  // namespace lumo
