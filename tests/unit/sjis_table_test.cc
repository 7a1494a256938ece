// The generated Shift JIS table holds what the C library's CP932 converter
// gives, code for code, where that converter exists (elsewhere the test is
// skipped: the table is the same on every platform).
#include <gtest/gtest.h>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define LUMO_HAVE_ICONV 1
#endif

#include <cstdint>
#include <string>

#include "platform/sjis_table.h"

namespace {

#if defined(LUMO_HAVE_ICONV)
// The code point of one code through iconv; 0 when it converts to no single
// character.
uint32_t through_iconv(iconv_t cd, const std::string& code) {
  std::string in = code;
  char out[8];
  char* ip = in.data();
  char* op = out;
  std::size_t il = in.size(), ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(out);
  switch (sizeof out - ol) {
    case 1: return u[0];
    case 2: return (u[0] & 0x1fu) << 6 | (u[1] & 0x3fu);
    case 3: return (u[0] & 0x0fu) << 12 | (u[1] & 0x3fu) << 6 | (u[2] & 0x3fu);
    default: return 0;
  }
}
#endif

TEST(SjisTable, SameAsTheCLibraryConverter) {
#if defined(LUMO_HAVE_ICONV)
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP932 converter here";
  int characters = 0;
  for (int l = 0; l < lumo::SJIS_LEADS; ++l) {
    const int lead = l < 31 ? 0x81 + l : 0xe0 + (l - 31);
    for (int t = 0; t < lumo::SJIS_TRAILS; ++t) {
      const int trail = lumo::SJIS_TRAIL_FIRST + t;
      const uint32_t want =
          trail == 0x7f ? 0
                        : through_iconv(cd, {static_cast<char>(lead), static_cast<char>(trail)});
      EXPECT_EQ(lumo::SJIS_TWO[l][t], want) << std::hex << lead << ' ' << trail;
      characters += want != 0;
    }
  }
  for (int k = 0xa1; k <= 0xdf; ++k)
    EXPECT_EQ(lumo::SJIS_KANA[k - 0xa1], through_iconv(cd, {static_cast<char>(k)}))
        << std::hex << k;
  iconv_close(cd);
  // Guards against a converter that knows nothing: JIS X 0208 and the
  // vendor extensions are all there.
  EXPECT_GT(characters, 9000);
#else
  GTEST_SKIP() << "no C library converter here";
#endif
}

// A few codes pinned, so a table made from a wrong converter shows on every
// platform: the ideographic space, 表 (a backslash as trail byte), a NEC
// special character, an IBM extension, a half-width katakana, and codes that
// stand for no character.
TEST(SjisTable, PinnedCodes) {
  auto two = [](int lead, int trail) {
    const int l = lead <= 0x9f ? lead - 0x81 : 31 + (lead - 0xe0);
    return lumo::SJIS_TWO[l][trail - lumo::SJIS_TRAIL_FIRST];
  };
  EXPECT_EQ(two(0x81, 0x40), 0x3000);
  EXPECT_EQ(two(0x95, 0x5c), 0x8868);
  EXPECT_EQ(two(0x87, 0x40), 0x2460);  // circled digit one
  EXPECT_EQ(two(0xfa, 0x40), 0x2170);  // small roman numeral one
  EXPECT_EQ(two(0x81, 0x60), 0xff5e);  // the wave dash as this code page has it
  EXPECT_EQ(lumo::SJIS_KANA[0xb1 - 0xa1], 0xff71);
  EXPECT_EQ(two(0x81, 0x7f), 0);
  EXPECT_EQ(two(0x85, 0x40), 0);
  EXPECT_EQ(two(0xfc, 0xfc), 0);
}

}  // namespace
