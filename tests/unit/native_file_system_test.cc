// The operating system's file system as the tool sees it, on every system it
// is built for: which names stand for one file, folders that count as not
// found, appending and emptying, the exclusive hold on the Q8 file, reads at
// offsets past 4 GiB in a sparse file, and the names of the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file_system.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class NativeFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int i = 0; i < 100 && dir_.empty(); ++i) {
      const fs::path d = fs::temp_directory_path() / ("lumo-fs-" + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(d, ec)) dir_ = d;
    }
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& data) const {
    std::ofstream(dir_ / name, std::ios::binary) << data;
  }
  std::string read_all(const std::string& name) {
    FileHandle h = NO_FILE;
    FileId id;
    if (!sys_.open_read(path(name).c_str(), h, id)) return "(cannot open)";
    std::string out;
    char buf[256];
    for (int64_t n; (n = sys_.read(h, buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    sys_.close(h);
    return out;
  }

  FileSystem& sys_ = native_file_system();
  fs::path dir_;
};

TEST_F(NativeFileSystem, NamesOfOneFile) {
  write("a.txt", "a");
  write("b.txt", "b");
  fs::create_directory(dir_ / "sub");
  const FileId a = sys_.identity(path("a.txt").c_str());
  EXPECT_TRUE(a.valid);
  EXPECT_TRUE(a.same(sys_.identity(path("sub/../a.txt").c_str())));
  EXPECT_TRUE(a.same(sys_.identity(path("./a.txt").c_str())));
  EXPECT_FALSE(a.same(sys_.identity(path("b.txt").c_str())));
  EXPECT_FALSE(sys_.identity(path("missing.txt").c_str()).valid);
  // An open file tells the same identity as its name.
  FileHandle h = NO_FILE;
  FileId opened;
  ASSERT_TRUE(sys_.open_read(path("a.txt").c_str(), h, opened));
  EXPECT_TRUE(a.same(opened));
  sys_.close(h);
}

TEST_F(NativeFileSystem, FoldersAndMissingFilesCannotBeRead) {
  fs::create_directory(dir_ / "folder");
  FileHandle h = NO_FILE;
  FileId id;
  EXPECT_FALSE(sys_.open_read(path("folder").c_str(), h, id));
  EXPECT_FALSE(sys_.open_read(path("missing.txt").c_str(), h, id));
  EXPECT_FALSE(sys_.open_write(path("folder").c_str(), WriteStart::empty, h));
  EXPECT_FALSE(sys_.open_write(path("no/such/folder.q8").c_str(), WriteStart::keep, h));
}

TEST_F(NativeFileSystem, AppendsOrEmpties) {
  struct Case {
    WriteStart start;
    const char* before;  // nullptr: no file
    const char* after;
  };
  const Case cases[] = {
      {WriteStart::keep, "old\r\n", "old\r\nnew\r\n"},
      {WriteStart::keep, nullptr, "new\r\n"},
      {WriteStart::empty, "a longer old text\r\n", "new\r\n"},
      {WriteStart::empty, nullptr, "new\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "out" + std::to_string(n++) + ".q8";
    if (c.before != nullptr) write(name, c.before);
    FileHandle h = NO_FILE;
    ASSERT_TRUE(sys_.open_write(path(name).c_str(), c.start, h)) << name;
    EXPECT_TRUE(sys_.write_all(h, "new\r\n", 5));
    EXPECT_TRUE(sys_.close(h));
    EXPECT_EQ(read_all(name), c.after) << name;
  }
}

// The Q8 file is held from its opening: a second opener is refused and
// changes nothing; once the first closes, the next one empties it.
TEST_F(NativeFileSystem, ExclusiveHold) {
  write("data.q8", "from before\r\n");
  FileHandle first = NO_FILE;
  std::size_t whole = 1;
  ASSERT_EQ(sys_.open_exclusive(path("data.q8").c_str(), first, whole), ExclusiveOpen::ok);
  EXPECT_EQ(whole, 0u);  // a file on disk: no limit on a write that a stop cuts
  EXPECT_TRUE(sys_.write_all(first, "\"one\"\r\n", 7));
  FileHandle second = NO_FILE;
  EXPECT_EQ(sys_.open_exclusive(path("data.q8").c_str(), second, whole), ExclusiveOpen::held);
  EXPECT_TRUE(sys_.close(first));
  EXPECT_EQ(read_all("data.q8"), "\"one\"\r\n");
  ASSERT_EQ(sys_.open_exclusive(path("data.q8").c_str(), second, whole), ExclusiveOpen::ok);
  EXPECT_TRUE(sys_.close(second));
  EXPECT_EQ(read_all("data.q8"), "");
}

// A sparse file of 5 GiB: its size, and reads at offsets past 4 GiB and at
// its very end.
TEST_F(NativeFileSystem, ReadsPast4GiB) {
  constexpr int64_t size = int64_t{5} << 30;
  const int64_t marks[] = {(int64_t{4} << 30) + 3, size - 8};
  write("big.dat", "");
  fs::resize_file(dir_ / "big.dat", static_cast<std::uintmax_t>(size));
  {
    std::fstream f(dir_ / "big.dat", std::ios::binary | std::ios::in | std::ios::out);
    for (const int64_t at : marks) {
      f.seekp(at);
      f.write("MARK-END", 8);
    }
    ASSERT_TRUE(f.good());
  }
  FileHandle h = NO_FILE;
  FileId id;
  ASSERT_TRUE(sys_.open_read(path("big.dat").c_str(), h, id));
  EXPECT_EQ(sys_.size(h), size);
  char buf[16];
  for (const int64_t at : marks) {
    ASSERT_EQ(sys_.read_at(h, at - 2, buf, 10), 10) << at;
    EXPECT_EQ(std::string(buf, 10), std::string("\0\0MARK-END", 10)) << at;
  }
  EXPECT_EQ(sys_.read_at(h, size - 4, buf, 16), 4);
  EXPECT_EQ(std::string(buf, 4), "-END");
  EXPECT_EQ(sys_.read_at(h, size, buf, 16), 0);
  sys_.close(h);
}

// What the command line asks of a name: whether it exists (a file or a
// folder), and where its last part begins, after the system's separators.
TEST_F(NativeFileSystem, ExistingNamesAndTheirLastParts) {
  write("a.txt", "a");
  fs::create_directory(dir_ / "sub");
  EXPECT_TRUE(sys_.exists(path("a.txt").c_str()));
  EXPECT_TRUE(sys_.exists(path("sub").c_str()));
  EXPECT_FALSE(sys_.exists(path("b.txt").c_str()));
  EXPECT_TRUE(sys_.exists(dir_.root_path().string().c_str()));

  const bool windows = fs::path::preferred_separator == '\\';
  struct Case {
    const char* path;
    std::size_t posix, windows;
  } cases[] = {
      {"name.txt", 0, 0}, {"dir.v2/file", 7, 7}, {"/nfs/out.q8", 5, 5}, {"/", 1, 1},
      {"..\\in", 0, 3},   {"C:in", 0, 2},        {"a\\b/c\\d", 4, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sys_.name_start(c.path), windows ? c.windows : c.posix) << c.path;
}

}  // namespace
}  // namespace lumo
