// A compiled format against the format editor: the same text for random
// formats of "n", "z", "x", "$" and literals (digits and letters too) over cuts that are all
// digits, mostly digits, or anything, of every length up to 16, shorter or longer than the format.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/format_plan.h"

namespace lumo {
namespace {

TEST(FormPlan, SameTextAsTheFormatEditor) {
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Editing characters, and literals of every kind the definition takes.
  const char form_chars[] = "nnnnzzzzx$/.-09AZ*+,";
  const char some[] = {'0', '0', '1', '9', ' ', '.', '-', 'A', '\x82', '/', ':', '\xb0'};
  for (int round = 0; round < 200000; ++round) {
    std::string form(static_cast<std::size_t>(pick(1, 16)), 'n');
    for (char& c : form) c = form_chars[pick(0, static_cast<int>(sizeof form_chars) - 2)];
    const int len = pick(1, 16);
    std::string cut(static_cast<std::size_t>(len), '0');
    const int kind = pick(0, 2);
    for (char& c : cut) {
      if (kind == 0) c = static_cast<char>('0' + pick(0, 9));
      if (kind == 1) c = pick(0, 9) == 0 ? some[pick(0, 11)] : static_cast<char>('0' + pick(0, 9));
      if (kind == 2) c = some[pick(0, 11)];
    }
    const FormPlan plan = compile_form(form.c_str());
    ASSERT_TRUE(plan.usable) << form;
    char want[64], got[64];
    const Edited e = edit_format(form.c_str(), len, cut.data(), RoomyText{want});
    ASSERT_EQ(e.end, EditEnd::done);
    std::string padded = cut + std::string(16, '\x7f');  // the compiled way reads ahead
    const int n = run_form(plan, padded.data(), len, got);
    ASSERT_EQ(std::string(got, static_cast<std::size_t>(n)),
              std::string(want, static_cast<std::size_t>(e.length)))
        << "format " << form << ", cut [" << cut << "]";
  }
}

TEST(FormPlan, BinaryFormatsAreLeftToTheEditor) {
  for (const char* form : {"b", "bu", "xu", "nu-x"})
    EXPECT_FALSE(compile_form(form).usable) << form;
  EXPECT_TRUE(compile_form("zzzzn.nn").usable);
  EXPECT_EQ(compile_form("zzzzn.nn").runs, 4);  // z run, n run, literal, n run
}

// The digit test over every byte in every lane.
TEST(FormPlan, AllDigitsIsExact) {
  for (int lane = 0; lane < 8; ++lane) {
    for (int b = 0; b < 256; ++b) {
      char bytes[8] = {'5', '5', '5', '5', '5', '5', '5', '5'};
      bytes[lane] = static_cast<char>(b);
      uint64_t x;
      std::memcpy(&x, bytes, 8);
      EXPECT_EQ(all_digits(x), b >= '0' && b <= '9') << "lane " << lane << ", byte " << b;
    }
  }
}

}  // namespace
}  // namespace lumo
