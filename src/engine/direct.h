// The straight way of a plain single-line record: its items are cut and
// edited into the Q8 line itself, with no record state in between. Planned
// once for a definition; usable only where it gives the very bytes of the
// ordinary way (no CASEs, fields filled in item order).
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace lumo {

struct DirectPlan {
  explicit DirectPlan(const Context& ctx);
  bool usable = false;
  // Where each item goes.
  struct Step {
    int8_t field = -1;   // the field the item fills, -1 for none
    bool trim = false;   // its blanks are taken off
    bool raw = false;    // its text may hold any byte of the unit
    bool term1 = false;  // a terminator of one byte, term
    char term = 0;
    uint8_t lead_len = 0;  // bytes of its lead
  };
  Step step[MAX_ITEMS];
  char lead[MAX_ITEMS][80] = {};  // the empty fields before the item's and the opening quote
  int items = 0;
  int wic = 0;
  int bound = 0;  // most bytes of a line but for terminator items
  bool term_written = false;
  int tail_len = 0;  // the empty fields after the last item's
  char tail[80] = {};
  // Where no item ends at a terminator and the item buffer holds every
  // item's most, each item's place in the unit is known beforehand, and
  // one check of the unit's length stands for the checks of each item.
  bool placed = false;
  int end = 0;                 // the byte after the last item
  int16_t at[MAX_ITEMS] = {};  // where each item's bytes begin
};

// Writes the current unit as a Q8 line the straight way. False, with
// nothing changed, when the unit needs the ordinary way: a cut past its
// end, a failing edit, an item buffer that would overflow, a line that
// would not fit the writer's buffer, an item of a DAM record holding a NUL or
// a line feed (shown in a field or not).
bool write_direct(Context& ctx, const DirectPlan& plan);

}  // namespace lumo
