// Small byte routines for the conversion path, where most pieces are short.
// The byte search has an SSE2 version where the compiler offers it, beside
// the portable one that gives the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace lumo {

// Copies n bytes, from one Word to two, as two Words that may overlap.
template <class Word>
[[gnu::always_inline]] inline void copy_two_words(char* dst, const char* src, std::size_t n) {
  Word a, b;
  std::memcpy(&a, src, sizeof a);
  std::memcpy(&b, src + n - sizeof b, sizeof b);
  std::memcpy(dst, &a, sizeof a);
  std::memcpy(dst + n - sizeof b, &b, sizeof b);
}

// Copies n bytes; short pieces without a library call. Reads and writes
// only the n bytes.
[[gnu::always_inline]] inline void copy_bytes(char* dst, const char* src, std::size_t n) {
  if (n >= 8 && n <= 16) {
    copy_two_words<uint64_t>(dst, src, n);
  } else if (n >= 4 && n < 8) {
    copy_two_words<uint32_t>(dst, src, n);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  } else {
    std::memcpy(dst, src, n);
  }
}

// Copies n bytes, at most 48, without a library call: two or three pieces
// that may overlap. Reads and writes only the n bytes.
[[gnu::always_inline]] inline void copy_short(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    char a[16], b[16], c[16];
    std::memcpy(a, src, 16);
    if (n > 32) std::memcpy(b, src + 16, 16);
    std::memcpy(c, src + n - 16, 16);
    std::memcpy(dst, a, 16);
    if (n > 32) std::memcpy(dst + 16, b, 16);
    std::memcpy(dst + n - 16, c, 16);
  } else if (n >= 8) {
    copy_two_words<uint64_t>(dst, src, n);
  } else if (n >= 4) {
    copy_two_words<uint32_t>(dst, src, n);
  } else if (n > 0) {
    // 1 to 3 bytes: the first, the middle and the last.
    const char a = src[0], b = src[n / 2], c = src[n - 1];
    dst[0] = a;
    dst[n / 2] = b;
    dst[n - 1] = c;
  }
}

// Copies n bytes in pieces of 16, at least one: the bytes past the n up to
// the end of the last piece are read and written too, where the caller has
// them to spare.
[[gnu::always_inline]] inline void copy_in_sixteens(char* dst, const char* src, std::size_t n) {
  std::size_t i = 0;
  do {
    char piece[16];
    std::memcpy(piece, src + i, 16);
    std::memcpy(dst + i, piece, 16);
    i += 16;
  } while (i < n);
}

// Of a nonzero word read from memory: how many of its bytes at the lowest
// addresses, and at the highest, are zero. The same on either byte order.
inline int zero_bytes_at_start(uint64_t x) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_clzll(x) >> 3;
#else
  return __builtin_ctzll(x) >> 3;
#endif
}
inline int zero_bytes_at_end(uint64_t x) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_ctzll(x) >> 3;
#else
  return __builtin_clzll(x) >> 3;
#endif
}

// Takes the blanks (0x20 alone) off both ends of the n bytes at p, eight
// bytes at a step.
inline void trim_blanks(const char*& p, int& n) {
  constexpr uint64_t blanks = 0x2020202020202020ULL;
  uint64_t x;
  for (;;) {
    if (n < 8) {
      while (n > 0 && *p == ' ') {
        ++p;
        --n;
      }
      break;
    }
    std::memcpy(&x, p, 8);
    x ^= blanks;
    if (x != 0) {
      const int k = zero_bytes_at_start(x);
      p += k;
      n -= k;
      break;
    }
    p += 8;
    n -= 8;
  }
  for (;;) {
    if (n < 8) {
      while (n > 0 && p[n - 1] == ' ') --n;
      return;
    }
    std::memcpy(&x, p + n - 8, 8);
    x ^= blanks;
    if (x != 0) {
      n -= zero_bytes_at_end(x);
      return;
    }
    n -= 8;
  }
}

// trim_blanks for a text with 16 readable bytes past its end (a text in a
// unit's buffer): up to 32 bytes in one or two compares of 16 and no loop,
// whose end would fall where the blanks of each text end. With SSE2 where
// the compiler offers it, else trim_blanks itself.
#if defined(__SSE2__)
inline void trim_blanks_roomy_sse2(const char*& p, int& n) {
  if (n > 32) {
    trim_blanks(p, n);
    return;
  }
  const __m128i blanks = _mm_set1_epi8(' ');
  auto blank_bits = [&](const char* q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks)));
  };
  uint32_t blank = blank_bits(p);
  if (n > 16) blank |= blank_bits(p + 16) << 16;
  const uint32_t kept = ~blank & (n == 32 ? 0xffffffffu : (1u << n) - 1);
  if (kept == 0) {
    p += n;
    n = 0;
    return;
  }
  const int first = __builtin_ctz(kept);
  p += first;
  n = 32 - __builtin_clz(kept) - first;
}
#endif

inline void trim_blanks_roomy(const char*& p, int& n) {
#if defined(__SSE2__)
  trim_blanks_roomy_sse2(p, n);
#else
  trim_blanks(p, n);
#endif
}

// Whether some byte of the word x is zero (exact, on either byte order).
inline bool word_has_zero(uint64_t x) {
  return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// The offset of the first NUL among the n bytes at p, or n; a word at a step.
inline int nul_offset(const char* p, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (word_has_zero(x)) break;
  }
  while (i < n && p[i] != '\0') ++i;
  return i;
}

// The high bit of each byte of x that is zero, and no other bit: exact, no
// lane carries into another.
inline uint64_t zero_byte_flags(uint64_t x) {
  constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
  return ~(((x & low7) + low7) | x | low7);
}

// The offset of the first byte c or, when stop_at_lf, the first line feed
// among the n bytes at p; n when there is none. A word at a step, the last
// word ending with the bytes.
inline int find_byte_portable(const char* p, int n, char c, bool stop_at_lf) {
  const uint64_t cs = 0x0101010101010101ULL * static_cast<unsigned char>(c);
  const uint64_t lfs = stop_at_lf ? 0x0a0a0a0a0a0a0a0aULL : cs;
  if (n < 8) {
    for (int i = 0; i < n; ++i)
      if (p[i] == c || (stop_at_lf && p[i] == '\n')) return i;
    return n;
  }
  uint64_t x;
  int i = 0;
  for (; i + 8 < n; i += 8) {
    std::memcpy(&x, p + i, 8);
    const uint64_t hit = zero_byte_flags(x ^ cs) | zero_byte_flags(x ^ lfs);
    if (hit != 0) return i + zero_bytes_at_start(hit);
  }
  // The last word may take in bytes already looked at, which hold no match.
  std::memcpy(&x, p + n - 8, 8);
  const uint64_t hit = zero_byte_flags(x ^ cs) | zero_byte_flags(x ^ lfs);
  return hit != 0 ? n - 8 + zero_bytes_at_start(hit) : n;
}

#if defined(__SSE2__)
// The same with SSE2, 16 bytes at a step, the rest as the portable one.
inline int find_byte_sse2(const char* p, int n, char c, bool stop_at_lf) {
  const __m128i cs = _mm_set1_epi8(c);
  const __m128i lfs = _mm_set1_epi8(stop_at_lf ? '\n' : c);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cs), _mm_cmpeq_epi8(v, lfs)));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return i + find_byte_portable(p + i, n - i, c, stop_at_lf);
}
#endif

inline int find_byte(const char* p, int n, char c, bool stop_at_lf) {
#if defined(__SSE2__)
  return find_byte_sse2(p, n, c, stop_at_lf);
#else
  return find_byte_portable(p, n, c, stop_at_lf);
#endif
}

// Whether the n bytes at p hold a NUL or a line feed; a word at a step, the
// last word ending with the bytes.
inline bool holds_nul_or_lf(const char* p, int n) {
  constexpr uint64_t lfs = 0x0a0a0a0a0a0a0a0aULL;
  if (n < 8) {
    for (int i = 0; i < n; ++i)
      if (p[i] == '\0' || p[i] == '\n') return true;
    return false;
  }
  uint64_t x;
  for (int i = 0; i + 8 < n; i += 8) {
    std::memcpy(&x, p + i, 8);
    if (word_has_zero(x) || word_has_zero(x ^ lfs)) return true;
  }
  std::memcpy(&x, p + n - 8, 8);
  return word_has_zero(x) || word_has_zero(x ^ lfs);
}

// How many bytes c the n bytes at p hold. In rounds of 240 bytes whose
// count fits a byte, which the compiler takes 16 or 32 bytes at a step.
inline std::size_t count_byte(const char* p, std::size_t n, char c) {
  std::size_t total = 0;
  for (; n >= 240; p += 240, n -= 240) {
    unsigned char round = 0;
    for (int i = 0; i < 240; ++i) round = static_cast<unsigned char>(round + (p[i] == c));
    total += round;
  }
  for (std::size_t i = 0; i < n; ++i) total += p[i] == c ? 1 : 0;
  return total;
}

// Whether prefetch_for_write() asks for anything. Unless told the processor
// has PREFETCHW, x86 compilers make a prefetch for writing one for reading,
// which leaves the line shared with the core that wrote it; so PREFETCHW is
// asked for by its instruction where the processor says it has it (CPUID
// 0x80000001, ECX bit 8), else nothing. Elsewhere the compiler's own
// prefetch serves.
inline bool can_prefetch_for_write() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool can = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & (1u << 8)) != 0;
  }();
  return can;
#else
  return true;
#endif
}

// Fetches the cache line at p to be written: a line another core wrote
// last is then this core's by the time a store comes to it. Only where
// can_prefetch_for_write(); a hint, that changes no byte. Either way has an
// asm in it: GCC counts a bare prefetch as no effect at all, so a function
// that does nothing else (a lambda that fetches ahead) is taken for a pure
// one and its calls are dropped with their prefetches.
[[gnu::always_inline]] inline void prefetch_for_write(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
  asm volatile("");
#endif
}

}  // namespace lumo
