// Fuzz target: a whole run in memory. The input is a flags byte (1: screen
// off, 2: an old Q8 file, 4: a full disk, 8: a UTF-8 console), then the
// definition file and the text file separated by the line "@@@@".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture_console.h"
#include "shell/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t sep = rest.find("@@@@\n");
  std::string_view def = rest.substr(0, sep);
  std::string_view text = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 5);

  lumo::Captured run;
  run.fs.add("def.lmd", std::string(def));
  run.fs.add("data.txt", std::string(text));
  if (flags & 2) run.fs.add("data.q8", "old contents\r\n");
  run.fs.full = (flags & 4) != 0;
  run.con.set_utf8((flags & 8) != 0);  // the translating console of a UTF-8 terminal
  char prog[] = "lumo", screen_off[] = "-n", name[] = "data";
  char* argv[] = {prog, name, screen_off, nullptr};
  const int argc = (flags & 1) ? 3 : 2;
  (void)lumo::run(*run.ctx, argc, argv);
  return 0;
}
