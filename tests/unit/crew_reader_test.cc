// Where the crew's reading cuts the text file into parts: each part begins
// where a conversion may begin (a line start, after CR LF too; of multi-line
// records a line or record that begins a record, and none before the first
// record of the file), a Ctrl-Z ends the last one, and the parts together
// are the text read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_console.h"
#include "engine/crew_reader.h"

namespace lumo {
namespace {

// The parts of text, each as its bytes and a letter for its end: m (more),
// e (the end of the text), x (a read error), r (the rest of the file, read
// as it is converted).
std::vector<std::string> parts_of(const std::string& def, const std::string& text,
                                  std::size_t part_bytes, std::size_t block) {
  Captured run;
  run.fs.add("def.lmd", def);
  run.fs.add("data.txt", text);
  Context& ctx = *run.ctx;
  EXPECT_EQ(load_def(ctx), Status::ok);
  EXPECT_TRUE(ctx.txt_fp.open(run.fs, "data.txt"));
  if (ctx.def.sw.dam) ctx.run.fsiz = static_cast<int64_t>(text.size()) / ctx.def.sw.lrl;
  PartReader reader(ctx, part_bytes, block);
  Slot slot(reader.input_room());
  std::vector<std::string> parts;
  while (!reader.done() && parts.size() < 100) {
    reader.next(ctx, slot);
    const Part& p = slot.part;
    const char end = p.rest                ? 'r'
                     : p.end == End::more  ? 'm'
                     : p.end == End::eof   ? 'e'
                     : p.end == End::error ? 'x'
                                           : 's';
    // A long part shows its length and first bytes alone.
    const std::string bytes(p.data, p.len);
    parts.push_back((p.len > 40 ? std::to_string(p.len) + ":" + bytes.substr(0, 4) : bytes) + "|" +
                    end);
  }
  return parts;
}

TEST(CrewReader, PartsBeginWhereAConversionMayBegin) {
  const std::string lines = "RECDEF\nRC:!\na: 0, 2\nENDREC\n";
  const std::string multi = "WIC: 2\nRECDEF\nRC: 1,H\na: 1, 1\nRC: 1,D\nb: 1, 1\nENDREC\n";
  const std::string dam_multi =
      "DAM: +\nLRL: 3\nWIC: 2\nRECDEF\nRC: 1,H\na: 1, 1\nRC: 1,D\nb: 1, 1\nENDREC\n";
  struct Case {
    const char* what;
    const std::string& def;
    std::string text;
    std::size_t part_bytes;
    std::size_t block;
    std::vector<std::string> parts;
  } cases[] = {
      {"line ends", lines, "aa\nbb\ncc\n", 1, 4, {"aa\n|m", "bb\n|m", "cc\n|m", "|e"}},
      {"CR LF stays whole", lines, "aa\r\nbb\r\n", 1, 3, {"aa\r\n|m", "bb\r\n|m", "|e"}},
      {"a part takes lines up to its size",
       lines,
       "a\nb\nc\nd\n",
       3,
       8,
       {"a\nb\n|m", "c\nd\n|m", "|e"}},
      {"a Ctrl-Z ends the text",
       lines,
       "aa\nb\x1a"
       "cc\n",
       1,
       4,
       {"aa\n|m", "b|e"}},
      {"a Ctrl-Z right after a line end",
       lines,
       "aa\n\x1a"
       "bb\n",
       1,
       16,
       {"aa\n|e"}},
      {"a line longer than the carry is the rest",
       lines,
       std::string(140000, 'q') + "\nz\n",
       1,
       65536,
       {"131072:qqqq|r"}},
      {"multi-line: before a record only",
       multi,
       "H1\nD2\nD3\nH4\nD5\n",
       1,
       4,
       {"H1\nD2\nD3\n|m", "H4\nD5\n|e"}},
      {"multi-line: lines before the first record stay with it",
       multi,
       "x\nD0\nH1\nD2\nH3\n",
       1,
       3,
       {"x\nD0\nH1\nD2\n|m", "H3\n|e"}},
      {"multi-line DAM: before a record only",
       dam_multi,
       "H1.D2.D3.H4.D5.",
       1,
       3,
       {"H1.D2.D3.|m", "H4.D5.|e"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> got = parts_of(c.def, c.text, c.part_bytes, c.block);
    EXPECT_EQ(got, c.parts) << c.what;
  }
}

}  // namespace
}  // namespace lumo
