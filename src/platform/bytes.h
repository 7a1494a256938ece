// Small byte routines for the conversion path, where most pieces are short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumo {

// Copies n bytes; short pieces without a library call. Reads and writes
// only the n bytes.
inline void copy_bytes(char* dst, const char* src, std::size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  } else {
    std::memcpy(dst, src, n);
  }
}

// Takes the blanks (0x20 alone) off both ends of the n bytes at p, eight
// at a step where they run long.
inline void trim_blanks(const char*& p, int& n) {
  constexpr uint64_t blanks = 0x2020202020202020ULL;
  uint64_t w;
  while (n >= 8 && (std::memcpy(&w, p, 8), w == blanks)) {
    p += 8;
    n -= 8;
  }
  while (n > 0 && *p == ' ') {
    ++p;
    --n;
  }
  while (n >= 8 && (std::memcpy(&w, p + n - 8, 8), w == blanks)) n -= 8;
  while (n > 0 && p[n - 1] == ' ') --n;
}

}  // namespace lumo
