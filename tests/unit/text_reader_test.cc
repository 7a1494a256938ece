// The text-mode reader: CR LF reads as one line end, a lone CR is data, a
// Ctrl-Z ends the data, long lines come in pieces of 999 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mem_fs.h"
#include "platform/files.h"

namespace lumo {
namespace {

std::vector<std::string> lines_of(const std::string& data) {
  static TextReader r;  // the reader holds a large buffer
  MemFs fs;
  fs.add("t.txt", data);
  r.open(fs, "t.txt");
  std::vector<std::string> out;
  char buf[1024];
  for (int n; (n = r.read_line(buf, 1000)) > 0;) out.emplace_back(buf, static_cast<std::size_t>(n));
  r.close();
  return out;
}

TEST(TextReader, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("a\r\nb\nc"), (V{"a\n", "b\n", "c"}));
  EXPECT_EQ(lines_of("a\rb\r\r\n"), (V{"a\rb\r\n"}));
  EXPECT_EQ(lines_of("x\r"), (V{"x\r"}));
  EXPECT_EQ(lines_of("ab\x1a" "cd\n"), (V{"ab"}));
  EXPECT_EQ(lines_of("ab\n\x1a"), (V{"ab\n"}));
  EXPECT_EQ(lines_of(""), V{});
  EXPECT_EQ(lines_of(std::string("a\0b\n", 4)), (V{std::string("a\0b\n", 4)}));
}

TEST(TextReader, LongLinesComeInPieces) {
  const std::string exact(998, 'a');  // with its line end: 999 bytes, whole
  EXPECT_EQ(lines_of(exact + "\r\n"), std::vector<std::string>{exact + "\n"});
  const std::string longer(999, 'b');
  EXPECT_EQ(lines_of(longer + "\r\n"), (std::vector<std::string>{longer, "\n"}));
  const std::string big(2500, 'c');
  auto v = lines_of(big + "\nz");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].size(), 999u);
  EXPECT_EQ(v[1].size(), 999u);
  EXPECT_EQ(v[2], std::string(502, 'c') + "\n");
  EXPECT_EQ(v[3], "z");
}

TEST(TextReader, CrLfAcrossTheBufferEdge) {
  // Lines of 100 bytes with CR LF, enough of them that some pair straddles
  // every block boundary of the reader.
  std::string data;
  for (int i = 0; i < 3000; ++i) data += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
  auto v = lines_of(data);
  ASSERT_EQ(v.size(), 3000u);
  for (int i = 0; i < 3000; ++i)
    ASSERT_EQ(v[static_cast<std::size_t>(i)], std::string(98, static_cast<char>('a' + i % 26)) + "\n") << i;
}

}  // namespace
}  // namespace lumo
