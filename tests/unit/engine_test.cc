// The item editor and the CASE comparison, on the worked examples.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "capture_console.h"
#include "engine/engine.h"

namespace lumo {
namespace {

struct Fixture : Captured {
  // One item of the given kind and form on a line holding `bytes`.
  void item(uint8_t kind, int skip, int len, const char* form) {
    ItemDef& it = writable_def.item_def[0];
    it.seq = 'a';
    it.kind = kind;
    it.skip = static_cast<int16_t>(skip);
    it.len = static_cast<int16_t>(len);
    std::strcpy(it.form, form);
    writable_def.item_count = 1;
  }
  void line(const std::string& bytes) {
    std::memcpy(ctx->line_buf, bytes.data(), bytes.size());
    ctx->line_buf[bytes.size()] = '\0';
    ctx->line_len = static_cast<int>(bytes.size());
    ctx->scan_pos = 0;
    reset_record(*ctx);
  }
  std::string text(int ip = 0) const {
    const ItemText& t = ctx->rec.item[ip];
    return std::string(ctx->rec.item_buf + t.out, static_cast<std::size_t>(t.outlen));
  }
};

TEST(CutItem, FormatExamples) {
  struct Case {
    const char* cut;
    std::size_t len;
    const char* form;
    const char* want;
  } cases[] = {
      {"ABC", 3, "xxx", "ABC"},
      {"ABC", 3, "$xx", "BC"},
      {"ABC", 3, "x$x", "AC"},
      {"ABC", 3, "xx$", "AB"},
      {"AB", 2, "x-x", "A-B"},
      {"ABCD", 4, "xxxxxx", "ABCD"},
      {"  12", 4, "nnnn", "0012"},
      {" 1 2", 4, "nnnn", "012"},
      {"-012", 4, "nnnn", "012"},
      {"1.50", 4, "nnnn", "1.50"},
      {"12  ", 4, "nnnn", "12"},
      {"A1B2", 4, "nnnn", "12"},
      {"0012", 4, "zzzz", "  12"},
      {"0000", 4, "zzzz", "    "},
      {"-012", 4, "zzzz", " 12"},
      {"1000", 4, "zzzz", "1000"},
      {"0.50", 4, "zzzz", " .50"},
      {"  1 2", 5, "zzzzz", "  12"},
      {"010203", 6, "zz/zz/zz", " 1/ 2/ 3"},
      {"00102", 5, "zzz.zz", "  1. 2"},
      {"00102", 5, "zzz.nn", "  1.02"},
      {"00102", 5, "nnn.nn", "001.02"},
      {"ABCD", 4, "$$$$$x", ""},
      {"\xff", 1, "b", "-1"},
      {"\x80", 1, "b", "-128"},
      {"\x7f", 1, "b", "127"},
      {"\xff", 1, "bu", "255"},
      {"\x80", 1, "bu", "128"},
      {"\x34\x12", 2, "b", "4660"},
      {"\xff\xff", 2, "b", "-1"},
      {"\xff\xff", 2, "bu", "65535"},
      {"\x78\x56\x34\x12", 4, "b", "305419896"},
      {"\xff\xff\xff\xff", 4, "b", "-1"},
      {"\xff\xff\xff\xff", 4, "bu", "4294967295"},
      {"12", 2, "b", "12849"},
      {"\x01\x02", 2, "xu", "513"},
      {"\xff\xff", 2, "buu", "65535"},
      // "x" and "$" clear digit_seen: the blank after them becomes "0".
      {"1A ", 3, "nxn", "1A0"},
      {"1A ", 3, "n$n", "10"},
  };
  for (const Case& c : cases) {
    // At the start of the buffer, and near its end, where every append is
    // checked against the limit: the texts must be the same.
    for (int ibp : {0, 980}) {
      Fixture f;
      f.item(ITEM_FORM, 0, static_cast<int>(c.len), c.form);
      f.line(std::string(c.cut, c.len) + "\n");
      f.ctx->rec.ibp = ibp;
      EXPECT_EQ(cut_item(*f.ctx, 0), Status::ok) << c.form;
      EXPECT_EQ(f.text(), c.want) << c.form << " on " << c.cut << " at " << ibp;
      EXPECT_EQ(f.ctx->scan_pos, static_cast<int>(c.len));
      EXPECT_EQ(f.ctx->rec.ibp, ibp + static_cast<int>(std::strlen(c.want)));
    }
  }
}

TEST(CutItem, BinaryWithNulBytes) {
  // Built from raw bytes: the table above cannot hold a NUL.
  struct Case {
    std::string cut;
    const char* form;
    const char* want;
  } cases[] = {
      {std::string("\x00\x80", 2), "b", "-32768"},
      {std::string("\x00\x80", 2), "bu", "32768"},
      {std::string("\x00\x00\x00\x80", 4), "b", "-2147483648"},
      {std::string("\x00\x00\x00\x80", 4), "bu", "2147483648"},
      {std::string(4, '\0'), "b", "0"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.writable_def.sw.dam = 1;
    f.writable_def.sw.lrl = static_cast<int16_t>(c.cut.size());
    f.item(ITEM_FORM, 0, static_cast<int>(c.cut.size()), c.form);
    f.line(c.cut + "\n");
    EXPECT_EQ(cut_item(*f.ctx, 0), Status::ok);
    EXPECT_EQ(f.text(), c.want) << c.form;
  }
}

TEST(CutItem, BinaryOfThreeBytesFailsSilently) {
  Fixture f;
  f.item(ITEM_FORM, 0, 3, "xunn");
  f.line("123\n");
  EXPECT_EQ(cut_item(*f.ctx, 0), Status::failed);
  EXPECT_EQ(f.printed(), "");
}

TEST(CutItem, BackToBackAndTerminators) {
  Fixture f;
  Context& ctx = *f.ctx;
  const struct {
    uint8_t kind;
    int skip, len;
    const char* form;
  } items[] = {{ITEM_FIXED, 0, 3, ""}, {ITEM_FIXED, 2, 2, ""}, {ITEM_FIXED, 0, 3, ""}};
  for (int i = 0; i < 3; ++i) {
    ItemDef& it = f.writable_def.item_def[i];
    it.seq = static_cast<uint8_t>('a' + i);
    it.kind = items[i].kind;
    it.skip = static_cast<int16_t>(items[i].skip);
    it.len = static_cast<int16_t>(items[i].len);
  }
  f.writable_def.item_count = 3;
  f.line("ABCDEFGHIJ\n");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(cut_item(ctx, i), Status::ok);
  EXPECT_EQ(f.text(0), "ABC");
  EXPECT_EQ(f.text(1), "FG");
  EXPECT_EQ(f.text(2), "HIJ");
  EXPECT_EQ(ctx.rec.seq_map[2], 2);

  // In a DAM record (lrl the record's bytes, the line feed stored after
  // them) NUL bytes are data, and only the empty terminator stops at one.
  struct TermCase {
    std::string line;
    const char* term;
    std::string want;
    int pos;
    int lrl;  // a DAM record of lrl bytes; 0 for a line
  } terms[] = {
      {"abc,def\n", ",", "abc", 3, 0},
      {"abc\n", ",", "abc", 3, 0},      // not found: the rest of the line
      {"a/b//c\n", "//", "a/b", 3, 0},  // only the whole terminator matches
      {"abc\n", "", "abc", 3, 0},       // empty: the rest of the line
      {"ab/", "/", "ab", 2, 0},         // a last line without line end
      // Too few bytes left never match, even where the line feed stored
      // after the record would complete the terminator.
      {"xab\n", "b\n", "xab", 3, 3},
      {std::string("AB\0CD\n", 6), "", "AB", 2, 5},
      {std::string("A\0B,C\n", 6), ",", std::string("A\0B", 3), 3, 5},
      {std::string("A\0B\nC\n", 6), "", "A", 1, 5},  // the search ends at a line feed
      {"ABCDE\n", "", "ABCDE", 5, 5},                // no NUL: the rest of the record
  };
  for (const TermCase& c : terms) {
    Fixture g;
    g.writable_def.sw.dam = c.lrl > 0;
    g.writable_def.sw.lrl = static_cast<int16_t>(c.lrl);
    g.item(ITEM_TERM, 0, static_cast<int>(std::strlen(c.term)), c.term);
    g.line(c.line);
    EXPECT_EQ(cut_item(*g.ctx, 0), Status::ok) << c.line;
    EXPECT_EQ(g.text(), c.want) << c.line;
    EXPECT_EQ(g.ctx->scan_pos, c.pos) << c.line;
  }
}

TEST(CutItem, LineTooShortReport) {
  Fixture f;
  f.item(ITEM_FIXED, 1, 3, "");
  f.line("ABC\n");
  EXPECT_EQ(cut_item(*f.ctx, 0), Status::failed);
  EXPECT_EQ(f.printed(),
            "\033[24;1H\n\a\x81y\x82k\x82t\x82l\x82n: \x93\xfc\x97\xcd\x95\xd2\x8fW\x81z"
            "\t\x82\xa0\x82\xe8\x82\xe1\x82\xe8\x82\xe1\x81"
            "A\x8e\xb8\x94s\x82\xb5\x82\xc4"
            "\x82\xb5\x82\xe0\x82\xa4\x82\xbd\x81"
            "A\x82\xb7\x82\xf1\x82\xdc\x82\xd6\x82\xf1"
            "\x81"
            "B\n\t[ip:0, buf:4, ibp:1, len:3]\n>>ABC\n\n");
  EXPECT_EQ(f.ctx->rec.seq_map[0], NO_ITEM);  // not registered

  Fixture g;  // the last line of a file without its line end
  g.item(ITEM_FIXED, 0, 3, "");
  g.line("ABC");
  EXPECT_EQ(cut_item(*g.ctx, 0), Status::ok);
  EXPECT_EQ(g.text(), "ABC");
}

TEST(PutItemChar, BufferLimit) {
  Fixture f;
  f.item(ITEM_FIXED, 0, 4, "");
  f.line("WXYZ\n");
  f.ctx->rec.ibp = 998;
  std::memset(f.ctx->rec.item_buf, 'q', 998);
  EXPECT_EQ(cut_item(*f.ctx, 0), Status::failed);
  EXPECT_EQ(f.ctx->rec.ibp, 1000);
  EXPECT_EQ(f.text(), "WX");
  // One report for each byte that did not fit.
  const std::string out = f.printed();
  std::size_t reports = 0;
  for (std::size_t p = out.find("[ip:0, buf:1000, ibp:998, len:2]"); p != std::string::npos;
       p = out.find("[ip:0, buf:1000, ibp:998, len:2]", p + 1))
    ++reports;
  EXPECT_EQ(reports, 2u);
  EXPECT_NE(out.find(">>" + std::string(998, 'q') + "WX\n"), std::string::npos);
}

TEST(CaseHolds, EqualityAndOrder) {
  struct Case {
    const char* text;
    char op;
    const char* value;
    bool want;
  } cases[] = {
      {"abc", '=', "abc", true},  {"abc", '=', "ab", false},  {"abc", '=', "?bc", true},
      {"abc", '=', "?c", true},   {"abc", '=', "?abc", true}, {"abc", '=', "?xabc", false},
      {"abc", '=', "?b", false},  {"abc", '=', "?", true},    {"", '=', "?", true},
      {"abc", '=', "ab?", true},  {"ab", '=', "ab?", false},  {"abcd", '=', "ab?", false},
      {"abc", '=', "a?", false},  {"abc", '=', "a?c", false}, {"a?c", '=', "a?c", true},
      {"abc", '=', "?b?", false}, {"xb?", '=', "?b?", true},  {"abc", '<', "abd", true},
      {"ab", '<', "abc", true},   {"abc", '<', "abc", false}, {"abcd", '>', "abc", true},
      {"10", '<', "9", true},     {" 9", '<', "09", true},    {"\x81\x40", '>', "zzz", true},
      {"abc", '>', "ab?", true},  {"a", '<', "?", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(case_holds(c.text, static_cast<int>(std::strlen(c.text)), static_cast<uint8_t>(c.op),
                         c.value),
              c.want)
        << c.text << " " << c.op << " " << c.value;
  }
  // A text longer than the value's 16 bytes is compared whole.
  EXPECT_FALSE(case_holds("ABCDEFGHIJKLMNOPQRST", 20, '=', "ABCDEFGHIJKLMNOP"));
  EXPECT_TRUE(case_holds("ABCDEFGHIJKLMNOPQRST", 20, '=', "?QRST"));
}

}  // namespace
}  // namespace lumo
