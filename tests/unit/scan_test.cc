// The scanning primitives: where each leaves the cursor matters as much as
// what it returns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "floor/scan.h"

namespace lumo {
namespace {

LineState line(const char* text, int pos = 0) {
  LineState ls;
  std::strcpy(ls.line_buf, text);
  ls.scan_pos = pos;
  return ls;
}

TEST(Strmid, Cases) {
  struct Case {
    const char* src;
    int pos, len;
    const char* want;
    bool null;
  } cases[] = {
      {"ABCDEF", 3, 2, "CD", false}, {"ABCDEF", 0, 2, "AB", false}, {"ABCDEF", 1, 2, "AB", false},
      {"ABCDEF", 6, 5, "F", false},  {"ABCDEF", 7, 1, "", true},    {"ABCDEF", 2, 0, "", false},
      {"ABCDEF", -1, 2, "", true},   {"", 1, 3, "", true},
  };
  for (const Case& c : cases) {
    char dst[16] = "junk";
    char* r = strmid(dst, c.src, c.pos, c.len);
    EXPECT_EQ(r == nullptr, c.null) << c.src << " " << c.pos;
    EXPECT_STREQ(dst, c.want) << c.src << " " << c.pos << " " << c.len;
  }
}

TEST(SkipBlanks, RestsOnFirstNonBlank) {
  // From the start of the line, wherever the cursor stood before.
  struct Case {
    const char* text;
    int from, want;
  } cases[] = {{" \t x", 0, 3}, {" \t x", 4, 3}, {" \t x", 1, 3}, {"x  y", 3, 0}, {"   ", 2, 3}};
  for (const Case& c : cases) {
    LineState ls = line(c.text, c.from);
    skip_blanks(ls);
    EXPECT_EQ(ls.scan_pos, c.want) << '"' << c.text << "\" from " << c.from;
  }
}

TEST(ScanSign, Cases) {
  struct Case {
    const char* text;
    int want, pos;
  } cases[] = {{"  +x", 1, 2}, {"\t-", 0, 1}, {"a", -1, 0}, {"", -1, 0}, {" \n", -1, 1}};
  for (const Case& c : cases) {
    LineState ls = line(c.text);
    EXPECT_EQ(scan_sign(ls), c.want) << c.text;
    EXPECT_EQ(ls.scan_pos, c.pos) << c.text;
  }
}

TEST(ScanNumber, Cases) {
  struct Case {
    const char* text;
    int want, pos;
  } cases[] = {
      {"  12,z", 12, 5},            // past the ','
      {"5 x,", 5, 4},               // bytes before the ',' are passed over
      {"ab,", 0, 3},                // no digit: 0, still past the ','
      {"9;x", 9, 1},                // stays on the ';'
      {"9", 9, 1},                  // stays on the terminating NUL
      {"7\n", 7, 1},                // stays on the line end
      {",,", 0, 1},                 // an empty field
      {"-5,", 0, 3},                // a sign is no digit
      {"12345678901,", 32767, 12},  // an eleventh digit is passed over
      {"65636,", 32767, 6},         // never wraps: large numbers count as 32767
      {"32767", 32767, 5},
  };
  for (const Case& c : cases) {
    LineState ls = line(c.text);
    EXPECT_EQ(scan_number(ls), c.want) << c.text;
    EXPECT_EQ(ls.scan_pos, c.pos) << c.text;
  }
}

TEST(ScanToken, Cases) {
  struct Case {
    const char* text;
    int want;
    const char* token;
    int pos;
  } cases[] = {
      {"abc ,def", 5, "abc", 5},
      {"\"a b\"\n", -1, "a b", 5},
      {"\"abc\n", 0, "abc", 4},
      {"\"123456789012345\"", -1, "123456789012345", 17},
      {"\"1234567890123456\"", 0, "1234567890123456", 17},
      {"abcdefghijklmnopqrst,x", 21, "abcdefghijklmnop", 21},
      {",x", 1, "", 1},
      {"ab;cd,e", 6, "ab;cd", 6},        // ';' ends no bare token
      {"ab ;x,y", -1, "ab", 3},          // but it ends the fields after one
      {"\"a,b;c\" ;x", -1, "a,b;c", 8},  // quoted bytes are ordinary
      {"ab", -1, "ab", 2},
  };
  for (const Case& c : cases) {
    LineState ls = line(c.text);
    char dst[17];
    EXPECT_EQ(scan_token(ls, dst), c.want) << c.text;
    EXPECT_STREQ(dst, c.token) << c.text;
    EXPECT_EQ(ls.scan_pos, c.pos) << c.text;
  }
}

TEST(ScanToken, EmptyFieldMovesPastSecondComma) {
  LineState ls = line("a,,b");
  char dst[17];
  ls.scan_pos = 2;
  EXPECT_EQ(scan_token(ls, dst), 3);
  EXPECT_STREQ(dst, "");
}

}  // namespace
}  // namespace lumo
