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
#include <vector>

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
                          bool ordinary_only, int helpers = 0) {
  Captured run;
  run.ctx->helpers = helpers;
  run.ctx->helper_block = 37;  // parts of a few units each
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

// The monitor rows and the item buffer's end, with the screen on and off: a
// double-byte lead byte at the end of the shown text (37 to 39 bytes), texts
// of 999 and 1000 bytes (a length of four digits), an item buffer filled
// exactly, and lines read in pieces, with or without their line end.
TEST(StraightWay, SameBytesAtTheMonitorRowsAndTheLineEnds) {
  auto repeat = [](const std::string& s, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += s;
    return t;
  };
  struct Case {
    std::string what;
    std::string def;
    std::string text;
  };
  std::vector<Case> cases;
  for (int len = 37; len <= 39; ++len) {
    for (int at = len - 2; at < len; ++at) {
      std::string l(static_cast<std::size_t>(len), 'a');
      l[static_cast<std::size_t>(at)] = '\x82';
      const std::string where = std::to_string(len) + " bytes, lead at " + std::to_string(at);
      cases.push_back(
          {"fixed, " + where,
           "WIC: 2\nRECDEF\nRC:!\na: 0, " + std::to_string(len) + "\nb: 0,\"/\"\nENDREC\n",
           repeat(l + "x/y\r\n", 3) + l});
      cases.push_back({"terminator, " + where,
                       "WIC: 2\nRECDEF\nRC:!\nb: 0,\"/\"\na: 0, 1\nENDREC\n",
                       repeat(l + "/y\r\n", 3) + l + "\r\n"});
    }
  }
  for (int len : {998, 999, 1000, 1001, 1999, 2000}) {
    std::string l(static_cast<std::size_t>(len), ' ');
    for (std::size_t i = 0; i < l.size(); i += 7) l[i] = 'k';
    const std::string text = l + "\r\n" + l + "/ab\n" + l.substr(1) + "/\n" + l;
    cases.push_back({"terminator, line of " + std::to_string(len),
                     "WIC: 2\nRECDEF\nRC:!\na: 0,\"/\"\nb: 0, 1\nENDREC\n", text});
    cases.push_back({"two-byte terminator, line of " + std::to_string(len),
                     "WIC: 2\nSPC: +\nRECDEF\nRC:!\na: 0,\"//\"\nb: 0, 2\nENDREC\n", text});
  }
  // Six formats make 96 bytes of six, 900 more: a terminator item's text of
  // 3 to 5 bytes ends one byte before the item buffer's end, at it, or past it.
  const std::string grown =
      "a: 0, 1, xAAAAAAAAAAAAAAA\nb: 0, 1, xBBBBBBBBBBBBBBB\n"
      "c: 0, 1, xCCCCCCCCCCCCCCC\nd: 0, 1, xDDDDDDDDDDDDDDD\n"
      "e: 0, 1, xEEEEEEEEEEEEEEE\nf: 0, 1, xFFFFFFFFFFFFFFF\n"
      "g: 0, 900\nh: 0,\"/\"\n";
  for (int k = 3; k <= 5; ++k) {
    const std::string line =
        "123456" + std::string(900, 'r') + std::string(static_cast<std::size_t>(k), 's') + "/\n";
    cases.push_back({"item buffer, a terminator item's text of " + std::to_string(k),
                     "WIC: 8\nRECDEF\nRC:!\n" + grown + "ENDREC\n", line + line});
  }
  for (const Case& c : cases) {
    for (const bool screen : {false, true}) {
      const Outcome straight = convert_in_memory(c.def, c.text, screen, false, false);
      const Outcome ordinary = convert_in_memory(c.def, c.text, screen, false, true);
      EXPECT_EQ(straight.status, ordinary.status) << c.what;
      EXPECT_TRUE(straight.console == ordinary.console) << c.what << (screen ? ", screen" : "");
      EXPECT_TRUE(straight.q8 == ordinary.q8) << c.what;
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

// Probe: multi-line records near the item buffer's end, both ways.

// Made multi-line cases that random data seldom meets, each run with the
// screen on and off: the two ways give the same status, console and Q8 bytes.
TEST(StraightWay, MultiLineMadeCasesSameBytes) {
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string def;
    std::string text;
  } cases[] = {
      {"binary cuts of 1, 2 and 4 bytes, and of 3",
       "WIC: 4\nRECDEF\nRC: 1,H\na: 1, 1, b\nb: 0, 2, bu\nc: 0, 4, b\nRC: 1,D\nd: 1, 3, "
       "xun\nENDREC\n",
       "H\xff\x34\x12\x78\x56\x34\x80\nHabcdefg\nD123\n"},
      {"xu on two bytes after a literal run",
       "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 2, xu-x\nRD: 2\nb: 0, 4, zz.n\nENDREC\n",
       "H\x01\x02\n0.07\nH\xff\xff\n  1x\n"},
      {"n and z over blanks, dots and other bytes",
       "WIC: 3\nRECDEF\nRC: 1,H\na: 1, 8, nnnnnnnn\nb: 0, 8, zzzzzzzz\nRD: 3\nc: 0, 9, "
       "zzz.zz/nn\nENDREC\n",
       "H 0 1.2-3 00.00 9\nq\n000102030\nH\x82\xa0"
       "12345600000000\nq\n  . 1 2 3\n"},
      {"literals alone and a format of sixteen",
       "WIC: 2\nRECDEF\nRC: 1,H\na: 0, 1, ----\nb: 0, 16, nnnnnnnnnnnnnnnn\nENDREC\n",
       "H1234567890123456\nH12345678901234.6\n"},
      {"a multi-byte terminator at the line's end",
       "WIC: 3\nRECDEF\nRC: 1,H\na: 1,\"/9\"\nb: 0, 1\nRD: 2\nc: 0,\"ab\"\nENDREC\n",
       "Hxy/9\nzzza\nHxy/\nab\nHx/9/\n"},
      {"a line shorter than its selector's items",
       "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 3\nRD: 2\nb: 0, 5, nnnnn\nENDREC\n",
       "H123\n12\nH456\n12345\nH7\n"},
      {"a terminator item running on so the next passes the line",
       "WIC: 2\nRECDEF\nRC: 1,H\na: 1,\"/\"\nb: 0, 4, nnnn\nENDREC\n", "H12/3456\nH123456\n"},
      {"CASE on an item never cut, MV and SW of long and short items",
       "WIC: 3\nRECDEF\nRC: 1,H\na: 1, 20\nRD: 2\nb: 0, 2\nRD: 3\nc: 0, 4, nnnn\nENDREC\n"
       "CASEDEF\nCASE:c = ?\n  MV, a, \"never\"\nCASE:b < 9\n  SW, a, b\n  MV, c, a\n"
       "CASE:a = ab\n  MV, b, \"\"\n  PS\nENDCASE\n",
       "Habcdefghijklmnopqrst\nab\nHaaaaaaaaaaaaaaaaaaaa\n12\n0034\nH1\n"},
      {"MV constants that fill the item buffer",
       "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 980\nRD: 2\nb: 0, 5, zzzzz\nENDREC\n"
       "CASEDEF\nCASE:b = ?\n  MV, b, \"123456789012345\"\n  MV, a, \"x\"\nENDCASE\n",
       "H" + std::string(980, 'a') + "\n00012\nH" + std::string(980, 'b') + "\n7\n"},
      {"items cut again in one record up to the buffer's end",
       "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 2\nRC: 1,D\nb: 1, 97\nc: 0, 8, nnnn/nn/nn\nENDREC\n",
       [] {
         std::string t = "H01\n";
         for (int i = 0; i < 12; ++i) t += "D" + std::string(97, 'q') + "20240916\n";
         return t;
       }()},
      {"DAM records with NUL bytes and line feeds in formats and terminators",
       "DAM: +\nLRL: 12\nWIC: 4\nRECDEF\nRC: 1,H\na: 1, 3, xxx\nb: 0, 3, nnn\nRD: 2\nc: 0,\"/\"\n"
       "d: 0, 2, x$\nENDREC\n",
       "H\n" + nul + "a1" + nul + "2xxxxxx" + "ab\n/" + nul + "\n" + nul + "xxxxx" + "Hxyz" + nul +
           nul + nul + "      " + "zz/" + nul + "\nyyyyyyyy"},
      {"DAM items that reach past the record",
       "DAM: +\nLRL: 6\nWIC: 2\nRECDEF\nRC: 1,H\na: 1, 4\nRD: 2\nb: 2, 5, nnnnn\nENDREC\n",
       "H12345"
       "abcdef"
       "H12345"
       "abcd12"},
      {"a Ctrl-Z ends the lines", "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 2\nRD: 2\nb: 0, 2\nENDREC\n",
       "H12\n34\nH56\x1a\n78\nH90\n"},
  };
  for (const Case& c : cases) {
    for (const bool screen : {false, true}) {
      const Outcome ordinary = convert_in_memory(c.def, c.text, screen, false, true);
      // Alone, and with helpers taking parts of the file of a few units.
      for (const int helpers : {0, 3}) {
        const Outcome fast = convert_in_memory(c.def, c.text, screen, false, false, helpers);
        const std::string where = std::string(c.what) + (screen ? ", screen on" : "") +
                                  (helpers > 0 ? ", with helpers" : "");
        EXPECT_EQ(fast.status, ordinary.status) << where;
        EXPECT_EQ(fast.console, ordinary.console) << where;
        EXPECT_EQ(fast.q8, ordinary.q8) << where;
      }
    }
  }
}

// A record cut from many lines meets the item buffer's end with each kind
// of item at every offset: where the fast loop hands the item to the
// checked edit, the reports and what stands in the buffer are the
// ordinary way's. CASEs with MV constants fill it further.
TEST(StraightWay, MultiLineRecordsSameBytesAtTheItemBufferEnd) {
  const char* const tails[] = {"b: 0, 10, nnnn/nn/nn\n",
                               "b: 0, 4, zzzz\n",
                               "b: 0, 1, b\n",
                               "b: 0, 2, bu\n",
                               "b: 0, 4, b\n",
                               "b: 0, 2, xu-x\n",
                               "b: 0, 3, xun\n",
                               "b: 0,\"/\"\n",
                               "b: 0,\"/9\"\n",
                               "b: 0, 6, x$x.xx\n",
                               "b: 0, 12, xxxxxxxxxxxx\n",
                               "b: 0, 5\n"};
  const char* const edits[] = {"", "CASEDEF\nCASE:a = ?\n  MV, b, \"MMMMMMMMMMMMMMM\"\nENDCASE\n",
                               "CASEDEF\nCASE:b > 0\n  SW, a, b\n  MV, c, \"XYZ\"\nENDCASE\n"};
  for (const char* tail : tails) {
    for (const char* edit : edits) {
      for (const bool dam : {false, true}) {
        for (int alen = 30; alen <= 60; ++alen) {
          std::string def = dam ? "DAM: +\nLRL: 80\n" : "";
          def += "WIC: 3\nRECDEF\nRC: 1,H\nc: 1, 2\nRC: 1,D\na: 1, " + std::to_string(alen) + "\n" +
                 tail + "ENDREC\n" + edit;
          std::string text;
          for (int r = 0; r < 3; ++r) {
            std::string head = "H01";
            if (dam)
              head.resize(80, ' ');
            else
              head += "\n";
            text += head;
            for (int k = 0; k < 25; ++k) {
              std::string line = "D";
              for (int i = 0; i < 70; ++i) line += "0123456789 ./\x01\xff"[(i * 7 + k + r) % 15];
              if (dam) {
                line[20] = '\0';
                if (k % 3 == 0) line[35] = '\n';
                line.resize(80);
              } else {
                line += "\r\n";
              }
              text += line;
            }
          }
          const std::string where = def + "(a of " + std::to_string(alen) + ")";
          for (const bool screen : {false, true}) {
            const Outcome fast = convert_in_memory(def, text, screen, false, false);
            const Outcome ordinary = convert_in_memory(def, text, screen, false, true);
            ASSERT_EQ(fast.status, ordinary.status) << where;
            ASSERT_TRUE(fast.console == ordinary.console) << where;
            ASSERT_TRUE(fast.q8 == ordinary.q8) << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumo
