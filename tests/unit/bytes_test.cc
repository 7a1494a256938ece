// The small byte routines of the conversion path against plain byte loops.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace lumo {
namespace {

std::string trimmed(const std::string& s) {
  const char* p = s.data();
  int n = static_cast<int>(s.size());
  trim_blanks(p, n);
  return std::string(p, static_cast<std::size_t>(n));
}

TEST(TrimBlanks, OnlyTheByte0x20AtBothEnds) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {" ", ""},
      {std::string(8, ' '), ""},
      {std::string(17, ' '), ""},
      {"  ABC  ", "ABC"},
      {std::string(9, ' ') + "x" + std::string(16, ' '), "x"},
      {std::string(8, ' ') + "a b" + std::string(8, ' '), "a b"},
      {"\tA\t", "\tA\t"},
      {"\x81\x40"
       "A\x81\x40",
       "\x81\x40"
       "A\x81\x40"},
      {" 12345678901234567 ", "12345678901234567"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmed(c.in), c.want) << "[" << c.in << "]";
}

TEST(TrimBlanks, AgreesWithAByteLoop) {
  std::mt19937 rng(7);
  const char alphabet[] = {' ', ' ', ' ', 'x', '\t', '\x81', '\x40', '\0'};
  for (int round = 0; round < 20000; ++round) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, 40)(rng), ' ');
    for (char& c : s) c = alphabet[std::uniform_int_distribution<int>(0, 7)(rng)];
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    ASSERT_EQ(trimmed(s), s.substr(b, e - b));
  }
}

// The way for texts with room past them: the same answers as trim_blanks,
// wherever the text ends in its buffer and whatever lies past it.
TEST(TrimBlanks, WithRoomPastTheTextTheSameAsWithout) {
  std::mt19937 rng(11);
  const char alphabet[] = {' ', ' ', ' ', 'x', '\t', '\x81', '\x40', '\0'};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
    std::vector<char> buf(n + 16);
    for (char& c : buf) c = alphabet[std::uniform_int_distribution<int>(0, 7)(rng)];
    const char* p = buf.data();
    int len = static_cast<int>(n);
    trim_blanks(p, len);
    const char* q = buf.data();
    int roomy_len = static_cast<int>(n);
    trim_blanks_roomy(q, roomy_len);
    ASSERT_EQ(roomy_len, len) << n;
    ASSERT_EQ(q, p) << n;
  }
}

// Short copies of every length up to 48 write exactly the bytes copied: the
// guard bytes on both sides stay, and the source is read no further (ASan).
TEST(CopyShort, EveryLengthUpTo48) {
  for (std::size_t n = 0; n <= 48; ++n) {
    std::vector<char> src(n);  // exactly n bytes on the heap
    for (std::size_t i = 0; i < n; ++i) src[i] = static_cast<char>('A' + i % 26 + (i / 26) * 32);
    std::string dst(n + 2, '#');
    copy_short(dst.data() + 1, src.data(), n);
    EXPECT_EQ(dst, "#" + std::string(src.begin(), src.end()) + "#") << n;
  }
}

// The NUL, line feed and byte searches against byte loops, at every offset of
// words of NULs, line feeds and near misses (0x01, 0x0B, 0x80, 0xFF).
TEST(WordSearch, FindsNulAndLineFeedAsAByteLoopDoes) {
  std::mt19937 rng(11);
  const char alphabet[] = {'a', '\x01', '\x0b', '\x80', '\xff', '\x09', '\0', '\n'};
  for (int round = 0; round < 20000; ++round) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, 70)(rng), 'a');
    const int rare = std::uniform_int_distribution<int>(0, 2)(rng);
    for (char& c : s) {
      const int k = std::uniform_int_distribution<int>(0, 7)(rng);
      c = k >= 6 && rare != 0 ? alphabet[k] : alphabet[k % 6];
    }
    const int n = static_cast<int>(s.size());
    int nul = 0;
    while (nul < n && s[static_cast<std::size_t>(nul)] != '\0') ++nul;
    bool either = false;
    for (char c : s) either = either || c == '\0' || c == '\n';
    ASSERT_EQ(nul_offset(s.data(), n), nul);
    ASSERT_EQ(holds_nul_or_lf(s.data(), n), either);
    for (const char c : {'\0', '\x0b', '\x80', 'a'}) {
      for (const bool lf : {false, true}) {
        int at = 0;
        while (at < n && s[static_cast<std::size_t>(at)] != c &&
               !(lf && s[static_cast<std::size_t>(at)] == '\n'))
          ++at;
        ASSERT_EQ(find_byte(s.data(), n, c, lf), at) << int(c) << " " << lf;
        ASSERT_EQ(find_byte_portable(s.data(), n, c, lf), at) << int(c) << " " << lf;
#if defined(__SSE2__)
        ASSERT_EQ(find_byte_sse2(s.data(), n, c, lf), at) << int(c) << " " << lf;
#endif
      }
    }
  }
}

// Copies in pieces of 16 (at least one) give the bytes asked for, and touch
// nothing past the last piece.
TEST(CopyInSixteens, TheBytesAskedForAndNoMoreThanItsPieces) {
  std::string src(80, '\0');
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<char>('A' + i % 26);
  for (std::size_t n = 0; n <= 64; ++n) {
    std::string dst(96, '#');
    copy_in_sixteens(dst.data(), src.data(), n);
    const std::size_t pieces = n == 0 ? 16 : (n + 15) / 16 * 16;
    EXPECT_EQ(dst.substr(0, n), src.substr(0, n)) << n;
    EXPECT_EQ(dst.substr(pieces), std::string(96 - pieces, '#')) << n;
  }
}

// The count of a byte in rounds of 240 against a plain loop: lengths around
// the rounds, the byte in every place and in none, dense and sparse.
TEST(CountByte, AgreesWithAByteLoop) {
  std::string s;
  for (int i = 0; i < 1500; ++i)
    s += static_cast<char>(i % 7 == 0 ? '\n' : i % 3 == 0 ? '\0' : 'a');
  const std::string all(1000, '\n');
  for (const std::string* t : {static_cast<const std::string*>(&s), &all}) {
    for (std::size_t from = 0; from < 3; ++from) {
      for (std::size_t n = 0; n + from <= t->size(); n += n < 500 ? 1 : 37) {
        std::size_t want = 0;
        for (std::size_t i = 0; i < n; ++i) want += (*t)[from + i] == '\n';
        ASSERT_EQ(count_byte(t->data() + from, n, '\n'), want) << "at " << from << ", " << n;
      }
    }
  }
  EXPECT_EQ(count_byte(s.data(), s.size(), 'z'), 0u);
}

}  // namespace
}  // namespace lumo
