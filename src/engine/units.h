// The steps of one unit of the text file (a line, or a fixed-length record),
// shared by the conversion loop and by the converters that work on parts of
// the file beside it: the counts, the edit labels, the record selectors and
// the two record types.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/direct.h"
#include "engine/engine.h"
#include "platform/ansi.h"

namespace lumo {

struct Counts {
  int64_t read = 0;
  int64_t write = 0;
  int64_t error = 0;
};

// The edit labels at row 22, column 51, "[ RC_Edit:%2d ] len:%3d" and its
// kin, laid out once for the run: one for each selector, and the label of
// the single-line type.
class UnitLabels {
 public:
  explicit UnitLabels(const ConvDef& def);
  // The label of selector s, or with MAX_SELECTORS that of the single-line type.
  void show(Console& con, int s) const {
    if (con.regions_later()) {
      con.region_later(REGION_LABEL, s);
      return;
    }
    con.region_begin(REGION_LABEL);
    con.write(text_[s], static_cast<std::size_t>(len_[s]));
    con.region_end();
  }

 private:
  void lay(int s, const char* label, int index, int32_t min_len);

  char text_[MAX_SELECTORS + 1][64] = {};
  int len_[MAX_SELECTORS + 1] = {};
};

// Where a record of the multi-line type stands.
struct MultiState {
  int64_t rel_line = 0;
  bool record_valid = true;
  bool record_pending = false;
  // The unit starts a record whose label was shown, and whose record before
  // was written, already (by whoever converted the part of the file before).
  bool head_done = false;
};

// Makes the lrl bytes of a fixed-length record at unit the unit the
// conversion reads: a line feed and a NUL behind them. Returns the length
// of its text, which ends at its first NUL byte.
inline int end_record_unit(char* unit, int lrl) {
  const auto l = static_cast<std::size_t>(lrl);
  unit[l] = '\n';
  unit[l + 1] = '\0';
  return static_cast<int>(std::strlen(unit));
}

// Writes the assembled record and counts it as written or as an error.
void count_written(Context& ctx, Counts& n);

// Reports a Q8 write that failed.
void fatal_write(Context& ctx);

// A unit that cannot be read whole; a read that a stop cut short is no
// fault of the file and is not reported. Always failed.
Status unreadable(Context& ctx);

// Whether an RC selector takes the unit whose text (up to its first NUL) is
// text_len bytes at unit: its match stands at its column.
bool rc_match(const char* unit, int text_len, const RecSel& sel);

// A unit of the multi-line type; failed on a fatal failure.
Status handle_multi(Context& ctx, Counts& n, MultiState& st, const UnitLabels& labels);

// A unit of the single-line type; failed on a fatal failure.
Status handle_single(Context& ctx, Counts& n, const UnitLabels& labels, const DirectPlan& direct);

}  // namespace lumo
