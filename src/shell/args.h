// The command line: options and file names into the run settings, and the
// usage screen.
#pragma once

#include "floor/context.h"
#include "floor/result.h"

namespace lumo {

// Reads the command line into ctx.run. Failed on a fault (its message
// printed) or when there is no argument at all.
Status parse_args(Context& ctx, int argc, char** argv);

// Puts name into field (26 bytes) with the default extension ext: appended
// when the name has no '.', put in place of what follows the first '.' when
// replace is set. Failed (with its message) when the result would not fit.
Status add_ext(Context& ctx, char* field, const char* name, const char* ext, bool replace);

void print_usage(Console& con);

}  // namespace lumo
