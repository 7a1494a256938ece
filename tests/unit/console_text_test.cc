// What the Windows console sink does to the bytes before a console shows
// them (plain code, tested on every build): UTF-8 to UTF-16 with U+FFFD for
// what is no UTF-8, and the old console's cursor sequences made the
// terminal's own; both whatever the block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/console_text.h"

namespace {

using lumo::windows::CursorSequences;
using lumo::windows::Utf8ToUtf16;

// Fed whole, and again cut into pieces of every size from 1 byte on.
template <typename Conv, typename Out>
std::vector<Out> fed(const std::string& in, std::size_t piece) {
  Conv conv;
  std::vector<Out> out;
  Out buf[64];
  for (std::size_t i = 0; i < in.size(); i += piece) {
    const std::size_t n = in.size() - i < piece ? in.size() - i : piece;
    const std::size_t k = conv.feed(in.data() + i, n, buf);
    out.insert(out.end(), buf, buf + k);
  }
  const std::size_t k = conv.finish(buf);
  out.insert(out.end(), buf, buf + k);
  return out;
}

TEST(ConsoleText, Utf8ToUtf16) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"LUMO [ Read:", u"LUMO [ Read:"},
      {"\xe5\xa4\x89\xe6\x8f\x9b", u"\u5909\u63db"},    // 3-byte characters
      {"\xc2\xa5\xe2\x94\x8c", u"\u00a5\u250c"},        // 2 and 3 bytes
      {"\xf0\x9f\x98\x80!", u"\U0001F600!"},            // a surrogate pair
      {"a\377b\200", u"a\uFFFDb\uFFFD"},                // stray bytes
      {"\xe5\xa4z", u"\uFFFDz"},                        // cut short
      {"z\xe5\xa4", u"z\uFFFD"},                        // cut by the end
      {"\xc0\xaf\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},  // overlong forms
      {"\xed\xa0\x80", u"\uFFFD"},                      // a lone surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD"},                  // past U+10FFFF
  };
  for (const Case& c : cases) {
    const std::vector<char16_t> want(c.out.begin(), c.out.end());
    for (std::size_t piece = 1; piece <= c.in.size(); ++piece)
      EXPECT_EQ((fed<Utf8ToUtf16, char16_t>(c.in, piece)), want)
          << c.in << " in pieces of " << piece;
  }
}

TEST(ConsoleText, CursorSequences) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\033[>5h\033[s\033[u", "\033[?25l\033[s\033[u"},
      {"x\033[37m\033[>5l", "x\033[37m\033[?25h"},
      {"\033[>5x\033[>4h\033[>", "\033[>5x\033[>4h\033[>"},  // other sequences stay
      {"\033\033[>5h", "\033\033[?25l"},
      {"\033[\033[>5l\033[>5", "\033[\033[?25h\033[>5"},
  };
  for (const Case& c : cases) {
    const std::vector<char> want(c.out.begin(), c.out.end());
    for (std::size_t piece = 1; piece <= c.in.size(); ++piece)
      EXPECT_EQ((fed<CursorSequences, char>(c.in, piece)), want)
          << c.in << " in pieces of " << piece;
  }
}

}  // namespace
