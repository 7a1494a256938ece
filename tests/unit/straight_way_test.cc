// The straight way of plain single-line records against the ordinary way:
// the same run twice, once with the straight way allowed and once with every
// record taken the ordinary way (a setting for tests), must give the same
// status, the same console bytes and the same Q8 file. Random definitions
// and data, from fixed seeds: formats, terminators, trimming, letters out of
// order or twice, fields without items, DAM records with NUL bytes and line
// feeds, too-short lines, item buffer overflows, long lines in pieces, a full
// disk, and enough records to fill the writer's buffer many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "capture_console.h"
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

class Maker {
 public:
  explicit Maker(uint32_t seed) : rng_(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // A definition: its text, whether it reads DAM records of lrl bytes, and
  // the shortest line that all its items fit.
  std::string definition(bool& dam, int& lrl, int& min_len) {
    std::string items_text;
    const int items = pick(1, 10);
    // Letters in item order, or in another order, or with a gap.
    std::string letters = "abcdefghijklmno";
    if (chance(15)) std::shuffle(letters.begin(), letters.end(), rng_);
    if (chance(10)) letters.erase(static_cast<std::size_t>(pick(0, 3)), 1);
    // Terminators anywhere, or only in the last item, or nowhere.
    const int terms = pick(0, 2);
    min_len = 0;
    for (int ip = 0; ip < items; ++ip) {
      const int skip = chance(70) ? pick(0, 1) : pick(0, 30);
      const bool term = terms == 0 || (terms == 1 && ip == items - 1);
      int len = 0;
      const std::string rest = item_rest(term, len);
      min_len += skip + len;
      items_text += letters.substr(static_cast<std::size_t>(ip), 1) + ": " + std::to_string(skip) +
                    "," + rest + "\n";
    }
    std::string d;
    dam = chance(20);
    lrl = chance(90) ? min_len + pick(0, 8) : pick(1, 40);
    if (lrl < 1) lrl = 1;
    if (dam) d += "DAM: +\nLRL: " + std::to_string(lrl) + "\n";
    const int wic = pick(0, 12);
    if (wic > 0 || chance(20)) d += "WIC: " + std::to_string(wic > 0 ? wic : pick(13, 26)) + "\n";
    const int trim = pick(0, 2);
    if (trim == 1) d += "SPC: +\n";
    if (trim == 2) d += "SPL: +\n";
    d += "RECDEF\nRC:!\n" + items_text + "ENDREC\n";
    if (chance(10)) d += "CASEDEF\nCASE:a = 1\n  MV, b, \"X\"\nENDCASE\n";
    return d;
  }

  // Line input: lines of digits, blanks, separators, Shift JIS and the odd
  // control byte; sometimes a line longer than a unit, sometimes no last
  // line end.
  std::string lines(int min_len) {
    static const char* const pieces[] = {"0",        "1",        "9",  " ",  " ",  "  ",
                                         ".",        "-",        ",",  "/",  "ab", "Z",
                                         "\x82\xa0", "\x81\x40", "\t", "\r", ",/"};
    std::string t;
    const int count = chance(10) ? pick(2000, 4000) : pick(0, 40);
    for (int i = 0; i < count; ++i) {
      const int len = chance(2)    ? pick(990, 1300)
                      : chance(80) ? min_len + pick(0, 20)
                                   : pick(0, 60);
      std::string line;
      while (static_cast<int>(line.size()) < len) line += pieces[pick(0, 16)];
      if (chance(1)) line[static_cast<std::size_t>(pick(0, static_cast<int>(line.size())))] = '\0';
      t += line;
      t += chance(50) ? "\r\n" : "\n";
    }
    if (chance(20) && !t.empty()) t.pop_back();
    return t;
  }

  // DAM input: records of any bytes, mostly printable, with line feeds,
  // NUL bytes and terminators among them.
  std::string records(int lrl) {
    std::string t;
    const int count = chance(10) ? pick(3000, 5000) : pick(0, 40);
    for (int i = 0; i < count * lrl; ++i)
      t += chance(85)   ? static_cast<char>(pick(0x20, 0x7e))
           : chance(30) ? "\n\0,/"[pick(0, 3)]
                        : static_cast<char>(pick(0, 255));
    if (chance(20)) t += std::string(static_cast<std::size_t>(pick(1, lrl - 1)), 'r');
    return t;
  }

 private:
  // " LEN" or " LEN, FORM".
  static std::string cut(int len, const std::string& form) {
    std::string r(1, ' ');
    r += std::to_string(len);
    if (!form.empty()) {
      r += ", ";
      r += form;
    }
    return r;
  }

  // The cut of an item: a length with or without a format, or a
  // terminator; len: the bytes it needs at least.
  std::string item_rest(bool term, int& len) {
    if (term && chance(60)) {
      static const char* const terms[] = {"\",\"", "\"/\"", "\",/\"", "\"\"", "\" \"", "\"ab\""};
      const std::string t = terms[pick(0, 5)];
      len = static_cast<int>(t.size()) - 2;
      return t;
    }
    switch (pick(0, 3)) {
      case 0:
      case 1: len = pick(1, 12); return cut(len, "");
      case 2: {
        static const char* const forms[] = {"nnnn", "zzzzn.nn", "nnnn/nn/nn",       "xxx",
                                            "x$x",  "zz/zz/zz", "nnnnnnnnnnnnnnnn", "x-x",
                                            "$$nn", "zzz"};
        const std::string f = forms[pick(0, 9)];
        const int most = static_cast<int>(f.size());
        len = chance(70) ? most : pick(1, most);
        return cut(len, f);
      }
      default: {
        static const char* const binaries[] = {"b", "bu", "xu"};
        const int k = pick(0, 2);
        len = chance(90) ? (k == 2 ? 2 : 1 << pick(0, 2)) : 3;
        return cut(len, binaries[k]);
      }
    }
  }

  std::mt19937 rng_;
};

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
