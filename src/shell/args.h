// The command line: options and file names into the run settings, and the
// usage screen.
#pragma once

#include "floor/context.h"
#include "floor/result.h"

namespace lumo {

// Reads the command line into ctx.run, from left to right: options, up to
// two names, and "--", after which every argument is a name. "--help" and
// "--version" set ctx.run.task and end the reading. Failed on a fault (its
// message printed; the first ends the reading) or when there is no argument
// at all.
Status parse_args(Context& ctx, int argc, char** argv);

// Puts name into field (PATH_FIELD bytes) with the default extension ext.
// Only the last part of the path (after its last folder separator) is
// looked at: ext is appended when that part has no '.', and put in place of
// what follows its first '.' when replace is set. Failed (with its message)
// when that part would outgrow NAME_BYTES (21 bytes without a '.'), or the
// whole path the field.
Status add_ext(Context& ctx, char* field, const char* name, const char* ext, bool replace);

void print_usage(Console& con);

}  // namespace lumo
