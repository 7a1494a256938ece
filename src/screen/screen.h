// The conversion screen: the settings of the definition in an upper box, and
// the item monitor rows of the last written record in a lower box.
#pragma once

#include "floor/context.h"
#include "screen/monitor.h"

namespace lumo {

// Draws the whole screen once, before the first unit is read.
void draw_screen(Context& ctx);

}  // namespace lumo
