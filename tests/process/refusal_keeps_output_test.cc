// Every refusal before the conversion leaves an existing Q8 file as it was:
// its bytes and its modification time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using lumo_test::read_file;
using lumo_test::write_file;

// One row of the table drives one run: its files are laid out afresh, the Q8 file's bytes are read
// and its time set back, the tool is run, and then exit status, bytes and time are compared. The
// null fields pick which input file is left out. Two rows make the Q8 name coincide with an input,
// and the loop recognises them by their arguments.
struct Refusal {
  const char* what;
  std::vector<std::string> args;
  const char* def;   // written as conv.lmd unless null
  const char* text;  // written as data.txt unless null
};

const char* const GOOD_DEF = "WIC: 1\nRECDEF\nRC:!\na: 0, 2\nENDREC\n";

class refusal : public lumo_test::ToolRun {};

TEST_F(refusal, LeavesTheQ8FileUntouched) {
  // The explicit length keeps the zero byte inside from ending the string; 13 is the 12 bytes
  // written plus the literal's own terminating zero.
  const std::string old_bytes = std::string("old\r\n\0\xff keep", 13);
  const Refusal cases[] = {
      {"unknown option", {"-x", "data"}, GOOD_DEF, "ab\r\n"},
      {"option without =", {"-dconv", "data"}, GOOD_DEF, "ab\r\n"},
      {"three names", {"-d=conv", "data", "data.q8", "c"}, GOOD_DEF, "ab\r\n"},
      {"name too long", {"-d=conv", "data", "abcdefghijklmnopqrstuvwxyz.q8"}, GOOD_DEF, "ab\r\n"},
      {"definition missing", {"-d=none", "data"}, nullptr, "ab\r\n"},
      {"bad switch", {"-d=conv", "data"}, "SPC: x\nRECDEF\nRC:!\na: 0, 2\n", "ab\r\n"},
      {"no RECDEF", {"-d=conv", "data"}, "WIC: 1\n", "ab\r\n"},
      {"bad item", {"-d=conv", "data"}, "RECDEF\nA: 0, 2\n", "ab\r\n"},
      {"bad command", {"-d=conv", "data"}, "RECDEF\na: 0, 2\nENDREC\nCASEDEF\nXX\n", "ab\r\n"},
      {"text missing", {"-d=conv", "data"}, GOOD_DEF, nullptr},
      {"DAM without a record", {"-d=conv", "data"}, "DAM: +\nLRL: 8\nRECDEF\na: 0, 2\n", "short"},
      {"Q8 is the text file", {"-d=conv", "data.q8", "data.q8"}, GOOD_DEF, nullptr},
      {"Q8 is the definition", {"-d=conv.q8", "data", "conv.q8"}, GOOD_DEF, "ab\r\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // All rows share the fixture's one folder, so a file left from the row before could hide a
    // missing definition or text.
    for (const auto& e : lumo_test::fs::directory_iterator(dir_)) lumo_test::fs::remove_all(e, ec);
    const bool q8_is_def = c.args.size() > 2 && c.args[0] == "-d=conv.q8";
    if (c.def) write_file(dir_ / (q8_is_def ? "conv.q8" : "conv.lmd"), c.def);
    if (c.text) write_file(dir_ / "data.txt", c.text);
    const bool q8_is_text = c.args.size() > 1 && c.args[1] == "data.q8";
    const std::string q8 = q8_is_def ? "conv.q8" : "data.q8";
    // When the Q8 file is also the definition, writing old_bytes here would destroy the definition
    // just written.
    if (!q8_is_def) write_file(dir_ / q8, q8_is_text ? "ab\r\n" : old_bytes);
    const std::string before = read_file(dir_ / q8);
    // An old modification time, so a rewrite of the same bytes shows too.
    const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};
    // This has to follow the last write, which would set the time to now.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / q8).c_str(), times, 0), 0);

    const auto r = run(c.args);
    // A tool that could not be started gives 126 or 127, and a killed one -1, so neither passes as
    // a refusal.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // A deleted file reads as empty and so differs too.
    EXPECT_EQ(read_file(dir_ / q8), before);
    struct stat st {};
    ASSERT_EQ(stat((dir_ / q8).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
  }
}

}  // namespace
