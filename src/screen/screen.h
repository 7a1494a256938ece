// The conversion screen: the settings of the definition in an upper box, and
// the item monitor rows of the last written record in a lower box.
#pragma once

#include "shell/context.h"

namespace lumo {

// Draws the whole screen once, before the first unit is read.
void draw_screen(Context& ctx);

// Shows the monitor row of item ip at screen row ip + 10; nothing for an
// index at or beyond item_count.
void show_item(Context& ctx, int ip);

// The 76 bytes of item ip's monitor row into row (at least 80 bytes).
void build_item_row(const Context& ctx, int ip, char* row);

}  // namespace lumo
