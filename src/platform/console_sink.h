// Where the console's bytes go: standard output, or a capture in tests. The
// console hands over its buffer whole, once per 64 KiB or when it flushes;
// bytes it was told to leave where they lie go with it as pieces.
#pragma once

#include <cstddef>

namespace lumo {

// Bytes that lie elsewhere, handed over with others in one go.
struct ConsolePiece {
  const char* p;
  std::size_t n;
};

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Delivers n bytes; false when they could not all be delivered (a closed
  // standard output, a broken pipe).
  virtual bool write(const char* p, std::size_t n) = 0;
  // Whether write_pieces() takes pieces where they lie; where it does not,
  // the console copies them into its buffer instead.
  virtual bool gathers() const { return false; }
  // Delivers the count pieces at v in their order, as a write of their
  // bytes one after the other would.
  virtual bool write_pieces(const ConsolePiece* v, int count) {
    for (int i = 0; i < count; ++i)
      if (!write(v[i].p, v[i].n)) return false;
    return true;
  }
};

// The process's standard output, from the platform's implementation.
ConsoleSink& standard_output();

}  // namespace lumo
