// Text files of more than 32767 lines: the Read, Write and Error counts go on
// past 32767 without wrapping, and a record can reach its line 32767. Each
// test writes its definition and a 40000-line text file into a fresh folder
// and runs the built lumo there with the screen off.
#include <gtest/gtest.h>

#include "run_tool.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 40000;
constexpr const char* kEnd = "\033[37m\033[>5l";

using lumo_test::read_file;
using lumo_test::RunResult;
using lumo_test::write_file;

class large_input : public lumo_test::ToolRun {};

// The text of the last counter line and what follows it.
std::string last_counter(const std::string& out) {
  const auto pos = out.rfind("\033[u");
  return pos == std::string::npos ? std::string() : out.substr(pos);
}

std::vector<std::string> q8_lines(const std::string& q8) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < q8.size()) {
    const auto end = q8.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(q8.substr(start));  // a line without CR LF: shows as a fault
      break;
    }
    lines.push_back(q8.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string five_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", n);
  return buf;
}

// Single-line records: 40000 lines, every line numbered 500 modulo 1000 too
// short (40 of them). The counter line before the last line shows Read 40000,
// Write 39959 and Error 40; the Q8 file holds 39960 lines.
TEST_F(large_input, SingleLineCountsPast32767) {
  write_file(dir_ / "conv.lmd", "WIC: 2\r\nRECDEF\r\nRC:!\r\na: 0, 5\r\nb: 1, 5\r\nENDREC\r\n");
  std::string text;
  text.reserve(static_cast<std::size_t>(kLines) * 13);
  for (int i = 1; i <= kLines; ++i) {
    if (i % 1000 == 500) {
      text += "short\r\n";
    } else {
      text += five_digits(i) + "," + five_digits(kLines + 1 - i) + "\r\n";
    }
  }
  write_file(dir_ / "data.txt", text);

  const RunResult r = run({"-n", "-d=conv", "data"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("\033[>5h\033[s\033[u", 0), 0u);
  EXPECT_EQ(last_counter(r.out),
            std::string("\033[uLUMO [ Read:40000 ][ Write:39959 ][ Error:   40 ]\n") + kEnd);

  const auto lines = q8_lines(read_file(dir_ / "data.q8"));
  ASSERT_EQ(lines.size(), 39960u);
  EXPECT_EQ(lines.front(), "\"00001\",\"40000\"");
  // The 32768th line written is text line 32801: 33 short lines come before.
  EXPECT_EQ(lines[32767], "\"32801\",\"07200\"");
  EXPECT_EQ(lines.back(), "\"40000\",\"00001\"");
}

// One multi-line record spans 35000 lines: RD 32767 takes line 32767 of the
// record. A second record begins at file line 35001; its line 32767 would lie
// past the end of the file, so its b stays empty.
TEST_F(large_input, MultiLineRecordOfMoreThan32767Lines) {
  write_file(dir_ / "conv.lmd",
             "WIC: 2\r\nRECDEF\r\nRC: 1,H\r\na: 0, 5\r\nRD: 32767\r\nb: 0, 6\r\nENDREC\r\n");
  std::string text;
  text.reserve(static_cast<std::size_t>(kLines) * 8);
  for (int i = 1; i <= kLines; ++i) {
    if (i == 1) {
      text += "H0001\r\n";
    } else if (i == 35001) {
      text += "H0002\r\n";
    } else {
      text.append("L").append(five_digits(i)).append("\r\n");
    }
  }
  write_file(dir_ / "data.txt", text);

  const RunResult r = run({"-n", "-d=conv", "data"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(last_counter(r.out),
            std::string("\033[uLUMO [ Read:40000 ][ Write:    1 ][ Error:    0 ]\n") + kEnd);

  const auto lines = q8_lines(read_file(dir_ / "data.q8"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\"H0001\",\"L32767\"");
  EXPECT_EQ(lines[1], "\"H0002\",\"\"");
}

}  // namespace
