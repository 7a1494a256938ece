// The console on a UTF-8 terminal: Shift JIS text becomes UTF-8, the default
// frame characters become box-drawing characters of the same width, names
// pass as they are, and what is no Shift JIS shows as U+FFFD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "capture_console.h"
#include "platform/console.h"

namespace lumo {
namespace {

std::string through(bool utf8, const std::string& sjis) {
  std::string out;
  {
    CaptureSink sink(out);
    Console con(sink);
    con.set_utf8(utf8);
    con.write(sjis.data(), sjis.size());
  }
  return out;
}

TEST(Console, TranslatesShiftJisToUtf8) {
  struct Case {
    std::string sjis, utf8;
  } cases[] = {
      {"abc\033[2J\n\t", "abc\033[2J\n\t"},  // ASCII and controls as they are
      {"\x82\xa0\x82\xa2", "あい"},          // double-byte characters
      {"\x81\x79\x82\x6b\x82\x74\x82\x6c\x82\x6e\x81\x7a", "【ＬＵＭＯ】"},
      {"\x95\x5c", "表"},                      // a trail byte of 0x5C
      {"\xb1\xdd\xa5", "ｱﾝ･"},                 // half-width katakana
      {"\x86\xae\x86\xa2\x86\xb2", "┌───┐ "},  // default frame: two columns each
      {"\x86\xa4\x86\xb6\x86\xba", "│ └─┘ "},
      {"\x80\xa0\xfd", "\uFFFD\uFFFD\uFFFD"},  // no Shift JIS at all
      {"\x81\x20x", "\uFFFD x"},               // a lead byte without its trail
      {"\x85\x40", "\uFFFD"},                  // a code that stands for nothing
  };
  for (const Case& c : cases) EXPECT_EQ(through(true, c.sjis), c.utf8) << c.utf8;
  // Without the translation every byte goes out as it is.
  EXPECT_EQ(through(false, "\x82\xa0\x86\xa2\x80"), "\x82\xa0\x86\xa2\x80");
}

TEST(Console, PairSplitAcrossWritesAndRawNames) {
  std::string out;
  {
    CaptureSink sink(out);
    Console con(sink);
    con.set_utf8(true);
    con.write("\x82", 1);
    con.write("\xa0", 1);
    con.puts_raw("名前.txt");  // a name from the command line: as it came
    con.cursor_hidden(true);
    con.cursor_hidden(false);
  }
  EXPECT_EQ(out, "あ名前.txt\033[?25l\033[?25h");
  std::string dos;
  {
    CaptureSink sink(dos);
    Console con(sink);
    con.cursor_hidden(true);
    con.cursor_hidden(false);
  }
  EXPECT_EQ(dos, "\033[>5h\033[>5l");
}

TEST(FormatInt, Cases) {
  struct Case {
    int64_t v;
    const char* want;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {-1, "-1"},
      {-32768, "-32768"},
      {4294967295, "4294967295"},
      {4294967296, "4294967296"},
      {-2147483648, "-2147483648"},
      {999999999999999999, "999999999999999999"},
      {1000000000000000000, "1000000000000000000"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  // The word-wide way and the pair-wise way that stands in for it where
  // words are stored the other way round.
  for (auto* format : {format_int, format_int_by_pairs}) {
    for (const Case& c : cases) {
      char buf[24];
      const int n = format(buf, c.v);
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.want);
    }
    // Random numbers of every size, and where the number of digits changes:
    // every power of ten, one below it, and their negatives; and every
    // number of up to six digits: against the C library.
    std::mt19937_64 rng(3);
    auto check = [&](int64_t x) {
      char buf[24];
      char want[32];
      const int n = format(buf, x);
      std::snprintf(want, sizeof want, "%lld", static_cast<long long>(x));
      return std::string(buf, static_cast<std::size_t>(n)) == want;
    };
    for (int round = 0; round < 100000; ++round) {
      const int64_t v = static_cast<int64_t>(rng() >> (rng() % 64));
      ASSERT_TRUE(check(v)) << v;
      ASSERT_TRUE(check(-v)) << -v;
    }
    for (int64_t p = 1; p > 0; p = p <= INT64_MAX / 10 ? p * 10 : -1)
      for (const int64_t v : {p - 1, p, p + 1, -p, -(p - 1)}) EXPECT_TRUE(check(v)) << v;
    for (int64_t v = -1000000; v <= 1000000; ++v) ASSERT_TRUE(check(v)) << v;
  }
}

// Much written at once goes out in whole buffers, whatever the buffer held
// before, also where whole buffers of it go out straight from where it
// stands; what is left waits in the buffer.
TEST(Console, BulkWritesGoOutInWholeBuffers) {
  const std::size_t B = Console::BUFFER;
  const std::size_t held[] = {0, 1, 100, B - 1};
  const std::size_t bulk[] = {1, 99, B - 100, B - 1, B, B + 1, 3 * B, 3 * B + 7};
  for (const std::size_t h : held) {
    for (const std::size_t n : bulk) {
      std::string text(h + n, '\0');
      for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
      DeliverySink sink;
      sink.gather = false;
      std::size_t left = 0;
      {
        Console con(sink);
        con.write(text.data(), h);
        con.write_bulk(text.data() + h, n);
        left = con.pending();
      }
      std::vector<std::size_t> want(text.size() / B, B);
      if (text.size() % B != 0) want.push_back(text.size() % B);
      EXPECT_EQ(sink.sizes, want) << "held " << h << ", bulk " << n;
      EXPECT_EQ(left, text.size() % B) << "held " << h << ", bulk " << n;
      EXPECT_EQ(sink.bytes, text) << "held " << h << ", bulk " << n;
    }
  }
}

// Held bytes go out where they lie, with the console's own bytes around
// them in their order, in deliveries of a whole buffer each but the last
// (the piece that fills one is cut, own bytes too: a pipe's reader gets
// whole pages); once settled they are copied, and the place they lay in may
// change. A sink that takes no pieces gets the same bytes.
TEST(Console, HeldBytesGoOutInOrderAndSettleIntoTheBuffer) {
  const std::size_t B = Console::BUFFER;
  struct Step {
    char what;  // 'o' own bytes, 'h' held bytes, 's' settle
    std::size_t n;
  };
  const std::vector<std::vector<Step>> cases = {
      {{'h', 1000}},
      {{'o', 10}, {'h', 600}, {'o', 55}, {'h', 800}, {'s', 0}, {'o', 3}},
      {{'o', 55}, {'h', 100}, {'o', 55}, {'h', 255}, {'h', 256}},  // a few bytes are copied
      {{'h', B - 1}, {'o', 2}, {'h', 700}, {'o', B}, {'h', 3 * B + 5}},
      {{'o', B - 10}, {'h', 600}, {'o', 20}, {'s', 0}, {'h', 2 * B}},
  };
  // Many small pieces between own bytes: more of them than one delivery
  // takes.
  std::vector<Step> many;
  for (int i = 0; i < 3000; ++i) {
    many.push_back({'o', 7});
    many.push_back({'h', 260});
  }
  std::vector<std::vector<Step>> all = cases;
  all.push_back(many);
  for (std::size_t c = 0; c < all.size(); ++c) {
    for (const bool gathering : {true, false}) {
      std::string want;
      DeliverySink sink;
      sink.gather = gathering;
      std::vector<std::string> sources;  // what held bytes lie in, while held
      sources.reserve(all[c].size());
      {
        Console con(sink);
        char next = 'a';
        for (const Step& st : all[c]) {
          if (st.what == 's') {
            con.settle();
            EXPECT_FALSE(con.holds());
            // Nothing held may be read from where it lay any more.
            for (std::string& src : sources) src.assign(src.size(), '#');
            continue;
          }
          std::string text(st.n, next);
          next = next == 'z' ? 'a' : static_cast<char>(next + 1);
          want += text;
          if (st.what == 'o') {
            con.write(text.data(), text.size());
          } else {
            sources.push_back(text);
            con.write_held(sources.back().data(), sources.back().size());
          }
          EXPECT_EQ(con.pending(), want.size() - sink.bytes.size());
        }
        con.flush();
        EXPECT_FALSE(con.holds());
      }
      EXPECT_EQ(sink.bytes, want) << "case " << c << (gathering ? ", gathering" : "");
      if (gathering) {
        for (std::size_t i = 0; i + 1 < sink.sizes.size(); ++i) {
          EXPECT_EQ(sink.sizes[i], B) << "case " << c << ", delivery " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumo
