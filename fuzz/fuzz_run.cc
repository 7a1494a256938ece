// Fuzz target: a whole run in memory. The input is a flags byte (1: screen
// off, 2: an old Q8 file, 4: a full disk, 8: a UTF-8 console, 16: helper
// threads), then the definition file and the text file separated by the
// line "@@@@". With helper threads the text is repeated (to 16 KiB, at
// most 64 times) and converted twice, without helpers and with 1 to 4 of
// them (flags bits 5 and 6) reading blocks of 64 or 4096 bytes (bit 7):
// both runs must give the same status, console bytes and Q8 file. Without
// helper threads, bit 5 converts a second time with the rejected records
// kept in a bad file, which must change neither the status nor the Q8 file
// (on a disk that is not full), and bit 6 only checks the definition.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture_console.h"
#include "shell/run.h"

namespace {

struct Outcome {
  int status;
  std::string console;
  std::string q8;
};

// extra: one more argument, or none.
Outcome convert(uint8_t flags, std::string_view def, const std::string& text, int helpers,
                std::size_t block, const char* extra = nullptr) {
  lumo::Captured run;
  run.fs.add("def.lmd", std::string(def));
  run.fs.add("data.txt", text);
  if (flags & 2) run.fs.add("data.q8", "old contents\r\n");
  run.fs.full = (flags & 4) != 0;
  run.con.set_utf8((flags & 8) != 0);  // the translating console of a UTF-8 terminal
  run.ctx->helpers = helpers;
  run.ctx->helper_block = block;
  std::string prog = "lumo", screen_off = "-n", name = "data", more = extra ? extra : "";
  char* argv[5] = {prog.data(), name.data()};
  int argc = 2;
  if (flags & 1) argv[argc++] = screen_off.data();
  if (extra != nullptr) argv[argc++] = more.data();
  argv[argc] = nullptr;
  Outcome o;
  o.status = lumo::run(*run.ctx, argc, argv);
  o.console = run.printed();
  const lumo::MemFs::File* q8 = run.fs.find("data.q8");
  o.q8 = q8 != nullptr ? q8->data : "<none>";
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t sep = rest.find("@@@@\n");
  std::string_view def = rest.substr(0, sep);
  std::string_view text = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 5);
  if ((flags & 16) == 0) {
    if (flags & 64) {
      (void)convert(flags, def, std::string(text), 0, 1 << 16, "-c");
      return 0;
    }
    const Outcome plain = convert(flags, def, std::string(text), 0, 1 << 16);
    if (flags & 32) {
      const Outcome kept = convert(flags, def, std::string(text), 0, 1 << 16, "-e=data.bad");
      if ((flags & 4) == 0 && (kept.status != plain.status || kept.q8 != plain.q8))
        __builtin_trap();  // keeping the rejected records changed the conversion
    }
    return 0;
  }
  std::string repeated;
  for (int i = 0; i < 64 && repeated.size() < (16 << 10); ++i) repeated += text;
  const int helpers = 1 + ((flags >> 5) & 3);
  const std::size_t block = (flags & 128) != 0 ? 4096 : 64;
  const Outcome alone = convert(flags, def, repeated, 0, 1 << 16);
  const Outcome crew = convert(flags, def, repeated, helpers, block);
  if (crew.status != alone.status || crew.console != alone.console || crew.q8 != alone.q8)
    __builtin_trap();  // the helpers changed what the run gives
  return 0;
}
