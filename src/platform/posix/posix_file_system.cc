// The file system of a POSIX system: a handle is a descriptor, a file's
// identity its device and inode.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/posix/write_all.h"
#include "platform/signals.h"

namespace lumo {

namespace {

FileId id_of(const struct stat& st) {
  FileId id;
  id.valid = true;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  return id;
}

int fd_of(FileHandle h) { return static_cast<int>(h); }

// A read (read_once() the call), again after a signal cut it short unless
// the run is ending.
template <typename ReadOnce>
int64_t read_retried(ReadOnce read_once) {
  for (;;) {
    const ssize_t r = read_once();
    if (r < 0 && errno == EINTR) {
      if (stop_requested) return READ_STOPPED;  // the run is ending
      continue;
    }
    return r;
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  FileId identity(const char* path) override {
    struct stat st;
    if (::stat(path, &st) != 0) return {};
    return id_of(st);
  }

  bool open_read(const char* path, FileHandle& h, FileId& id) override {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return false;
    }
    h = fd;
    id = id_of(st);
    return true;
  }

  bool open_write(const char* path, WriteStart start, FileHandle& h) override {
    const int how = start == WriteStart::empty ? O_TRUNC : O_APPEND;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | how, 0666);
    if (fd < 0) return false;
    h = fd;
    return true;
  }

  ExclusiveOpen open_exclusive(const char* path, FileHandle& h, std::size_t& whole) override {
    // Made when missing; an existing file is left as it is until the lock
    // is held.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return ExclusiveOpen::cannot_open;
    // Advisory; only another holder refuses (a file system without locks
    // does not).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      return ExclusiveOpen::held;
    }
    whole = 0;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
      // A pipe, a FIFO or a device: nothing to empty; a write of at most
      // PIPE_BUF bytes goes into a pipe whole or not at all.
      whole = PIPE_BUF;
    } else if (known && st.st_size == 0) {
      // Already empty. Emptying it anyway would cost the whole run at its
      // close: some file systems write a file that was cut to nothing out
      // at once when it is closed.
    } else if (::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return ExclusiveOpen::cannot_empty;
    }
    h = fd;
    return ExclusiveOpen::ok;
  }

  bool would_wait(FileHandle h) override {
    struct pollfd p = {fd_of(h), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  int64_t read(FileHandle h, char* dst, std::size_t n) override {
    return read_retried([&] { return ::read(fd_of(h), dst, n); });
  }

  int64_t read_at(FileHandle h, int64_t off, char* dst, std::size_t n) override {
    return read_retried([&] { return ::pread(fd_of(h), dst, n, static_cast<off_t>(off)); });
  }

  bool is_regular(FileHandle h) override {
    struct stat st;
    return ::fstat(fd_of(h), &st) == 0 && S_ISREG(st.st_mode);
  }

  int64_t size(FileHandle h) override {
    struct stat st;
    if (::fstat(fd_of(h), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
  }

  Wrote write_out(FileHandle h, const char* p, std::size_t n, std::size_t& done) override {
    return posix::write_out(fd_of(h), p, n, done);
  }

  bool truncate(FileHandle h, int64_t size) override {
    for (;;) {
      if (::ftruncate(fd_of(h), static_cast<off_t>(size)) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  bool close(FileHandle h) override { return ::close(fd_of(h)) == 0; }
};

}  // namespace

FileSystem& native_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace lumo
