// Where the console's bytes go: standard output, or a capture in tests. The
// console hands over its buffer whole, once per 64 KiB or when it flushes.
#pragma once

#include <cstddef>

namespace lumo {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Delivers n bytes; false when they could not all be delivered (a closed
  // standard output, a broken pipe).
  virtual bool write(const char* p, std::size_t n) = 0;
};

// The process's standard output, from the platform's implementation.
ConsoleSink& standard_output();

}  // namespace lumo
