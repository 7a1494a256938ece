// Fuzz target: arbitrary bytes as the conversion definition file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture_console.h"
#include "definition/load_def.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumo::Captured run;
  run.fs.add("def.lmd", std::string(reinterpret_cast<const char*>(data), size));
  run.ctx->def_fp.open(run.fs, "def.lmd");
  (void)lumo::load_def(*run.ctx);
  run.con.flush();
  return 0;
}
