// The text reader's search for a line feed, CR or Ctrl-Z, with and without
// NUL among the bytes sought, and the one that copies as it searches: the
// portable versions and the SSE2 ones (where they are built) all agree with a
// plain loop, at every offset and length, whatever the bytes around the one
// sought.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/line_search.h"

namespace {

std::size_t plain(const std::string& s, bool with_nul) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\n' || s[i] == '\r' || s[i] == '\x1a' || (with_nul && s[i] == '\0')) return i;
  return s.size();
}

struct Search {
  const char* name;
  bool with_nul;
  std::size_t (*find)(const char*, std::size_t);
};

std::vector<Search> searches() {
  std::vector<Search> v{{"portable", false, lumo::special_byte_portable},
                        {"chosen", false, lumo::special_byte},
                        {"portable with NUL", true, lumo::stop_byte_portable<true>},
                        {"chosen with NUL", true, lumo::stop_byte<true>}};
#if defined(__SSE2__)
  v.push_back({"sse2", false, lumo::special_byte_sse2});
  v.push_back({"sse2 with NUL", true, lumo::stop_byte_sse2<true>});
#endif
  return v;
}

// The searches that copy as they go, with NUL among the bytes sought.
struct Copy {
  const char* name;
  std::size_t (*copy)(const char*, std::size_t, char*);
};

std::vector<Copy> copies() {
  std::vector<Copy> v{{"copy portable", lumo::copy_to_stop_portable},
                      {"copy chosen", lumo::copy_to_stop}};
#if defined(__SSE2__)
  v.push_back({"copy sse2", lumo::copy_to_stop_sse2});
#endif
  return v;
}

// what() tells the case, made only when a search disagrees. A copy must
// give the bytes before the one found, and store nothing past the bytes
// searched.
template <class What>
void expect_all_agree(const std::string& s, const What& what) {
  static const std::vector<Search> all = searches();
  static const std::vector<Copy> all_copies = copies();
  const std::size_t wants[2] = {plain(s, false), plain(s, true)};
  for (const Search& search : all) {
    const std::size_t want = wants[search.with_nul];
    const std::size_t got = search.find(s.data(), s.size());
    if (got != want) FAIL() << search.name << ": " << what() << ": " << got << " for " << want;
  }
  for (const Copy& c : all_copies) {
    std::string dst(s.size() + 32, '#');
    const std::size_t got = c.copy(s.data(), s.size(), dst.data());
    if (got != wants[1]) FAIL() << c.name << ": " << what() << ": " << got << " for " << wants[1];
    if (dst.compare(0, got, s, 0, got) != 0) FAIL() << c.name << ": " << what() << ": bytes";
    if (dst.find_first_not_of('#', s.size()) != std::string::npos)
      FAIL() << c.name << ": " << what() << ": a store past the bytes searched";
  }
}

// One sought byte at every offset of every length up to past four 16-byte
// blocks, in fillers that differ from it in one bit (0x0b, 0x8a, 0x1b ...),
// with and without a second sought byte later on.
TEST(LineSearch, EveryOffsetEveryLength) {
  const char sought[] = {'\n', '\r', '\x1a', '\0'};
  const char fillers[] = {'a',    '\0',   '\x0b', '\x0e', '\x8a', '\x8d',
                          '\x9a', '\x1b', '\x18', '\xff', '\x7f', '\x0c'};
  for (const char filler : fillers) {
    for (std::size_t len = 0; len <= 70; ++len) {
      const std::string plain_run(len, filler);
      expect_all_agree(plain_run, [&] { return "no sought byte, length " + std::to_string(len); });
      for (std::size_t at = 0; at < len; ++at) {
        for (const char c : sought) {
          std::string s = plain_run;
          s[at] = c;
          auto what = [&] {
            return "byte " + std::to_string(c) + " at " + std::to_string(at) + " of " +
                   std::to_string(len) + ", filler " +
                   std::to_string(static_cast<unsigned char>(filler));
          };
          expect_all_agree(s, what);
          for (std::size_t later = at + 1; later < len; later += 5) {
            std::string two = s;
            two[later] = sought[(later / 5) % 4];
            expect_all_agree(two, [&] { return what() + ", another at " + std::to_string(later); });
          }
        }
      }
    }
  }
}

// Buffers of every byte value in a fixed pseudo-random order, searched from
// every start so that every alignment is seen.
TEST(LineSearch, MixedBytesFromEveryStart) {
  std::string s;
  uint32_t x = 12345;
  for (int i = 0; i < 4096; ++i) {
    x = x * 1103515245u + 12345u;
    char c = static_cast<char>(x >> 24);
    if (c == '\n' || c == '\r' || c == '\x1a') c = static_cast<char>(i % 256);
    s.push_back(c);
  }
  for (std::size_t start = 0; start < 64; ++start) {
    for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                            std::size_t{17}, std::size_t{100}, s.size() - start}) {
      expect_all_agree(s.substr(start, len), [&] { return "from " + std::to_string(start); });
    }
  }
}

}  // namespace
