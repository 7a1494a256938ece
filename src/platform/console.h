// Console output: every text the tool shows goes to standard output through
// one buffer, as the bytes given (messages are Shift JIS already). A "\n"
// stays a single line feed. Nothing is ever written to the error stream.
//
// On a UTF-8 terminal the console can translate instead: Shift JIS text to
// UTF-8, the default frame characters to box-drawing characters that keep
// their two columns, and the cursor sequences to the terminal's own; bytes
// that are no Shift JIS show as U+FFFD. File names, which come from the
// command line in the terminal's own encoding, go out as they are
// (write_raw).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/console_sink.h"

namespace lumo {

class Console {
 public:
  // Writes to sink (standard_output(), or a capture in tests).
  explicit Console(ConsoleSink& sink) : sink_(sink) {}
  ~Console() { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Translate Shift JIS text to UTF-8 from now on.
  void set_utf8(bool on) {
    settle();
    utf8_ = on;
    slow_ = utf8_ || terminal_;
  }
  bool utf8() const { return utf8_; }
  // A console that someone watches (a terminal). It is flushed whenever the
  // converter would wait for input; the screen parts that change with every
  // unit (regions, below) are drawn at most about 30 times a second; and
  // bytes that come from the data never reach it as control bytes.
  void set_terminal(bool on) {
    settle();
    terminal_ = on;
    slow_ = utf8_ || terminal_;
  }
  bool terminal() const { return terminal_; }
  // Colour sequences ("\033[NNm", written through ansi.h) go out only
  // while colours are on, as they are at first.
  void set_colors(bool on) { colors_ = on; }
  bool colors() const { return colors_; }
  // On a translated terminal the colour the tool calls white is the
  // terminal's own foreground, and the run ends with every attribute reset,
  // so that text and prompt keep the user's colours on any background.
  bool default_white() const { return terminal_ && utf8_; }

  // Much at once, that goes out in the blocks that writing it piece by
  // piece would make (a pipe's reader gets them as full as ever); whole
  // blocks go out straight from p.
  void write_bulk(const char* p, std::size_t n);
  // Bytes that stay where they are, unchanged, until they went out or
  // settle() is called: where the sink takes pieces (and no slow way is
  // taken), they go out from there with the bytes around them, in blocks
  // as full as the buffer's, and are not copied. Elsewhere as write_bulk.
  void write_held(const char* p, std::size_t n);
  static constexpr std::size_t HELD_LEAST = 256;  // held bytes fewer than these are copied
  // Whether bytes of write_held() are still waiting to go out.
  bool holds() const { return held_; }
  // How often all held bytes went out or were copied: once this moved on,
  // no byte held before is read from where it lay.
  uint64_t releases() const { return releases_; }
  // Copies whatever write_held() bytes wait into the buffer: their place
  // may then change.
  void settle() {
    if (held_) settle_pieces();
  }
  [[gnu::always_inline]] void write(const char* p, std::size_t n) {
    if (slow_) {
      write_slow(p, n, OWN);
      return;
    }
    if (held_) {
      write_beside_held(p, n);
      return;
    }
    if (n > sizeof buf_ - len_) {
      spill(p, n);
      return;
    }
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
  }
  void puts(const char* s);
  void put(char c) {
    if (slow_) {
      write_slow(&c, 1, OWN);
      return;
    }
    if (held_) {
      write_beside_held(&c, 1);
      return;
    }
    if (len_ == sizeof buf_) flush_buffer();
    buf_[len_++] = c;
  }
  // Text that comes from the data (item texts, echoed lines). On a terminal
  // its control bytes (0x00-0x1f, 0x7f) show as a visible replacement:
  // U+FFFD when translating, '?' otherwise. Elsewhere it is written as is.
  void write_data(const char* p, std::size_t n) {
    if (slow_)
      write_slow(p, n, DATA);
    else
      write(p, n);
  }
  // The same for an echoed line: a line feed that ends it stays one.
  void write_data_line(const char* p, std::size_t n);
  // Bytes that are no Shift JIS text (file names): never translated, and on
  // a terminal shown without their control bytes, as data.
  void write_raw(const char* p, std::size_t n) {
    if (slow_)
      write_slow(p, n, RAW);
    else
      write(p, n);
  }
  void puts_raw(const char* s) { write_raw(s, std::strlen(s)); }
  // Hides or shows the cursor.
  void cursor_hidden(bool hidden);
  // v in decimal, right-aligned in at least `width` columns ("%5d").
  void put_int(int64_t v, int width = 0);
  // Writes fmt with its first "%d" replaced by a and its second by b.
  void put_ints(const char* fmt, int64_t a, int64_t b);

  // Regions: the parts of the screen that are drawn anew for every unit (the
  // counter line, the edit label, the monitor rows). Everything written
  // between region_begin and region_end is the region's whole new content,
  // and each write covers the screen cells of the write before. On a
  // terminal only the latest content of each region is kept, and the
  // changed regions are drawn at most about 30 times a second, in the order
  // in which they changed, and always before anything else is written and
  // at every flush: so the finished screen is the one that drawing every
  // content would leave. Elsewhere the writes go out as they come.
  static constexpr int REGIONS = 4;
  static constexpr std::size_t REGION_BYTES = 1024;  // what one region holds
  void region_begin(int slot) {
    if (terminal_) begin_capture(slot);
  }
  void region_end() {
    if (region_ >= 0) end_capture();
  }
  // In the region being written: its n bytes from byte `at` on are data
  // (as if written with write_data). Elsewhere nothing.
  void region_data(std::size_t at, std::size_t n) {
    if (region_ >= 0) mark_data(at, n);
  }
  // Draws every region's latest content again, in the order in which they
  // changed (after the terminal may have dropped queued output).
  void redraw_regions();

  // The bytes buffered and not yet handed to the sink, and how many the
  // buffer holds before they go out.
  std::size_t pending() const { return held_ ? held_len_ : len_; }
  static constexpr std::size_t BUFFER = 1 << 16;
  // Own bytes laid straight into the buffer, where no slow way is taken
  // and nothing is held: they go at tail(), up to room() of them, and
  // laid(n) counts n in. next_buffer() sends the buffer, as a write that
  // does not fit would before its bytes.
  char* tail() { return buf_ + len_; }
  std::size_t room() const { return sizeof buf_ - len_; }
  void laid(std::size_t n) { len_ += n; }
  void next_buffer() { flush_buffer(); }

  // Writes what is buffered, after the regions that changed. A console that
  // cannot be written (a closed standard output, a broken pipe) is only a
  // display: its failures are dropped and the run goes on.
  void flush();

  // Recording: from now on this console tells the modes of `like` (its
  // terminal, translation and colours) and, where those would take the slow
  // way, keeps every call that shows something (each write with its kind,
  // each region's begin, data and end) as a record in its output, for
  // replay() on the console `like` to make later: that console then does
  // just what it would have done had the calls been made on it. Where
  // `like` takes no slow way, the bytes go out as they are.
  void record_like(const Console& like);
  // Whether writes take the slow way (a terminal, or translation): then a
  // console recording like this one gives records, for replay().
  bool slow_way() const { return slow_; }
  // Makes the calls of the n bytes of whole records at p on this console.
  void replay(const char* p, std::size_t n);
  // Where in the n bytes of records at p each region was written last: the
  // records from its last begin to its end, at at[s] up to end[s] (end[s]
  // 0 for a region not written). False when the records hold anything but
  // whole regions: a region's content depends on nothing written before
  // it, so replaying only each region's last content, in the order of
  // those, leaves every region as replaying all of them would.
  struct LatestRegions {
    std::size_t at[REGIONS] = {};
    std::size_t end[REGIONS] = {};
  };
  static bool latest_regions(const char* p, std::size_t n, LatestRegions& out);
  // Recording: the records from here on (nothing is buffered) count their
  // bytes from 0, for latest().
  void restart_records();
  // Of the records since then, what latest_regions() would tell of them.
  bool latest(LatestRegions& out) const {
    out = latest_;
    return !outside_;
  }
  // Regions later: a recording console on a terminal, where only each
  // region's latest content counts, may leave the regions to be drawn at
  // the end. Their writers then draw nothing, but tell here that the region
  // changed, with a number of their own; and the steps of the conversion
  // are counted (step_done), so that each region's last change is known
  // by its step. Off again with set_regions_later(false) or
  // restart_records().
  struct LaterRegion {
    uint32_t order = 0;  // 0: unchanged; else the changes up to its last one
    uint32_t step = 0;   // the steps done before its last change
    int arg = 0;         // its writer's number
  };
  void set_regions_later(bool on) { later_ = on && recording_ && terminal_; }
  bool regions_later() const { return later_; }
  void region_later(int slot, int arg) {
    if (slot < 0 || slot >= REGIONS) return;
    later_region_[slot] = LaterRegion{++later_order_, later_step_, arg};
  }
  void step_done() { ++later_step_; }
  // Whether anything was shown outside a region since restart_records().
  bool shown_outside() const { return outside_; }
  const LaterRegion& later_region(int slot) const { return later_region_[slot]; }

 private:
  // What a piece of output is: the tool's own text, data (Shift JIS text
  // from the files), raw data (never translated), or a region's content
  // drawn again (its data's control bytes were marked with 0x7f).
  enum Kind { OWN, DATA, RAW, REPLAY };
  // The records of a recording console: a write of a kind (OWN, DATA or
  // RAW, its length and bytes after it), a region's begin (its number), end
  // and data (where and how long).
  enum Record : char { REC_WRITE = 'w', REC_BEGIN = 'b', REC_END = 'e', REC_DATA = 'd' };
  void record(Record r, uint32_t a, uint32_t b, const char* p);
  // The record whose head stands at byte `at` of the n bytes at p: false
  // when no whole head is left. next: where the record after it begins.
  struct RecordAt {
    char r;
    uint32_t a, b;
    std::size_t next;
  };
  static bool record_at(const char* p, std::size_t n, std::size_t at, RecordAt& rec);
  void write_slow(const char* p, std::size_t n, Kind kind);
  void emit(const char* p, std::size_t n, Kind kind);
  void begin_capture(int slot);
  void end_capture();
  void mark_data(std::size_t at, std::size_t n);
  struct Region;
  void add_span(Region& r, std::size_t at, std::size_t n, Kind kind);
  void draw_regions();
  void spill(const char* p, std::size_t n);
  // While bytes are held: the own bytes at p go into the buffer, a piece
  // of the output after those before.
  void write_beside_held(const char* p, std::size_t n);
  // The piece p, n after those waiting; all of them go out once they fill
  // a buffer.
  void add_piece(const char* p, std::size_t n);
  void send_pieces();
  void settle_pieces();
  // Writes what is buffered, and nothing else.
  void flush_buffer();
  // Hands n bytes to the sink.
  void send(const char* p, std::size_t n);
  void append(const char* p, std::size_t n);
  void translate(const char* p, std::size_t n, Kind kind);

  // A region's content: its bytes, and where data stands in them (shown
  // without control bytes only when drawn; beyond SPANS pieces of data, the
  // control bytes are marked with 0x7f as they come).
  static constexpr int SPANS = 16;
  struct Span {
    uint16_t at;
    uint16_t len;
    Kind kind;
  };
  struct Region {
    uint32_t stamp = 0;  // when it last changed
    uint16_t len = 0;
    bool used = false;
    int spans = 0;
    Span span[SPANS];
    char bytes[REGION_BYTES];
  };

  ConsoleSink& sink_;
  bool broken_ = false;
  bool utf8_ = false;
  bool terminal_ = false;
  bool colors_ = true;
  bool slow_ = false;  // utf8_ or terminal_: every write takes write_slow
  bool recording_ = false;
  int lead_ = -1;       // a Shift JIS lead byte waiting for its second byte
  int region_ = -1;     // the region being written, -1 for none
  uint32_t dirty_ = 0;  // bit s: region s changed since it was last drawn
  uint32_t stamp_ = 0;
  int ends_ = 0;  // regions ended since the clock was last read
  int64_t last_draw_ns_ = 0;
  std::size_t len_ = 0;
  Region regions_[REGIONS];
  // Recording: the bytes handed to the sink since restart_records(), where
  // the region being written began, whether anything was shown outside a
  // region, and where each region was written last.
  std::size_t sent_ = 0;
  std::size_t group_at_ = 0;
  bool outside_ = false;
  LatestRegions latest_;
  bool later_ = false;
  uint32_t later_order_ = 0;
  uint32_t later_step_ = 0;
  LaterRegion later_region_[REGIONS];
  // Held bytes, while held_: the output waiting is these pieces in their
  // order, the held bytes where they lie and the buffer's bytes among them
  // (all of them, in the buffer's order); held_len_ bytes in all, fewer
  // than the buffer holds.
  static constexpr int PIECES = 1024;
  // Own bytes join the piece before them, so held pieces (of HELD_LEAST
  // bytes at least) and own ones take turns: the pieces that fill a buffer
  // never fill the array.
  static_assert(PIECES > 2 * (BUFFER / HELD_LEAST) + 1);
  bool held_ = false;
  uint64_t releases_ = 0;
  int pieces_ = 0;
  bool own_last_ = false;  // the last piece lies in the buffer
  std::size_t held_len_ = 0;
  ConsolePiece piece_[PIECES];
  char buf_[BUFFER];
};

// Formats v in decimal into p (at least 21 bytes, of which those past the
// text may be written over); returns the length.
int format_int(char* p, int64_t v);
// The same, a digit pair at a time: what format_int does where words are
// not stored lowest byte first.
int format_int_by_pairs(char* p, int64_t v);

}  // namespace lumo
