// Fuzz target: the command line. The input is split at NUL bytes into at
// most eight arguments; the run uses a small definition and text in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture_console.h"
#include "shell/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"lumo"};
  std::string cur;
  for (size_t i = 0; i < size && args.size() < 9; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  if (!cur.empty() && args.size() < 9) args.push_back(cur);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  lumo::Captured run;
  const std::string def = "WIC: 2\nRECDEF\nRC:!\na: 0, 2\nb: 0,\"\"\nENDREC\n";
  for (const char* n : {"def.lmd", "conv.lmd", "x.lmd"}) run.fs.add(n, def);
  for (const char* n : {"data.txt", "a.txt", "data", "x", "dir.v2/x.txt", "/n", "/n.txt"})
    run.fs.add(n, "abcdef\r\nxy\r\n");
  (void)lumo::run(*run.ctx, static_cast<int>(args.size()), argv.data());
  return 0;
}
