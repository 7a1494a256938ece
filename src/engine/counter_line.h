// The Read/Write/Error counter line, printed for every unit. It is kept as
// a ready line whose digits are updated in place: Read grows by one per unit
// and the other two change seldom, so a unit costs a few byte stores and one
// copy into the console buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/console.h"

namespace lumo {

class CounterLine {
 public:
  // prefix and suffix (kept as copies) stand around
  // "Read:%5d ][ Write:%5d ][ Error:%5d".
  CounterLine(const char* prefix, const char* suffix) {
    keep(prefix_, sizeof prefix_, prefix);
    keep(suffix_, sizeof suffix_, suffix);
    rebuild();
  }

  void show(Console& con, int64_t read, int64_t write, int64_t error) {
    con.write(buf_, lay(read, write, error));
  }
  // Lays the line out for the counts, without showing it: its length, and
  // its bytes at text().
  std::size_t lay(int64_t read, int64_t write, int64_t error) {
    // Most units add one to Read and to one of the others, or to Read
    // alone, and end no count in a 9.
    if (bump(0, read) && bump(1, write) && bump(2, error)) return static_cast<std::size_t>(len_);
    set(0, read);
    set(1, write);
    set(2, error);
    return static_cast<std::size_t>(len_);
  }
  const char* text() const { return buf_; }
  // The length of the line as last laid out.
  std::size_t length() const { return static_cast<std::size_t>(len_); }
  static constexpr std::size_t MOST = 160;  // the longest line

  // A run of lines laid out in the caller's registers: a copy of the line
  // (up to 128 bytes), its length, and each count's last digit with its
  // place. The copy's bytes change only where a count carries: each line is
  // the copy with the last digits stored over it (a line whose bytes were
  // stored one by one and read right after would wait for the stores). The
  // run stands for the line while it lasts; run_ends() gives it back with
  // the counts it shows.
  struct Run {
    char line[128];
    int len;
    int start[3];  // where each count's digits begin
    int at[3];     // ... and where its last digit stands
    char last[3];
  };
  // False where the line is longer than 128 bytes. shown: the counts the
  // line shows.
  bool run_begins(Run& r, int64_t shown[3]) const {
    if (len_ > 128) return false;
    std::memcpy(r.line, buf_, 128);
    r.len = len_;
    for (int i = 0; i < 3; ++i) {
      r.start[i] = start_[i];
      r.at[i] = start_[i] + width_[i] - 1;
      r.last[i] = buf_[r.at[i]];
      shown[i] = val_[i];
    }
    return true;
  }
  // Adds one to count i of the run's line: false where it needs another
  // column (then nothing changed). A carry goes into the copy itself.
  [[gnu::always_inline]] static bool run_bump(Run& r, int i) {
    if (r.last[i] >= '0' && r.last[i] < '9') {
      ++r.last[i];
      return true;
    }
    return run_carry(r, i);
  }
  // The run's line into dst: its length in bytes, no more.
  [[gnu::always_inline]] static void run_store(const Run& r, char* dst) {
    copy_short(dst, r.line, static_cast<std::size_t>(r.len));
    for (int i = 0; i < 3; ++i) dst[r.at[i]] = r.last[i];
  }
  void run_ends(const Run& r, const int64_t shown[3]) {
    run_store(r, buf_);
    for (int i = 0; i < 3; ++i) val_[i] = shown[i];
  }
  // A run's last digits and their places, apart from its copy: a caller
  // that keeps them as a local keeps them in registers, where no byte laid
  // into a buffer can change them. bump() and after_unit() carry in the
  // copy itself.
  struct Digits {
    int at[3] = {};
    char last[3] = {};
    Digits() = default;
    explicit Digits(const Run& r) {
      for (int i = 0; i < 3; ++i) {
        at[i] = r.at[i];
        last[i] = r.last[i];
      }
    }
    // The digits back into the run, for run_ends().
    void save(Run& r) const {
      for (int i = 0; i < 3; ++i) r.last[i] = last[i];
    }
    // Count k up by one; false where it needs another column (then nothing
    // changed).
    [[gnu::always_inline]] bool bump(Run& r, int k) {
      if (last[k] >= '0' && last[k] < '9') {
        ++last[k];
        return true;
      }
      r.last[k] = last[k];
      if (!run_bump(r, k)) return false;
      last[k] = r.last[k];
      return true;
    }
    // After a unit that wrote `written` records and found `errors` errors
    // (each 0 or 1), the line of the counts of its end: 0, or where Write
    // (1) or Error (2) needs another column, which one (the line then shows
    // that count and those after it as they were).
    [[gnu::always_inline]] int after_unit(Run& r, int written, int errors) {
      if (written != 0 && !bump(r, 1)) return 1;
      if (errors != 0 && !bump(r, 2)) return 2;
      return 0;
    }
    // The run's line into dst: n bytes (its length), the digits over them.
    [[gnu::always_inline]] void store(char* dst, const Run& r, std::size_t n) const {
      copy_short(dst, r.line, n);
      dst[at[0]] = last[0];
      dst[at[1]] = last[1];
      dst[at[2]] = last[2];
    }
  };
  // n bytes from src to dst: where n is 16 to 128 (a counter line is 32 to
  // 128 bytes long), in two copies of a fixed size that may overlap.
  [[gnu::always_inline]] static void copy_exact(char* dst, const char* src, std::size_t n) {
    if (n > 128)
      std::memcpy(dst, src, n);
    else
      copy_short(dst, src, n);
  }
  // copy_exact of at most 128 bytes.
  [[gnu::always_inline]] static void copy_short(char* dst, const char* src, std::size_t n) {
    if (n > 64) {
      std::memcpy(dst, src, 64);
      std::memcpy(dst + n - 64, src + n - 64, 64);
    } else if (n >= 32) {
      std::memcpy(dst, src, 32);
      std::memcpy(dst + n - 32, src + n - 32, 32);
    } else if (n >= 16) {
      std::memcpy(dst, src, 16);
      std::memcpy(dst + n - 16, src + n - 16, 16);
    } else {
      std::memcpy(dst, src, n);
    }
  }

 private:
  // run_bump where the last digit is a 9.
  static bool run_carry(Run& r, int i) {
    if (r.last[i] != '9') return false;
    char* const f = r.line + r.start[i];
    for (int p = r.at[i] - r.start[i] - 1; p >= 0; --p) {
      if (f[p] == '9') continue;
      if (f[p] != ' ' && (f[p] < '0' || f[p] > '8')) return false;
      // The digits after it turn to 0s, it grows by one.
      f[p] = f[p] == ' ' ? '1' : static_cast<char>(f[p] + 1);
      for (int q = p + 1; q < r.at[i] - r.start[i]; ++q) f[q] = '0';
      r.last[i] = '0';
      return true;
    }
    return false;
  }

  // s, as much as fits, into dst (cap bytes), with its NUL.
  static void keep(char* dst, std::size_t cap, const char* s) {
    std::size_t n = std::strlen(s);
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, s, n);
    dst[n] = '\0';
  }

  // Field i to v, which is its value or one more: true when done, with at
  // most its last digit changed.
  [[gnu::always_inline]] bool bump(int i, int64_t v) {
    if (v == val_[i]) return true;
    if (v != val_[i] + 1 || v <= 0) return false;
    char& last = buf_[start_[i] + width_[i] - 1];
    if (last < '0' || last >= '9') return false;
    ++last;
    val_[i] = v;
    return true;
  }

  void set(int i, int64_t v) {
    if (v == val_[i]) return;
    if (v == val_[i] + 1 && v > 0) {
      // Mostly the last digit alone changes.
      char& last = buf_[start_[i] + width_[i] - 1];
      if (last >= '0' && last < '9') {
        ++last;
        val_[i] = v;
        return;
      }
      if (increment(i)) {
        val_[i] = v;
        return;
      }
    }
    val_[i] = v;
    char digits[24];
    const int n = format_int(digits, v);
    if (n > width_[i]) {
      rebuild();
      return;
    }
    char* f = buf_ + start_[i];
    std::memset(f, ' ', static_cast<std::size_t>(width_[i] - n));
    std::memcpy(f + width_[i] - n, digits, static_cast<std::size_t>(n));
  }

  // Adds one to the digits of field i; false when they need another column.
  bool increment(int i) {
    char* f = buf_ + start_[i];
    for (int p = width_[i] - 1; p >= 0; --p) {
      if (f[p] == '9') {
        f[p] = '0';
        continue;
      }
      if (f[p] == ' ') {
        f[p] = '1';
        return true;
      }
      ++f[p];
      return true;
    }
    return false;
  }

  void add(const char* s) {
    const std::size_t n = std::strlen(s);
    std::memcpy(buf_ + len_, s, n);
    len_ += static_cast<int>(n);
  }

  // Lays the whole line out anew from the values.
  void rebuild() {
    static const char* const labels[] = {"Read:", " ][ Write:", " ][ Error:"};
    len_ = 0;
    add(prefix_);
    for (int i = 0; i < 3; ++i) {
      add(labels[i]);
      char digits[24];
      const int n = format_int(digits, val_[i]);
      width_[i] = n > 5 ? n : 5;
      start_[i] = len_;
      std::memset(buf_ + len_, ' ', static_cast<std::size_t>(width_[i] - n));
      std::memcpy(buf_ + len_ + width_[i] - n, digits, static_cast<std::size_t>(n));
      len_ += width_[i];
    }
    add(suffix_);
  }

  char prefix_[48] = {};
  char suffix_[24] = {};
  char buf_[MOST];
  int len_ = 0;
  int start_[3] = {};
  int width_[3] = {};
  int64_t val_[3] = {};
};

}  // namespace lumo
