// Real faults injected into the built tool: failing and interrupted system
// calls (strace's fault injection), short reads and a disk that fills up (a
// library put before the C library, and a small tmpfs where the test may
// mount one), a file that shrinks while it is read, closed standard
// descriptors, stalled pipes with a signal, and two runs on one Q8 file. After each, the exit
// status and the message must tell the truth, and the Q8 file must be complete and equal to a clean
// run's, or a prefix of it that ends at a line end (or, where the run stops before the Q8 file,
// untouched).
//
// No wait is unbounded: every child has a deadline, after which it is
// killed and the case fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "floor/messages.h"
#include "run_tool.h"

extern char** environ;

namespace {

using lumo_test::read_file;
using lumo_test::write_file;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The tool under test; LUMO_FAULT_BIN runs the suite on another build.
std::string lumo_bin() {
  const char* other = std::getenv("LUMO_FAULT_BIN");
  return other != nullptr && *other != '\0' ? other : LUMO_BIN;
}

void sleep_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// ---------------------------------------------------------------- fixtures

// The files of one conversion: a definition, a text file and the Q8 name.
struct Fixture {
  std::string def;
  std::string text;
  std::string text_name;
};

// Lines of 37 bytes and CR LF: 65,536 is no multiple of 39, so the first
// block the reader takes ends in the middle of a line. The second item
// takes the rest of the line, so a line cut short is still long enough.
Fixture lines_fixture() {
  Fixture f;
  f.def = "WIC: 2\nRECDEF\nRC:!\na: 0,6\nb: 0,\"\"\nENDREC\n";
  f.text_name = "data.txt";
  char line[64];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(line, sizeof line, "K%05d The line after %-11d end\r\n", i, i);
    f.text += line;
  }
  return f;
}

// A definition of more than 64 KiB whose only CASE, a PS that drops the
// record DRP, stands behind the first 64 KiB.
Fixture big_def_fixture() {
  Fixture f;
  f.def = "WIC: 1\nRECDEF\nRC:!\na: 0,3\nENDREC\nCASEDEF\n";
  for (int i = 0; i < 2000; ++i) f.def += "; a remark line that only takes room .....\n";
  f.def += "CASE:a = DRP\n  PS\n";
  f.text_name = "data.txt";
  f.text = "ABC\r\nDRP\r\nXYZ\r\n";
  return f;
}

constexpr int DAM_LRL = 16;
constexpr int DAM_RECORDS = 65536;

// 65,536 fixed-length records of 16 bytes, each naming its own number.
Fixture dam_fixture() {
  Fixture f;
  f.def = "DAM: +\nLRL: 16\nWIC: 1\nRECDEF\nRC:!\na: 0,16\nENDREC\n";
  f.text_name = "data.dat";
  char rec[32];
  for (int i = 0; i < DAM_RECORDS; ++i) {
    std::snprintf(rec, sizeof rec, "%015dX", i);
    f.text.append(rec, DAM_LRL);
  }
  return f;
}

constexpr std::size_t DAM_LF_Q8_LINE = 21;  // "0000001\r\n0000001X"\r\n

// The same records with a line feed inside each: its Q8 line holds a CR LF
// that ends no record.
Fixture dam_lf_fixture() {
  Fixture f = dam_fixture();
  for (int i = 0; i < DAM_RECORDS; ++i) {
    char rec[32];
    std::snprintf(rec, sizeof rec, "%07d\n%07dX", i, i);
    f.text.replace(static_cast<std::size_t>(i) * DAM_LRL, DAM_LRL, rec, DAM_LRL);
  }
  return f;
}

// The first n lines of a Q8 file.
std::string first_lines(const std::string& q8, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    at = q8.find("\r\n", at);
    if (at == std::string::npos) return q8;
    at += 2;
  }
  return q8.substr(0, at);
}

// The clean run's lines that stand whole within its first n bytes.
std::string whole_lines_within(const std::string& q8, std::size_t n) {
  if (n >= q8.size()) return q8;
  const std::size_t end = q8.rfind('\n', n - 1);
  return end == std::string::npos ? std::string() : q8.substr(0, end + 1);
}

// ------------------------------------------------------------ processes

struct Child {
  pid_t pid = -1;
};

struct Launch {
  fs::path dir;
  std::vector<std::string> args;    // after the program name
  std::vector<std::string> strace;  // strace options; empty: run directly
  int stdin_fd = -1;                // -1: /dev/null
  int stdout_fd = -1;               // -1: the file stdout_name in dir
  std::string stdout_name = "stdout.bin";
  std::vector<int> closed;       // descriptors closed before the start
  std::vector<std::string> env;  // NAME=VALUE added to the environment
  rlim_t file_size = 0;          // the file size limit (RLIMIT_FSIZE); 0: none
};

Launch launch(const fs::path& dir, std::vector<std::string> args) {
  Launch l;
  l.dir = dir;
  l.args = std::move(args);
  return l;
}

Child start(const Launch& l) {
  std::vector<std::string> argv_store;
  if (!l.strace.empty()) {
    // Every thread: the reading may have one of its own.
    argv_store = {"strace", "-f", "-o", "/dev/null"};
    argv_store.insert(argv_store.end(), l.strace.begin(), l.strace.end());
  }
  // A cross build runs the tool through its emulator.
  const std::vector<std::string> tool = lumo_test::tool_command(lumo_bin());
  argv_store.insert(argv_store.end(), tool.begin(), tool.end());
  argv_store.insert(argv_store.end(), l.args.begin(), l.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A traced sanitizer build cannot look for leaks at its exit.
  std::vector<std::string> env_store;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env_store.emplace_back(*e);
  std::string asan = l.strace.empty() ? "ASAN_OPTIONS=abort_on_error=1"
                                      : "ASAN_OPTIONS=abort_on_error=1:detect_leaks=0";
  for (const std::string& e : l.env) {
    env_store.push_back(e);
    // A library put before the sanitizer's runtime.
    if (e.starts_with("LD_PRELOAD=")) asan += ":verify_asan_link_order=0";
  }
  env_store.push_back(asan);
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out_path = (l.dir / l.stdout_name).string();

  Child c;
  c.pid = fork();
  if (c.pid != 0) return c;
  if (chdir(l.dir.c_str()) != 0) _exit(126);
  const int in = l.stdin_fd >= 0 ? l.stdin_fd : open("/dev/null", O_RDONLY);
  const int out =
      l.stdout_fd >= 0 ? l.stdout_fd : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err =
      open((l.dir / (l.stdout_name + ".err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
  for (int fd : l.closed) close(fd);
  if (l.file_size != 0) {
    const rlimit limit{l.file_size, l.file_size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

// The exit status, or -1 when the child had not ended by the deadline (it
// is killed then) or ended by a signal.
int finish(Child& c) {
  const int wstatus = lumo_test::wait_child(c.pid);
  c.pid = -1;
  return wstatus != -1 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Waits, up to the deadline, until cond holds; false if it never did.
bool wait_until(const std::function<bool()>& cond) {
  const auto end = Clock::now() + lumo_test::kDeadline;
  while (!cond()) {
    if (Clock::now() > end) return false;
    sleep_a_little();
  }
  return true;
}

// The process sleeps in a system call (a blocked read or write).
bool sleeping(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// A pipe holds nearly all it can: whoever writes into it must wait.
bool pipe_full(int read_end) {
  int queued = 0;
  const int size = fcntl(read_end, F_GETPIPE_SZ);
  return ioctl(read_end, FIONREAD, &queued) == 0 && size > 0 && queued >= size - 2 * 4096;
}

// Everything still in the pipe, once its writer is gone.
std::string drain(int read_end) {
  std::string got;
  char buf[1 << 16];
  fcntl(read_end, F_SETFL, fcntl(read_end, F_GETFL) & ~O_NONBLOCK);
  for (;;) {
    const ssize_t n = read(read_end, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Writes all of data into the pipe fd (opened without blocking), waiting
// for room up to the deadline; false when it did not all go in.
bool feed(int fd, const std::string& data) {
  const auto end = Clock::now() + lumo_test::kDeadline;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Clock::now() > end) return false;
    sleep_a_little();
  }
  return true;
}

// Another process holds a lock on the file at path.
bool locked_by_other(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// ----------------------------------------------------------------- cases

enum class Fix { lines, big_def, dam, dam_lf };

// What the fault does, beyond the strace options of a case.
enum class Act {
  none,             // only the injected system-call fault
  closed_std,       // the tool starts with some standard descriptors closed
  stalled_console,  // standard output is a pipe nobody reads; then a signal
  stalled_q8,       // the Q8 file is a FIFO nobody reads; then a signal
  shrink_text,      // the text file is cut short while the tool reads it
  second_run,       // a second run on the Q8 file while the first one runs
  small_disk,       // the Q8 file is on a tmpfs of `lines` bytes
  size_limit,       // the run may write files of `lines` bytes at most
};

// A message the run must show: its header and text from the catalogue, as
// the tool's Shift JIS bytes, with the "%s" in the text standing for
// subject (the text file's name when it is nullptr).
struct Shown {
  const char* header = nullptr;  // none: no message
  const char* text = nullptr;
  const char* subject = nullptr;

  std::string bytes(const std::string& text_name) const {
    if (header == nullptr) return {};
    std::string all = std::string(header) + text;
    const std::size_t at = all.find("%s");
    if (at != std::string::npos) all.replace(at, 2, subject ? subject : text_name);
    return all;
  }
};

// What the Q8 file must be afterwards.
enum class Q8 {
  complete,   // equal to the clean run's
  prefix,     // a prefix of the clean run's that ends at a line end
  lines,      // exactly the clean run's first `lines` lines
  fits,       // exactly the clean run's lines that stand whole in `lines` bytes
  records,    // a prefix of the clean run's made of whole records of `lines` bytes
  untouched,  // the content it had before the run
};

struct Fault {
  const char* name;
  Fix fix;
  Act act;
  std::vector<std::string> strace;  // "@" stands for the text file's name
  int status;
  Shown shown;
  Q8 q8;
  std::size_t lines = 0;
  int signal = 0;
  std::vector<int> closed = {};
  // NAME=VALUE for the run; "@shim" stands for the short-read and full-disk
  // library put before the C library.
  std::vector<std::string> env = {};
  bool quiet = false;  // -q instead of -n: the output is the message alone
};

// Shown by name in the test list and in failures.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

namespace msg = lumo::msg;
const Shown NONE{};
const Shown DEF_READ{msg::HDR_DEF, msg::MSG_DEF_READ, "conv.lmd"};
const Shown TXT_READ{msg::HDR_INPUT, msg::MSG_TXT_READ, nullptr};
const Shown Q8_WRITE{msg::HDR_BARE, msg::MSG_Q8_WRITE, "out.q8"};
const Shown Q8_HELD{msg::HDR_BARE, msg::MSG_Q8_CANNOT_CREATE, "out.q8"};
const Shown Q8_WRITE_SMALL_DISK{msg::HDR_BARE, msg::MSG_Q8_WRITE, "disk/out.q8"};
// The word on a stop before the first record: the Q8 file holds none.
const std::string STOPPED_AT_NONE = [] {
  std::string s = msg::MSG_INTERRUPTED;
  return s.replace(s.find("%d"), 2, "0");
}();
const Shown STOPPED_BEFORE_ANY{msg::HDR_BARE, STOPPED_AT_NONE.c_str(), nullptr};

constexpr std::size_t LINES_IN_FIRST_BLOCK = 65536 / 39;
constexpr std::size_t RECORDS_IN_FIRST_WINDOW = 65536 / DAM_LRL;
constexpr std::size_t SHRUNK_SIZE = 300007;  // 18,750 records and 7 bytes

const Fault FAULTS[] = {
    {"DefinitionReadError",
     Fix::big_def,
     Act::none,
     {"-P", "conv.lmd", "-e", "trace=read", "-e", "inject=read:error=EIO:when=2"},
     1,
     DEF_READ,
     Q8::untouched},
    {"DefinitionReadInterrupted",
     Fix::big_def,
     Act::none,
     {"-P", "conv.lmd", "-e", "trace=read", "-e", "inject=read:error=EINTR:when=1..3"},
     0,
     NONE,
     Q8::complete},
    {"TextReadErrorMidLine",
     Fix::lines,
     Act::none,
     {"-P", "@", "-e", "trace=read", "-e", "inject=read:error=EIO:when=2"},
     1,
     TXT_READ,
     Q8::lines,
     LINES_IN_FIRST_BLOCK},
    {"TextReadInterrupted",
     Fix::lines,
     Act::none,
     {"-P", "@", "-e", "trace=read", "-e", "inject=read:error=EINTR:when=2..5"},
     0,
     NONE,
     Q8::complete},
    {"DamRecordNotReadWhole",
     Fix::dam,
     Act::none,
     {"-P", "@", "-e", "trace=pread64", "-e", "inject=pread64:retval=0:when=2"},
     1,
     TXT_READ,
     Q8::lines,
     RECORDS_IN_FIRST_WINDOW},
    {"DamReadError",
     Fix::dam,
     Act::none,
     {"-P", "@", "-e", "trace=pread64", "-e", "inject=pread64:error=EIO:when=3"},
     1,
     TXT_READ,
     Q8::lines,
     2 * RECORDS_IN_FIRST_WINDOW},
    {"DamFileShrinksWhileRead",
     Fix::dam,
     Act::shrink_text,
     {},
     1,
     TXT_READ,
     Q8::lines,
     SHRUNK_SIZE / DAM_LRL},
    {"Q8WriteError",
     Fix::lines,
     Act::none,
     {"-P", "out.q8", "-e", "trace=write", "-e", "inject=write:error=EIO:when=3"},
     1,
     Q8_WRITE,
     Q8::prefix},
    {"Q8WriteInterrupted",
     Fix::lines,
     Act::none,
     {"-P", "out.q8", "-e", "trace=write", "-e", "inject=write:error=EINTR:when=1..4"},
     0,
     NONE,
     Q8::complete},
    {"StdinAndStdoutClosed", Fix::lines, Act::closed_std, {}, 0, NONE, Q8::complete, 0, 0, {0, 1}},
    {"AllStandardClosed", Fix::lines, Act::closed_std, {}, 0, NONE, Q8::complete, 0, 0, {0, 1, 2}},
    {"StalledConsoleSigint", Fix::lines, Act::stalled_console, {}, 1, NONE, Q8::prefix, 0, SIGINT},
    {"StalledConsoleSigterm",
     Fix::lines,
     Act::stalled_console,
     {},
     1,
     NONE,
     Q8::prefix,
     0,
     SIGTERM},
    {"StalledConsoleSighup", Fix::lines, Act::stalled_console, {}, 1, NONE, Q8::prefix, 0, SIGHUP},
    {"StalledQ8Sigint", Fix::lines, Act::stalled_q8, {}, 1, NONE, Q8::prefix, 0, SIGINT},
    {"StalledQ8Sigterm", Fix::lines, Act::stalled_q8, {}, 1, NONE, Q8::prefix, 0, SIGTERM},
    {"StalledQ8Sighup", Fix::dam, Act::stalled_q8, {}, 1, NONE, Q8::prefix, 0, SIGHUP},
    {"SecondRunOnTheSameQ8", Fix::lines, Act::second_run, {}, 1, Q8_HELD, Q8::complete},
    // A disk that fills up takes part of a block: the Q8 file is cut back
    // to its last whole record.
    {"Q8DiskFillsUp",
     Fix::lines,
     Act::none,
     {},
     1,
     Q8_WRITE,
     Q8::fits,
     100003,
     0,
     {},
     {"@shim", "LUMO_SHIM_DISK=out.q8:100003"}},
    {"Q8DiskFillsUpDam",
     Fix::dam,
     Act::none,
     {},
     1,
     Q8_WRITE,
     Q8::fits,
     70001,
     0,
     {},
     {"@shim", "LUMO_SHIM_DISK=out.q8:70001"}},
    // Records that hold line feeds of their own: never one cut in two (the
    // disk ends inside a record, after its inner line feed).
    {"Q8DiskFillsUpInnerLineFeeds",
     Fix::dam_lf,
     Act::none,
     {},
     1,
     Q8_WRITE,
     Q8::records,
     DAM_LF_Q8_LINE,
     0,
     {},
     {"@shim", "LUMO_SHIM_DISK=out.q8:86532"}},
    {"Q8SmallTmpfs", Fix::lines, Act::small_disk, {}, 1, Q8_WRITE_SMALL_DISK, Q8::fits, 65536},
    // The file size limit (ulimit -f) met in the middle of a block: a write
    // that fails, as on a full disk, and never a run ended by the signal.
    // Quiet, so that standard output stays far below the limit.
    {"Q8FileSizeLimit",
     Fix::lines,
     Act::size_limit,
     {},
     1,
     Q8_WRITE,
     Q8::fits,
     100003,
     0,
     {},
     {},
     true},
    // A write that fails while a stop comes is told as a failed write.
    {"Q8WriteFailsAsTheRunStops",
     Fix::lines,
     Act::none,
     {"-P", "out.q8", "-e", "trace=write", "-e", "inject=write:error=ENOSPC:signal=SIGINT:when=3"},
     1,
     Q8_WRITE,
     Q8::prefix},
    // Reads that give fewer bytes than asked are no fault.
    {"LinesShortReads",
     Fix::lines,
     Act::none,
     {},
     0,
     NONE,
     Q8::complete,
     0,
     0,
     {},
     {"@shim", "LUMO_SHIM_READ_MAX=40"}},
    {"DamShortReads",
     Fix::dam,
     Act::none,
     {},
     0,
     NONE,
     Q8::complete,
     0,
     0,
     {},
     {"@shim", "LUMO_SHIM_READ_MAX=40"}},
    // A stop while the definition is read: said, and no file touched.
    {"StopWhileDefinitionRead",
     Fix::big_def,
     Act::none,
     {"-P", "conv.lmd", "-e", "trace=read", "-e", "inject=read:signal=SIGINT:when=1"},
     1,
     STOPPED_BEFORE_ANY,
     Q8::untouched},
    {"QuietQ8WriteError",
     Fix::lines,
     Act::none,
     {"-P", "out.q8", "-e", "trace=write", "-e", "inject=write:error=EIO:when=3"},
     1,
     Q8_WRITE,
     Q8::prefix,
     0,
     0,
     {},
     {},
     true},
    {"QuietStalledQ8Sigint",
     Fix::lines,
     Act::stalled_q8,
     {},
     1,
     NONE,
     Q8::prefix,
     0,
     SIGINT,
     {},
     {},
     true},
};

class Faults : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    dir_ = lumo_test::make_temp_dir("lumo_fault_");
    clean_dir_ = lumo_test::make_temp_dir("lumo_fault_");
  }
  void TearDown() override {
    if (mounted_) umount2((dir_ / "disk").c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::remove_all(clean_dir_, ec);
  }

  static void lay_out(const fs::path& dir, const Fixture& f) {
    write_file(dir / "conv.lmd", f.def);
    write_file(dir / f.text_name, f.text);
  }

  // The Q8 file of a run without any fault.
  std::string clean_q8(const Fixture& f) {
    lay_out(clean_dir_, f);
    Launch l = launch(clean_dir_, {"-n", "-d=conv", f.text_name, "out"});
    Child c = start(l);
    EXPECT_EQ(finish(c), 0) << "the clean run failed";
    return read_file(clean_dir_ / "out.q8");
  }

  // Runs the fault once, with `threads` helper threads (LUMO_THREADS).
  void run_fault(const Fault& fault, const std::string& threads);

  fs::path dir_;
  fs::path clean_dir_;
  bool mounted_ = false;
};

// Every fault with helper threads and without: the same truth.
TEST_P(Faults, StatusMessageAndQ8TellTheTruth) {
  signal(SIGPIPE, SIG_IGN);
  for (const char* threads : {"0", "4"}) {
    SCOPED_TRACE(std::string("LUMO_THREADS=") + threads);
    run_fault(GetParam(), threads);
    if (HasFatalFailure() || IsSkipped()) return;
    TearDown();
    mounted_ = false;
    SetUp();
  }
}

void Faults::run_fault(const Fault& fault, const std::string& threads) {
  const Fixture f = fault.fix == Fix::lines     ? lines_fixture()
                    : fault.fix == Fix::big_def ? big_def_fixture()
                    : fault.fix == Fix::dam     ? dam_fixture()
                                                : dam_lf_fixture();
  const std::string clean = clean_q8(f);
  ASSERT_FALSE(clean.empty());
  lay_out(dir_, f);
  const std::string old_q8 = "an older Q8 file\r\n";
  write_file(dir_ / "out.q8", old_q8);

  Launch l = launch(dir_, {fault.quiet ? "-q" : "-n", "-d=conv", f.text_name, "out"});
  // Paths that -P names are given whole, so that strace need not say how
  // it resolved them.
  for (std::size_t i = 0; i < fault.strace.size(); ++i) {
    const std::string& s = fault.strace[i];
    const bool path = i > 0 && fault.strace[i - 1] == "-P";
    l.strace.push_back(path ? (dir_ / (s == "@" ? f.text_name : s)).string() : s);
  }
  l.closed = fault.closed;
  l.env.push_back("LUMO_THREADS=" + threads);
  for (const std::string& e : fault.env) {
#ifdef LUMO_SHORT_IO
    l.env.push_back(e == "@shim" ? std::string("LD_PRELOAD=") + LUMO_SHORT_IO : e);
#else
    if (e == "@shim") GTEST_SKIP() << "no short-read library in this build";
    l.env.push_back(e);
#endif
  }
  if (fault.act == Act::closed_std) l.args.erase(l.args.begin());  // the screen, too
  if (fault.act == Act::size_limit) l.file_size = static_cast<rlim_t>(fault.lines);
  fs::path q8_path = dir_ / "out.q8";
  if (fault.act == Act::small_disk) {
    fs::create_directory(dir_ / "disk");
    const std::string size = "size=" + std::to_string(fault.lines);
    if (mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, size.c_str()) != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    mounted_ = true;
    l.args.back() = "disk/out";
    q8_path = dir_ / "disk" / "out.q8";
  }

  int status = -1;
  std::string q8;
  switch (fault.act) {
    case Act::none:
    case Act::closed_std:
    case Act::small_disk:
    case Act::size_limit: {
      Child c = start(l);
      status = finish(c);
      q8 = read_file(q8_path);
      break;
    }
    case Act::stalled_console: {
      int p[2];
      ASSERT_EQ(pipe(p), 0);
      l.args.erase(l.args.begin());  // the screen on: much to show
      l.stdout_fd = p[1];
      Child c = start(l);
      close(p[1]);
      EXPECT_TRUE(wait_until([&] { return pipe_full(p[0]) && sleeping(c.pid); }))
          << "the console never stalled";
      kill(c.pid, fault.signal);
      status = finish(c);
      close(p[0]);
      q8 = read_file(dir_ / "out.q8");
      break;
    }
    case Act::stalled_q8:
    case Act::shrink_text: {
      fs::remove(dir_ / "out.q8");
      ASSERT_EQ(mkfifo((dir_ / "out.q8").c_str(), 0644), 0);
      const int r = open((dir_ / "out.q8").c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(r, 0);
      Child c = start(l);
      EXPECT_TRUE(wait_until([&] { return pipe_full(r) && sleeping(c.pid); }))
          << "the Q8 FIFO never stalled";
      if (fault.act == Act::stalled_q8) {
        kill(c.pid, fault.signal);
        status = finish(c);
        q8 = drain(r);
      } else {
        ASSERT_EQ(truncate((dir_ / f.text_name).c_str(), static_cast<off_t>(SHRUNK_SIZE)), 0);
        // Reading on lets the run go on to the end of what is left.
        std::string got;
        std::thread reader([&] { got = drain(r); });
        status = finish(c);
        reader.join();
        q8 = got;
      }
      close(r);
      break;
    }
    case Act::second_run: {
      // The first run reads its text from a FIFO, so it stays in the middle
      // of its conversion until the test lets it end; by then it has
      // written part of its Q8 file.
      fs::remove(dir_ / f.text_name);
      ASSERT_EQ(mkfifo((dir_ / f.text_name).c_str(), 0644), 0);
      const std::size_t short_lines = 100;
      write_file(dir_ / "short.txt", f.text.substr(0, 39 * short_lines));
      Child first = start(l);
      int w = -1;
      EXPECT_TRUE(wait_until([&] {
        w = open((dir_ / f.text_name).c_str(), O_WRONLY | O_NONBLOCK);
        return w >= 0;
      })) << "the first run never opened its text";
      ASSERT_GE(w, 0);
      const std::size_t head = 39 * 5000;
      EXPECT_TRUE(feed(w, f.text.substr(0, head)));
      EXPECT_TRUE(wait_until([&] { return locked_by_other(dir_ / "out.q8"); }))
          << "the first run never locked its Q8 file";

      Launch l2 = launch(dir_, {"-n", "-d=conv", "short.txt", "out"});
      l2.stdout_name = "second.bin";
      Child second = start(l2);
      status = finish(second);
      const std::string want = fault.shown.bytes(f.text_name);
      EXPECT_TRUE(read_file(dir_ / "second.bin") == want + "\033[37m\033[>5l")
          << "the second run was not refused with the cannot-be-created message";

      EXPECT_TRUE(feed(w, f.text.substr(head)));
      close(w);
      EXPECT_EQ(finish(first), 0) << "the first run did not end well";
      q8 = read_file(dir_ / "out.q8");

      // The lock ends with its run: a later run on the file is not refused.
      Launch l3 = launch(dir_, {"-n", "-d=conv", "short.txt", "out"});
      l3.stdout_name = "third.bin";
      Child third = start(l3);
      EXPECT_EQ(finish(third), 0) << "the lock outlived its run";
      EXPECT_TRUE(read_file(dir_ / "out.q8") == first_lines(clean, short_lines));
      break;
    }
  }

  EXPECT_EQ(status, fault.status);
  EXPECT_EQ(read_file(dir_ / "stdout.bin.err"), "");
  if (fault.act != Act::second_run && fault.act != Act::stalled_console &&
      fault.act != Act::closed_std) {
    const std::string shown = read_file(dir_ / "stdout.bin");
    const std::string want = fault.shown.bytes(f.text_name);
    if (!want.empty()) {
      EXPECT_NE(shown.find(want), std::string::npos) << "the message is missing";
      if (fault.quiet) {
        EXPECT_TRUE(shown == want) << "more than the message: " << shown.size();
      }
    } else if (fault.signal == 0) {
      EXPECT_EQ(shown.find('\a'), std::string::npos) << "a failure was reported";
    }
    // A write that a stop ended is no write error.
    const std::string write_error = Q8_WRITE.bytes(f.text_name);
    if (want != write_error) {
      EXPECT_EQ(shown.find(write_error), std::string::npos) << "a write error was reported";
    }
    // A stop names the records that the Q8 file holds, also when it dropped
    // those that the stalled reader never took.
    if (fault.signal != 0) {
      const std::string said = msg::MSG_INTERRUPTED;
      const std::size_t d = said.find("%d");
      const std::string word = std::string(msg::HDR_BARE) + said.substr(0, d) +
                               std::to_string(std::count(q8.begin(), q8.end(), '\n')) +
                               said.substr(d + 2);
      EXPECT_NE(shown.find(word), std::string::npos) << "the word on the stop is missing or wrong";
      if (fault.quiet) {
        EXPECT_TRUE(shown == word) << "more than the word: " << shown.size();
      }
    }
  }

  switch (fault.q8) {
    case Q8::complete:
      EXPECT_TRUE(q8 == clean) << "the Q8 file is not the clean run's: " << q8.size()
                               << " bytes, clean " << clean.size();
      break;
    case Q8::untouched: EXPECT_EQ(q8, old_q8); break;
    case Q8::records:
      EXPECT_TRUE(clean.compare(0, q8.size(), q8) == 0 && q8.size() < clean.size() && !q8.empty() &&
                  q8.size() % fault.lines == 0)
          << "the Q8 file is no prefix of the clean run's whole records: " << q8.size() << " bytes";
      break;
    case Q8::fits:
      EXPECT_TRUE(q8 == whole_lines_within(clean, fault.lines))
          << "the Q8 file is not the clean run's lines within " << fault.lines
          << " bytes: " << q8.size() << " bytes, ends with CR LF: " << q8.ends_with("\r\n");
      break;
    case Q8::lines:
      EXPECT_TRUE(q8 == first_lines(clean, fault.lines))
          << "the Q8 file is not the clean run's first " << fault.lines << " lines: " << q8.size()
          << " bytes";
      break;
    case Q8::prefix:
      EXPECT_TRUE(clean.compare(0, q8.size(), q8) == 0 && q8.size() < clean.size())
          << "the Q8 file is no proper prefix of the clean run's: " << q8.size() << " bytes";
      EXPECT_TRUE(q8.empty() || q8.ends_with("\r\n")) << "the Q8 file ends inside a line";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Each, Faults, ::testing::ValuesIn(FAULTS),
                         [](const ::testing::TestParamInfo<Fault>& i) { return i.param.name; });

}  // namespace
