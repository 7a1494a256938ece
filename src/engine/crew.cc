// The crew: parts of the text file converted side by side, written in order.
#include "engine/crew.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/signals.h"
#include "platform/threads.h"
#include "screen/monitor.h"

namespace lumo {

namespace {

constexpr int PARTS_EACH = 8;                 // parts handed to each helper at a time
constexpr int PAGES_EACH = 4;                 // pages a helper fills ahead
constexpr std::size_t CARRY_MAX = 1 << 16;    // bytes a block hands on to the next
constexpr std::size_t PART_PLAIN = 16 << 10;  // bytes of text in a part
constexpr std::size_t PART_SCREEN = 4 << 10;  // ... with the screen on
constexpr int PAGE_MARKS = 2048;              // marks of a page
constexpr std::size_t Q8_SOFT = 32 << 10;     // a page takes no unit beyond this
constexpr std::size_t Q8_CAP = 96 << 10;      // ... which leaves room for any record
constexpr std::size_t CON_SOFT = 48 << 10;    // the same for console bytes
constexpr std::size_t CON_CAP = 80 << 10;
constexpr std::chrono::microseconds NAP(50);  // a helper's nap while it waits
constexpr int ROWS = 11;                      // items with a monitor row
constexpr uint32_t ALL_ROWS = (1u << ROWS) - 1;

// What a mark stands for.
enum MarkFlag : uint8_t {
  COUNTER = 1,     // a unit begins: it is counted and the counter line shown first
  END = 2,         // a unit ends: a Q8 write that failed is told here
  FATAL = 4,       // the run ends after it, failed; the fault is told
  READ_ERROR = 8,  // the next unit could not be read
  STOPPED = 16,    // a stop cut a read short
  FINAL = 32,      // the last record, written at the end of the text file
};

// One step of a part: its console bytes, its Q8 record if any, its counts.
struct Mark {
  uint32_t counter_at;  // COUNTER: where its counter line goes in the page's console bytes
  uint32_t con_end;     // the page's console bytes up to the end of the step
  uint32_t q8_end;      // the page's Q8 bytes up to the end of the step
  uint32_t need;        // the room the step's record asked of the writer
  uint8_t flags;
  uint8_t written;
  uint8_t errors;
  uint16_t inner;  // line feeds inside the step's record (a DAM item's)
};

// What follows the bytes of a part.
enum class End : uint8_t {
  more,     // another part, which begins a record
  eof,      // the end of the text (the file's end, or a Ctrl-Z)
  error,    // a read error
  stopped,  // a stop cut the read short
};

// A block of the text file as read: lines up to a line feed, or whole
// records, cut into parts.
struct Block {
  std::unique_ptr<char[]> bytes;
  std::size_t len = 0;  // bytes of lines; of records, records * lrl
  int64_t first_record = 0;
  End end = End::more;
  bool rest = false;    // the rest of the file, read by the main thread as it converts
  std::size_t cut = 0;  // bytes handed out as parts
  // Multi-line records: a part ends only before a record, and only after
  // the first record of the file began (the units before it leave their
  // items to it): at or past this offset.
  std::size_t open_from = 0;
  std::atomic<int64_t> last_part{-1};
  std::atomic<bool> busy{false};  // read, and not all its parts written
};

// What a helper converts: some units of a block.
struct Part {
  const char* data = nullptr;
  std::size_t len = 0;
  int64_t first_record = 0;
  End end = End::more;
  bool first = false;  // the start of the file: the state of a run's start
  bool rest = false;
  int block = 0;
};

// A helper's output: marks, console bytes and Q8 lines, taken in order.
struct Page {
  Page() = default;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  int marks = 0;
  std::size_t con_len = 0;
  bool last = false;      // the last page of its part
  uint32_t cut_rows = 0;  // last page: the rows whose item was ever cut, at the part's end
  Mark mark[PAGE_MARKS];
  char q8[Q8_CAP];
  // The console bytes: in the page's own room, or, once a unit printed more
  // than is left of it (a fault report for every byte that did not fit, each
  // with its dump), in a spill area that holds them all, kept for the
  // page's later use.
  char* con = room;
  std::size_t con_cap = CON_CAP;
  std::unique_ptr<char[]> spill;
  char room[CON_CAP];
};

// Where a helper's console bytes go: into its page.
class PageConsole final : public ConsoleSink {
 public:
  bool write(const char* p, std::size_t n) override {
    if (n > page->con_cap - page->con_len) grow(page->con_len + n);
    std::memcpy(page->con + page->con_len, p, n);
    page->con_len += n;
    return true;
  }
  // Room for `need` bytes: a spill area twice as large as before, at least,
  // that takes over what the page holds.
  void grow(std::size_t need) {
    std::size_t cap = page->con_cap * 2;
    if (cap < need) cap = need;
    std::unique_ptr<char[]> area(new char[cap]);
    std::memcpy(area.get(), page->con, page->con_len);
    page->spill = std::move(area);
    page->con = page->spill.get();
    page->con_cap = cap;
  }
  Page* page = nullptr;
};

// A part's bytes as a file, for a text reader: then the end the part had.
class PartFile final : public FileSystem {
 public:
  // rest: after the part, the text file itself.
  PartFile(const Part& part, FileSystem* rest_fs, FileHandle rest_h)
      : part_(part), rest_fs_(rest_fs), rest_h_(rest_h) {}
  FileId identity(const char*) override { return {}; }
  bool open_read(const char*, FileHandle& h, FileId& id) override {
    h = 0;
    id = {};
    return true;
  }
  bool open_write(const char*, WriteStart, FileHandle&) override { return false; }
  int64_t read(FileHandle, char* dst, std::size_t n) override {
    if (pos_ < part_.len) {
      const std::size_t k = part_.len - pos_ < n ? part_.len - pos_ : n;
      std::memcpy(dst, part_.data + pos_, k);
      pos_ += k;
      return static_cast<int64_t>(k);
    }
    if (rest_fs_ != nullptr) return rest_fs_->read(rest_h_, dst, n);
    switch (part_.end) {
      case End::error: return -1;
      case End::stopped: return READ_STOPPED;
      default: return 0;
    }
  }
  int64_t read_at(FileHandle, int64_t, char*, std::size_t) override { return -1; }
  int64_t size(FileHandle) override { return -1; }
  Wrote write_out(FileHandle, const char*, std::size_t, std::size_t& done) override {
    done = 0;
    return Wrote::failed;
  }
  bool close(FileHandle) override { return true; }

 private:
  const Part& part_;
  FileSystem* rest_fs_;
  FileHandle rest_h_;
  std::size_t pos_ = 0;
};

// Where the pages of a conversion go.
class Outlet {
 public:
  virtual ~Outlet() = default;
  // A page to fill; none when the conversion is over.
  virtual Page* take() = 0;
  // The page is full (or its part done); false when the conversion is over.
  virtual bool give(Page* p) = 0;
};

}  // namespace

// One converter: a context of its own, with the definition of the run, and
// its pages. A helper runs on its thread; the main thread keeps one for the
// parts it converts itself.
struct Helper {
  explicit Helper(const Context& main) : con(sink), ctx(con, main.fs, main.def) {
    ctx.run = main.run;
  }
  PageConsole sink;
  Console con;
  Context ctx;
  std::optional<UnitLabels> labels;
  std::optional<DirectPlan> direct;
  std::optional<ItemMonitor> monitor;
  std::unique_ptr<Page> pages[PAGES_EACH];

  // Shared with the main thread. Either side waits until ready() holds.
  // A wake-up costs the one who wakes more than the one who waits: so
  // nobody is woken. A waiter looks, and between looks naps for `nap`;
  // the main thread, on whom all wait, gives its turn away instead for a
  // while before it naps.
  template <class Ready>
  static void wait(Ready ready, std::chrono::microseconds nap, bool eager = false) {
    for (int look = 0; look < 200; ++look)
      if (ready()) return;
    if (eager) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
      for (int look = 0; std::chrono::steady_clock::now() < until || look < 16; ++look) {
        if (ready()) return;
        std::this_thread::yield();
      }
    }
    while (!ready()) std::this_thread::sleep_for(nap);
  }
  std::atomic<int64_t> published{0};
  std::atomic<int64_t> consumed{0};  // given back: the sequencer took all it holds
  int64_t eaten = 0;                 // pages the sequencer went through
  std::atomic<bool> quit{false};
  std::thread thread;
};

class Crew {
 public:
  Crew(const Context& ctx, int helpers, std::size_t block);
  ~Crew();
  // Starts the helpers; false when the system has no thread to give.
  bool start();
  Status convert(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted);

 private:
  enum class Eat { go_on, ok, failed, interrupted, read_error, rest };
  // What the sequencer hands the main thread, in order: a block of console
  // bytes to write, a block of Q8 bytes to write (then a count to raise:
  // the block given back), the end.
  // check: a unit ended that no fault ended, after a block went out: a
  // failed Q8 write is told there (limit: where the console stands then).
  enum class OpKind : uint8_t { con, q8, check, end };
  struct Op {
    OpKind kind;
    Eat end;
    const char* p;
    std::size_t n;
    uint64_t limit;
    std::atomic<int64_t>* release;
    std::size_t inner;  // q8: line feeds inside its records
  };
  struct HelperOutlet;
  struct MainOutlet;

  void work(Helper& h, int id);
  // Converts part into pages; rows: the monitor rows taken as cut before it.
  void run_part(Helper& h, const Part& part, Outlet& out, uint32_t rows);
  template <class Source>
  void run_units(Helper& h, const Part& part, Source& src, Outlet& out);
  // Reads the next block of the text file.
  void read_block(Context& ctx, Block& b);
  void read_lines(Context& ctx, Block& b);
  void read_records(Context& ctx, Block& b);
  std::size_t lines_boundary(const Context& ctx, const char* p, std::size_t n,
                             std::size_t open_from) const;
  // Multi-line records: where in data (len bytes, at the start of a unit)
  // a part may end first, for a block read up to there.
  std::size_t opening(const Context& ctx, const char* data, std::size_t len) const;
  // Where the part of b from byte `from` on ends.
  std::size_t part_end(const Context& ctx, const Block& b, std::size_t from) const;
  // Hands the next part out; false when no block is free or all is read.
  bool hand_out(Context& ctx, int64_t issued);
  // Writes the page; go_on while the conversion goes on.
  Eat eat(Context& ctx, Page& page);
  // The pages of part k, from its helper, in order.
  Eat eat_part(Context& ctx, int64_t k);
  Eat run_here(Context& ctx, const Part& part);
  void stop_all();
  // The sequencer: writes the parts' pages in order by way of ops.
  void sequence(const Context& ctx);
  void push(const Op& op);
  // Console bytes in order: in the sequencer gathered in blocks that end
  // where the console's buffer fills, for the main thread to write; in the
  // main thread written.
  void con_put(Context& ctx, const char* p, std::size_t n) {
    if (!by_ops_) {
      ctx.con.write_bulk(p, n);
      return;
    }
    con_total_ += n;
    if (n < con_cap_ - con_len_) {
      std::memcpy(con_chunk_ + con_len_, p, n);
      con_len_ += n;
    } else {
      con_spill(p, n);
    }
  }
  // Bytes that fill the block being gathered, and more.
  void con_spill(const char* p, std::size_t n);
  void con_flush();
  // The sequencer's block of Q8 lines, gathered as the Q8 writer would: room
  // for need bytes (it goes out first when it has none), it out.
  bool q8_fits(std::size_t len, std::size_t need) const { return len + need <= CHUNK; }
  void q8_flush();
  // A block of CHUNKS to fill, once the main thread gave it back.
  char* next_chunk(char* area, int64_t& made, const std::atomic<int64_t>& done);
  // The main thread: does the ops; false at the end (outcome in e).
  bool do_op(Context& ctx, const Op& op, Eat& e);
  Helper& helper(int64_t i) { return *helpers_[static_cast<std::size_t>(i)]; }
  // The bytes a read asks for: a block, and at least a record (of 1000
  // bytes at most, where the crew fits).
  std::size_t window() const { return block_ > 1000 ? block_ : 1000; }

  std::size_t block_;
  int count_;
  FileSystem* fs_;  // the text file's, for the rest read by the main thread
  FileHandle txt_h_;
  std::unique_ptr<std::unique_ptr<Helper>[]> helpers_;
  int block_count_;
  std::unique_ptr<Block[]> blocks_;
  int64_t ring_;  // parts handed out and not yet written, at most
  std::unique_ptr<Part[]> parts_;
  int current_ = -1;              // the block being cut into parts
  std::unique_ptr<Helper> main_;  // the main thread's own converter
  std::unique_ptr<Page> main_page_;

  // The conversion under way, in the main thread.
  CounterLine* counter_ = nullptr;
  Counts* n_ = nullptr;
  bool final_seen_ = false;
  uint32_t cut_rows_ = 0;  // monitor rows whose item was ever cut, as far as written
  uint32_t rows_ = 0;      // the monitor rows the definition has
  // The reading: what the last part handed on, where the records stand.
  const char* carry_ = nullptr;
  std::size_t carry_len_ = 0;
  int64_t next_record_ = 0;
  bool read_all_ = false;
  bool begun_ = false;  // the first record of the file began in a block before
  std::size_t part_bytes_ = PART_PLAIN;

  // Between the sequencer and the main thread.
  static constexpr int OPS = 1024;
  static constexpr int CHUNKS = 4;
  static constexpr std::size_t CHUNK = 1 << 16;  // as the Q8 writer's and the console's buffers
  static_assert(CHUNK == Console::BUFFER && CHUNK == TextWriter::BUFFER);
  bool by_ops_ = false;  // eat() hands its output over as ops (the sequencer)
  std::unique_ptr<Op[]> ops_;
  std::atomic<int64_t> ops_in_{0};
  std::atomic<int64_t> ops_out_{0};
  // The blocks of Q8 lines, the one being filled and those the main thread
  // did not write yet; the same for console bytes.
  std::unique_ptr<char[]> chunks_;
  int64_t chunks_made_ = 0;
  std::atomic<int64_t> chunks_done_{0};
  char* chunk_ = nullptr;
  std::size_t chunk_len_ = 0;
  std::size_t chunk_inner_ = 0;  // line feeds inside the records of the block
  std::unique_ptr<char[]> con_chunks_;
  int64_t con_made_ = 0;
  std::atomic<int64_t> con_done_chunks_{0};
  char* con_chunk_ = nullptr;
  std::size_t con_len_ = 0;
  std::size_t con_cap_ = CHUNK;  // the first ends where the console's buffer fills
  uint64_t con_total_ = 0;       // console bytes put by the sequencer
  bool flushed_ = false;         // a block went out since the last unit's end
  bool mid_unit_ = false;        // the last part ended in the middle of a unit
  std::atomic<int64_t> issued_{0};
  std::atomic<int64_t> eaten_{0};
  std::atomic<bool> seq_quit_{false};
  std::thread seq_;
  std::atomic<bool> go_{false};  // the conversion began: the sequencer goes
  const Context* run_ctx_ = nullptr;
  // The main thread's side.
  uint64_t con_done_ = 0;  // console bytes of the ops done
  bool checked_ = false;   // a failed Q8 write met its check, at q8_limit_
  uint64_t q8_limit_ = 0;  // the console's end of the unit where it is told
};

namespace {

// A part of lines: units as the text reader gives them.
struct LineSource {
  TextReader& reader;
  // 1 with a unit in line_buf, 0 at the part's end, -1 on a read error.
  int next(Context& ctx) {
    int text_len = 0;
    const int n = reader.read_line(ctx.line_buf, 1000, &text_len);
    if (n <= 0) return n;
    ctx.line_len = text_len;
    return 1;
  }
};

// A part of whole records in memory; a read error after them.
struct RecordSource {
  const char* data;
  int64_t count;
  int lrl;
  bool error_after;
  int64_t i = 0;
  int next(Context& ctx) {
    if (i == count) return error_after ? -1 : 0;
    const auto l = static_cast<std::size_t>(lrl);
    std::memcpy(ctx.line_buf, data + static_cast<std::size_t>(i) * l, l);
    ++i;
    ctx.line_len = end_record_unit(ctx.line_buf, lrl);
    return 1;
  }
};

// The records from one on, read from the file as the conversion loop does.
struct FileRecordSource {
  RecordReader& reader;
  int64_t next_record;
  int64_t fsiz;
  int lrl;
  int next(Context& ctx) {
    if (next_record >= fsiz) return 0;
    const int64_t off = static_cast<int64_t>(lrl) * next_record;
    if (reader.read_at(off, ctx.line_buf, lrl) != lrl) return -1;
    ++next_record;
    ctx.line_len = end_record_unit(ctx.line_buf, lrl);
    return 1;
  }
};

// Fills pages with marks.
class Filler {
 public:
  Filler(Helper& h, Outlet& out) : h_(h), out_(out) {}
  bool open() {
    page_ = out_.take();
    if (page_ == nullptr) return false;
    page_->marks = 0;
    page_->con_len = 0;
    page_->last = false;
    page_->cut_rows = 0;
    h_.sink.page = page_;
    h_.ctx.out_fp.capture(page_->q8, Q8_CAP);
    inner_before_ = 0;
    return true;
  }
  // Room for one more unit (its marks, its record, its console bytes).
  bool roomy() const {
    return page_->marks + 3 <= PAGE_MARKS && h_.ctx.out_fp.size() <= Q8_SOFT &&
           console_bytes() <= CON_SOFT;
  }
  bool next_page() { return give(false) && open(); }
  // Where a unit's counter line goes: the sequencer puts the real one there.
  void counter_line() { counter_at_ = console_bytes(); }
  // Marks the step that began with q8_before Q8 bytes and the counts before.
  void mark(uint8_t flags, const Counts& before, const Counts& after, std::size_t q8_before) {
    Mark& m = page_->mark[page_->marks++];
    const TextWriter& q8 = h_.ctx.out_fp;
    m.con_end = static_cast<uint32_t>(console_bytes());
    m.q8_end = static_cast<uint32_t>(q8.size());
    m.need = q8.size() != q8_before ? static_cast<uint32_t>(q8.asked()) : 0;
    m.flags = flags;
    m.counter_at = static_cast<uint32_t>(counter_at_);
    m.written = static_cast<uint8_t>(after.write - before.write);
    m.errors = static_cast<uint8_t>(after.error - before.error);
    m.inner = static_cast<uint16_t>(q8.inner() - inner_before_);
    inner_before_ = q8.inner();
  }
  bool give(bool last) {
    h_.con.flush();
    page_->last = last;
    if (last) {
      uint32_t rows = 0;
      for (int ip = 0; ip < ROWS; ++ip)
        if (h_.ctx.rec.item[ip].out >= 0) rows |= 1u << ip;
      page_->cut_rows = rows;
    }
    Page* p = page_;
    page_ = nullptr;
    return out_.give(p);
  }

 private:
  std::size_t console_bytes() const { return page_->con_len + h_.con.pending(); }
  Helper& h_;
  Outlet& out_;
  Page* page_ = nullptr;
  std::size_t counter_at_ = 0;
  std::size_t inner_before_ = 0;  // the writer's inner line feeds at the last mark
};

}  // namespace

// A helper's pages, filled and written in turn.
struct Crew::HelperOutlet final : Outlet {
  explicit HelperOutlet(Helper& helper) : h(helper) {}
  Page* take() override {
    Helper::wait([&] { return h.quit || h.published - h.consumed < PAGES_EACH; }, NAP);
    if (h.quit) return nullptr;
    return h.pages[h.published % PAGES_EACH].get();
  }
  bool give(Page*) override {
    ++h.published;
    return !h.quit;
  }
  Helper& h;
};

// The main thread's own pages: written as soon as they are given.
struct Crew::MainOutlet final : Outlet {
  MainOutlet(Crew& c, Context& main) : crew(c), ctx(main) {}
  Page* take() override {
    if (outcome != Eat::go_on || (crew.by_ops_ && crew.seq_quit_)) return nullptr;
    return crew.main_page_.get();
  }
  bool give(Page* p) override {
    if (outcome == Eat::go_on) outcome = crew.eat(ctx, *p);
    return outcome == Eat::go_on;
  }
  Crew& crew;
  Context& ctx;
  Eat outcome = Eat::go_on;
};

Crew::Crew(const Context& ctx, int helpers, std::size_t block)
    : block_(block),
      count_(helpers),
      fs_(&ctx.fs),
      txt_h_(ctx.txt_fp.handle()),
      helpers_(new std::unique_ptr<Helper>[static_cast<std::size_t>(helpers)]),
      block_count_(helpers + 4),
      blocks_(new Block[static_cast<std::size_t>(block_count_)]),
      ring_(static_cast<int64_t>(helpers) * PARTS_EACH),
      parts_(new Part[static_cast<std::size_t>(ring_)]),
      ops_(new Op[OPS]),
      chunks_(new char[CHUNKS * CHUNK]),
      con_chunks_(new char[CHUNKS * CHUNK]) {
  chunk_ = chunks_.get();
  con_chunk_ = con_chunks_.get();
  const int rows = ctx.def.item_count < ROWS ? ctx.def.item_count : ROWS;
  rows_ = rows > 0 ? (1u << rows) - 1 : 0;
  if (ctx.run.show_screen) part_bytes_ = PART_SCREEN;
  for (int b = 0; b < block_count_; ++b)
    blocks_[static_cast<std::size_t>(b)].bytes.reset(new char[CARRY_MAX + window()]);
  main_.reset(new Helper(ctx));
  main_page_.reset(new Page);
  for (int i = 0; i < count_; ++i) {
    helpers_[static_cast<std::size_t>(i)].reset(new Helper(ctx));
    for (auto& page : helper(i).pages) page.reset(new Page);
  }
}

bool Crew::start() {
  try {
    seq_ = std::thread([this] {
      keep_signals_off_this_thread();
      Helper::wait([&] { return go_ || seq_quit_; }, NAP);
      if (!seq_quit_) sequence(*run_ctx_);
    });
  } catch (const std::system_error&) {
    return false;
  }
  for (int i = 0; i < count_; ++i) {
    Helper& h = helper(i);
    try {
      h.thread = std::thread([this, &h, i] { work(h, i); });
    } catch (const std::system_error&) {
      stop_all();
      for (int k = 0; k < i; ++k) helper(k).thread.join();
      seq_quit_ = true;
      seq_.join();
      return false;
    }
  }
  return true;
}

Crew::~Crew() {
  seq_quit_ = true;
  if (seq_.joinable()) seq_.join();
  stop_all();
  for (int i = 0; i < count_; ++i)
    if (helper(i).thread.joinable()) helper(i).thread.join();
}

void Crew::stop_all() {
  for (int i = 0; i < count_; ++i) {
    Helper& h = helper(i);
    h.quit = true;
  }
}

void Crew::work(Helper& h, int id) {
  keep_signals_off_this_thread();
  HelperOutlet out(h);
  for (int64_t next = id;; next += count_) {
    Helper::wait([&] { return h.quit || issued_ > next; }, NAP);
    if (h.quit) return;
    const Part& part = parts_[static_cast<std::size_t>(next % ring_)];
    if (part.rest) continue;  // the main thread's, and the last
    // A record of one line shows the rows of items it cut itself. Of
    // multi-line records, the rows of a part after the first are taken as
    // cut before it: the main thread checks that they were.
    run_part(h, part, out, part.first || !h.ctx.def.sw.multi ? 0 : ALL_ROWS);
  }
}

void Crew::run_part(Helper& h, const Part& part, Outlet& out, uint32_t rows) {
  Context& ctx = h.ctx;
  const ConvDef& def = ctx.def;
  for (int ip = 0; ip < MAX_ITEMS; ++ip) ctx.rec.item[ip] = ItemText{};
  ctx.rec.touched = (1u << 26) - 1;
  reset_record(ctx);
  if (ctx.run.show_screen) {
    for (int ip = 0; ip < ROWS; ++ip)
      if ((rows >> ip & 1) != 0) ctx.rec.item[ip].out = 0;
    h.monitor.emplace(ctx);
    ctx.monitor = &*h.monitor;
  }
  if (!def.sw.dam) {
    PartFile file(part, part.rest ? fs_ : nullptr, txt_h_);
    ctx.txt_fp.open(file, "");
    LineSource src{ctx.txt_fp};
    run_units(h, part, src, out);
    ctx.txt_fp.close();
  } else if (part.rest) {
    ctx.dam_fp.attach(*fs_, txt_h_);
    FileRecordSource src{ctx.dam_fp, part.first_record, ctx.run.fsiz, def.sw.lrl};
    run_units(h, part, src, out);
    ctx.dam_fp.close();
  } else {
    const auto records = static_cast<int64_t>(part.len / static_cast<std::size_t>(def.sw.lrl));
    RecordSource src{part.data, records, def.sw.lrl, part.end == End::error};
    run_units(h, part, src, out);
  }
  ctx.monitor = nullptr;
}

template <class Source>
void Crew::run_units(Helper& h, const Part& part, Source& src, Outlet& out) {
  Context& ctx = h.ctx;
  const ConvDef& def = ctx.def;
  const bool multi = def.sw.multi != 0;
  Filler fill(h, out);
  if (!fill.open()) return;
  Counts n;
  MultiState st;
  // The first unit of a later part of multi-line records begins a record:
  // its counter line, its label and the record before it came with the end
  // of the part before.
  bool counted = !part.first && multi;
  st.head_done = counted;
  for (;;) {
    if (!fill.roomy() && !fill.next_page()) return;
    const Counts before = n;
    const std::size_t q8_before = ctx.out_fp.size();
    const int got = src.next(ctx);
    if (got > 0 && !counted) fill.counter_line();
    if (got < 0) {
      fill.mark(READ_ERROR, before, n, q8_before);
      fill.give(true);
      return;
    }
    if (got == 0) break;
    if (st.rel_line > 0) ++st.rel_line;
    ctx.scan_pos = 0;
    const Status r = multi ? handle_multi(ctx, n, st, h.labels.value())
                           : handle_single(ctx, n, h.labels.value(), h.direct.value());
    uint8_t flags = END;
    if (!counted) flags |= COUNTER;
    if (r != Status::ok) flags |= FATAL;
    counted = false;
    fill.mark(flags, before, n, q8_before);
    if (r != Status::ok) {
      fill.give(true);
      return;
    }
  }
  const Counts before = n;
  const std::size_t q8_before = ctx.out_fp.size();
  const End end = part.rest ? (stop_requested ? End::stopped : End::eof) : part.end;
  if (end == End::stopped) {
    fill.mark(STOPPED, before, n, q8_before);
  } else if (end == End::more && multi) {
    // The next part begins with a record: what its first unit does before
    // it cuts a byte belongs to this record.
    fill.counter_line();
    if (ctx.run.show_screen) h.labels->show(ctx.con, 0);
    if (st.record_pending && st.record_valid)
      count_written(ctx, n);
    else if (st.record_pending)
      reset_record(ctx);
    fill.mark(COUNTER, before, n, q8_before);
  } else if (end == End::eof && multi && st.record_pending && st.record_valid) {
    count_written(ctx, n);
    fill.mark(FINAL, before, n, q8_before);
  }
  fill.give(true);
}

void Crew::read_block(Context& ctx, Block& b) {
  b.len = 0;
  b.end = End::more;
  b.rest = false;
  b.cut = 0;
  b.last_part = -1;
  b.busy = true;
  if (ctx.def.sw.dam)
    read_records(ctx, b);
  else
    read_lines(ctx, b);
}

// Reads text into the block after what the block before handed on, a
// block at a time, until the block can end at the end of a line (before a
// line that begins a record, for multi-line records), or the text ends.
void Crew::read_lines(Context& ctx, Block& b) {
  char* const data = b.bytes.get();
  if (carry_len_ > 0) std::memmove(data, carry_, carry_len_);
  std::size_t len = carry_len_;
  carry_len_ = 0;
  for (;;) {
    if (len > CARRY_MAX) {
      // No place to end it: the main thread converts the rest itself.
      b.len = len;
      b.rest = true;
      read_all_ = true;
      return;
    }
    const int64_t r = ctx.fs.read(txt_h_, data + len, block_);
    End end = End::more;
    if (r == READ_STOPPED) {
      end = End::stopped;
    } else if (r < 0) {
      end = End::error;
    } else if (r == 0) {
      end = End::eof;
    } else {
      const auto got = static_cast<std::size_t>(r);
      // A Ctrl-Z ends the text: nothing after it is read.
      if (const void* z = std::memchr(data + len, 0x1a, got)) {
        len = static_cast<std::size_t>(static_cast<const char*>(z) - data);
        end = End::eof;
      } else {
        len += got;
      }
    }
    if (end != End::more) {
      b.len = len;
      b.end = end;
      b.open_from = opening(ctx, data, len);
      read_all_ = true;
      return;
    }
    b.open_from = opening(ctx, data, len);
    const std::size_t at = lines_boundary(ctx, data, len, b.open_from);
    if (at > 0) {
      begun_ = begun_ || ctx.def.sw.multi;
      b.len = at;
      carry_ = data + at;
      carry_len_ = len - at;
      return;
    }
  }
}

namespace {

// The unit that begins at p (n bytes known, more behind them): whether the
// first record selector takes it; -1 when the bytes known cannot tell.
int takes_record(const RecSel& sel, const char* p, std::size_t n) {
  // The unit's text: up to its line end, its first NUL or 999 bytes.
  std::size_t k = 0;
  std::size_t text = SIZE_MAX;
  while (k < 999) {
    if (k == n) return -1;
    const char c = p[k];
    if (c == '\n') break;
    if (c == '\r') {
      if (k + 1 == n) return -1;
      if (p[k + 1] == '\n') break;
    }
    if (c == '\0' && text == SIZE_MAX) text = k;
    ++k;
  }
  if (text == SIZE_MAX) text = k;
  return rc_match(p, static_cast<int>(text), sel) ? 1 : 0;
}

// Whether the record at p (lrl bytes) begins a record.
bool record_begins(const ConvDef& def, const char* p) {
  char unit[1002];
  std::memcpy(unit, p, static_cast<std::size_t>(def.sw.lrl));
  return rc_match(unit, end_record_unit(unit, def.sw.lrl), def.rec_sel[0]);
}

}  // namespace

// Where a part of lines p (n bytes, more behind them) can end: after its
// last line feed, or for multi-line records after the last line feed that
// a line beginning a record follows; 0 for nowhere.
std::size_t Crew::opening(const Context& ctx, const char* data, std::size_t len) const {
  const ConvDef& def = ctx.def;
  if (!def.sw.multi || begun_) return 0;
  if (def.sw.dam) {
    const auto lrl = static_cast<std::size_t>(def.sw.lrl);
    for (std::size_t at = 0; at + lrl <= len; at += lrl)
      if (record_begins(def, data + at)) return at + 1;
    return SIZE_MAX;
  }
  for (std::size_t at = 0; at < len;) {
    const int takes = takes_record(def.rec_sel[0], data + at, len - at);
    if (takes < 0) break;
    if (takes == 1) return at + 1;
    const void* lf = std::memchr(data + at, '\n', len - at);
    if (lf == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
  }
  return SIZE_MAX;
}

std::size_t Crew::lines_boundary(const Context& ctx, const char* p, std::size_t n,
                                 std::size_t open_from) const {
  const ConvDef& def = ctx.def;
  std::size_t end = n;
  while (end > 0 && end >= open_from) {
    std::size_t b = end;
    while (b > 0 && p[b - 1] != '\n') --b;
    if (b == 0 || b < open_from) return 0;
    if (!def.sw.multi) return b;
    if (b < n && takes_record(def.rec_sel[0], p + b, n - b) == 1) return b;
    end = b - 1;
  }
  return 0;
}

// Reads whole records into the block after those the block before handed
// on, a window of the file at a time as the record reader reads them.
void Crew::read_records(Context& ctx, Block& b) {
  const ConvDef& def = ctx.def;
  const auto lrl = static_cast<std::size_t>(def.sw.lrl);
  char* const data = b.bytes.get();
  if (carry_len_ > 0) std::memmove(data, carry_, carry_len_);
  std::size_t len = carry_len_;
  carry_len_ = 0;
  b.first_record = next_record_ - static_cast<int64_t>(len / lrl);
  for (;;) {
    if (len > CARRY_MAX) {
      b.len = 0;
      b.rest = true;
      read_all_ = true;
      return;
    }
    End end = End::more;
    if (next_record_ >= ctx.run.fsiz) {
      end = End::eof;
    } else {
      const int64_t r =
          ctx.fs.read_at_whole(txt_h_, next_record_ * def.sw.lrl, data + len, window());
      if (r == READ_STOPPED) {
        end = End::stopped;
      } else if (r < 0) {
        end = End::error;
      } else {
        int64_t k = r / def.sw.lrl;
        if (k > ctx.run.fsiz - next_record_) k = ctx.run.fsiz - next_record_;
        if (k == 0) {
          end = End::error;  // the record is cut short
        } else {
          next_record_ += k;
          len += static_cast<std::size_t>(k) * lrl;
          if (next_record_ == ctx.run.fsiz) end = End::eof;
        }
      }
    }
    b.open_from = opening(ctx, data, len);
    if (end != End::more || !def.sw.multi) {
      b.len = len;
      b.end = end;
      if (end != End::more) read_all_ = true;
      return;
    }
    // The last record that begins a record, but the first, ends the block.
    for (std::size_t at = len - lrl; at > 0 && at >= b.open_from; at -= lrl) {
      if (record_begins(def, data + at)) {
        begun_ = true;
        b.len = at;
        carry_ = data + at;
        carry_len_ = len - at;
        return;
      }
    }
  }
}

std::size_t Crew::part_end(const Context& ctx, const Block& b, std::size_t from) const {
  const ConvDef& def = ctx.def;
  const char* const data = b.bytes.get();
  if (b.rest || b.len - from <= part_bytes_ || b.open_from >= b.len) return b.len;
  const std::size_t least = from + part_bytes_ > b.open_from ? from + part_bytes_ : b.open_from;
  if (def.sw.dam) {
    const auto lrl = static_cast<std::size_t>(def.sw.lrl);
    std::size_t at = from + (part_bytes_ / lrl + 1) * lrl;
    if (!def.sw.multi) return at < b.len ? at : b.len;
    while (at < least) at += lrl;
    for (; at < b.len; at += lrl)
      if (record_begins(def, data + at)) return at;
    return b.len;
  }
  // After the first line feed from there on (that a line beginning a
  // record follows, for multi-line records).
  for (std::size_t at = least; at < b.len; ++at) {
    const void* lf = std::memchr(data + at, '\n', b.len - at);
    if (lf == nullptr) return b.len;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
    if (at == b.len) return b.len;
    if (!def.sw.multi || takes_record(def.rec_sel[0], data + at, b.len - at) == 1) return at;
    --at;
  }
  return b.len;
}

bool Crew::hand_out(Context& ctx, int64_t issued) {
  if (current_ < 0) {
    if (read_all_) return false;
    int free = -1;
    for (int i = 0; i < block_count_ && free < 0; ++i)
      if (!blocks_[static_cast<std::size_t>(i)].busy) free = i;
    if (free < 0) return false;
    read_block(ctx, blocks_[static_cast<std::size_t>(free)]);
    current_ = free;
  }
  Block& b = blocks_[static_cast<std::size_t>(current_)];
  Part& part = parts_[static_cast<std::size_t>(issued % ring_)];
  const std::size_t from = b.cut;
  const std::size_t to = part_end(ctx, b, from);
  part.data = b.bytes.get() + from;
  part.len = to - from;
  part.end = to == b.len ? b.end : End::more;
  part.first = issued == 0;
  part.rest = b.rest;
  part.block = current_;
  part.first_record = b.first_record;
  if (ctx.def.sw.dam)
    part.first_record += static_cast<int64_t>(from / static_cast<std::size_t>(ctx.def.sw.lrl));
  b.cut = to;
  if (to == b.len) {
    b.last_part = issued;
    current_ = -1;
  }
  return true;
}

Crew::Eat Crew::eat(Context& ctx, Page& page) {
  Counts& n = *n_;
  std::size_t out = 0;    // the page's console bytes put
  std::size_t q8_at = 0;  // the page's Q8 bytes taken
  std::size_t q8_in = 0;  // ... and, by the sequencer, copied into its block
  auto emit_to = [&](std::size_t at) {
    if (at <= out) return;
    con_put(ctx, page.con + out, at - out);
    out = at;
  };
  // The Q8 bytes taken go into the block before it goes out, and at the end.
  std::size_t inner_at = 0;  // line feeds inside the records taken and not yet copied
  auto settle_q8 = [&] {
    std::memcpy(chunk_ + chunk_len_, page.q8 + q8_in, q8_at - q8_in);
    chunk_len_ += q8_at - q8_in;
    q8_in = q8_at;
    chunk_inner_ += inner_at;
    inner_at = 0;
  };
  for (int i = 0; i < page.marks; ++i) {
    const Mark& m = page.mark[i];
    if ((m.flags & (COUNTER | FINAL | STOPPED)) != 0 && stop_requested) {
      // A stop before the unit, or before the end of the text was read: the
      // last record is not written then, and nothing of it is shown.
      const std::size_t before = i > 0 ? page.mark[i - 1].con_end : 0;
      emit_to((m.flags & COUNTER) != 0 ? m.counter_at
              : (m.flags & FINAL) != 0 ? before
                                       : m.con_end);
      if (by_ops_) settle_q8();
      return Eat::interrupted;
    }
    if ((m.flags & STOPPED) != 0) {
      emit_to(m.con_end);
      if (by_ops_) settle_q8();
      return Eat::interrupted;
    }
    if ((m.flags & READ_ERROR) != 0) {
      emit_to(m.con_end);
      if (by_ops_) {
        settle_q8();
        return Eat::read_error;
      }
      // A read that a stop cut short ends the run as the stop does.
      if (stop_requested) return Eat::interrupted;
      (void)unreadable(ctx);  // always failed
      return Eat::failed;
    }
    if ((m.flags & FINAL) != 0) final_seen_ = true;
    if ((m.flags & COUNTER) != 0) {
      // The real counter line where the helper left its place (a quiet run
      // shows none).
      ++n.read;
      emit_to(m.counter_at);
      if (!ctx.run.quiet) {
        const std::size_t len = counter_->lay(n.read, n.write, n.error);
        if (by_ops_) {
          con_put(ctx, counter_->text(), len);
        } else {
          ctx.con.region_begin(REGION_COUNTER);
          ctx.con.write(counter_->text(), len);
          ctx.con.region_end();
        }
      }
      out = m.counter_at;
    }
    if (m.q8_end > q8_at) {
      if (by_ops_) {
        if (!q8_fits(chunk_len_ + (q8_at - q8_in), m.need)) {
          settle_q8();
          q8_flush();
        }
      } else {
        std::memcpy(ctx.out_fp.reserve(m.need), page.q8 + q8_at, m.q8_end - q8_at);
        ctx.out_fp.commit(m.q8_end - q8_at);
        ctx.out_fp.inner_lines(m.inner);
        q8_in = m.q8_end;
      }
      if (by_ops_) inner_at += m.inner;
      q8_at = m.q8_end;
    }
    n.write += m.written;
    n.error += m.errors;
    if ((m.flags & FATAL) != 0) {
      emit_to(m.con_end);
      if (by_ops_) settle_q8();
      return Eat::failed;
    }
    // A unit that began at the end of a part (its counter line, and the
    // record before it written) ends with the next part's first mark.
    if ((m.flags & END) != 0)
      mid_unit_ = false;
    else if ((m.flags & COUNTER) != 0)
      mid_unit_ = true;
    if ((m.flags & END) != 0 && by_ops_ && flushed_) {
      // Whether the block went out is known to the main thread: it tells a
      // failure at the end of this unit, as the conversion loop does.
      flushed_ = false;
      push(Op{OpKind::check, Eat::go_on, nullptr, 0, con_total_ + (m.con_end - out), nullptr, 0});
    }
    if ((m.flags & END) != 0 && !by_ops_ && ctx.out_fp.failed()) {
      emit_to(m.con_end);
      fatal_write(ctx);
      return Eat::failed;
    }
  }
  emit_to(page.con_len);
  if (by_ops_) settle_q8();
  return Eat::go_on;
}

// Converts a part in the main thread, writing each page as it fills: the
// rest of the file, or a part whose monitor rows the helper guessed wrong.
Crew::Eat Crew::run_here(Context& ctx, const Part& part) {
  MainOutlet out(*this, ctx);
  // The rows cut before the part are known here.
  run_part(*main_, part, out, part.first ? 0 : cut_rows_);
  if (out.outcome == Eat::go_on) cut_rows_ |= main_page_->cut_rows;
  return out.outcome;
}

Crew::Eat Crew::eat_part(Context& ctx, int64_t k) {
  const Part& part = parts_[static_cast<std::size_t>(k % ring_)];
  if (part.rest) return run_here(ctx, part);
  Helper& h = helper(k % count_);
  // With the screen on, the helper took every monitor row of multi-line
  // records as cut before its part: else the part is converted again, here.
  const bool redo =
      ctx.run.show_screen && ctx.def.sw.multi && !part.first && (cut_rows_ & rows_) != rows_;
  for (;;) {
    // A stop ends the run between two units: within one, its pages come.
    Helper::wait(
        [&] { return h.published != h.eaten || (stop_requested && !mid_unit_) || seq_quit_; },
        std::chrono::microseconds(20), true);
    if (seq_quit_) return Eat::failed;
    if (h.published == h.eaten) return Eat::interrupted;
    Page* page = h.pages[h.eaten++ % PAGES_EACH].get();
    const Eat e = redo ? Eat::go_on : eat(ctx, *page);
    const bool last = page->last;
    const uint32_t rows = page->cut_rows;
    ++h.consumed;  // all it holds was taken
    if (e != Eat::go_on) return e;
    if (last) {
      if (redo) return run_here(ctx, part);
      cut_rows_ |= rows;
      return Eat::go_on;
    }
  }
}

void Crew::push(const Op& op) {
  Helper::wait([&] { return ops_in_ - ops_out_ < OPS || seq_quit_; }, std::chrono::microseconds(20),
               true);
  if (seq_quit_) return;
  ops_[static_cast<std::size_t>(ops_in_ % OPS)] = op;
  ++ops_in_;
}

char* Crew::next_chunk(char* area, int64_t& made, const std::atomic<int64_t>& done) {
  ++made;
  Helper::wait([&] { return made - done < CHUNKS || seq_quit_; }, std::chrono::microseconds(20),
               true);
  return area + static_cast<std::size_t>(made % CHUNKS) * CHUNK;
}

void Crew::q8_flush() {
  push(Op{OpKind::q8, Eat::go_on, chunk_, chunk_len_, 0, &chunks_done_, chunk_inner_});
  chunk_inner_ = 0;
  flushed_ = true;
  chunk_ = next_chunk(chunks_.get(), chunks_made_, chunks_done_);
  chunk_len_ = 0;
}

void Crew::con_spill(const char* p, std::size_t n) {
  while (n > 0) {
    const std::size_t k = std::min(n, con_cap_ - con_len_);
    std::memcpy(con_chunk_ + con_len_, p, k);
    con_len_ += k;
    p += k;
    n -= k;
    if (con_len_ == con_cap_) con_flush();
  }
}

void Crew::con_flush() {
  if (con_len_ == 0) return;
  push(Op{OpKind::con, Eat::go_on, con_chunk_, con_len_, 0, &con_done_chunks_, 0});
  con_chunk_ = next_chunk(con_chunks_.get(), con_made_, con_done_chunks_);
  con_len_ = 0;
  con_cap_ = CHUNK;
}

void Crew::sequence(const Context& ctx) {
  Context& c = const_cast<Context&>(ctx);  // read only: its definition and settings
  Eat e = Eat::go_on;
  for (int64_t k = 0;; ++k) {
    Helper::wait([&] { return issued_ > k || seq_quit_; }, std::chrono::microseconds(20), true);
    if (seq_quit_) return;
    const Part& part = parts_[static_cast<std::size_t>(k % ring_)];
    if (part.rest) {
      e = Eat::rest;
      break;
    }
    e = eat_part(c, k);
    if (e != Eat::go_on) break;
    Block& b = blocks_[static_cast<std::size_t>(part.block)];
    const End end = part.end;
    if (b.last_part == k) b.busy = false;
    eaten_ = k + 1;
    if (end != End::more) {
      e = !final_seen_ && stop_requested ? Eat::interrupted : Eat::ok;
      break;
    }
  }
  con_flush();
  push(Op{OpKind::end, e, nullptr, 0, 0, nullptr, 0});
}

bool Crew::do_op(Context& ctx, const Op& op, Eat& e) {
  TextWriter& q8 = ctx.out_fp;
  // After a failed Q8 write, the console goes on to the end of its unit.
  const bool failed = q8.failed();
  switch (op.kind) {
    case OpKind::con:
      if (op.n > 0) {
        std::size_t n = op.n;
        if (checked_) n = con_done_ < q8_limit_ ? std::min<uint64_t>(n, q8_limit_ - con_done_) : 0;
        if (n > 0) ctx.con.write_bulk(op.p, n);
        con_done_ += op.n;
      }
      break;
    case OpKind::q8:
      if (!failed) q8.write_block(op.p, op.n, op.inner);
      break;
    case OpKind::check:
      if (failed && !checked_) {
        checked_ = true;
        q8_limit_ = op.limit;
      }
      break;
    case OpKind::end: e = op.end; break;
  }
  if (op.release != nullptr) ++*op.release;
  if (checked_ && con_done_ >= q8_limit_) {
    fatal_write(ctx);
    e = Eat::failed;
    return false;
  }
  return op.kind != OpKind::end;
}

Status Crew::convert(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted) {
  counter_ = &counter;
  n_ = &n;
  for (int i = -1; i < count_; ++i) {
    Helper& h = i < 0 ? *main_ : helper(i);
    h.ctx.run = ctx.run;
    h.ctx.form_plans = ctx.form_plans;
    h.labels.emplace(ctx.def);
    h.direct.emplace(h.ctx);
  }
  // The sequencer writes the pages, by way of the main thread, which reads
  // the text file and makes every write to the Q8 file and the console.
  // The console's blocks go on from what it holds.
  con_cap_ = CHUNK - std::min(CHUNK, ctx.con.pending());
  if (con_cap_ == 0) con_cap_ = CHUNK;
  by_ops_ = true;
  run_ctx_ = &ctx;
  go_ = true;
  int64_t issued = 0;
  bool all_out = false;
  Eat e = Eat::go_on;
  for (bool going = true; going;) {
    // Parts for the helpers, as far as the blocks and places allow; more
    // once the sequencer took more (it frees blocks and places first).
    const int64_t eaten = eaten_;
    while (!all_out && issued < eaten_ + ring_ && hand_out(ctx, issued)) {
      const Part& part = parts_[static_cast<std::size_t>(issued % ring_)];
      ++issued;
      issued_ = issued;
      if (part.rest) {
        all_out = true;
        break;
      }
    }
    if (read_all_ && current_ < 0) all_out = true;
    if (ops_out_ == ops_in_) {
      Helper::wait([&] { return ops_out_ != ops_in_ || (!all_out && eaten_ != eaten); },
                   std::chrono::microseconds(20), true);
      continue;
    }
    going = do_op(ctx, ops_[static_cast<std::size_t>(ops_out_ % OPS)], e);
    ++ops_out_;
  }
  seq_quit_ = true;
  if (seq_.joinable()) seq_.join();
  by_ops_ = false;
  if (!ctx.out_fp.failed()) {
    // What the sequencer's writer still holds goes on in the Q8 writer.
    if (chunk_len_ > 0) {
      std::memcpy(ctx.out_fp.reserve(chunk_len_), chunk_, chunk_len_);
      ctx.out_fp.commit(chunk_len_);
      ctx.out_fp.inner_lines(chunk_inner_);
    }
    chunk_inner_ = 0;
  }
  if (e == Eat::read_error) {
    // A read that a stop cut short ends the run as the stop does.
    if (stop_requested) {
      e = Eat::interrupted;
    } else {
      (void)unreadable(ctx);  // always failed
      e = Eat::failed;
    }
  }
  if (e == Eat::rest) {
    // The rest of the file, with no place to cut it: read and converted here.
    e = run_here(ctx, parts_[static_cast<std::size_t>((issued - 1) % ring_)]);
    if (e == Eat::go_on) e = !final_seen_ && stop_requested ? Eat::interrupted : Eat::ok;
  }
  stop_all();
  for (int i = 0; i < count_; ++i)
    if (helper(i).thread.joinable()) helper(i).thread.join();
  interrupted = e == Eat::interrupted;
  return e == Eat::ok ? Status::ok : Status::failed;
}

void CrewDeleter::operator()(Crew* c) const { delete c; }

bool crew_fits(const Context& ctx) {
  const ConvDef& def = ctx.def;
  // The units of rejected records go to a bad file from this thread only.
  if (ctx.bad != nullptr || ctx.con.terminal() || ctx.con.utf8() || !ctx.out_fp.is_open() ||
      ctx.out_fp.whole_pieces() || !ctx.txt_fp.is_open() || !ctx.fs.is_regular(ctx.txt_fp.handle()))
    return false;
  return !def.sw.dam || (def.sw.lrl > 0 && def.sw.lrl <= 998);
}

CrewPtr make_crew(const Context& ctx, int helpers, std::size_t block) {
  if (helpers < 1 || block < 1 || block > (1 << 16)) return nullptr;
  if (helpers > MOST_HELPERS) helpers = MOST_HELPERS;
  // Without the memory or the threads, the run goes on without helpers.
  try {
    CrewPtr crew(new Crew(ctx, helpers, block));
    if (crew->start()) return crew;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

int crew_size() {
  // Asked for: so many, wherever the run is (tests make helpers run on any
  // machine so).
  if (const char* s = std::getenv("LUMO_THREADS")) {
    const int n = std::atoi(s);
    return n < 0 ? 0 : n > MOST_HELPERS ? MOST_HELPERS : n;
  }
  // One usable CPU: a helper would only take turns with the main thread.
  if (usable_cpus() <= 1) return 0;
  return helper_threads_wanted();
}

Status convert_with_crew(Context& ctx, CounterLine& counter, Counts& n, bool& interrupted) {
  return ctx.crew->convert(ctx, counter, n, interrupted);
}

}  // namespace lumo
