// Runs a command several times and reports its wall time per run, its CPU
// time (user and system) and its peak resident size. The command's standard
// output goes to /dev/null, into a pipe that this program drains, or into a
// file.
//
// Usage: lumo_bench_timeit [-n RUNS] [--pipe | --to FILE] [--same FILE] [--fresh FILE]
//                          [--warm FILE] -- CMD [ARGS...]
//   --same FILE   after every run, FILE must hold the same bytes as after the first
//   --fresh FILE  before every run, FILE is removed and sync(2) called, so that
//                 no run starts while the dirty pages of the one before are written
//   --warm FILE   before every run (after --fresh), FILE is read once, so that a
//                 page cache that was trimmed since does not time the disk
// Prints one line: "median=S best=S maxrss_kib=K cpu=S runs=S,S,..." (cpu: the
// median CPU time). Exit status 1 when a run fails, 3 when FILE differs
// between runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

char buf[1 << 16];

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// FNV-1a over the whole file; false when it cannot be read.
bool hash_file(const char* path, uint64_t& h) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  h = 0xcbf29ce484222325ULL;
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    for (ssize_t i = 0; i < r; ++i) h = (h ^ static_cast<unsigned char>(buf[i])) * 0x100000001b3ULL;
  }
  ::close(fd);
  return true;
}

// Reads the whole file, for the page cache; false when it cannot be read.
bool read_through(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ::close(fd);
      return r == 0;
    }
  }
}

enum class Sink { null, pipe, file };

// One run: its wall time in seconds, or a negative value when it failed.
double run_once(char** cmd, Sink sink, const char* to, long& maxrss_kib, double& cpu) {
  int fds[2] = {-1, -1};
  if (sink == Sink::pipe && ::pipe(fds) != 0) return -1;
  const double t0 = now();
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd;
    if (sink == Sink::pipe) {
      fd = fds[1];
      ::close(fds[0]);
    } else {
      fd = ::open(sink == Sink::null ? "/dev/null" : to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    }
    if (fd < 0 || ::dup2(fd, 1) < 0) _exit(126);
    if (fd != 1) ::close(fd);
    ::execvp(cmd[0], cmd);
    _exit(127);
  }
  if (sink == Sink::pipe) {
    ::close(fds[1]);
    for (;;) {
      const ssize_t r = ::read(fds[0], buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
    }
    ::close(fds[0]);
  }
  int status = 0;
  struct rusage ru {};
  while (::wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) return -1;
  }
  const double t = now() - t0;
  maxrss_kib = std::max(maxrss_kib, ru.ru_maxrss);
  cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
        static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "timeit: %s exited with status %d\n", cmd[0],
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return -1;
  }
  return t;
}

int usage() {
  std::fprintf(stderr,
               "usage: timeit [-n RUNS] [--pipe | --to FILE] [--same FILE] [--fresh FILE] "
               "[--warm FILE] -- CMD [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  Sink sink = Sink::null;
  const char* to = nullptr;
  const char* same = nullptr;
  const char* fresh = nullptr;
  const char* warm = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--pipe") == 0) {
      sink = Sink::pipe;
    } else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) {
      sink = Sink::file;
      to = argv[++i];
    } else if (std::strcmp(argv[i], "--same") == 0 && i + 1 < argc) {
      same = argv[++i];
    } else if (std::strcmp(argv[i], "--fresh") == 0 && i + 1 < argc) {
      fresh = argv[++i];
    } else if (std::strcmp(argv[i], "--warm") == 0 && i + 1 < argc) {
      warm = argv[++i];
    } else {
      return usage();
    }
  }
  if (i >= argc || runs < 1) return usage();
  char** cmd = argv + i;

  std::vector<double> times;
  std::vector<double> cpus;
  long maxrss_kib = 0;
  uint64_t first_hash = 0;
  for (int r = 0; r < runs; ++r) {
    if (fresh != nullptr) {
      ::unlink(fresh);
      ::sync();
    }
    if (warm != nullptr && !read_through(warm)) {
      std::fprintf(stderr, "timeit: cannot read %s\n", warm);
      return 1;
    }
    double cpu = 0;
    const double t = run_once(cmd, sink, to, maxrss_kib, cpu);
    if (t < 0) return 1;
    times.push_back(t);
    cpus.push_back(cpu);
    if (same != nullptr) {
      uint64_t h = 0;
      if (!hash_file(same, h)) {
        std::fprintf(stderr, "timeit: cannot read %s\n", same);
        return 1;
      }
      if (r == 0) {
        first_hash = h;
      } else if (h != first_hash) {
        std::fprintf(stderr, "timeit: %s differs after run %d from run 1\n", same, r + 1);
        return 3;
      }
    }
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::sort(cpus.begin(), cpus.end());
  const std::size_t n = sorted.size();
  const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  const double cpu = n % 2 ? cpus[n / 2] : (cpus[n / 2 - 1] + cpus[n / 2]) / 2;
  std::printf("median=%.6f best=%.6f maxrss_kib=%ld cpu=%.6f runs=", median, sorted[0], maxrss_kib,
              cpu);
  for (std::size_t k = 0; k < n; ++k) std::printf(k ? ",%.4f" : "%.4f", times[k]);
  std::printf("\n");
  return 0;
}
