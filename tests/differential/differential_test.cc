// The built lumo with helper threads against the same run without them, on
// text files of several MB: every byte of standard output, the exit status
// and every byte of the Q8 file must be the same, with standard output to a
// file and to a pipe (helpers convert only where standard output is no
// terminal and the files are regular files). The definitions and texts are
// generated: random ones from fixed seeds, their text repeated, for each
// kind of record (lines and DAM records, single-line and multi-line), with
// the screen on and off; and made ones for what a few KB never show: many
// item buffer overflow reports, a fault late in the file, a unit whose
// reports fill a megabyte, a Ctrl-Z late in the file, a DAM file whose last
// record is cut short, counts past 99999. Sanitizer and emulated builds run
// them on less text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "first_difference.h"
#include "random_conversion.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using lumo_test::read_file;
using lumo_test::write_file;

#ifdef LUMO_DIFFERENTIAL_SMALL
constexpr std::size_t kBytes = 400 << 10;  // the text of a case, about
constexpr int kRandomEach = 1;             // random cases of each kind
#else
constexpr std::size_t kBytes = 3 << 20;
constexpr int kRandomEach = 2;
#endif

// utf8_file: a file, the console translating as for a UTF-8 terminal (the
// helpers' consoles then keep their calls for the run's console to make).
enum class Sink { file, pipe, utf8_file };

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string q8;
};

// A case: its definition, its text and whether the screen is on.
struct Conversion {
  std::string what;
  std::string def;
  std::string text;
  bool screen = false;
};

// The last Read count the console shows; -1 for none.
long last_read(const std::string& out) {
  const std::size_t at = out.rfind("Read:");
  if (at == std::string::npos) return -1;
  std::size_t k = at + 5;
  while (k < out.size() && out[k] == ' ') ++k;
  long n = 0;
  while (k < out.size() && out[k] >= '0' && out[k] <= '9') n = n * 10 + (out[k++] - '0');
  return n;
}

using lumo_test::first_difference;

class Differential : public lumo_test::ToolRun {
 protected:
  // Runs lumo on c in dir_ with LUMO_THREADS=threads, standard output to a
  // file or a pipe read as it fills.
  Outcome run_with(const Conversion& c, int threads, Sink sink) {
    Outcome o;
    fs::remove(dir_ / "data.q8");
    const fs::path out_path = dir_ / "stdout.bin";
    const fs::path err_path = dir_ / "stderr.txt";
    int fds[2] = {-1, -1};
    if (sink == Sink::pipe && pipe(fds) != 0) return o;
    const pid_t pid = fork();
    if (pid < 0) return o;
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int in = open("/dev/null", O_RDONLY);
      const int out =
          sink == Sink::pipe ? fds[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (sink == Sink::pipe) close(fds[0]);
      setenv("LUMO_THREADS", std::to_string(threads).c_str(), 1);
      if (sink == Sink::utf8_file) setenv("LUMO_CONSOLE", "utf-8", 1);
      std::vector<std::string> args = {"-d=conv", "data"};
      if (!c.screen) args.insert(args.begin(), "-n");
      lumo_test::exec_tool(args);
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + lumo_test::kDeadline;
    if (sink == Sink::pipe) {
      close(fds[1]);
      char buf[1 << 16];
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        o.out.append(buf, static_cast<std::size_t>(n));
      }
      close(fds[0]);
    }
    const int wstatus = lumo_test::wait_child(pid, deadline);
    if (wstatus != -1 && WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
    if (sink != Sink::pipe) o.out = read_file(out_path);
    o.err = read_file(err_path);
    o.q8 = fs::exists(dir_ / "data.q8") ? read_file(dir_ / "data.q8") : "<none>";
    return o;
  }

  // The run without helpers, to a file: what every other run must give.
  Outcome reference(const Conversion& c) {
    write_file(dir_ / "conv.lmd", c.def);
    write_file(dir_ / "data.txt", c.text);
    return run_with(c, 0, Sink::file);
  }

  // The runs with four helpers, to a file and to a pipe, against alone; and
  // translated, against alone translated.
  void expect_same(const Conversion& c, const Outcome& alone) {
    ASSERT_NE(alone.status, -1) << c.what << ": the run without helpers did not end";
    EXPECT_EQ(alone.err, "") << c.what;
    EXPECT_GT(last_read(alone.out), 300) << c.what << ": the run ends near the start";
    const Outcome alone_utf8 = run_with(c, 0, Sink::utf8_file);
    for (const Sink sink : {Sink::file, Sink::pipe, Sink::utf8_file}) {
      const Outcome crew = run_with(c, 4, sink);
      const Outcome& want = sink == Sink::utf8_file ? alone_utf8 : alone;
      const std::string where = c.what + (c.screen ? ", screen on" : ", -n") +
                                (sink == Sink::pipe        ? ", to a pipe"
                                 : sink == Sink::utf8_file ? ", translated"
                                                           : "");
      EXPECT_EQ(crew.err, "") << where;
      EXPECT_EQ(crew.status, want.status) << where;
      EXPECT_TRUE(crew.out == want.out)
          << where << ": standard output " << first_difference(want.out, crew.out);
      EXPECT_TRUE(crew.q8 == want.q8)
          << where << ": Q8 file " << first_difference(want.q8, crew.q8);
    }
  }

  void expect_same(const Conversion& c) {
    const Outcome alone = reference(c);
    expect_same(c, alone);
  }
};

// body repeated up to about kBytes, then tail.
std::string repeated(const std::string& body, const std::string& tail = {}) {
  std::string t;
  t.reserve(kBytes + body.size() + tail.size());
  while (t.size() < kBytes) t += body;
  return t + tail;
}

// Random definitions of each kind from the generator of the in-process
// tests, their text (less its Ctrl-Z bytes, and for DAM whole records)
// repeated to several MB; now and then the generator's own text after it,
// whose Ctrl-Z, cut record or long lines then come late. A case whose run
// without helpers stops in its first half is passed over for the next seed.
TEST_F(Differential, RandomDefinitionsAtScale) {
  enum Kind { lines, records, multi_lines, multi_records, kinds };
  static const char* const names[] = {"single-line", "single-line DAM", "multi-line",
                                      "multi-line DAM"};
  int taken[kinds] = {};
  int tried = 0;
  for (uint32_t seed = 1; seed < 400 && tried < 60; ++seed) {
    lumo::Maker m(seed * 104729u + 7u);
    Conversion c;
    Kind kind;
    int lrl = 0;
    std::string raw;
    if (m.pick(0, 1) == 0) {
      bool dam = false;
      int min_len = 0;
      c.def = m.definition(dam, lrl, min_len);
      raw = dam ? m.records(lrl) : m.rough_lines(min_len);
      kind = dam ? records : lines;
    } else {
      lumo::Maker::MultiShape shape;
      c.def = m.multi_definition(shape);
      raw = shape.dam ? m.multi_records(shape) : m.multi_lines(shape);
      lrl = shape.dam ? shape.lrl : 0;
      kind = shape.dam ? multi_records : multi_lines;
    }
    if (taken[kind] == kRandomEach || lrl > 998) continue;
    std::string body = raw;
    if (lrl > 0) {
      body.resize(body.size() / static_cast<std::size_t>(lrl) * static_cast<std::size_t>(lrl));
    } else {
      std::erase(body, '\x1a');
    }
    if (body.size() < 2000) continue;
    c.screen = taken[kind] % 2 == 1;
    c.what = std::string(names[kind]) + ", seed " + std::to_string(seed);
    c.text = repeated(body, m.chance(50) ? raw : std::string());
    ++tried;
    const Outcome alone = reference(c);
    const long units = lrl > 0 ? static_cast<long>(c.text.size()) / lrl
                               : static_cast<long>(std::count(c.text.begin(), c.text.end(), '\n'));
    if (last_read(alone.out) < units / 2) continue;
    ++taken[kind];
    expect_same(c, alone);
    if (HasFailure()) {
      ADD_FAILURE() << c.what << ", definition:\n" << c.def;
      return;
    }
  }
  for (int k = 0; k < kinds; ++k)
    EXPECT_EQ(taken[k], kRandomEach) << "too few seeds of " << names[k] << " convert far";
}

// Records that overflow the item buffer in their edit section: an overflow
// report with the buffer's thousand bytes, and the record goes unwritten;
// the others are written. Every seventh of long lines, some with CR LF,
// with the screen off and on; and every other one, so that a part's console
// bytes go out from its slot where they lie and the units between show
// their counter lines alone, beside the bytes the console holds.
TEST_F(Differential, ManyOverflowReports) {
  Conversion c;
  c.def =
      "WIC: 3\nRECDEF\nRC:!\na: 0, 1\nb: 0, 400\nc: 0, 590\nENDREC\nCASEDEF\nCASE:a = X\n"
      "  MV, b, \"fifteen bytes..\"\nENDCASE\n";
  // units lines, the i-th overflowing where i % every == first, ending in
  // CR LF where i % crlf == 0.
  auto body = [](int units, int every, int first, int crlf, unsigned seed) {
    std::string text;
    std::mt19937 rng(seed);
    for (int i = 0; i < units; ++i) {
      text += i % every == first ? 'X' : 'Y';
      for (int k = 0; k < 990; ++k) text += static_cast<char>('a' + rng() % 26);
      text += i % crlf == 0 ? "\r\n" : "\n";
    }
    return text;
  };
  c.text = repeated(body(70, 7, 3, 3, 5));
  for (const bool screen : {false, true}) {
    c.screen = screen;
    c.what = "overflow reports";
    expect_same(c);
  }
  c.screen = false;
  c.what = "counter lines beside held reports";
  c.text = repeated(body(60, 2, 0, 1, 7));
  expect_same(c);
}

// A line that its terminator item runs through to the end, leaving nothing
// for the next item: the input edit report, and the run ends there, late
// in the file, with the lines after it never read.
TEST_F(Differential, AFaultLateInTheFile) {
  Conversion c;
  c.what = "a fault late in the file";
  c.def = "WIC: 2\nRECDEF\nRC:!\na: 0,\"/\"\nb: 1, 5\nENDREC\n";
  std::string body;
  for (int i = 0; i < 500; ++i)
    body += std::string(static_cast<std::size_t>(i % 13), 'k') + "/" + std::to_string(10000 + i) +
            (i % 4 == 0 ? "\r\n" : "\n");
  c.text = repeated(body, "no slash here 12345\n" + body);
  const Outcome alone = reference(c);
  EXPECT_EQ(alone.status, 1);
  expect_same(c, alone);
}

// Multi-line DAM records of 998 bytes: a record of an H and an X record
// fills 995 bytes of the item buffer; late in the file one holds a second
// X, whose cut reports each of its 985 bytes that do not fit, each with the
// buffer: a megabyte of console output from one unit, and the run ends.
TEST_F(Differential, AUnitWithAMegabyteOfReportsLate) {
  Conversion c;
  c.what = "a megabyte of reports";
  c.def = "DAM: +\nLRL: 998\nWIC: 2\nRECDEF\nRC: 1,H\na: 1, 5\nRC: 1,X\nb: 1, 990\nENDREC\n";
  auto record = [](char tag, int i) {
    std::string r(1, tag);
    r += std::to_string(100000 + i);
    while (r.size() < 998)
      r += static_cast<char>('A' + (r.size() * 7 + static_cast<std::size_t>(i)) % 26);
    return r;
  };
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += record('H', i) + record('X', i) + (i % 5 == 0 ? record('Q', i) : "");
  const std::string tail = record('H', 1) + record('X', 2) + record('X', 3) + body;
  for (const bool screen : {false, true}) {
    c.screen = screen;
    c.text = repeated(body, tail);
    const Outcome alone = reference(c);
    EXPECT_EQ(alone.status, 1);
    EXPECT_GT(alone.out.size(), std::size_t{900000});
    expect_same(c, alone);
  }
}

// Multi-line records of lines as an order file has them: lines before the
// first record, H lines, remark lines taken by their place (RD), D lines,
// an edit section; CR LF and lone CRs; a Ctrl-Z late in the file ends the
// text there.
TEST_F(Differential, MultiLineRecordsEndingAtALateCtrlZ) {
  Conversion c;
  c.what = "multi-line records, a late Ctrl-Z";
  c.def =
      "WIC: 5\nRECDEF\nRC: 1,H\na: 1, 6\nb: 0, 4, nnnn\nRC: 1,\"D\"\nc: 1, 5, zzzzn\n"
      "d: 1,\"/\"\nRD: 2\ne: 0, 20\nENDREC\nCASEDEF\nCASE:a = X00001\n  MV, b, \"0000\"\n"
      "  SW, d, e\nCASE:c < 00100\n  PS\nENDCASE\n";
  std::string body;
  for (int i = 0; i < 300; ++i) {
    body += "HX0000" + std::to_string(i % 3) + "1234\r\n";
    if (i % 5 != 0) body += "remark line " + std::to_string(i) + " of the order\r\n";
    for (int d = 0; d < i % 4; ++d) body += "D 0" + std::to_string(1000 + d) + " item/\n";
    if (i % 37 == 0) body += std::string(1500, 'H') + "\r\n";
    if (i % 41 == 0) body += "D\r lone\rCR/\r\r\n";
  }
  const std::string lead = "D 00001 before/\r\nremark before\r\n";
  for (const bool screen : {false, true}) {
    c.screen = screen;
    c.text = lead + repeated(body, body.substr(0, 5000) + "\x1a" + body);
    expect_same(c);
  }
}

// DAM records of 32 bytes with binary integers over every byte value;
// the file ends with part of a record, which is no record at all.
TEST_F(Differential, DamRecordsWithTheLastCutShort) {
  Conversion c;
  c.what = "DAM records, the last cut short";
  c.def =
      "DAM: +\nLRL: 32\nWIC: 5\nRECDEF\nRC:!\na: 0, 8\nb: 0, 2, b\nc: 0, 4, bu\nd: 0, 6, zzzzzn\n"
      "e: 0, 12\nENDREC\n";
  std::string body;
  std::mt19937 rng(9);
  for (int i = 0; i < 256; ++i) {
    std::string r = "ID" + std::to_string(100000 + i);
    for (int k = 0; k < 6; ++k) r += static_cast<char>(rng() & 0xff);
    r += std::to_string(100000 + i * 7);
    while (r.size() < 32) r += static_cast<char>(i % 3 == 0 ? '\n' : i % 3 == 1 ? '\0' : ',');
    body += r;
  }
  for (const bool screen : {false, true}) {
    c.screen = screen;
    c.text = repeated(body, body.substr(0, 20));
    expect_same(c);
  }
}

// Short lines past 99999 of them: the counter line grows by a byte in the
// middle of the run (with the screen on, in parts whose helpers left room
// for the shorter line), and Write and Error pass 32767.
// The counts past 99999 take over 100,000 units: where runs are slow
// (sanitizers, emulation) each text is converted in one mode only.
#ifdef LUMO_DIFFERENTIAL_SMALL
constexpr bool kEveryMode = false;
#else
constexpr bool kEveryMode = true;
#endif

TEST_F(Differential, CountsPast99999) {
  Conversion c;
  c.what = "counts past 99999";
  c.def = "WIC: 1\nRECDEF\nRC:!\na: 0, 2\nENDREC\n";
  std::string body;
  for (int i = 0; i < 1000; ++i) body += i % 3 == 0 ? "x\n" : "ab\r\n";
  std::string text;
  while (text.size() < 170000 * 3) text += body;  // Read and Write pass 99999
  c.text = text;
  for (const bool screen : {false, true}) {
    c.screen = screen;
    expect_same(c);
    if (!kEveryMode) break;
  }
}

// Error and then Write pass 99999 a unit apart, each in the middle of a part.
TEST_F(Differential, WriteAndErrorPast99999) {
  Conversion c;
  c.what = "Write and Error past 99999";
  c.def = "WIC: 1\nRECDEF\nRC:!\na: 0, 2\nENDREC\n";
  for (int i = 0; i < 105000; ++i) c.text += "x\nab\r\n";
  for (const bool screen : {false, true}) {
    c.screen = screen;
    expect_same(c);
    if (!kEveryMode) break;
  }
}

}  // namespace
