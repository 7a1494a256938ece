// Runs the built lumo as a process in a fresh folder, for the tests that
// need real files: stdin from /dev/null, stdout and stderr captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumo_test {

namespace fs = std::filesystem;

// The words that start the tool bin: LUMO_EMULATOR, when set, is the command
// (words split at blanks) that runs a cross-built tool.
inline std::vector<std::string> tool_command(const std::string& bin) {
  std::vector<std::string> strings;
  const char* emulator = std::getenv("LUMO_EMULATOR");
  std::istringstream words(emulator ? emulator : "");
  for (std::string w; words >> w;) strings.push_back(w);
  strings.push_back(bin);
  return strings;
}

// Replaces the process with the built lumo and args; returns only when that
// fails.
inline void exec_tool(const std::vector<std::string>& args) {
  std::vector<std::string> strings = tool_command(LUMO_BIN);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
}

// How long any one wait of a test on the tool may last.
inline constexpr std::chrono::seconds kDeadline{20};

// Waits for the child pid to end, at most until deadline; a child still
// running then is killed. Returns its wait status, or -1 when it was killed
// or could not be waited for.
inline int wait_child(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

inline int wait_child(pid_t pid) {
  return wait_child(pid, std::chrono::steady_clock::now() + kDeadline);
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A fresh folder in the temporary one, its name begun with prefix; empty
// when none could be made.
inline fs::path make_temp_dir(const std::string& prefix) {
  std::string templ = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return {};
  return fs::path(buf.data());
}

// A fixture with a fresh folder, removed afterwards.
class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("lumo_run_");
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs lumo in dir_ with the given arguments.
  RunResult run(const std::vector<std::string>& args) {
    RunResult result;
    const fs::path out_path = dir_.parent_path() / (dir_.filename().string() + ".stdout");
    const fs::path err_path = dir_.parent_path() / (dir_.filename().string() + ".stderr");
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      exec_tool(args);
      _exit(127);
    }
    const int wstatus = wait_child(pid);
    if (wstatus != -1 && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::error_code ec;
    fs::remove(out_path, ec);
    fs::remove(err_path, ec);
    return result;
  }

  fs::path dir_;
};

}  // namespace lumo_test
