// The I/O floor of a conversion: reads the input in blocks (1 MiB unless
// told) and writes as many bytes as the conversion's output holds, in blocks
// of the same size, with no work in between. What a converter can hope to
// reach at best; the benchmark takes the fastest of three block sizes.
//
// Usage: lumo_bench_floor IN OUT BYTES [BLOCK]   (BLOCK: bytes, 4096 to 1 MiB)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 1 << 20;
char buf[kBlock];

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s IN OUT BYTES [BLOCK]\n", argv[0]);
    return 2;
  }
  const long block = argc == 5 ? std::strtol(argv[4], nullptr, 10) : static_cast<long>(kBlock);
  if (block < 4096 || block > static_cast<long>(kBlock)) {
    std::fprintf(stderr, "%s: BLOCK must be 4096 to %zu\n", argv[0], kBlock);
    return 2;
  }
  const auto blk = static_cast<std::size_t>(block);
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  unsigned long long left = std::strtoull(argv[3], nullptr, 10);
  bool more = true;
  std::memset(buf, ' ', sizeof buf);
  while (more || left > 0) {
    if (more) {
      const ssize_t r = ::read(in, buf, blk);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        std::perror(argv[1]);
        return 1;
      }
      more = r > 0;
    }
    const std::size_t n = left < blk ? static_cast<std::size_t>(left) : blk;
    if (n > 0 && !write_all(out, buf, n)) {
      std::perror(argv[2]);
      return 1;
    }
    left -= n;
  }
  if (::close(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  ::close(in);
  return 0;
}
