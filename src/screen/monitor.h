// The item monitor: one row for each of the first eleven items, with its
// definition and its text in the last written record.
#pragma once

#include "floor/context.h"

namespace lumo {

// Shows the monitor row of item ip at screen row ip + 10, column 3; nothing
// for an index at or beyond item_count.
void show_item(Context& ctx, int ip);

// Builds the 76-byte monitor row of item ip into row (at least 80 bytes) and
// terminates it with a NUL.
void build_item_row(const Context& ctx, int ip, char* row);

}  // namespace lumo
