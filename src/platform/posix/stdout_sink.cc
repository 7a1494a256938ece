// The console's bytes to standard output (descriptor 1).
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_sink.h"
#include "platform/posix/write_all.h"
#include "platform/signals.h"

namespace lumo {

namespace {

#if defined(IOV_MAX) && IOV_MAX < 1024
constexpr int PIECES_AT_ONCE = IOV_MAX;
#else
constexpr int PIECES_AT_ONCE = 1024;
#endif

class DescriptorSink final : public ConsoleSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {
#if defined(F_SETPIPE_SZ)
    // Through a pipe, room for a megabyte: the console then waits for its
    // reader once a megabyte rather than once every 64 KiB. Where the
    // system refuses, the pipe stays as it was.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
#endif
  }
  bool write(const char* p, std::size_t n) override { return posix::write_all(fd_, p, n); }
  bool gathers() const override { return true; }
  // One writev for them all, again for what a signal or a reader cut
  // short; after a stop, a piece at a time, as write() goes then.
  bool write_pieces(const ConsolePiece* v, int count) override {
    int i = 0;
    std::size_t off = 0;  // of piece i, the bytes gone out
    while (i < count) {
      if (stop_requested) {
        for (; i < count; ++i, off = 0)
          if (!posix::write_all(fd_, v[i].p + off, v[i].n - off)) return false;
        return true;
      }
      iovec iov[PIECES_AT_ONCE];
      int k = 0;
      for (int j = i; j < count && k < PIECES_AT_ONCE; ++j, ++k) {
        const std::size_t skip = j == i ? off : 0;
        iov[k].iov_base = const_cast<char*>(v[j].p + skip);  // only read
        iov[k].iov_len = v[j].n - skip;
      }
      const ssize_t w = ::writev(fd_, iov, k);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      // Past the pieces that went out whole, into the one cut short.
      auto left = static_cast<std::size_t>(w);
      while (i < count && left >= v[i].n - off) {
        left -= v[i].n - off;
        off = 0;
        ++i;
      }
      off += left;
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

ConsoleSink& standard_output() {
  static DescriptorSink sink(STDOUT_FILENO);
  return sink;
}

}  // namespace lumo
