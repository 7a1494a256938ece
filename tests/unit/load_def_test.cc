// The tables that the two shipped kinds of definition load into.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "capture_console.h"
#include "definition/load_def.h"

namespace lumo {
namespace {

// Writes the text to a file, opens it as the definition and loads it, all in the constructor. The
// status is kept instead of asserted because a fatal gtest assertion cannot be used in a
// constructor, and because some tests expect a failure. The flush comes last so that out holds the
// loader's messages when a test prints them.
struct Loaded : Captured {
  Status result;
  explicit Loaded(std::string def) {
    fs.add("def.lmd", std::move(def));
    ctx->def_fp.open(fs, "def.lmd");
    result = load_def(*ctx);
    con.flush();
  }
};

TEST(LoadDef, MultiLineOrders) {
  Loaded l(
      "; orders: H line, D lines, remark line\n"
      "WIC: 5\nSPL: +\nRECDEF\nRC: 1,H\na: 1, 6\nb: 0, 4, nnnn\nRC: 1,\"D\"\n"
      "c: 1, 5, nnnnn\nd: 1,\"/\"\nRD: 2\ne: 0, 20\nENDREC\nCASEDEF\n"
      "CASE:a = X00001\n  MV, b, \"0000\"\n  SW, d, e\nCASE:c < 00100\n  PS\nENDCASE\n");
  ASSERT_EQ(l.result, Status::ok) << l.out;
  const ConvDef& d = l.ctx->def;
  EXPECT_EQ(d.sw.multi, 1);
  EXPECT_EQ(d.sw.wic, 5);
  EXPECT_EQ(d.sw.spc_mode, 2);
  EXPECT_EQ(d.rc_count, 2);
  EXPECT_EQ(d.rd_count, 1);
  EXPECT_EQ(d.item_count, 5);
  // Items are numbered across all selectors, so selector s owns items first[s] up to first[s + 1].
  // The fourth entry belongs to no selector: it closes the last range at item_count, 5.
  const int first[] = {0, 2, 4, 5};
  // Each sum adds skips and lengths: 1+6 plus 0+4 is 11, 0+20 is 20. A terminator item counts its
  // skip and the terminator's own length, so 1+5 plus 1+1 is 8.
  const int min_len[] = {11, 8, 20};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(d.rec_sel[s].first_item, first[s]) << s;
  for (int s = 0; s < 3; ++s) EXPECT_EQ(d.rec_sel[s].min_len, min_len[s]) << s;
  EXPECT_STREQ(d.rec_sel[0].match, "H");
  // The quotes in the definition are not stored: "D" and the bare H load alike.
  EXPECT_STREQ(d.rec_sel[1].match, "D");
  EXPECT_EQ(d.rec_sel[2].pos, 2);
  const uint8_t kinds[] = {ITEM_FIXED, ITEM_FORM, ITEM_FORM, ITEM_TERM, ITEM_FIXED};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.item_def[i].kind, kinds[i]) << i;
  EXPECT_STREQ(d.item_def[3].form, "/");
  EXPECT_EQ(d.item_def[3].len, 1);
  EXPECT_EQ(d.case_count, 2);
  EXPECT_EQ(d.cmd_count, 3);
}

TEST(LoadDef, EditSectionTables) {
  Loaded l(
      "WIC: 3\nRECDEF\nRC:!\na: 0, 6\nb: 0, 4, nnnn\nc: 0, 10\nENDREC\nCASEDEF\n"
      "; customer X00001: zero the amount and swap two fields; drop test records\n"
      "CASE:a = X00001\n  MV, b, \"0000\"\n  SW, b, c\nCASE:a > X99999\n  PS\nENDCASE\n");
  ASSERT_EQ(l.result, Status::ok) << l.out;
  const ConvDef& d = l.ctx->def;
  EXPECT_EQ(d.sw.multi, 0);
  EXPECT_EQ(d.rc_count, 1);
  EXPECT_EQ(d.rec_sel[0].min_len, 20);
  EXPECT_EQ(d.case_count, 2);
  EXPECT_EQ(d.cmd_count, 3);
  EXPECT_EQ(d.case_def[0].seq, 'a');
  EXPECT_EQ(d.case_def[0].op, '=');
  EXPECT_STREQ(d.case_def[0].value, "X00001");
  EXPECT_EQ(d.case_def[0].first_cmd, 0);
  EXPECT_EQ(d.case_def[1].op, '>');
  EXPECT_STREQ(d.case_def[1].value, "X99999");
  EXPECT_EQ(d.case_def[1].first_cmd, 2);
  // One entry past case_count, closing the last range: case 0 runs commands 0 and 1, case 1 runs
  // command 2.
  EXPECT_EQ(d.case_def[2].first_cmd, 3);
  EXPECT_EQ(d.edit_cmd[0].op, CMD_MOVE_CONST);
  EXPECT_EQ(d.edit_cmd[0].dst, 'b');
  EXPECT_STREQ(d.edit_cmd[0].operand, "0000");
  EXPECT_EQ(d.edit_cmd[1].op, CMD_SWAP);
  EXPECT_EQ(d.edit_cmd[1].dst, 'b');
  EXPECT_STREQ(d.edit_cmd[1].operand, "c");
  EXPECT_EQ(d.edit_cmd[2].op, CMD_DROP);
}

TEST(LoadDef, DamDefinition) {
  Loaded l("DAM: +\nLRL: 32\nWIC: 3\nRECDEF\nRC:!\na: 0, 10\nb: 2, 4, bu\nc: 0, 2, b\nENDREC\n");
  ASSERT_EQ(l.result, Status::ok) << l.out;
  const ConvDef& d = l.ctx->def;
  EXPECT_EQ(d.sw.dam, 1);
  EXPECT_EQ(d.sw.lrl, 32);
  // 0+10, 2+4 and 0+2 make 18; the minimum comes from the items, not from the LRL of 32.
  EXPECT_EQ(d.rec_sel[0].min_len, 18);
  EXPECT_STREQ(d.item_def[1].form, "bu");
  EXPECT_EQ(d.case_count, 0);
}

TEST(LoadDef, NoSelectorAndEmptySelectors) {
  Loaded none("WIC: 1\nRECDEF\na: 0, 3\nENDREC\n");
  ASSERT_EQ(none.result, Status::ok);
  EXPECT_EQ(none.ctx->def.rc_count, 0);
  // With no selector, entry 0 is already the closing one, so it holds the item count, and the
  // item's 3 bytes enter no minimum.
  EXPECT_EQ(none.ctx->def.rec_sel[0].first_item, 1);
  EXPECT_EQ(none.ctx->def.rec_sel[0].min_len, 0);

  Loaded empty("WIC: 2\nRECDEF\nRC: 1,A\nRC: 1,B\na: 2,\"\"\nENDREC\n");
  ASSERT_EQ(empty.result, Status::ok) << empty.out;
  EXPECT_EQ(empty.ctx->def.rec_sel[0].min_len, 0);
  EXPECT_EQ(empty.ctx->def.rec_sel[1].min_len, 2);  // an empty terminator adds its skip
}

TEST(LoadDef, NumbersNeverWrap) {
  // 65636 would read as 100 in 16 bits; here it is far too large.
  Loaded l("DAM: +\nLRL: 65636\nRECDEF\nRC:!\na: 0, 3\nENDREC\n");
  // The item needs only 3 bytes, so a length wrapped to 100 would still have room for it.
  EXPECT_EQ(l.result, Status::failed);
}

}  // namespace
}  // namespace lumo
