// The format editor on its own: the digit flag's rules, and that the text
// with room to spare and the checked text make the same bytes, the checked
// one stopping exactly where its room ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/format_edit.h"

namespace lumo {
namespace {

struct Case {
  std::string cut;
  const char* form;
  std::string want;
};

const Case kCases[] = {
    // A byte that "n" drops leaves the digit flag as it was.
    {"1A ", "nnn", "1"},
    {"A ", "nn", "0"},
    // "x", "$" and a literal each clear the flag.
    {"1A0", "zxz", "1A "},
    {"1x0", "z$z", "1 "},
    {"1 ", "n-n", "1-0"},
    {"10", "z.z", "1. "},
    // "$" past the cut leaves nothing for what follows.
    {"12", "$$$n", ""},
    // The binary formats, and "u" second after another character.
    {std::string("\x00\x80", 2), "b", "-32768"},
    {std::string("\xfe\xff\xff\xff", 4), "buu", "4294967294"},
    {"\x01\x02", "xu", "513"},
    {"\x01\x02", "nu-x", "513-\x02"},
};

std::string roomy(const Case& c, EditEnd* end) {
  char buf[64];
  const Edited e =
      edit_format(c.form, static_cast<int>(c.cut.size()), c.cut.data(), RoomyText{buf});
  *end = e.end;
  return std::string(buf, static_cast<std::size_t>(e.length));
}

TEST(FormatEdit, RulesWithRoomToSpare) {
  for (const Case& c : kCases) {
    EditEnd end;
    EXPECT_EQ(roomy(c, &end), c.want) << c.form;
    EXPECT_EQ(end, EditEnd::done) << c.form;
  }
}

TEST(FormatEdit, CheckedTextStopsAtItsRoom) {
  for (const Case& c : kCases) {
    const int size = static_cast<int>(c.want.size());
    for (int room = 0; room <= size + 1; ++room) {
      char buf[64];
      std::memset(buf, '#', sizeof buf);
      const Edited e =
          edit_format(c.form, static_cast<int>(c.cut.size()), c.cut.data(), CheckedText{buf, room});
      const int kept = room < size ? room : size;
      EXPECT_EQ(e.end, room < size ? EditEnd::full : EditEnd::done) << c.form << " " << room;
      EXPECT_EQ(e.length, kept) << c.form << " " << room;
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(kept)),
                c.want.substr(0, static_cast<std::size_t>(kept)))
          << c.form << " " << room;
      EXPECT_EQ(buf[room], '#') << c.form << ": a byte past the room was written";
    }
  }
}

TEST(FormatEdit, BinaryOfNoIntegerSize) {
  for (const char* form : {"b", "bu", "xu"}) {
    char buf[64];
    EXPECT_EQ(edit_format(form, 3, "123", RoomyText{buf}).end, EditEnd::not_integer) << form;
    EXPECT_EQ(edit_format(form, 3, "123", CheckedText{buf, 64}).end, EditEnd::not_integer) << form;
  }
}

}  // namespace
}  // namespace lumo
