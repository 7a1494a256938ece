// The console's bytes to standard output (descriptor 1).
#include <unistd.h>

#include "platform/console_sink.h"
#include "platform/posix/write_all.h"

namespace lumo {

namespace {

class DescriptorSink final : public ConsoleSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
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
