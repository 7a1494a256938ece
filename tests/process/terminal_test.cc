// The tool on a real terminal (a pseudo-terminal with a UTF-8 locale), and
// interrupted by a signal in the middle of a conversion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "floor/messages.h"
#include "run_tool.h"

namespace {

using lumo_test::kDeadline;
using lumo_test::read_file;
using lumo_test::wait_child;
using lumo_test::write_file;
using Clock = std::chrono::steady_clock;

// Waits at most until deadline for fd to be readable and reads what is
// there into out; false at the deadline, or at the end of the output (EIO
// on the terminal once the tool has ended).
bool read_until(int fd, Clock::time_point deadline, std::string& out) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  out.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Runs lumo with args on a pseudo-terminal in dir; returns what it showed.
std::string on_terminal(const std::string& dir, const char* console_env, const char* arg) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    if (console_env != nullptr)
      setenv("LUMO_CONSOLE", console_env, 1);
    else
      unsetenv("LUMO_CONSOLE");
    lumo_test::exec_tool({arg});
    _exit(127);
  }
  const auto deadline = Clock::now() + kDeadline;
  std::string out;
  while (read_until(master, deadline, out)) {
  }
  close(master);
  wait_child(pid, deadline);
  return out;
}

class terminal : public lumo_test::ToolRun {};

TEST_F(terminal, Utf8LocaleTranslatesTheScreen) {
  write_file(dir_ / "def.lmd", "WIC: 1\nRECDEF\nRC:!\na: 0, 2\nENDREC\n");
  write_file(dir_ / "data.txt", "\x82\xa0\r\n");  // あ in Shift JIS
  const std::string shown = on_terminal(dir_.string(), nullptr, "data");
  EXPECT_NE(shown.find("《テキストをＱ８に変換するツールでおま》"), std::string::npos);
  EXPECT_NE(shown.find("┌─"), std::string::npos);
  EXPECT_NE(shown.find("\"あ\""), std::string::npos);  // the monitor row of the item
  EXPECT_NE(shown.find("終わったでぇ"), std::string::npos);
  EXPECT_NE(shown.find("\033[?25l"), std::string::npos);
  // White is the terminal's own foreground, and the run ends with every
  // attribute reset.
  EXPECT_NE(shown.find("\033[39m\033[0m\033[?25h"), std::string::npos);
  EXPECT_EQ(shown.find("\033[37m"), std::string::npos);
  EXPECT_EQ(shown.find("\033[>5"), std::string::npos);
  EXPECT_EQ(read_file(dir_ / "data.q8"), "\"\x82\xa0\"\r\n");  // the Q8 file keeps its bytes
}

// Nothing from a file or the command line drives the terminal: frame
// characters that hold an OSC string (which would set the window's title),
// and a name that holds the 8-bit CSI and OSC.
TEST_F(terminal, FramesAndNamesNeverDriveIt) {
  write_file(dir_ / "def.lmd",
             "WIN: \"2;##\033]\007#####\"\r\nWIC: 1\r\nRECDEF\r\nRC:!\r\na: 0, 2\r\nENDREC\r\n");
  write_file(dir_ / "data.txt", "ab\r\n");
  const std::string shown = on_terminal(dir_.string(), nullptr, "data");
  EXPECT_NE(shown.find("終わったでぇ"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\033]"), std::string::npos) << "an OSC string reached the terminal";
  // The top-left corner is ESC ], the top-right one BEL #.
  EXPECT_NE(shown.find("\033[4;1H\uFFFD]2;2;"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2;2;\uFFFD#\033[9;1H"), std::string::npos) << shown;

  const std::string name =
      "x\x9b"
      "2J\x9d"
      "0;t\xc2\x9b";
  const std::string refused = on_terminal(dir_.string(), nullptr, name.c_str());
  EXPECT_EQ(refused.find('\x9b'), std::string::npos) << "an 8-bit CSI reached the terminal";
  EXPECT_EQ(refused.find('\x9d'), std::string::npos) << "an 8-bit OSC reached the terminal";
  EXPECT_NE(refused.find("x\uFFFD2J\uFFFD0;t\uFFFD\uFFFD"), std::string::npos) << refused;
}

TEST_F(terminal, ForcedShiftJisStaysAsItIs) {
  const std::string shown = on_terminal(dir_.string(), "sjis", "-x");
  EXPECT_NE(shown.find("\x8b\x40\x94\x5c"), std::string::npos);  // 機能 in Shift JIS
  EXPECT_NE(shown.find("\033[37m\033[>5l"), std::string::npos);
}

// lumo -n data on a pseudo-terminal, reading its text from a named pipe
// that the test writes; what it shows collects in `shown`. No step waits
// past the run's deadline: the pipe is opened without blocking, so a tool
// that ends before it opens its text file cannot hold the test.
struct PipedRun {
  pid_t pid = -1;
  int master = -1;
  int input = -1;
  std::string shown;
  Clock::time_point deadline = Clock::now() + kDeadline;

  ~PipedRun() {
    if (input >= 0) close(input);
    if (pid > 0) wait_child(pid, deadline);
    if (master >= 0) close(master);
  }

  bool start(const lumo_test::fs::path& dir) {
    write_file(dir / "def.lmd", "WIC: 1\nRECDEF\nRC:!\na: 0, 3\nENDREC\n");
    if (mkfifo((dir / "data.txt").c_str(), 0600) != 0) return false;
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("LUMO_CONSOLE", "sjis", 1);
      lumo_test::exec_tool({"-n", "data"});
      _exit(127);
    }
    // A writer's non-blocking open fails until the tool opens the pipe for
    // reading; what the tool shows meanwhile is kept. A write to a pipe
    // whose reader has gone fails instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
      input = open((dir / "data.txt").c_str(), O_WRONLY | O_NONBLOCK);
      if (input >= 0) return true;
      if (errno != ENXIO && errno != EINTR) return false;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;  // ended without opening its text
        return false;
      }
      if (Clock::now() > deadline) return false;
      while (read_until(master, Clock::now() + std::chrono::milliseconds(5), shown)) {
      }
    }
  }
  // Writes lines into the pipe, which has room for them.
  bool feed(const std::string& lines) {
    return write(input, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  }
  // Reads until `text` has been shown; false when the tool showed no more.
  bool wait_for(const std::string& text) {
    while (shown.find(text) == std::string::npos)
      if (!read_until(master, deadline, shown)) return false;
    return true;
  }
  // Closes the input, reads to the end; returns the exit status.
  int finish() {
    close(input);
    input = -1;
    while (read_until(master, deadline, shown)) {
    }
    const int status = wait_child(pid, deadline);
    pid = -1;
    close(master);
    master = -1;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(terminal, ScreenShowsProgressWhileWaitingForInput) {
  PipedRun r;
  ASSERT_TRUE(r.start(dir_));
  ASSERT_TRUE(r.feed("abc\r\ndef\r\n"));
  // With the input still open, the counter of both lines must show.
  EXPECT_TRUE(r.wait_for("Read:    2")) << r.shown;
  EXPECT_EQ(r.finish(), 0);
  EXPECT_EQ(read_file(dir_ / "data.q8"), "\"abc\"\r\n\"def\"\r\n");
}

TEST_F(terminal, InterruptStopsBetweenUnits) {
  PipedRun r;
  ASSERT_TRUE(r.start(dir_));
  // Three lines, then wait until the screen shows that the tool waits for
  // more (it shows its progress then), and interrupt it.
  ASSERT_TRUE(r.feed("abc\r\ndef\r\nghi\r\n"));
  ASSERT_TRUE(r.wait_for("Read:    3")) << r.shown;
  kill(r.pid, SIGINT);
  EXPECT_EQ(r.finish(), 1);
  EXPECT_EQ(read_file(dir_ / "data.q8"), "\"abc\"\r\n\"def\"\r\n\"ghi\"\r\n");
  // The counter line once more, with the final counts (the third record
  // written), then how many records the Q8 file holds (the terminal turns
  // each line feed into CR LF).
  const std::string msg = lumo::msg::MSG_INTERRUPTED;
  const std::size_t d = msg.find("%d");
  const std::string said = msg.substr(0, d) + "3" + msg.substr(d + 2, msg.size() - d - 3) + "\r\n";
  const std::string tail = "\030\033[uLUMO [ Read:    3 ][ Write:    3 ][ Error:    0 ]\033[24;1H" +
                           std::string("\r\n") + (lumo::msg::HDR_BARE + 1) + said +
                           "\r\n\033[37m\033[>5l";
  ASSERT_GE(r.shown.size(), tail.size());
  EXPECT_EQ(r.shown.substr(r.shown.size() - tail.size()), tail);
}

}  // namespace
