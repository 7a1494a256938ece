// The tool's entry and its run sequence, from loading the definition to the
// exit status.
#pragma once

#include "floor/context.h"

namespace lumo {

// The whole tool on standard output; returns the exit status.
int lumo_main(int argc, char** argv);

// The run sequence on ctx (whose console may be a capture); returns the
// exit status, 0 or 1.
int run(Context& ctx, int argc, char** argv);

}  // namespace lumo
