// The straight way of plain single-line records against the ordinary way:
// the same run twice, once with the straight way allowed and once with every
// record taken the ordinary way (a setting for tests), must give the same
// status, the same console bytes and the same Q8 file. Random definitions
// and data, from fixed seeds: formats, terminators, trimming, letters out of
// order or twice, fields without items, DAM records with NUL bytes and line
// feeds, too-short lines, item buffer overflows, long lines in pieces, a full
// disk, and enough records to fill the writer's buffer many times.
#include <gtest/gtest.h>

#include <string>

#include "capture_console.h"
#include "random_conversion.h"
#include "shell/run.h"

namespace lumo {
namespace {

struct Outcome {
  int status;
  std::string console;
  std::string q8;
};

Outcome convert_in_memory(const std::string& def, const std::string& text, bool screen, bool full,
                          bool ordinary_only) {
  Captured run;
  run.fs.add("def.lmd", def);
  run.fs.add("data.txt", text);
  run.fs.full = full;
  run.ctx->run.ordinary_only = ordinary_only;
  char prog[] = "lumo", name[] = "data", screen_off[] = "-n";
  char* argv[] = {prog, name, screen_off, nullptr};
  Outcome o;
  o.status = lumo::run(*run.ctx, screen ? 2 : 3, argv);
  o.console = run.printed();
  const MemFs::File* q8 = run.fs.find("data.q8");
  o.q8 = q8 != nullptr ? q8->data : "<none>";
  return o;
}

TEST(StraightWay, SameBytesAsTheOrdinaryWay) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    Maker m(seed);
    bool dam = false;
    int lrl = 0;
    int min_len = 0;
    const std::string def = m.definition(dam, lrl, min_len);
    const std::string text = dam ? m.records(lrl) : m.lines(min_len);
    const bool screen = m.chance(15);
    const bool full = m.chance(10);
    const Outcome straight = convert_in_memory(def, text, screen, full, false);
    const Outcome ordinary = convert_in_memory(def, text, screen, full, true);
    ASSERT_EQ(straight.status, ordinary.status) << "seed " << seed << "\n" << def;
    ASSERT_EQ(straight.console, ordinary.console) << "seed " << seed << "\n" << def;
    ASSERT_EQ(straight.q8, ordinary.q8) << "seed " << seed << "\n" << def;
  }
}

// Multi-line records, with their selectors, CASE sections, DAM records and
// too-short lines: cut with the compiled formats and the item cutter's fast
// loop, or each item alone the ordinary way, they give the same bytes.
TEST(StraightWay, MultiLineRecordsSameBytesAsTheOrdinaryWay) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Maker m(seed * 104729u + 7u);
    Maker::MultiShape shape;
    const std::string def = m.multi_definition(shape);
    const std::string text = shape.dam ? m.multi_records(shape) : m.multi_lines(shape);
    const bool screen = m.chance(15);
    const bool full = m.chance(10);
    const Outcome fast = convert_in_memory(def, text, screen, full, false);
    const Outcome ordinary = convert_in_memory(def, text, screen, full, true);
    ASSERT_EQ(fast.status, ordinary.status) << "seed " << seed << "\n" << def;
    ASSERT_EQ(fast.console, ordinary.console) << "seed " << seed << "\n" << def;
    ASSERT_EQ(fast.q8, ordinary.q8) << "seed " << seed << "\n" << def;
  }
}

// Where the two ways part most easily: the writer's buffer, whose flushes
// (and so a full disk's report) come where the ordinary writer asks for room
// for every item's text, written or not; and the item buffer's end.
TEST(StraightWay, SameBytesAtTheEdgesOfTheBuffers) {
  struct Case {
    const char* what;
    std::string def;
    std::string line;
    int count;
  } cases[] = {
      {"a long item that no field shows", "WIC: 1\nRECDEF\nRC:!\na: 0, 3\nb: 0, 900\nENDREC\n",
       std::string(903, 'q'), 9500},
      {"formats past the item buffer's end",
       "WIC: 3\nRECDEF\nRC:!\na: 0, 985\nb: 0, 8, nnnn/nn/nn\nc: 0, 6, nn/nn/nn\nENDREC\n",
       std::string(985, 'a') + "20240916" + "123456", 3},
      {"a format just before the item buffer's end",
       "WIC: 2\nRECDEF\nRC:!\na: 0, 980\nb: 0, 8, nnnn/nn/nn\nENDREC\n",
       std::string(980, ' ') + "20240916", 100},
      {"a terminator item that fills the item buffer",
       "WIC: 2\nSPC: +\nRECDEF\nRC:!\na: 0, 990, xxxxxxxxxx\nb: 0,\"/\"\nENDREC\n",
       std::string(999, ' '), 3},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < c.count; ++i) text += c.line + "\r\n";
    for (const bool full : {false, true}) {
      const Outcome straight = convert_in_memory(c.def, text, false, full, false);
      const Outcome ordinary = convert_in_memory(c.def, text, false, full, true);
      EXPECT_EQ(straight.status, ordinary.status) << c.what;
      EXPECT_EQ(straight.console, ordinary.console) << c.what << (full ? ", disk full" : "");
      EXPECT_EQ(straight.q8, ordinary.q8) << c.what;
    }
  }
}

// Records shorter than their items: where every item has its place, one
// check of the record's length stands for each item's, and the ordinary way
// must still report the first item that passes the record's end.
TEST(StraightWay, SameBytesWhereItemsPassTheRecord) {
  struct Case {
    const char* what;
    std::string def;
  } cases[] = {
      {"fixed items past the end",
       "DAM: +\nLRL: 6\nWIC: 2\nRECDEF\nRC:!\na: 0, 4\nb: 0, 4\nENDREC\n"},
      {"a skip past the end", "DAM: +\nLRL: 6\nWIC: 2\nRECDEF\nRC:!\na: 0, 2\nb: 5, 1\nENDREC\n"},
      {"a format past the end",
       "DAM: +\nLRL: 8\nWIC: 2\nRECDEF\nRC:!\na: 0, 4\nb: 2, 4, nnnn\nENDREC\n"},
      {"the last item ends with the record",
       "DAM: +\nLRL: 8\nWIC: 3\nRECDEF\nRC:!\na: 0, 4\nb: 1, 2, nn\nc: 0, 1\nENDREC\n"},
  };
  const std::string text = "1234567890123456abcdefghijklmnop";
  for (const Case& c : cases) {
    const Outcome straight = convert_in_memory(c.def, text, false, false, false);
    const Outcome ordinary = convert_in_memory(c.def, text, false, false, true);
    EXPECT_EQ(straight.status, ordinary.status) << c.what;
    EXPECT_EQ(straight.console, ordinary.console) << c.what;
    EXPECT_EQ(straight.q8, ordinary.q8) << c.what;
  }
}

// DAM records: a terminator search ends at a line feed, also in an item that
// no field shows, and the items after it are cut from there.
TEST(StraightWay, SameBytesForRecordsWithLineFeeds) {
  const std::string def = "DAM: +\nLRL: 8\nWIC: 2\nRECDEF\nRC:!\nc: 0,\"/\"\na: 1, 2\nENDREC\n";
  const std::string text = std::string("x\nyz/ABw/AB/CDEx/\0ABCDEF", 24);  // three records
  const Outcome straight = convert_in_memory(def, text, false, false, false);
  const Outcome ordinary = convert_in_memory(def, text, false, false, true);
  EXPECT_EQ(straight.status, ordinary.status);
  EXPECT_EQ(straight.console, ordinary.console);
  EXPECT_EQ(straight.q8, ordinary.q8);
  EXPECT_EQ(ordinary.q8.substr(0, 9), "\"yz\",\"\"\r\n");
}

// A NUL or a line feed in any item of a DAM record, also one that no field
// shows, sends the record to the writer that translates its fields, which
// asks for room for each field's text twice: the writer's flushes, and so the
// unit where a full disk is told, are those of the ordinary way. Lengths
// are swept so that some record meets the buffer's end between the two
// askings.
TEST(StraightWay, SameFlushesWhereAnItemNoFieldShowsHoldsANulOrLineFeed) {
  struct Case {
    const char* what;
    const char* items;  // %A, %B: the lengths of the shown and the hidden item
    const char* tail;   // bytes after the two items
  } cases[] = {
      {"a letter past the fields", "a: 0, %A\nb: 0, %B\n", ""},
      {"a format of \"x\" past the fields", "a: 0, %A\nb: 0, %B, xxxxxxxx\n", ""},
      {"beside a terminator item", "a: 0, %A\nb: 0, %B\nc: 0,\"/\"\n", "/"},
  };
  auto fill = [](std::string s, int a, int b) {
    for (const auto& [key, v] : {std::pair{"%A", a}, std::pair{"%B", b}})
      for (std::size_t at; (at = s.find(key)) != std::string::npos;)
        s.replace(at, 2, std::to_string(v));
    return s;
  };
  for (const Case& c : cases) {
    for (const char hidden : {'\0', '\n'}) {
      for (int a = 1; a <= 6; ++a) {
        for (int b = 1; b <= 4; ++b) {
          const std::string tail = c.tail;
          const std::string def =
              "DAM: +\nLRL: " + std::to_string(a + b + static_cast<int>(tail.size())) +
              "\nWIC: 1\nRECDEF\nRC:!\n" + fill(c.items, a, b) + "ENDREC\n";
          const std::string shown(static_cast<std::size_t>(a), 'x');
          const std::string hid(static_cast<std::size_t>(b), hidden);
          const std::string record = shown + hid + tail;
          std::string text;
          for (int i = 0; i < 12000; ++i) text += record;
          const std::string where = std::string(c.what) + (hidden == '\n' ? ", LF" : ", NUL") +
                                    ", lengths " + std::to_string(a) + " and " + std::to_string(b);
          for (const bool full : {false, true}) {
            const Outcome straight = convert_in_memory(def, text, false, full, false);
            const Outcome ordinary = convert_in_memory(def, text, false, full, true);
            ASSERT_EQ(straight.status, ordinary.status) << where;
            ASSERT_TRUE(straight.console == ordinary.console)
                << where << (full ? ", disk full" : "");
            ASSERT_TRUE(straight.q8 == ordinary.q8) << where;
          }
        }
      }
    }
  }
}

// The straight way is taken at all: a plain definition converts the same
// either way, and its records are not written through the item buffer.
// Into a pipe the writer hands records over in pieces no larger than the
// pipe takes whole, so a stop never cuts one in two: the straight way too.
TEST(StraightWay, IntoAPipeInPiecesThePipeTakesWhole) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "H" + std::to_string(100000 + i) + " 2026-12-20 Osaka\n";
  for (const bool ordinary_only : {false, true}) {
    Captured run;
    run.fs.add("def.lmd", "WIC: 3\nRECDEF\nRC:!\na: 0, 7\nb: 1, 10\nc: 1, 5\nENDREC\n");
    run.fs.add("data.txt", text);
    run.fs.pipe_piece = 4096;
    run.ctx->run.ordinary_only = ordinary_only;
    char prog[] = "lumo", name[] = "data", screen_off[] = "-n";
    char* argv[] = {prog, name, screen_off, nullptr};
    ASSERT_EQ(lumo::run(*run.ctx, 3, argv), 0);
    EXPECT_EQ(run.fs.find("data.q8")->data.size(), 3000u * 32u);
    EXPECT_LE(run.fs.largest_write, 4096u) << "ordinary_only " << ordinary_only;
  }
}

TEST(StraightWay, TakesPlainRecordsPastTheItemBuffer) {
  const std::string def =
      "WIC: 3\nSPL: +\nRECDEF\nRC:!\na: 0, 4\nb: 1, 4, nnnn\nc: 1,\"/\"\nENDREC\n";
  const std::string text = "abcd 0012 x/y\r\n  cd  1 2 zz\r\n";
  for (const bool ordinary_only : {false, true}) {
    Captured run;
    run.fs.add("def.lmd", def);
    run.fs.add("data.txt", text);
    run.ctx->run.ordinary_only = ordinary_only;
    char prog[] = "lumo", name[] = "data", screen_off[] = "-n";
    char* argv[] = {prog, name, screen_off, nullptr};
    ASSERT_EQ(lumo::run(*run.ctx, 3, argv), 0);
    EXPECT_EQ(run.fs.find("data.q8")->data, "\"abcd\",\"0012\",\"x\"\r\n\"cd\",\"012\",\"zz\"\r\n");
    // The ordinary way leaves its last texts in the item buffer.
    EXPECT_EQ(std::string(run.ctx->rec.item_buf, 4), ordinary_only ? "  cd" : std::string(4, '\0'));
  }
}

}  // namespace
}  // namespace lumo
