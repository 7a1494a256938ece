// Helper threads against the conversion without them: the same run with no
// helpers and with one, two or three, reading the text file in small blocks
// so that it is cut into many parts, must give the same status, the same
// console bytes (but where a failed write of the Q8 file is told later) and
// the same Q8 file. Random definitions and data, from
// fixed seeds: single-line and multi-line records, lines and DAM records,
// edit sections, Ctrl-Z, NULs, lone CRs, long lines, lines before the first
// record and records short of their RD lines; with the screen on, off and
// quiet, a disk that is full or fills up, and a text file whose reads fail or
// end early; and a table of the places where a part may begin (or may not),
// each put at every place of a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "capture_console.h"
#include "first_difference.h"
#include "floor/messages.h"
#include "platform/signals.h"
#include "random_conversion.h"
#include "shell/run.h"

namespace lumo {
namespace {

struct Trial {
  std::string def;
  std::string text;
  bool screen = false;
  bool quiet = false;  // with the screen off: -q, no counter line either
  bool full = false;
  std::size_t room = SIZE_MAX;  // the bytes the disk takes
  int64_t fail_at = -1;         // reads of the text file stop here
  bool fail_as_end = false;     // ... as at its end, else with an error
  int64_t kept_part = -1;       // the helpers never hand back this part
};

struct Outcome {
  int status;
  std::string console;
  std::string q8;
  std::size_t reads;
};

Outcome convert_in_memory(const Trial& s, int helpers, std::size_t block) {
  Captured run;
  run.fs.add("def.lmd", s.def);
  MemFs::File& text = run.fs.add("data.txt", s.text);
  text.fail_at = s.fail_at;
  text.fail_as_end = s.fail_as_end;
  run.fs.full = s.full;
  run.fs.room = s.room;
  run.ctx->helpers = helpers;
  run.ctx->helper_block = block;
  run.ctx->helper_keeps_part = s.kept_part;
  char prog[] = "lumo", name[] = "data", screen_off[] = "-n", quiet[] = "-q";
  char* argv[] = {prog, name, s.quiet ? quiet : screen_off, nullptr};
  Outcome o;
  o.status = lumo::run(*run.ctx, s.screen ? 2 : 3, argv);
  o.console = run.printed();
  const MemFs::File* q8 = run.fs.find("data.q8");
  o.q8 = q8 != nullptr ? q8->data : "<none>";
  o.reads = run.fs.reads;
  return o;
}

using lumo_test::first_difference;

// With helpers the Q8 file is written by a thread of its own, and a write
// that fails is told at a later unit than without them: the console is the
// same up to the units before the report, and the same from the report on.
bool same_but_later(const std::string& alone, const std::string& crew) {
  const std::string msg = msg::MSG_Q8_WRITE;
  const std::string key = msg::HDR_BARE + msg.substr(0, msg.find('%'));
  const std::size_t a = alone.find(key);
  const std::size_t c = crew.find(key);
  if (a == std::string::npos || c == std::string::npos || c < a) return false;
  if (alone.compare(a, std::string::npos, crew, c, std::string::npos) != 0) return false;
  // The report's place on the screen comes before it.
  const std::string place = "\033[24;1H";
  const std::size_t before =
      alone.compare(a - std::min(a, place.size()), place.size(), place) == 0 ? a - place.size() : a;
  return crew.compare(0, before, alone, 0, before) == 0 &&
         crew.compare(c - (a - before), a - before, alone, before, a - before) == 0;
}

// Runs s with helpers and compares with `alone`, the run without: true
// when all is the same, else a failure that tells what differs.
bool same_with_helpers(const Trial& s, const Outcome& alone, int helpers, std::size_t block,
                       const std::string& what) {
  const Outcome crew = convert_in_memory(s, helpers, block);
  const std::string where = what + ", helpers " + std::to_string(helpers) + ", block " +
                            std::to_string(block) + ", screen " +
                            (s.screen  ? "on"
                             : s.quiet ? "off, quiet"
                                       : "off") +
                            (s.full ? ", disk full" : "") +
                            (s.room != SIZE_MAX ? ", disk of " + std::to_string(s.room) : "") +
                            (s.fail_at >= 0 ? ", reads stop at " + std::to_string(s.fail_at) +
                                                  (s.fail_as_end ? " as at the end" : "")
                                            : "");
  bool same = true;
  if (crew.status != alone.status) {
    ADD_FAILURE() << where << ": status " << crew.status << ", without helpers " << alone.status;
    same = false;
  }
  const bool disk = s.full || s.room != SIZE_MAX;
  if (crew.console != alone.console && !(disk && same_but_later(alone.console, crew.console))) {
    ADD_FAILURE() << where << ": console " << first_difference(alone.console, crew.console);
    same = false;
  }
  if (crew.q8 != alone.q8) {
    ADD_FAILURE() << where << ": Q8 file " << first_difference(alone.q8, crew.q8);
    same = false;
  }
  return same;
}

constexpr std::size_t BLOCKS[] = {37, 64, 100, 512, 4096, 65536};

TEST(Crew, SameBytesAsWithoutHelpers) {
  int differing = 0;
  for (uint32_t seed = 1; seed <= 300 && differing < 5; ++seed) {
    Maker m(seed * 7919u + 13u);
    Trial s;
    int lrl = 0;  // DAM: the record length, which a block holds at least
    if (m.pick(0, 2) == 0) {
      bool dam = false;
      int min_len = 0;
      s.def = m.definition(dam, lrl, min_len);
      s.text = dam ? m.records(lrl) : m.rough_lines(min_len);
      if (!dam) lrl = 0;
      // Sometimes no selector at all: every line is a record.
      if (m.chance(5)) s.def.erase(s.def.find("RC:!\n"), 5);
    } else {
      Maker::MultiShape shape;
      s.def = m.multi_definition(shape);
      s.text = shape.dam ? m.multi_records(shape) : m.multi_lines(shape);
      lrl = shape.dam ? shape.lrl : 0;
    }
    s.screen = m.chance(30);
    s.quiet = !s.screen && seed % 4 == 0;
    if (m.chance(6)) s.full = true;
    if (m.chance(8)) s.room = static_cast<std::size_t>(m.pick(0, 200000));
    if (m.chance(10) && !s.text.empty()) {
      s.fail_at = m.pick(0, static_cast<int>(s.text.size()));
      s.fail_as_end = m.chance(40);
    }
    const Outcome alone = convert_in_memory(s, 0, 1 << 16);
    for (int run = 0; run < 2; ++run) {
      const int helpers = m.pick(1, 3);
      std::size_t block = BLOCKS[m.pick(0, 5)];
      if (block < static_cast<std::size_t>(lrl)) block = 4096;  // see the test below
      if (!same_with_helpers(s, alone, helpers, block, "seed " + std::to_string(seed))) {
        ADD_FAILURE() << "definition:\n" << s.def;
        ++differing;
        break;
      }
    }
  }
}

// Counts past what a counter of five places shows: the counter line grows
// by a byte at Read 100000, in the middle of a part, and Write and Error
// pass 32767.
TEST(Crew, SameBytesWhenTheCountsGrowWide) {
  std::string lines, multi;
  for (int i = 0; i < 100500; ++i) lines += i % 3 == 0 ? "x\n" : "ab12\n";
  for (int i = 0; i < 50300; ++i) multi += "H1\nD2\n";
  const std::string single_def = "WIC: 1\nRECDEF\nRC:!\na: 0, 2\nENDREC\n";
  const std::string multi_def = "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 1\nRC: 1,D\nb: 1, 1\nENDREC\n";
  for (const bool screen : {false, true}) {
    Trial s;
    s.screen = screen;
    s.def = single_def;
    s.text = lines;
    const Outcome alone = convert_in_memory(s, 0, 1 << 16);
    same_with_helpers(s, alone, 2, 4096, "single-line");
    s.def = multi_def;
    s.text = multi;
    const Outcome alone_multi = convert_in_memory(s, 0, 1 << 16);
    same_with_helpers(s, alone_multi, 3, 512, "multi-line");
  }
}

// Cases picked by hand where the parts meet: a record whose lines a block
// cuts, lines before the first record, a line of a long record that begins
// like a record, a Ctrl-Z right after a line end, a CR at a block's end.
TEST(Crew, SameBytesWhereThePartsMeet) {
  const std::string multi_def =
      "WIC: 5\nRECDEF\nRC: 1,H\na: 1, 6\nb: 0, 4, nnnn\nRC: 1,\"D\"\nc: 1, 5, nnnnn\n"
      "d: 1,\"/\"\nRD: 2\ne: 0, 20\nENDREC\nCASEDEF\nCASE:a = X00001\n  MV, b, \"0000\"\n"
      "  SW, d, e\nCASE:c < 00100\n  PS\nENDCASE\n";
  std::string orders = "D 00001 before/\r\nremark before\r\n";
  for (int i = 0; i < 400; ++i) {
    orders += "HX0000" + std::to_string(i % 3) + "1234\r\n";
    if (i % 5 != 0) orders += "remark line " + std::to_string(i) + " of the order\r\n";
    for (int d = 0; d < i % 4; ++d) orders += "D 0" + std::to_string(1000 + d) + " item/\r\n";
    if (i % 37 == 0) orders += std::string(1500, 'H') + "\r\n";
    if (i % 41 == 0) orders += "D\r lone\rCR/\r\r\n";
  }
  std::string long_record = "H1 start\n";
  for (int i = 0; i < 9000; ++i) long_record += "D " + std::to_string(i) + " a/\n";
  long_record += "H2 next\nD 1/\n";
  std::string long_dam = "H1234567";
  for (int i = 0; i < 9000; ++i) long_dam += "D" + std::to_string(1000000 + i);
  long_dam += "H7654321D0000000";
  // Lines too short for the last item show little; a part of them is
  // long, and the next part, cut as long, shows much more.
  std::string short_lines;
  for (int i = 0; i < 3000; ++i) short_lines += "K" + std::to_string(1000000 + i) + " short\n";
  std::string numbered;
  for (int i = 0; i < 6000; ++i)
    numbered += "K" + std::to_string(1000000 + i) + " name " + std::to_string(100000 + i) +
                "          " + std::to_string(100000 + i * 7 % 900000) + " 000" +
                std::to_string(10000 + i % 90000) + " 2024" + std::to_string(10 + i % 3) +
                std::to_string(10 + i % 19) + " " + std::to_string(1000 + i % 9000) + " city " +
                std::to_string(100000 + i) + "    L" + std::to_string(10 + i % 90) + "\r\n";
  std::string wide;
  for (int i = 0; i < 300; ++i)
    wide += std::string(990, static_cast<char>('A' + i % 26)) + "1234\n";
  // Records with line feeds of their own: a block of them that a full disk
  // takes only part of is taken back whole, so the file ends where a block
  // began, and the blocks must begin where the conversion loop begins them.
  std::string dam_lf;
  for (int i = 0; i < 12000; ++i) dam_lf += "r" + std::to_string(100000 + i) + "\nab\ncdef";
  const std::string dam_def =
      "DAM: +\nLRL: 8\nWIC: 3\nRECDEF\nRC: 1,H\na: 1, 3\nRC: 1,D\nb: 1, 3\nRD: 3\nc: 0, 2\n"
      "ENDREC\n";
  // least: the smallest block tried (a line read in small blocks is
  // looked through again for every block).
  struct Case {
    const char* what;
    std::string def;
    std::string text;
    std::size_t least = 1;
  } cases[] = {
      {"orders", multi_def, orders},
      {"orders ending at a Ctrl-Z", multi_def, orders.substr(0, 5000) + "\x1a" + orders},
      {"a Ctrl-Z after a line end", "RECDEF\nRC:!\na: 0, 3\nENDREC\n",
       std::string(300, 'a') + "\n\x1a" + "bbb\n"},
      {"no record at all", multi_def, std::string(3000, 'x') + "\n" + "D 1/\n" + "remark\n"},
      {"every unit a record", "RECDEF\nRC:!\na: 0, 2\nRC: 1,D\nb: 1, 2\nRD: 2\nc: 0, 1\nENDREC\n",
       orders},
      {"a line longer than a block carries", "WIC: 2\nRECDEF\nRC:!\na: 0, 3\nb: 0,\"/\"\nENDREC\n",
       "abc/\r\n" + std::string(70000, 'q') + "\r\nxyz/\r\n" + orders, 512},
      {"a record longer than a block carries", multi_def, long_record, 512},
      {"DAM records of one record longer than a block carries", dam_def, long_dam, 512},
      {"many units to a part", "WIC: 1\nRECDEF\nRC:!\na: 0, 1\nENDREC\n",
       std::string(40000, '\n') + std::string(30000, 'a') + std::string(20000, '\n'), 512},
      // ... each showing its own: the rest of a part that outgrew its slot
      // is converted into the slot's room while the console may still
      // hold what the part showed before.
      {"many units to a part, each its own",
       "WIC: 8\nSPL: +\nRECDEF\nRC:!\na: 0, 8\nb: 1, 20\nc: 1, 6, nnnnnn\nd: 1, 8, zzzzzn.nn\n"
       "e: 1, 8, nnnn/nn/nn\nf: 1, 4\ng: 1, 14\nh: 1, 3\nENDREC\n",
       short_lines + numbered + short_lines + numbered, 512},
      {"long records in the Q8 file", "WIC: 2\nRECDEF\nRC:!\na: 0, 990\nb: 0, 4\nENDREC\n", wide,
       512},
      {"DAM records with line feeds",
       "DAM: +\nLRL: 16\nWIC: 2\nRECDEF\nRC:!\na: 0, 9\nb: 0, 7\nENDREC\n", dam_lf, 64},
      {"multi-line DAM",
       "DAM: +\nLRL: 9\nWIC: 3\nRECDEF\nRC: 1,H\na: 1, 3\nRC: 1,D\nb: 1, 3\nRD: 3\nc: 0, 2\n"
       "ENDREC\n",
       std::string("xxxxxxxxxH12345678D\n\0\r\x1a"
                   "abcdD1234567H99999999q",
                   36) +
           std::string(1000, 'D')},
  };
  for (const Case& c : cases) {
    for (const bool screen : {false, true}) {
      Trial s;
      s.def = c.def;
      s.text = c.text;
      s.screen = screen;
      const Outcome alone = convert_in_memory(s, 0, 1 << 16);
      for (const std::size_t block : BLOCKS)
        for (int helpers = 1; helpers <= 3; ++helpers)
          if (block >= c.least) same_with_helpers(s, alone, helpers, block, c.what);
      for (const int64_t at : {int64_t{1}, int64_t{700}, int64_t{4000}, int64_t{80000}}) {
        s.fail_at = at;
        for (const bool as_end : {false, true}) {
          s.fail_as_end = as_end;
          const Outcome cut = convert_in_memory(s, 0, 1 << 16);
          same_with_helpers(s, cut, 2, c.least > 100 ? c.least : 100,
                            std::string(c.what) + ", reads stop at " + std::to_string(at) +
                                (as_end ? " (end)" : ""));
        }
      }
      s.fail_at = -1;
      for (const std::size_t room :
           {std::size_t{0}, std::size_t{100}, std::size_t{70000}, std::size_t{150000}}) {
        s.room = room;
        const Outcome full = convert_in_memory(s, 0, 1 << 16);
        same_with_helpers(s, full, 3, c.least > 64 ? c.least : 64,
                          std::string(c.what) + ", disk of " + std::to_string(room) + " bytes");
      }
    }
  }
}

// Where a part may begin: after a line feed (after a line feed that a line
// beginning a record follows, once the first record began, for multi-line
// records; at a record that begins one, for DAM), never inside a CR LF
// pair, past a Ctrl-Z or inside a line that comes in pieces. Each row's
// text is read in blocks of 16 bytes (of a record more for DAM), after
// every count of filler bytes (DAM: records) below a block, so that every
// byte of the row comes at every place of a block.
TEST(Crew, SameBytesWherePartsMayBegin) {
  const std::string lines_def = "WIC: 2\nRECDEF\nRC:!\na: 0, 2\nb: 0,\"/\"\nENDREC\n";
  const std::string multi_def =
      "WIC: 3\nRECDEF\nRC: 1,HD\na: 2, 2\nRC: 1,D\nb: 1, 3\nRD: 2\nc: 0, 4\nENDREC\n";
  const std::string column_def = "WIC: 2\nRECDEF\nRC: 3,H\na: 0, 3\nRC: 1,D\nb: 0, 2\nENDREC\n";
  const std::string every_def =
      "WIC: 3\nRECDEF\nRC:!\na: 0, 2\nRC: 1,D\nb: 1, 2\nRD: 2\nc: 0, 1\nENDREC\n";
  const std::string dam_def = "DAM: +\nLRL: 7\nWIC: 2\nRECDEF\nRC:!\na: 0, 3\nb: 0, 4\nENDREC\n";
  const std::string dam_multi_def =
      "DAM: +\nLRL: 9\nWIC: 3\nRECDEF\nRC: 1,HD\na: 2, 3\nRC: 1,D\nb: 1, 3\nRD: 3\nc: 0, 2\n"
      "ENDREC\n";
  auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::string orders = "HD01\nremark\nD 11\nD 22\n";
  // A string literal's bytes, NULs and all, without its closing NUL.
  auto bytes = [](const auto& literal) { return std::string(literal, sizeof literal - 1); };
  // Records of 9 bytes: H, a remark, two D.
  const std::string dam_orders = bytes(
      "HD123456\nremark\r\n\x1a"
      "D 0011\0\r\nD 0022//x");
  struct Row {
    const char* what;
    const std::string& def;
    std::string text;
    bool dam = false;  // shifted by whole records of the definition's length
  } rows[] = {
      {"line feeds", lines_def, times("ab/1\nabc/22\na\nxy/333\n\n", 4)},
      {"CR LF pairs and lone CRs", lines_def, times("ab/1\r\nab\r/2\r\n\r\nab/3\r\r\nab\r", 4)},
      {"a Ctrl-Z after a line end", lines_def, times("ab/1\nab/22\n", 3) + "\x1a" + "ab/9\n"},
      {"a Ctrl-Z in a line", lines_def, times("ab/1\nab/22\n", 3) + "ab\x1a/3\nab/4\n"},
      {"a Ctrl-Z between CR and LF", lines_def, times("ab/1\r\n", 5) + "ab/2\r\x1a\nab/3\n"},
      {"a Ctrl-Z first", lines_def, "\x1a" + times("ab/1\n", 5)},
      {"no line end at the end", lines_def, times("ab/1\r\nxy/2\n", 4) + "ab/end"},
      {"lines of 998, 999 and 1500 bytes", lines_def,
       "ab/" + std::string(996, 'q') + "\n" + "ab/" + std::string(995, 'r') + "\r\n" + "ab/" +
           std::string(1497, 's') + "\n" + times("ab/1\n", 5)},
      {"lines before the first record", multi_def, "D 1/\nremark\nD 2\r\n" + times(orders, 4)},
      {"record starts and their look-alikes", multi_def,
       times("HD01\nremark\nxHD2\nH D\nHD03\r\nD 33\r\n\r\nHD\nHD\r\n", 3)},
      {"a record start split between lines", multi_def, times("HD01\nD 11\nH\nD\nHD02\nH\r\n", 4)},
      {"a record start inside a line in pieces", multi_def,
       "HD01\n" + ("HD" + std::string(997, 'q')) + "HD9x\nD 12\n" + times(orders, 2)},
      {"a record start in column 3, after a NUL", column_def,
       times(bytes("xxH1\nD2\nx\0H3\nyyH4\r\nD5\nxH\n"), 4)},
      {"every unit a record", every_def, times("ab\nD 1\nc\r\n\nD\n", 4)},
      {"a Ctrl-Z in a record", multi_def, times(orders, 3) + "HD09\nD 9\x1a" + "9\nHD10\n"},
      {"DAM records with line ends, Ctrl-Z and NUL in them", dam_def,
       times(bytes("abc\ndef\r\n\x1a\0gh\r\r\nijklmnopqrstuvwxyz0"), 12), true},
      {"multi-line DAM records, the last cut short", dam_multi_def,
       "xxxxxxxxxD 0000000" + times(dam_orders, 10) + "HD1", true},
  };
  constexpr std::size_t block = 16;
  for (const Row& row : rows) {
    const std::size_t lrl = row.dam ? static_cast<std::size_t>(row.def == dam_def ? 7 : 9) : 1;
    // A read of DAM records takes 1000 bytes at least.
    const std::size_t shifts = row.dam ? 1000 / lrl + 1 : block;
    for (std::size_t shift = 0; shift < shifts; shift += row.dam ? 7 : 1) {
      Trial s;
      s.def = row.def;
      s.text = (row.dam ? std::string(shift * lrl, 'f') : std::string(shift, '\n')) + row.text;
      for (const bool screen : {false, true}) {
        s.screen = screen;
        const Outcome alone = convert_in_memory(s, 0, 1 << 16);
        const int helpers = 1 + static_cast<int>(shift % 3);
        if (!same_with_helpers(s, alone, helpers, block,
                               std::string(row.what) + ", shifted by " + std::to_string(shift)))
          return;
      }
    }
  }
}

// DAM records longer than a block: each read of a block holds part of a
// record, which is no fault of the file.
TEST(Crew, SameBytesForRecordsLongerThanABlock) {
  Trial s;
  s.def = "DAM: +\nLRL: 40\nWIC: 1\nRECDEF\nRC:!\na: 0, 3\nENDREC\n";
  s.text = std::string(40, 'a') + std::string(40, 'b');
  const Outcome alone = convert_in_memory(s, 0, 1 << 16);
  EXPECT_EQ(alone.q8, "\"aaa\"\r\n\"bbb\"\r\n");
  for (const std::size_t block : {std::size_t{1}, std::size_t{37}, std::size_t{64}})
    same_with_helpers(s, alone, 1, block, "records of 40 bytes");
}

// The helpers are taken at all: the text file is read in their blocks.
TEST(Crew, ReadsInTheHelpersBlocks) {
  Trial s;
  s.def = "WIC: 1\nRECDEF\nRC:!\na: 0, 3\nENDREC\n";
  for (int i = 0; i < 1000; ++i) s.text += "abc\n";
  const Outcome alone = convert_in_memory(s, 0, 1 << 16);
  const Outcome crew = convert_in_memory(s, 2, 64);
  EXPECT_EQ(crew.q8, alone.q8);
  EXPECT_GE(crew.reads, alone.reads + 4000 / 64);
}

// A full disk whose write fails with the record of a unit that ends in a
// fault of its own: only that fault is told, as without helpers; also when
// the record is the one before a part's first unit (multi-line records,
// written as that unit begins).
TEST(Crew, AFailedWriteInAUnitWithAFaultTellsThatFaultAlone) {
  Trial s;
  s.def = "WIC: 2\nRECDEF\nRC: 1,H\na: 1,\"/\"\nb: 0, 5\nRC: 1,D\nc: 1, 3\nENDREC\n";
  s.room = 0;
  // About 65,536 bytes of Q8 lines of 14 bytes go out with the 4682nd
  // record, which the line of the fault writes as it begins.
  for (int lead = 0; lead < 24; ++lead) {
    s.text = std::string(static_cast<std::size_t>(lead), 'x') + "\n";
    for (int i = 0; i < 4681; ++i)
      s.text += lead % 2 == 0 ? "H12/abcde\nD123\n" : "H12/abcde\nD123\nremrk\n";
    s.text += "H1234567/ab\nD456\n";
    for (int i = 0; i < 100; ++i) s.text += "H12/abcde\nD123\n";
    const Outcome alone = convert_in_memory(s, 0, 1 << 16);
    for (const std::size_t block : {std::size_t{64}, std::size_t{100}, std::size_t{4096}})
      same_with_helpers(s, alone, 2, block, "lead " + std::to_string(lead));
  }
}

// Units that show only their counter lines (-n), many in a part: with
// helpers the console hands over the very blocks of the run without them
// (its buffer, each time a counter line no longer fits), so that a pipe's
// reader gets them as full as ever. Also where the lines grow by a byte.
TEST(Crew, CounterLinesGoOutInTheBlocksOfTheRunWithoutHelpers) {
  const std::string def = "WIC: 1\nRECDEF\nRC:!\na: 0, 3\nENDREC\n";
  std::string text;
  for (int i = 0; i < 120000; ++i) text += i % 7 == 0 ? "x\n" : "abc\n";
  auto deliveries = [&](int helpers, std::size_t block) {
    DeliverySink sink;
    MemFs fs;
    fs.add("def.lmd", def);
    fs.add("data.txt", text);
    {
      Console con(sink);
      Context ctx(con, fs);
      ctx.helpers = helpers;
      ctx.helper_block = block;
      char prog[] = "lumo", name[] = "data", screen_off[] = "-n";
      char* argv[] = {prog, name, screen_off, nullptr};
      EXPECT_EQ(lumo::run(ctx, 3, argv), 0);
    }
    return sink;
  };
  const DeliverySink alone = deliveries(0, 1 << 16);
  ASSERT_GT(alone.sizes.size(), 40u);
  for (const std::size_t block : {std::size_t{512}, std::size_t{1} << 16}) {
    const DeliverySink crew = deliveries(2, block);
    EXPECT_TRUE(crew.bytes == alone.bytes) << "block " << block;
    EXPECT_EQ(crew.sizes, alone.sizes) << "block " << block;
  }
}

// A part that a helper never hands back, with a stop requested as it is
// kept: the run still ends, as an interrupted one, with a Q8 file of whole
// records from the start, whether the stop finds the main thread between
// two units or within one (multi-line records, a part ended with the
// counter line of the next part's first unit).
TEST(Crew, AStopEndsTheRunThoughAPartNeverComesBack) {
  Trial single;
  single.def = "WIC: 1\nRECDEF\nRC:!\na: 0, 3\nENDREC\n";
  for (int i = 0; i < 20000; ++i) single.text += "abc" + std::to_string(i % 10) + "\n";
  Trial multi;
  multi.def = "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 2\nRC: 1,D\nb: 1, 2\nENDREC\n";
  for (int i = 0; i < 20000; ++i) multi.text += "H" + std::to_string(i % 10) + "x\nD7y\n";
  for (Trial* s : {&single, &multi}) {
    for (const int64_t kept : {int64_t{0}, int64_t{3}, int64_t{40}}) {
      s->kept_part = -1;
      const Outcome whole = convert_in_memory(*s, 0, 1 << 16);
      s->kept_part = kept;
      const Outcome cut = convert_in_memory(*s, 2, 512);
      stop_requested = 0;
      EXPECT_EQ(cut.status, 1) << "part " << kept;
      EXPECT_EQ(whole.q8.compare(0, cut.q8.size(), cut.q8), 0) << "part " << kept;
      EXPECT_TRUE(cut.q8.empty() || cut.q8.back() == '\n') << "part " << kept;
      EXPECT_LT(cut.q8.size(), whole.q8.size()) << "part " << kept;
    }
  }
}

}  // namespace
}  // namespace lumo
