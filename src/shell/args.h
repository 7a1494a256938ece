// The command line: options and file names into the run settings, and the
// usage screen.
#pragma once

#include "floor/context.h"

namespace lumo {

// Reads the command line into ctx.run. 0 on success; 1 on a fault (its
// message printed) or when there is no argument at all.
[[nodiscard]] int parse_args(Context& ctx, int argc, char** argv);

// Puts name into field (26 bytes) with the default extension ext: appended
// when the name has no '.', put in place of what follows the first '.' when
// replace is set. 1 (with its message) when the result would not fit.
[[nodiscard]] int add_ext(Context& ctx, char* field, const char* name, const char* ext,
                          bool replace);

void print_usage(Console& con);

}  // namespace lumo
