// The console's bytes to standard output (descriptor 1).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console_sink.h"
#include "platform/posix/write_all.h"

namespace lumo {

namespace {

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

 private:
  int fd_;
};

}  // namespace

ConsoleSink& standard_output() {
  static DescriptorSink sink(STDOUT_FILENO);
  return sink;
}

}  // namespace lumo
