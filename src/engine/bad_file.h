// The bad file of a run (option -e=): every unit of every record counted
// under Error, as the text file held it, so that the same definition reads
// the file back as the same units and rejects them again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "floor/context.h"
#include "floor/result.h"
#include "platform/files.h"

namespace lumo {

// The units of a record are held until its fate is known: when it is
// written they are dropped, when it is rejected they go out, and the units
// that still come for it go out as they come. A line goes out with the line
// end the file gave it (CR LF or LF, or none for the last line of a file
// that lacks it, or a piece of a long line), a DAM record as its lrl bytes.
class BadFile {
 public:
  // The units of one record held at most. A record whose units outgrow it
  // before its fate is known is not kept when it is rejected: nothing of it
  // goes out, and it is counted apart (too_long()).
  static constexpr std::size_t HOLD = 1 << 20;

  BadFile() {}  // the hold area is left untouched until units come
  BadFile(const BadFile&) = delete;
  BadFile& operator=(const BadFile&) = delete;

  // Made when missing, held under a lock for the run, and emptied, as the
  // Q8 file is.
  ExclusiveOpen open(FileSystem& fs, const char* path) { return out_.open_exclusive(fs, path); }

  // The unit just read: n bytes at p (at least 1; they stay there until
  // the next unit is read); crlf: its "\n" at the end stood for CR LF in
  // the file.
  void unit(const char* p, int n, bool crlf) {
    unit_ = p;
    unit_len_ = n;
    unit_crlf_ = crlf;
  }
  // The units kept from now on belong to a new record.
  void next_record() {
    held_ = 0;
    too_long_ = false;
    rejected_ = false;
  }
  // The current unit belongs to the record.
  void keep_unit();
  // The record is counted under Error (once).
  void reject();

  // Records that went out, and records rejected that were too long to keep.
  int64_t kept() const { return kept_; }
  int64_t too_long() const { return lost_; }
  // A write failed; or a stop ended a write that waited (what followed
  // was dropped).
  bool failed() const { return out_.failed(); }
  bool stopped() const { return out_.stopped(); }
  bool flush() { return out_.flush(); }
  bool close() { return out_.close(); }

 private:
  void put(const char* p, std::size_t n);
  // Puts the current unit at w as the file held it (room for unit_len_ + 1
  // bytes); returns its length.
  std::size_t copy_unit(char* w) const;

  TextWriter out_;
  const char* unit_ = nullptr;
  int unit_len_ = 0;
  bool unit_crlf_ = false;
  std::size_t held_ = 0;   // bytes of the record's units in hold_
  bool too_long_ = false;  // the record's units outgrew hold_
  bool rejected_ = false;  // the record is rejected: its units go out as they come
  int64_t kept_ = 0;
  int64_t lost_ = 0;
  char hold_[HOLD];
};

// Reports a write to the bad file that failed.
void fatal_bad_write(Context& ctx);

// The line at the end of a run that tells how many records went into the
// bad file (and how many were too long to keep).
void tell_bad_file(Context& ctx);

}  // namespace lumo
