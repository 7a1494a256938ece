// Item monitor rows: the 76-byte row of an item (letter, skip, length and
// format, then the text's length and its first bytes in double quotes), and
// where show_item puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "capture_console.h"
#include "screen/monitor.h"

namespace lumo {
namespace {

struct Fixture : Captured {
  // Item ip with its definition; never cut (out unset).
  ItemDef& item(int ip, char seq, int skip, int len, const std::string& form) {
    ItemDef& it = writable_def.item_def[ip];
    it.seq = static_cast<uint8_t>(seq);
    it.skip = static_cast<int16_t>(skip);
    it.len = static_cast<int16_t>(len);
    std::memcpy(it.form, form.data(), form.size());
    it.form[form.size()] = '\0';
    if (writable_def.item_count <= ip) writable_def.item_count = static_cast<int16_t>(ip + 1);
    return it;
  }
  // Gives item ip the text `bytes` at the end of the item buffer.
  void text(int ip, const std::string& bytes) {
    ItemText& t = ctx->rec.item[ip];
    t.out = ctx->rec.ibp;
    std::memcpy(ctx->rec.item_buf + ctx->rec.ibp, bytes.data(), bytes.size());
    t.outlen = static_cast<int16_t>(bytes.size());
    ctx->rec.ibp += static_cast<int32_t>(bytes.size());
  }
  std::string printed_all() {
    con.flush();
    return out;
  }
  std::string row(int ip) const {
    char buf[128];
    std::memset(buf, '#', sizeof buf);
    build_item_row(*ctx, ip, buf);
    EXPECT_EQ(buf[76], '\0') << "the row is 76 bytes and a NUL";
    return std::string(buf, 76);
  }
};

// The definition part fills bytes 0 to 31; `tail` follows from byte 32 (the
// length, a blank, the quoted text); blanks fill the row up to 76 bytes.
std::string want(const std::string& def, const std::string& tail) {
  std::string r = def;
  r.resize(32, ' ');
  r += tail;
  r.resize(76, ' ');
  return r;
}

const std::string kA37 = "0123456789abcdefghijklmnopqrstuvwxyzA";  // 37 bytes
const std::string kA38 = kA37 + "B";
const std::string kA39 = kA38 + "C";

TEST(ShowItem, Rows) {
  struct Case {
    const char* what;
    int skip, len;
    std::string form;
    std::string text;
    int outlen;  // -1: the length of text
    std::string def, tail;
  } cases[] = {
      {"empty text", 0, 3, "", "", -1, " a:  0   3", "  0 \"\""},
      {"short text", 2, 4, "nnnn", "0012", -1, " a:  2   4 nnnn", "  4 \"0012\""},
      {"37 bytes", 0, 1, "|", kA37, -1, " a:  0   1 |", " 37 \"" + kA37 + "\""},
      {"38 bytes end at byte 75", 0, 1, "|", kA38, -1, " a:  0   1 |", " 38 \"" + kA38 + "\""},
      {"39 bytes show 38", 0, 1, "|", kA39, -1, " a:  0   1 |", " 39 \"" + kA38 + "\""},
      {"length of three digits", 0, 1, "", kA38 + std::string(82, 'x'), -1, " a:  0   1",
       "120 \"" + kA38 + "\""},
      {"lead byte 0x82 as 38th byte", 0, 1, "|", kA37 + "\x82\xa0", -1, " a:  0   1 |",
       " 39 \"" + kA37 + "\""},
      {"lead byte 0xE8 as 38th byte", 0, 1, "|", kA37 + "\xe8\x40z", -1, " a:  0   1 |",
       " 40 \"" + kA37 + "\""},
      {"trail byte 0x80 as 38th byte", 0, 1, "|", kA37.substr(0, 36) + "\x83\x80", -1,
       " a:  0   1 |", " 38 \"" + kA37.substr(0, 36) + "\x83\""},
      {"half-width katakana as 38th byte", 0, 1, "|", kA37 + "\xb1" + "z", -1, " a:  0   1 |",
       " 39 \"" + kA37 + "\xb1\""},
      {"last byte 0x7F kept", 0, 3, "", "ab\x7f", -1, " a:  0   3", "  3 \"ab\x7f\""},
      {"last byte 0x80 replaced", 0, 3, "", "ab\x80", -1, " a:  0   3", "  3 \"ab\""},
      {"last byte 0x9F replaced", 0, 3, "", "ab\x9f", -1, " a:  0   3", "  3 \"ab\""},
      {"last byte 0xA0 kept", 0, 3, "", "ab\xa0", -1, " a:  0   3", "  3 \"ab\xa0\""},
      {"last byte 0xDF kept", 0, 3, "", "ab\xdf", -1, " a:  0   3", "  3 \"ab\xdf\""},
      {"last byte 0xE0 replaced", 0, 3, "", "ab\xe0", -1, " a:  0   3", "  3 \"ab\""},
      {"last byte 0xFF replaced", 0, 3, "", "ab\xff", -1, " a:  0   3", "  3 \"ab\""},
      {"a lone lead byte is the whole text", 0, 1, "", "\x82", -1, " a:  0   1", "  1 \"\""},
      {"text stops at a NUL", 0, 5, "", std::string("ab\0cd", 5), -1, " a:  0   5", "  5 \"ab\""},
      {"text bytes are not filtered", 0, 4, "", "\t\x01\x82\xa0", -1, " a:  0   4",
       "  4 \"\t\x01\x82\xa0\""},
      {"control and double-byte bytes of a terminator blanked, 0x40 and 0x7F kept", 0, 4,
       "\x01\x7f\x81\x40", "x", -1, " a:  0   4  \x7f @", "  1 \"x\""},
      {"tab and katakana in a terminator blanked", 1, 3, "\t\xb1/", "y", -1, " a:  1   3   /",
       "  1 \"y\""},
      {"skip of four digits", 1234, 3, "", "xyz", -1, " a:1234   3", "  3 \"xyz\""},
      {"skip of five digits and a 16-byte format", 32767, 16, "nnnnnnnnnnnnnnnn", "1", -1,
       " a:32767  16 nnnnnnnnnnnnnnnn", "  1 \"1\""},
      {"cut in an earlier record, not in this one", 0, 3, "", "abc", 0, " a:  0   3", "  0 \"\""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.item(0, 'a', c.skip, c.len, c.form);
    f.text(0, c.text);
    if (c.outlen >= 0) f.ctx->rec.item[0].outlen = static_cast<int16_t>(c.outlen);
    EXPECT_EQ(f.row(0), want(c.def, c.tail)) << c.what;
  }
}

TEST(ShowItem, NeverCutItemShowsItsDefinitionOnly) {
  Fixture f;
  f.item(0, 'c', 2, 5, "zzzzz");
  EXPECT_EQ(f.row(0), want("  :  2   5 zzzzz", ""));
  f.item(1, 'd', 1000, 1, "\x82\xa0");
  EXPECT_EQ(f.row(1), want("  :1000   1   ", ""));
}

TEST(ShowItem, WritesTheRowAtRowIpPlusTen) {
  Fixture f;
  for (int ip = 0; ip < 11; ++ip) f.item(ip, static_cast<char>('a' + ip), 0, 1, "");
  f.text(10, "K");
  show_item(*f.ctx, 0);
  show_item(*f.ctx, 10);
  f.con.flush();
  EXPECT_EQ(f.out,
            "\x1b[10;3H" + want("  :  0   1", "") + "\x1b[20;3H" + want(" k:  0   1", "  1 \"K\""));
}

TEST(ShowItem, NothingForAnIndexAtOrBeyondItemCount) {
  Fixture f;
  f.item(0, 'a', 0, 1, "");
  f.item(1, 'b', 0, 1, "");
  f.text(1, "B");
  f.writable_def.item_count = 1;
  show_item(*f.ctx, 1);
  show_item(*f.ctx, 10);
  f.con.flush();
  EXPECT_EQ(f.out, "");
}

// The ready rows of ItemMonitor against show_item for items 0 to 10, record
// after record, on random definitions and texts: long and short texts one
// after another, NUL bytes, lead bytes at the cut, lengths of four digits,
// items never cut, and definitions with control and double-byte bytes (NUL
// bytes only in the texts of items whose format may make one).
// Rounds where every item is cut in every record also feed a third
// monitor through stage() and write(), as the straight way of a record does.
TEST(ShowItem, ReadyRowsMatchShowItem) {
  std::mt19937 rng(20261220);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char bytes[] = {'a',    ' ',    '0', '\0', '\x82', '\xe0',
                        '\x9f', '\xa0', '"', '\t', '\x7f', '\xff'};
  for (int round = 0; round < 300; ++round) {
    // Only a DAM record brings NUL bytes into item texts.
    const bool dam = round % 2 == 1;
    const bool all_cut = round % 3 == 0;
    Fixture ref;
    Fixture fast;
    Fixture staged;
    const int items = pick(0, 14);
    bool nul_made[14] = {};
    for (int ip = 0; ip < items; ++ip) {
      std::string form(static_cast<std::size_t>(pick(0, 16)), 'n');
      for (char& c : form) c = pick(0, 3) == 0 ? bytes[pick(0, 11)] : "nzx$/"[pick(0, 4)];
      form = form.c_str();  // a format ends at its first NUL
      const int skip = pick(0, 5) == 0 ? pick(-99, 32767) : pick(0, 20);
      const int len = pick(0, 5) == 0 ? pick(-99, 32767) : pick(0, 20);
      const char seq = pick(0, 9) == 0 ? bytes[pick(0, 11)] : static_cast<char>('a' + ip);
      const auto kind = static_cast<uint8_t>(pick(ITEM_FIXED, ITEM_TERM));
      for (Fixture* f : {&ref, &fast, &staged}) f->item(ip, seq, skip, len, form).kind = kind;
      // A format without "x" makes no NUL byte.
      nul_made[ip] = kind != ITEM_FORM || form.find('x') != std::string::npos;
    }
    for (Fixture* f : {&ref, &fast, &staged}) f->writable_def.sw.dam = dam ? 1 : 0;
    ItemMonitor monitor(*fast.ctx);
    ItemMonitor stager(*staged.ctx);
    for (int rec = 0; rec < 20; ++rec) {
      for (Fixture* f : {&ref, &fast}) f->ctx->rec.ibp = 0;
      for (int ip = 0; ip < items; ++ip) {
        const int kind = all_cut ? pick(1, 9) : pick(0, 9);
        if (kind == 0) continue;  // not cut in this record: its old place, no text
        std::string text;
        const int n = kind == 1 ? pick(998, 999) : kind < 5 ? pick(0, 4) : pick(30, 45);
        if (fast.ctx->rec.ibp + n > ITEM_BUF_SIZE) {
          text.clear();
        } else {
          for (int k = 0; k < n; ++k) {
            const char b = bytes[pick(0, 11)];
            const bool fits = b != '\0' || (dam && nul_made[ip]);
            text += pick(0, 3) == 0 && fits ? b : static_cast<char>('A' + k % 26);
          }
        }
        for (Fixture* f : {&ref, &fast}) f->text(ip, text);
        stager.stage(ip, text.data(), static_cast<int>(text.size()), dam);
      }
      for (int ip = 0; ip <= 10; ++ip) show_item(*ref.ctx, ip);
      monitor.show(*fast.ctx);
      const std::string want = ref.printed_all();
      ASSERT_EQ(want, fast.printed_all()) << "round " << round << ", record " << rec;
      if (all_cut) {
        stager.write(staged.con);
        ASSERT_EQ(want, staged.printed_all()) << "staged, round " << round << ", record " << rec;
      }
      for (Fixture* f : {&ref, &fast})
        for (int ip = 0; ip < items; ++ip) f->ctx->rec.item[ip].outlen = 0;
    }
  }
}

}  // namespace
}  // namespace lumo
