// What the crew's threads hand each other: a part of the text file (units
// that begin where a conversion may begin), a slot that holds one part and
// what a helper made of it, and the conversion of a part, which a helper
// runs into its slot and the main thread runs straight to the console and
// the Q8 file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/direct.h"
#include "engine/engine.h"
#include "engine/units.h"
#include "platform/file_system.h"
#include "platform/signals.h"
#include "screen/monitor.h"

namespace lumo {

inline constexpr int MONITOR_ROWS = 11;  // items with a monitor row
inline constexpr uint32_t ALL_ROWS = (1u << MONITOR_ROWS) - 1;

// What follows the bytes of a part.
enum class End : uint8_t {
  more,     // another part, which begins a record
  eof,      // the end of the text (the file's end, or a Ctrl-Z)
  error,    // a read error
  stopped,  // a stop cut the read short
};

// Units of the text file, in memory: lines that begin at a line start, or
// whole records; of multi-line records, from a unit that begins a record
// (but for the first part of the file).
struct Part {
  int64_t number = 0;  // the parts before it
  const char* data = nullptr;
  std::size_t len = 0;
  int64_t first_record = 0;  // DAM: the record at data
  End end = End::more;
  bool first = false;  // the start of the file: the state of a run's start
  // The rest of the file: data, then what the text file still holds, read
  // as it is converted (in the main thread, once the reading ended).
  bool rest = false;
};

// What a mark stands for.
enum MarkFlag : uint8_t {
  COUNTER = 1,     // a unit begins: it is counted and its counter line shown first
  END = 2,         // a unit ends: a Q8 write that failed is told here
  FATAL = 4,       // the run ends after it, failed; the fault is told
  READ_ERROR = 8,  // the next unit could not be read
  STOPPED = 16,    // a stop cut a read short
  FINAL = 32,      // the last record, written at the end of the text file
};

// One step of a part: where its console bytes and its Q8 bytes end in the
// slot, the room its record asked of the Q8 writer, its counts. A unit's
// counter line goes where the step before ended.
struct Mark {
  uint32_t con_end;
  uint32_t q8_end;
  uint32_t need;
  uint32_t inner;  // line feeds inside the step's record (a DAM item's)
  uint8_t flags;
  uint8_t written;
  uint8_t errors;
};

// How a helper's conversion of a part ended.
enum class Made : uint8_t {
  whole,          // the part is converted to its end
  short_of_room,  // the slot filled: it holds the part up to `taken`, which
                  // begins a part of its own
  over,           // a unit outgrew the slot: nothing of the slot counts
};

// A part and what a helper made of it. The reading fills in the part and
// hands the slot to a helper; the helper fills in the rest and hands it
// back; then the main thread reads it. Sizes are fixed: a unit that would
// run past them is never cut, the part stops before it (short_of_room) or
// the slot is given up (over).
struct Slot {
  static constexpr std::size_t MARKS = 8192;
  static constexpr std::size_t MARKS_SOFT = 4096;  // past these, stop where a part may begin
  static constexpr std::size_t Q8_CAP = 192 << 10;
  static constexpr std::size_t Q8_SOFT = 96 << 10;
  static constexpr std::size_t Q8_HARD = Q8_CAP - (64 << 10);  // room for any record
  static constexpr std::size_t CON_CAP = 384 << 10;
  static constexpr std::size_t CON_SOFT = 192 << 10;

  explicit Slot(std::size_t input)
      : in(new char[input]), mark(new Mark[MARKS]), q8(new char[Q8_CAP]), con(new char[CON_CAP]) {}

  // The reading's, while the slot is its own; then read by all.
  std::unique_ptr<char[]> in;  // the bytes the part lies in
  Part part;
  // The helper's, while it converts.
  Made made = Made::whole;
  std::size_t taken = 0;  // short_of_room: the bytes of the part converted
  int marks = 0;
  std::size_t q8_len = 0;
  std::size_t con_len = 0;
  bool con_over = false;  // a console write did not fit
  // A recording console's records: whether they show nothing but regions,
  // and where each region was written last in them.
  bool regions_only = false;
  Console::LatestRegions latest;
  // Its regions were drawn once, at its end, each with its latest content
  // (Console::set_regions_later); each step ends after those whose last
  // change came in it or before.
  bool later = false;
  uint32_t cut_rows = 0;  // the monitor rows whose item was ever cut, where it stopped
  // The bytes left before each unit's own for its counter line (none: 0),
  // as long as the writing's line was when the part began; the writing
  // lays the line there, or skips them and shows one of another length.
  uint32_t counter_room = 0;
  std::unique_ptr<Mark[]> mark;
  std::unique_ptr<char[]> q8;
  std::unique_ptr<char[]> con;
};

// A helper's console: into its slot.
class SlotConsole final : public ConsoleSink {
 public:
  bool write(const char* p, std::size_t n) override {
    if (n > Slot::CON_CAP - slot->con_len) {
      slot->con_over = true;
      return true;
    }
    std::memcpy(slot->con.get() + slot->con_len, p, n);
    slot->con_len += n;
    return true;
  }
  Slot* slot = nullptr;
};

// A context of its own for converting parts, with the definition of the
// run: a helper's, whose console writes into its slot, or the main
// thread's, whose console is the run's.
struct Converter {
  Converter(Console& con, const Context& main) : ctx(con, main.fs, main.def) { ctx.run = main.run; }
  // Before the conversion: what the run compiled for it.
  void prepare(const Context& main) {
    ctx.run = main.run;
    ctx.form_plans = main.form_plans;
    labels.emplace(main.def);
    direct.emplace(ctx);
  }
  Context ctx;
  std::optional<UnitLabels> labels;
  std::optional<DirectPlan> direct;
  std::optional<ItemMonitor> monitor;
};

// A part's bytes as a file for a text reader: after them the end the part
// had, or for the rest of the file the text file itself.
class PartFile final : public FileSystem {
 public:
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
  // The bytes of the part handed to the reader.
  std::size_t given() const { return pos_; }

 private:
  const Part& part_;
  FileSystem* rest_fs_;
  FileHandle rest_h_;
  std::size_t pos_ = 0;
};

// The units of a part of lines, as the text reader gives them.
struct LineSource {
  TextReader& reader;
  const PartFile& file;
  bool line_start = true;  // the next unit begins a line
  // 1 with a unit in line_buf, 0 at the part's end, -1 on a read error.
  int next(Context& ctx) {
    int text_len = 0;
    const int n = reader.read_line(ctx.line_buf, 1000, &text_len);
    if (n <= 0) return n;
    ctx.line_len = text_len;
    line_start = ctx.line_buf[n - 1] == '\n';
    return 1;
  }
  // Where the next unit begins in the part.
  std::size_t offset() const { return file.given() - reader.buffered(); }
};

// A part of whole records in memory; a read error after them.
struct RecordSource {
  const char* data;
  int64_t count;
  int lrl;
  bool error_after;
  int64_t i = 0;
  bool line_start = true;
  int next(Context& ctx) {
    if (i == count) return error_after ? -1 : 0;
    const auto l = static_cast<std::size_t>(lrl);
    std::memcpy(ctx.line_buf, data + static_cast<std::size_t>(i) * l, l);
    ++i;
    ctx.line_len = end_record_unit(ctx.line_buf, lrl);
    return 1;
  }
  std::size_t offset() const { return static_cast<std::size_t>(i) * static_cast<std::size_t>(lrl); }
};

// The records from one on, read from the file as the conversion loop does.
struct FileRecordSource {
  RecordReader& reader;
  int64_t next_record;
  int64_t fsiz;
  int lrl;
  bool line_start = true;
  int next(Context& ctx) {
    if (next_record >= fsiz) return 0;
    const int64_t off = static_cast<int64_t>(lrl) * next_record;
    if (reader.read_at(off, ctx.line_buf, lrl) != lrl) return -1;
    ++next_record;
    ctx.line_len = end_record_unit(ctx.line_buf, lrl);
    return 1;
  }
  std::size_t offset() const { return 0; }
};

// Converts the units of part with cv, step by step into out, which says
// how each step goes on:
//   out.unit_begins()      a unit was read: false ends the conversion (a
//                          stop); its counter line goes here
//   out.final_begins()     the same before the last record at the end of
//                          the text
//   out.step(flags, before, after, q8_before)
//                          a step ended (a Mark's flags): false ends it
//   out.roomy()            whether the slot has room for more before the
//                          next unit; without it, the part stops before
//                          the next unit at which a part may begin
//   out.stop_at(offset)    ... there: the rest begins a part of its own
//   out.finish()           the part is converted to its end
template <class Out, class Source>
void convert_units(Converter& cv, const Part& part, Source& src, Out& out) {
  Context& ctx = cv.ctx;
  const ConvDef& def = ctx.def;
  const bool multi = def.sw.multi != 0;
  Counts n;
  MultiState st;
  // The first unit of a later part of multi-line records begins a record:
  // its counter line, its label and the record before it came with the end
  // of the part before.
  bool counted = !part.first && multi;
  st.head_done = counted;
  // The part ends before a unit that begins a record: what that unit does
  // before it cuts a byte belongs to the record before, which ends here.
  auto end_before_record = [&](const Counts& before, std::size_t q8_before) {
    if (!out.unit_begins()) return false;
    if (ctx.run.show_screen) cv.labels->show(ctx.con, 0);
    if (st.record_pending && st.record_valid)
      count_written(ctx, n);
    else if (st.record_pending)
      reset_record(ctx);
    return out.step(COUNTER, before, n, q8_before);
  };
  for (;;) {
    const bool roomy = out.roomy();
    const Counts before = n;
    const std::size_t q8_before = ctx.out_fp.size();
    const bool line_start = src.line_start;
    const std::size_t offset = src.offset();
    const int got = src.next(ctx);
    if (got > 0 && !roomy && line_start) {
      // Short of room: a unit where a part may begin ends this one.
      if (!multi) {
        out.stop_at(offset);
        return;
      }
      if ((!part.first || st.record_pending) &&
          rc_match(ctx.line_buf, ctx.line_len, def.rec_sel[0])) {
        // It begins a record, as the unit after a part's end does.
        if (end_before_record(before, q8_before)) out.stop_at(offset);
        return;
      }
    }
    if (got > 0 && !counted && !out.unit_begins()) return;
    if (got < 0) {
      out.step(READ_ERROR, before, n, q8_before);
      return;
    }
    if (got == 0) break;
    if (st.rel_line > 0) ++st.rel_line;
    ctx.scan_pos = 0;
    const Status r = multi ? handle_multi(ctx, n, st, cv.labels.value())
                           : handle_single(ctx, n, cv.labels.value(), cv.direct.value());
    uint8_t flags = END;
    if (!counted) flags |= COUNTER;
    if (r != Status::ok) flags |= FATAL;
    counted = false;
    if (!out.step(flags, before, n, q8_before) || r != Status::ok) return;
  }
  const Counts before = n;
  const std::size_t q8_before = ctx.out_fp.size();
  const End end = part.rest ? (stop_requested ? End::stopped : End::eof) : part.end;
  if (end == End::stopped) {
    out.step(STOPPED, before, n, q8_before);
    return;
  }
  if (end == End::more && multi) {
    // The next part begins with a record.
    if (!end_before_record(before, q8_before)) return;
  } else if (end == End::eof && multi && st.record_pending && st.record_valid) {
    if (!out.final_begins()) return;
    count_written(ctx, n);
    if (!out.step(FINAL, before, n, q8_before)) return;
  }
  out.finish();
}

// The monitor rows whose item was ever cut, as cv stands.
inline uint32_t cut_rows(const Converter& cv) {
  uint32_t rows = 0;
  for (int ip = 0; ip < MONITOR_ROWS; ++ip)
    if (cv.ctx.rec.item[ip].out >= 0) rows |= 1u << ip;
  return rows;
}

// Converts part with cv into out (see convert_units). rows: the monitor
// rows taken as cut before it. rest_fs, rest_h: the text file, for the rest
// of it.
template <class Out>
void convert_part(Converter& cv, const Part& part, uint32_t rows, FileSystem& rest_fs,
                  FileHandle rest_h, Out& out) {
  Context& ctx = cv.ctx;
  const ConvDef& def = ctx.def;
  for (int ip = 0; ip < MAX_ITEMS; ++ip) ctx.rec.item[ip] = ItemText{};
  ctx.rec.touched = (1u << 26) - 1;
  reset_record(ctx);
  if (ctx.run.show_screen) {
    for (int ip = 0; ip < MONITOR_ROWS; ++ip)
      if ((rows >> ip & 1) != 0) ctx.rec.item[ip].out = 0;
    cv.monitor.emplace(ctx);
    ctx.monitor = &*cv.monitor;
  }
  if (!def.sw.dam) {
    PartFile file(part, part.rest ? &rest_fs : nullptr, rest_h);
    ctx.txt_fp.open(file, "");
    LineSource src{ctx.txt_fp, file};
    convert_units(cv, part, src, out);
    ctx.txt_fp.close();
  } else if (part.rest) {
    ctx.dam_fp.attach(rest_fs, rest_h);
    FileRecordSource src{ctx.dam_fp, part.first_record, ctx.run.fsiz, def.sw.lrl};
    convert_units(cv, part, src, out);
    ctx.dam_fp.close();
  } else {
    const auto records = static_cast<int64_t>(part.len / static_cast<std::size_t>(def.sw.lrl));
    RecordSource src{part.data, records, def.sw.lrl, part.end == End::error};
    convert_units(cv, part, src, out);
  }
  ctx.monitor = nullptr;
}

}  // namespace lumo
