// The search for the bytes that end a run of plain text in the text-mode
// reader: a line feed, a CR or Ctrl-Z (0x1A), and, where the reader also
// wants to know where a line's text ends, a NUL. One portable version that
// looks at 8 bytes a step, and one with SSE2 where the compiler offers it;
// both give the same answer for every input.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bytes.h"

namespace lumo {

// Whether c is one of the bytes sought (with_nul: a NUL too).
template <bool with_nul>
constexpr bool sought_byte(char c) {
  return c == '\n' || c == '\r' || c == '\x1a' || (with_nul && c == '\0');
}

// Offset of the first line feed, CR or Ctrl-Z (with_nul: or NUL) among the n
// bytes at p, or n.
template <bool with_nul>
std::size_t stop_byte_portable(const char* p, std::size_t n) {
  constexpr uint64_t ones = 0x0101010101010101u;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    uint64_t hit = zero_byte_flags(w ^ (ones * '\n')) | zero_byte_flags(w ^ (ones * '\r')) |
                   zero_byte_flags(w ^ (ones * 0x1a));
    if (with_nul) hit |= zero_byte_flags(w);
    if (hit != 0) return i + static_cast<std::size_t>(zero_bytes_at_start(hit));
  }
  for (; i < n; ++i)
    if (sought_byte<with_nul>(p[i])) return i;
  return n;
}

#if defined(__SSE2__)
// A bit for each of the 16 bytes of v that the search stops at.
template <bool with_nul>
int stop_mask_sse2(__m128i v) {
  __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('\x1a')));
  if (with_nul) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  return _mm_movemask_epi8(hit);
}

template <bool with_nul>
std::size_t stop_byte_sse2(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const int mask =
        stop_mask_sse2<with_nul>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
  for (; i < n; ++i)
    if (sought_byte<with_nul>(p[i])) return i;
  return n;
}
#endif

template <bool with_nul>
std::size_t stop_byte(const char* p, std::size_t n) {
#if defined(__SSE2__)
  return stop_byte_sse2<with_nul>(p, n);
#else
  return stop_byte_portable<with_nul>(p, n);
#endif
}

// The same search with NUL among the bytes sought, which copies the bytes
// before the one found to dst as it goes: returns stop_byte<true>(p, n), and
// dst then holds p's bytes up to there. Stores no byte past dst[n - 1]; the
// bytes after the one found, up to there, may be copied too.
inline std::size_t copy_to_stop_portable(const char* p, std::size_t n, char* dst) {
  constexpr uint64_t ones = 0x0101010101010101u;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    std::memcpy(dst + i, &w, 8);
    const uint64_t hit = zero_byte_flags(w ^ (ones * '\n')) | zero_byte_flags(w ^ (ones * '\r')) |
                         zero_byte_flags(w ^ (ones * 0x1a)) | zero_byte_flags(w);
    if (hit != 0) return i + static_cast<std::size_t>(zero_bytes_at_start(hit));
  }
  for (; i < n; ++i) {
    if (sought_byte<true>(p[i])) return i;
    dst[i] = p[i];
  }
  return n;
}

#if defined(__SSE2__)
inline std::size_t copy_to_stop_sse2(const char* p, std::size_t n, char* dst) {
  std::size_t i = 0;
  const __m128i eof = _mm_set1_epi8('\x1a');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    // Every byte sought is at most 0x1a: most pieces hold none such.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, eof), v)) == 0) continue;
    const int mask = stop_mask_sse2<true>(v);
    if (mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
  return i + copy_to_stop_portable(p + i, n - i, dst + i);
}
#endif

inline std::size_t copy_to_stop(const char* p, std::size_t n, char* dst) {
#if defined(__SSE2__)
  return copy_to_stop_sse2(p, n, dst);
#else
  return copy_to_stop_portable(p, n, dst);
#endif
}

inline std::size_t special_byte_portable(const char* p, std::size_t n) {
  return stop_byte_portable<false>(p, n);
}
#if defined(__SSE2__)
inline std::size_t special_byte_sse2(const char* p, std::size_t n) {
  return stop_byte_sse2<false>(p, n);
}
#endif
inline std::size_t special_byte(const char* p, std::size_t n) { return stop_byte<false>(p, n); }

}  // namespace lumo
