// Fuzz target: arbitrary bytes as the conversion definition file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "definition/load_def.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out;
  lumo::Console con(&out);
  auto ctx = std::make_unique<lumo::Context>(con);
  ctx->def_fp.open_memory(reinterpret_cast<const char*>(data), size);
  (void)lumo::load_def(*ctx);
  con.flush();
  return 0;
}
