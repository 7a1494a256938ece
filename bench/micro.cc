// Micro-benchmarks of the routines on the conversion path: the text-mode
// line reader, the item extractor for each kind and some formats, the
// counter line and the Q8 writer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "capture_console.h"
#include "engine/counter_line.h"
#include "engine/engine.h"
#include "platform/files.h"

namespace {

using namespace lumo;

// Lines of `len` bytes before their CR LF, about 4 MiB in all.
std::string make_lines(int len) {
  std::string s;
  // Integer division drops the part line that would pass 4 MiB: for len 78, 4194304 / 80 gives
  // 52428 lines, 4194240 bytes.
  const std::size_t lines = (4u << 20) / static_cast<std::size_t>(len + 2);
  s.reserve(lines * static_cast<std::size_t>(len + 2));
  for (std::size_t i = 0; i < lines; ++i) {
    // Each line starts one letter after the one before, so neighbouring lines differ and the
    // pattern comes round again after 26 lines.
    for (int k = 0; k < len; ++k)
      s += static_cast<char>('A' + (i + static_cast<std::size_t>(k)) % 26);
    s += "\r\n";
  }
  return s;
}

void BM_ReadLine(benchmark::State& state) {
  const std::string data = make_lines(static_cast<int>(state.range(0)));
  MemFs fs;  // made first: the reader closes its file in it
  fs.add("lines.txt", data);
  auto reader = std::make_unique<TextReader>();
  char line[1024];
  int64_t lines = 0;
  for (auto _ : state) {
    // Reopening starts the text from its beginning for each pass, so the cost of open is part of
    // the measured time.
    reader->open(fs, "lines.txt");
    while (reader->read_line(line, 1000) > 0) ++lines;
    benchmark::DoNotOptimize(line[0]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
  // lines runs on over all passes; kIsRate divides the total by the elapsed time.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLine)->Arg(30)->Arg(78)->Arg(200);

using Machine = Captured;

// One row of the cut_item benchmark. line_len is given apart because a line may hold NUL bytes:
// strlen would give 0 for the form/b4 row. It must not exceed the literal, since that many bytes
// are copied.
struct CutCase {
  const char* name;
  uint8_t kind;
  int len;
  const char* form;
  const char* line;  // the bytes of the line before its line feed
  int line_len;
};

// For ITEM_TERM, len is the length of the terminator in form: 1 for ",", 2 for "<>" and 0 for the
// empty one. The "<>" row has single '<' and '>' bytes before the real terminator, as near misses.
const CutCase kCuts[] = {
    {"fixed/20", ITEM_FIXED, 20, "", "\x93\x63\x92\x86\x20\x91\xbe\x98\x59           ", 20},
    {"fixed/8", ITEM_FIXED, 8, "", "K0001234", 8},
    {"form/xxxx", ITEM_FORM, 4, "xxxx", "AB12", 4},
    {"form/nnnnnn", ITEM_FORM, 6, "nnnnnn", "   420", 6},
    {"form/zzzzzn.nn", ITEM_FORM, 8, "zzzzzn.nn", "00012345", 8},
    {"form/nnnn/nn/nn", ITEM_FORM, 8, "nnnn/nn/nn", "20240131", 8},
    {"form/zzzzn", ITEM_FORM, 5, "zzzzn", "  042", 5},
    {"form/b2", ITEM_FORM, 2, "b", "\x34\x12", 2},
    {"form/bu4", ITEM_FORM, 4, "bu", "\xff\xff\xff\xff", 4},
    {"form/b4", ITEM_FORM, 4, "b", "\x00\x00\x00\x80", 4},
    {"term/,", ITEM_TERM, 1, ",", "Tanaka Taro,2024/01/31", 22},
    {"term/,/40", ITEM_TERM, 1, ",", "please deliver before noon, fragile, call", 41},
    {"term/<>", ITEM_TERM, 2, "<>", "a<b>c<d>e<f>g<h><>rest", 22},
    {"term/empty", ITEM_TERM, 0, "", "please deliver before noon fragile call", 39},
};

void BM_CutItem(benchmark::State& state, const CutCase& c) {
  Machine m;
  Context& ctx = *m.ctx;
  ItemDef& it = m.writable_def.item_def[0];
  it.seq = 'a';
  it.kind = c.kind;
  it.skip = 0;
  it.len = static_cast<int16_t>(c.len);
  std::strcpy(it.form, c.form);
  m.writable_def.item_count = 1;
  std::memcpy(ctx.line_buf, c.line, static_cast<std::size_t>(c.line_len));
  // line_len counts the line feed but not the NUL after it, so "K0001234" gives 9.
  ctx.line_buf[c.line_len] = '\n';
  ctx.line_buf[c.line_len + 1] = '\0';
  ctx.line_len = c.line_len + 1;
  reset_record(ctx);
  for (auto _ : state) {
    // Both positions go back to the start, so each pass cuts the same item from the same line into
    // the same place.
    ctx.scan_pos = 0;
    ctx.rec.ibp = 0;
    if (cut_item(ctx, 0) != Status::ok) {
      state.SkipWithError("cut_item failed");
      break;
    }
    benchmark::DoNotOptimize(ctx.rec.item_buf[0]);
  }
  // scan_pos is left from the last cut, so the rate counts the bytes one cut passed, not the whole
  // line.
  state.SetBytesProcessed(state.iterations() * ctx.scan_pos);
}

void BM_CounterLine(benchmark::State& state) {
  DiscardSink screen;
  {
    Console con(screen);
    CounterLine line("\033[uLUMO [ ", " ]");
    int64_t read = 0, write = 0, error = 0;
    for (auto _ : state) {
      ++read;
      // Keeps read equal to write + error while all three change: after 64 rounds, 62 written and
      // 2 errors.
      if (read % 32 == 0)
        ++error;
      else
        ++write;
      line.show(con, read, write, error);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CounterLine);

// One W1 record of 8 items, written again and again to /dev/null.
// Arg: 0 no trimming, 1 SPC, 2 SPL, 3 SPL with a DAM definition.
void BM_WriteRecord(benchmark::State& state) {
  Machine m;
  Context& ctx = *m.ctx;
  ctx.run.show_screen = 0;
  const int mode = static_cast<int>(state.range(0));
  // Modes 2 and 3 share spc_mode 2, so their results differ only by the dam switch.
  m.writable_def.sw.spc_mode = static_cast<uint8_t>(mode == 3 ? 2 : mode);
  m.writable_def.sw.dam = mode == 3 ? 1 : 0;
  m.writable_def.sw.wic = 8;
  const char* const texts[8] = {"K0001234",       "\x93\x63\x92\x86\x20\x91\xbe\x98\x59           ",
                                "000420",         "   123.45",
                                "2024/01/31",     "OK  ",
                                "Tokyo         ", "A01"};
  // Marks the items that count as formatted. Their texts already have their final look, as no
  // cut_item runs here.
  const bool formed[8] = {false, false, true, true, true, false, false, false};
  int16_t lens[8];
  int pos = 0;
  for (int k = 0; k < 8; ++k) {
    ItemDef& it = m.writable_def.item_def[k];
    it.seq = static_cast<uint8_t>('a' + k);
    it.kind = formed[k] ? ITEM_FORM : ITEM_FIXED;
    std::strcpy(it.form, formed[k] ? "x" : "");
    const int n = static_cast<int>(std::strlen(texts[k]));
    lens[k] = static_cast<int16_t>(n);
    std::memcpy(ctx.rec.item_buf + pos, texts[k], static_cast<std::size_t>(n));
    // The texts lie end to end in item_buf, so out runs 0, 8, 28, 34 and so on, and pos ends as
    // the total length.
    ctx.rec.item[k].out = pos;
    pos += n;
  }
  m.writable_def.item_count = 8;
  if (!ctx.out_fp.open(native_file_system(), "/dev/null", WriteStart::empty)) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  // Fill length, order and item lengths are set anew before each write, so every pass starts from
  // the same untrimmed record. This small cost is timed too; the texts and their offsets are laid
  // down once.
  for (auto _ : state) {
    ctx.rec.ibp = pos;
    for (int k = 0; k < 8; ++k) {
      ctx.rec.seq_map[k] = static_cast<uint8_t>(k);
      ctx.rec.item[k].outlen = lens[k];
    }
    if (write_record(ctx) != Fate::written) {
      state.SkipWithError("record not written");
      break;
    }
  }
  ctx.out_fp.close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecord)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// The initializer runs before main, so the cases are registered when the benchmarks start. Names
// join prefix and row, as in "BM_CutItem/fixed/20"; the returned true only gives the constant a
// value.
const bool kRegistered = [] {
  for (const CutCase& c : kCuts)
    benchmark::RegisterBenchmark((std::string("BM_CutItem/") + c.name).c_str(), BM_CutItem, c);
  return true;
}();

}  // namespace

// Expands to main, so it must stand outside the namespace.
BENCHMARK_MAIN();
