// A library put before the C library (LD_PRELOAD) to give the tool the reads
// and writes of file systems that the local disk never gives:
//
//   LUMO_SHIM_READ_MAX=N     read() and pread() of a file on a disk return
//                            from 1 to N bytes a call, however many were
//                            asked (as network and user-space file systems
//                            may);
//   LUMO_SHIM_DISK=NAME:SIZE a file whose name ends in /NAME lies on a disk
//                            that holds SIZE bytes: a write that does not fit
//                            writes what fits, the next one fails with
//                            ENOSPC.
//
// Standard input, output and error, pipes and devices are left alone.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool on_disk(int fd) {
  struct stat st;
  return fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// How many bytes this read may give: 1 to N, from a fixed sequence.
size_t read_limit(size_t asked) {
  static const long max = [] {
    const char* s = std::getenv("LUMO_SHIM_READ_MAX");
    return s != nullptr ? std::atol(s) : 0L;
  }();
  if (max <= 0) return asked;
  static unsigned long state = 12345;
  state = state * 1103515245UL + 12345UL;
  const size_t k = 1 + static_cast<size_t>((state >> 16) % static_cast<unsigned long>(max));
  return k < asked ? k : asked;
}

// The room left on the disk of fd for a write at its position; -1 when fd
// is not on that disk.
long long disk_room(int fd) {
  const char* spec = std::getenv("LUMO_SHIM_DISK");
  if (spec == nullptr || !on_disk(fd)) return -1;
  const char* colon = std::strrchr(spec, ':');
  if (colon == nullptr) return -1;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return -1;
  path[n] = '\0';
  const size_t name_len = static_cast<size_t>(colon - spec);
  const size_t path_len = static_cast<size_t>(n);
  if (path_len <= name_len || path[path_len - name_len - 1] != '/' ||
      std::strncmp(path + path_len - name_len, spec, name_len) != 0)
    return -1;
  const long long size = std::atoll(colon + 1);
  const off_t at = lseek(fd, 0, SEEK_CUR);
  return at < 0 ? -1 : size > at ? size - at : 0;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
  static const ReadFn real = next<ReadFn>("read");
  return real(fd, buf, on_disk(fd) ? read_limit(n) : n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t off) {
  static const PreadFn real = next<PreadFn>("pread");
  return real(fd, buf, on_disk(fd) ? read_limit(n) : n, off);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
  static const PreadFn real = next<PreadFn>("pread64");
  return real(fd, buf, on_disk(fd) ? read_limit(n) : n, off);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static const WriteFn real = next<WriteFn>("write");
  const long long room = disk_room(fd);
  if (room < 0 || static_cast<unsigned long long>(room) >= n) return real(fd, buf, n);
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(room));
}

}  // extern "C"
