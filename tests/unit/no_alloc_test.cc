// A conversion allocates nothing: every buffer is fixed and made before it
// starts. Counted over a whole run of a few thousand records of each type.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "capture_console.h"
#include "definition/load_def.h"
#include "engine/bad_file.h"
#include "engine/crew.h"
#include "engine/engine.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace lumo {
namespace {

// A fresh folder in the system's temporary folder.
std::string temp_dir() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  for (int i = 0; i < 100; ++i) {
    const fs::path d = base / ("lumo-alloc-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(d, ec)) return d.string();
  }
  return base.string();
}

// terminal: the console of a translated terminal, whose screen parts are
// kept as regions and drawn now and then. helpers: a crew of that many
// threads, made before the conversion, reading blocks of `block` bytes.
// bad_file: the rejected records kept in a bad file, opened before.
long allocations_in_conversion(const std::string& def, const std::string& text, bool screen,
                               bool terminal = false, int helpers = 0, std::size_t block = 1 << 16,
                               bool bad_file = false) {
  const std::string dir = temp_dir();
  std::ofstream(dir + "/conv.lmd", std::ios::binary) << def;
  std::ofstream(dir + "/data.txt", std::ios::binary) << text;
  DiscardSink null_sink;
  Console con(null_sink);
  con.set_terminal(terminal);
  con.set_utf8(terminal);
  FileSystem& fs = native_file_system();
  auto ctx = std::make_unique<Context>(con, fs);
  EXPECT_TRUE(ctx->def_fp.open(fs, (dir + "/conv.lmd").c_str()));
  ctx->run.show_screen = screen ? 1 : 0;
  EXPECT_EQ(load_def(*ctx), Status::ok);
  EXPECT_TRUE(ctx->txt_fp.open(fs, (dir + "/data.txt").c_str()));
  if (ctx->def.sw.dam) {
    ctx->dam_fp.attach(fs, ctx->txt_fp.handle());
    ctx->run.fsiz = ctx->dam_fp.size() / ctx->def.sw.lrl;
  }
  EXPECT_TRUE(ctx->out_fp.open(fs, (dir + "/data.q8").c_str(), WriteStart::empty));
  std::unique_ptr<BadFile> bad;
  if (bad_file) {
    bad.reset(new BadFile);
    EXPECT_EQ(bad->open(fs, (dir + "/data.bad").c_str()), ExclusiveOpen::ok);
    ctx->bad = bad.get();
  }
  CrewPtr crew;
  if (helpers > 0) {
    EXPECT_TRUE(crew_fits(*ctx));
    crew = make_crew(*ctx, helpers, block);
    EXPECT_NE(crew, nullptr);
    ctx->crew = crew.get();
  }
  const long before = allocations.load();
  EXPECT_EQ(convert(*ctx), Status::ok);
  const long during = allocations.load() - before;
  ctx->crew = nullptr;
  crew.reset();
  if (bad) {
    // Most records were rejected, and every one went out.
    EXPECT_GT(bad->kept(), 1000);
    EXPECT_TRUE(bad->close());
    ctx->bad = nullptr;
  }
  ctx->out_fp.close();
  ctx->txt_fp.close();
  con.flush();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  EXPECT_FALSE(ec) << ec.message();
  return during;
}

// The definitions converted: plain single-line records (with edit commands
// too), multi-line records and DAM records.
const std::string PLAIN_DEF =
    "WIC: 4\nSPL: +\nRECDEF\nRC:!\na: 0, 6\nb: 0, 4, zznn\nc: 0,\",\"\nd: 2, 5, xxxxx\nENDREC\n";
const std::string CASES =
    "CASEDEF\nCASE:a = ?1\n  MV, b, \"0000\"\n  SW, c, d\nCASE:a > X14000\n  PS\nENDCASE\n";
const std::string MULTI_DEF =
    "WIC: 5\nRECDEF\nRC: 1,H\na: 1, 5\nb: 0, 4, nnnn\nRC: 1,D\nc: 1, 5, nnnnn\n"
    "d: 1,\"/\"\nRD: 2\ne: 0, 20\nENDREC\n";
const std::string DAM_DEF =
    "DAM: +\nLRL: 17\nWIC: 3\nRECDEF\nRC:!\na: 0, 9\nb: 0, 4, bu\nc: 0, 4, x$$x\nENDREC\n";

// Their texts, of 5000 records each.
struct Texts {
  Texts() {
    for (int i = 0; i < 5000; ++i) {
      const std::string number = std::to_string(10000 + i);
      lines.append("X").append(number).append("  12Tokyo, Japan/x\r\n");
      multi.append("H").append(number).append(
          "  12\r\nremark remark remark remark\r\nD 0042 bolts/box\r\n");
      dam.append("NAME").append(number).append("\x01\x02\x03\x04\r\n\x1a", 8);
    }
  }
  std::string lines, multi, dam;
};

TEST(Conversion, AllocatesNothing) {
  const Texts t;
  EXPECT_EQ(allocations_in_conversion(PLAIN_DEF + CASES, t.lines, false), 0);
  // Plain single-line records, which go the straight way, with and without
  // the screen, and on a terminal; multi-line records with the screen.
  for (const bool terminal : {false, true}) {
    for (const bool screen : {false, true})
      EXPECT_EQ(allocations_in_conversion(PLAIN_DEF, t.lines, screen, terminal), 0)
          << "screen " << screen << ", terminal " << terminal;
    EXPECT_EQ(allocations_in_conversion(MULTI_DEF, t.multi, true, terminal), 0)
        << "terminal " << terminal;
  }
  EXPECT_EQ(allocations_in_conversion(DAM_DEF, t.dam, false), 0);
}

// With helper threads, made before the conversion: neither the main thread
// nor the helpers allocate while it runs, in blocks of the usual size and
// in small ones (many parts), with the screen on and off.
TEST(Conversion, AllocatesNothingWithHelpers) {
  const Texts t;
  for (const std::size_t block : {std::size_t{1} << 16, std::size_t{512}}) {
    for (const bool screen : {false, true}) {
      EXPECT_EQ(allocations_in_conversion(PLAIN_DEF + CASES, t.lines, screen, false, 3, block), 0)
          << "screen " << screen << ", block " << block;
      EXPECT_EQ(allocations_in_conversion(MULTI_DEF, t.multi, screen, false, 2, block), 0)
          << "screen " << screen << ", block " << block;
    }
    EXPECT_EQ(allocations_in_conversion(DAM_DEF, t.dam, false, false, 1, block), 0)
        << "block " << block;
  }
}

// Keeping the rejected records in a bad file allocates nothing either:
// single-line records dropped by PS or too short, multi-line records
// dropped by PS, DAM records.
TEST(Conversion, AllocatesNothingWithABadFile) {
  const Texts t;
  std::string lines = t.lines;
  for (int i = 0; i < 2000; ++i) lines += "short\r\n";
  EXPECT_EQ(allocations_in_conversion(PLAIN_DEF + CASES, lines, false, false, 0, 1 << 16, true), 0);
  const std::string drop_late = "CASEDEF\nCASE:a > 11000\n  PS\nENDCASE\n";
  for (const bool screen : {false, true})
    EXPECT_EQ(
        allocations_in_conversion(MULTI_DEF + drop_late, t.multi, screen, false, 0, 1 << 16, true),
        0);
  const std::string drop_dam = "CASEDEF\nCASE:a > NAME11000\n  PS\nENDCASE\n";
  EXPECT_EQ(allocations_in_conversion(DAM_DEF + drop_dam, t.dam, false, false, 0, 1 << 16, true),
            0);
}

}  // namespace
}  // namespace lumo
