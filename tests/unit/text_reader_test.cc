// The text-mode reader: CR LF reads as one line end, a lone CR is data, a
// Ctrl-Z ends the data, long lines come in pieces of 999 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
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
  EXPECT_EQ(lines_of("ab\x1a"
                     "cd\n"),
            (V{"ab"}));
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
    ASSERT_EQ(v[static_cast<std::size_t>(i)],
              std::string(98, static_cast<char>('a' + i % 26)) + "\n")
        << i;
}

// A file system whose reads of the text file are short, and which can fail
// or be stopped once `fail_at` bytes have been read.
struct ChoppyFs final : MemFs {
  std::size_t chunk = 1;
  std::size_t fail_at = SIZE_MAX;
  int64_t failure = -1;
  std::size_t given = 0;
  int64_t read(FileHandle h, char* dst, std::size_t n) override {
    if (given >= fail_at) return failure;
    if (n > chunk) n = chunk;
    if (n > fail_at - given) n = fail_at - given;
    const int64_t k = MemFs::read(h, dst, n);
    if (k > 0) given += static_cast<std::size_t>(k);
    return k;
  }
};

TEST(TextReader, ShortReadsFailuresAndStops) {
  struct Case {
    std::size_t chunk, fail_at;
    int64_t failure;
    std::vector<std::string> lines;
    int last;  // what read_line says after the lines
  } cases[] = {
      {1, SIZE_MAX, -1, {"ab\n", "\n", "c\rd"}, 0},  // CR LF split between reads
      {3, SIZE_MAX, -1, {"ab\n", "\n", "c\rd"}, 0},
      {2, 4, -1, {"ab\n"}, -1},           // an error after the first line
      {2, 5, -1, {"ab\n"}, -1},           // a read error cuts the line "\r": none of it comes
      {2, 8, -1, {"ab\n", "\n"}, -1},     // nor of a line that it cuts after "c\r"
      {2, 4, READ_STOPPED, {"ab\n"}, 0},  // a stop ends the data, no error
  };
  for (const Case& c : cases) {
    ChoppyFs fs;
    fs.chunk = c.chunk;
    fs.fail_at = c.fail_at;
    fs.failure = c.failure;
    fs.add("t.txt", "ab\r\n\r\nc\rd");
    static TextReader r;
    ASSERT_TRUE(r.open(fs, "t.txt"));
    std::vector<std::string> got;
    char buf[1024];
    int n;
    while ((n = r.read_line(buf, 1000)) > 0) got.emplace_back(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(got, c.lines) << c.chunk << " " << c.fail_at;
    EXPECT_EQ(n, c.last) << c.chunk << " " << c.fail_at;
    r.close();
  }
}

// Each line tells whether its line end was CR LF: put back as two bytes, the
// lines give the file again (up to a Ctrl-Z), read whole or in short reads.
TEST(TextReader, TellsTheLineEndsAsTheFileHadThem) {
  const std::string files[] = {
      "a\r\nb\n\r\n\nc\rd\r\ne\r",
      std::string(998, 'x') + "\r\n" + std::string(999, 'y') + "\r\n" + std::string(997, 'z') +
          "\r\r\n",
      std::string(999, 'p') + "\n\r\n" + std::string(998, 'q') + "\rq\n",
      std::string("n\0ul\r\nlast\x1a", 11),
  };
  for (const std::string& file : files) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
      ChoppyFs fs;
      fs.chunk = chunk;
      fs.add("t.txt", file);
      static TextReader r;
      ASSERT_TRUE(r.open(fs, "t.txt"));
      std::string back;
      char buf[1024];
      for (int n; (n = r.read_line(buf, 1000)) > 0;) {
        back.append(buf, static_cast<std::size_t>(n));
        if (r.last_end_crlf()) back.insert(back.size() - 1, "\r");
      }
      r.close();
      EXPECT_EQ(back, file.substr(0, file.find('\x1a'))) << "chunk " << chunk;
    }
  }
}

// Where each line's text ends: at its first NUL byte, which is data like any
// other (the line goes on to its line end), wherever it falls, read whole or
// in pieces.
TEST(TextReader, TextEndsAtTheFirstNul) {
  using L = std::vector<std::pair<std::string, int>>;
  const std::string z(1, '\0');
  const std::string a40(40, 'a');
  struct Case {
    std::string data;
    L want;  // each line and its text length
  } cases[] = {
      {"ab\ncd", {{"ab\n", 3}, {"cd", 2}}},
      {"a" + z + "b\n", {{"a" + z + "b\n", 1}}},
      {z + z + "\r\n" + "x" + z, {{z + z + "\n", 0}, {"x" + z, 1}}},
      {a40 + z + a40 + z + "\r" + z + "\n", {{a40 + z + a40 + z + "\r" + z + "\n", 40}}},
      {"a\r" + z + "\x1a" + "b\n", {{"a\r" + z, 2}}},
      // A line of 999 bytes and more comes in pieces; each piece tells its own.
      {std::string(998, 'c') + z + "d" + z + "\n",
       {{std::string(998, 'c') + z, 998}, {"d" + z + "\n", 1}}},
  };
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    for (const Case& c : cases) {
      ChoppyFs fs;
      fs.chunk = chunk;
      fs.add("t.txt", c.data);
      static TextReader r;
      ASSERT_TRUE(r.open(fs, "t.txt"));
      L got;
      char buf[1024];
      int n;
      int text_len = -1;
      while ((n = r.read_line(buf, 1000, &text_len)) > 0)
        got.emplace_back(std::string(buf, static_cast<std::size_t>(n)), text_len);
      EXPECT_EQ(n, 0);
      EXPECT_EQ(got, c.want) << "chunk " << chunk << ", line of " << c.data.size() << " bytes";
      r.close();
    }
  }
}

}  // namespace
}  // namespace lumo
