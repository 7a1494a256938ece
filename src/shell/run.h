// The tool's entry: the command line, the banner and usage screen, and the
// run sequence from loading the definition to the exit status.
#pragma once

#include "shell/context.h"

namespace lumo {

// The whole tool on standard output; returns the exit status.
int lumo_main(int argc, char** argv);

// The run sequence on ctx (whose console may be a capture); returns the
// exit status, 0 or 1.
int run(Context& ctx, int argc, char** argv);

// Reads the command line into ctx.run. 0 on success; 1 on a fault (its
// message printed) or when there is no argument at all.
[[nodiscard]] int parse_args(Context& ctx, int argc, char** argv);

// Puts name into field (26 bytes) with the default extension ext: appended
// when the name has no '.', put in place of what follows the first '.' when
// replace is set. 1 (with its message) when the result would not fit.
[[nodiscard]] int add_ext(Context& ctx, char* field, const char* name, const char* ext,
                          bool replace);

void print_banner(Console& con);
void print_usage(Console& con);

}  // namespace lumo
