// The bad file (-e=): every unit of every record counted under Error, as
// the text file held it. Read back with the same definition it gives the
// same units: every record in it is rejected again, and the bad file of
// that run holds the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture_console.h"
#include "engine/bad_file.h"
#include "floor/messages.h"
#include "shell/run.h"

namespace lumo {
namespace {

struct Outcome {
  int status = -1;
  std::string console;
  std::string q8;
  std::string bad;
};

// lumo -n -d=conv data -e=data.bad, in memory, on a disk that takes `room`
// bytes in all.
Outcome run_with_bad(const std::string& def, const std::string& text, std::size_t room = SIZE_MAX) {
  Captured r;
  r.fs.add("conv.lmd", def);
  r.fs.add("data.txt", text);
  r.fs.room = room;
  char prog[] = "lumo", screen_off[] = "-n", d[] = "-d=conv", name[] = "data", e[] = "-e=data.bad";
  char* argv[] = {prog, screen_off, d, name, e, nullptr};
  Outcome o;
  o.status = lumo::run(*r.ctx, 5, argv);
  o.console = r.printed();
  if (const MemFs::File* f = r.fs.find("data.q8")) o.q8 = f->data;
  o.bad = r.fs.find("data.bad") != nullptr ? r.fs.find("data.bad")->data : "<none>";
  return o;
}

// A message with its "%s" and its "%d" (if any) filled in.
std::string filled(const char* fmt, int64_t n) {
  std::string s(fmt);
  const std::size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, "data.bad");
  const std::size_t d = s.find("%d");
  if (d != std::string::npos) s.replace(d, 2, std::to_string(n));
  return s;
}

bool tells(const std::string& console, const char* fmt, int64_t n) {
  return console.find(filled(fmt, n)) != std::string::npos;
}

// Fills the letter test of every CASE below.
const std::string PS_ON_A = "CASEDEF\nCASE:a = PS\n  PS\nENDCASE\n";
// Single-line, at least 3 bytes a line.
const std::string SINGLE = "WIC: 2\nRECDEF\nRC:!\na: 0, 2\nb: 0, 1\nENDREC\n" + PS_ON_A;
// H lines begin records, D lines add an item, the line after the H line
// is taken by RD: 2; every line taken needs 4 bytes. PS drops HPSX records.
const std::string MULTI =
    "WIC: 3\nRECDEF\nRC: 1,H\na: 1, 3\nRC: 1,D\nb: 1, 3\nRD: 2\nc: 0, 4\nENDREC\n"
    "CASEDEF\nCASE:a = PSX\n  PS\nENDCASE\n";
const std::string DAM =
    "DAM: +\nLRL: 6\nWIC: 2\nRECDEF\nRC:!\na: 0, 2\nb: 0, 4\nENDREC\n" + PS_ON_A;
const std::string DAM_MULTI =
    "DAM: +\nLRL: 4\nWIC: 2\nRECDEF\nRC: 1,H\na: 1, 3\nRD: 2\nb: 0, 4\nENDREC\n"
    "CASEDEF\nCASE:b = ?X\n  PS\nENDCASE\n";
// A constant that overflows the item buffer after a long item.
const std::string MV_OVERFLOW =
    "WIC: 1\nRECDEF\nRC:!\na: 0,\"\"\nENDREC\nCASEDEF\nCASE:a = ?\n"
    "  MV, a, \"123456789012345\"\nENDCASE\n";

TEST(BadFile, KeepsTheRejectedUnitsAsReadAndReadsThemBackTheSame) {
  const std::string piece(999, 'L');  // a long line comes in pieces of 999 bytes
  struct Case {
    const char* what;
    std::string def;
    std::string text;
    std::string bad;
    int kept;
  } cases[] = {
      {"line ends as the file had them; a last line without one", SINGLE,
       "abc\r\nx\r\ndef\ny\nPSx\r\nz", "x\r\ny\nPSx\r\nz", 4},
      {"empty lines", SINGLE, "abc\n\r\n\nabc\r\n", "\r\n\n", 2},
      {"a NUL ends the text, not the unit; a lone CR is data", SINGLE,
       std::string("ab\0cd\r\nPS\rz\nabc\n", 16), std::string("ab\0cd\r\nPS\rz\n", 12), 2},
      {"Ctrl-Z ends the data", SINGLE,
       "abc\nz\x1a"
       "abc\n",
       "z", 1},
      {"a piece of a long line, then a short line", SINGLE, "PS" + piece + "L\r\nq\nabc\n",
       "PS" + piece.substr(0, 997) + "q\n", 2},
      {"a line of 999 bytes whose last two are CR LF", SINGLE, "PS" + piece.substr(0, 996) + "\r\n",
       "PS" + piece.substr(0, 996) + "\r\n", 1},
      {"an MV constant that overflows", MV_OVERFLOW,
       "short\n" + std::string(990, 'm') + "\nshort\n", std::string(990, 'm') + "\n", 1},
      {"multi-line: a record dropped by PS with a line no selector takes, a record "
       "too short at its RD line with a line after it",
       MULTI, "Dpre\njunk\nHAAA\r\nrem1\r\nDBBB\r\nHPSX\r\nrem2\nfree\nHCCC\nr\nDxyz\nHDDD",
       "HPSX\r\nrem2\nfree\nHCCC\nr\nDxyz\n", 2},
      {"multi-line: lines before the first record go with it", MULTI, "Dpre\nfree\nHPSX\nrem1\n",
       "Dpre\nfree\nHPSX\nrem1\n", 1},
      {"multi-line: lines before the first record rejected themselves", MULTI,
       "Dx\nmore\nHPSX\nrem1\nHAAA\n", "Dx\nmore\nHPSX\nrem1\n", 2},
      {"multi-line: the last record dropped", MULTI, "HAAA\nHPSX\nrem1", "HPSX\nrem1", 1},
      {"DAM records raw; bytes after the last whole record are none", DAM,
       std::string("ab1234PS\r\n\x1a\0cd5678PSzzzzxy", 26), std::string("PS\r\n\x1a\0PSzzzz", 12),
       2},
      {"DAM records of a multi-line record", DAM_MULTI, "HAAA12\nyHPSX12XXzzzzHCCC", "HPSX12XXzzzz",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome first = run_with_bad(c.def, c.text);
    ASSERT_EQ(first.status, 0) << first.console;
    EXPECT_EQ(first.bad, c.bad);
    EXPECT_TRUE(tells(first.console, msg::BAD_KEPT, c.kept)) << first.console;
    const Outcome again = run_with_bad(c.def, first.bad);
    ASSERT_EQ(again.status, 0) << again.console;
    EXPECT_EQ(again.q8, "");
    EXPECT_EQ(again.bad, first.bad);
    EXPECT_TRUE(tells(again.console, msg::BAD_KEPT, c.kept)) << again.console;
  }
}

TEST(BadFile, ARecordLongerThanTheHoldIsCountedApart) {
  // A record of lines of 999 bytes, then one that brings it to `total`
  // bytes in all; dropped by PS at its end. A record rejected after it is
  // kept.
  auto record = [](const std::string& head, std::size_t total) {
    std::string r = head;
    while (total - r.size() > 999) r += std::string(998, 'f') + "\n";
    r += std::string(total - r.size() - 1, 'f') + "\n";
    return r;
  };
  const std::string short_one = "HCCC\nr\n";
  for (const std::size_t total : {BadFile::HOLD, BadFile::HOLD + 1}) {
    SCOPED_TRACE(total);
    const std::string big = record("HPSX\n", total);
    ASSERT_EQ(big.size(), total);
    const Outcome o = run_with_bad(MULTI, big + short_one + "HAAA\n");
    ASSERT_EQ(o.status, 0);
    const bool fits = total == BadFile::HOLD;
    EXPECT_EQ(o.bad, fits ? big + short_one : short_one);
    EXPECT_TRUE(tells(o.console, msg::BAD_KEPT, fits ? 2 : 1));
    EXPECT_EQ(tells(o.console, msg::BAD_TOO_LONG, 1), !fits);
  }
  // Rejected by a short line after it outgrew the hold: nothing of it goes
  // out, also not the lines after the short one.
  const Outcome o =
      run_with_bad(MULTI, record("HAAA\n", BadFile::HOLD + 10) + "Dx\nDxyz\n" + short_one);
  EXPECT_EQ(o.bad, short_one);
  EXPECT_TRUE(tells(o.console, msg::BAD_KEPT, 1));
  EXPECT_TRUE(tells(o.console, msg::BAD_TOO_LONG, 1));
}

TEST(BadFile, AFailedWriteEndsTheRun) {
  // 30,000 short lines, every one rejected: the bad file's buffer of 64 KiB
  // goes out while the run goes on, and the disk takes 1000 bytes of it.
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "x\r\n";
  const Outcome o = run_with_bad(SINGLE, text, 1000);
  EXPECT_EQ(o.status, 1);
  const std::string told = std::string(msg::HDR_BARE) + filled(msg::MSG_BAD_WRITE, 0);
  EXPECT_NE(o.console.find(told), std::string::npos);
  // The run stopped at the unit whose record made the write go out (the
  // 21,846th: 21,845 records fill 65,535 bytes), and no line tells a count.
  EXPECT_NE(o.console.find("Read:21846 ]"), std::string::npos);
  EXPECT_EQ(o.console.find("Read:21847 ]"), std::string::npos);
  EXPECT_FALSE(tells(o.console, msg::BAD_KEPT, 0));
  // The file is cut back to the end of its last whole line.
  std::string whole;
  for (int i = 0; i < 333; ++i) whole += "x\r\n";
  EXPECT_EQ(o.bad, whole);
}

TEST(BadFile, WithoutRejectedRecordsItIsEmpty) {
  const Outcome o = run_with_bad(SINGLE, "abc\r\ndef\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.bad, "");
  EXPECT_TRUE(tells(o.console, msg::BAD_KEPT, 0));
}

}  // namespace
}  // namespace lumo
