// How a fault is told: its header from the message catalogue, then the
// message. Every layer that refuses something prints it through these.
#pragma once

#include "floor/context.h"

namespace lumo {

// Prints a failure: its header, then the message formatted as printf does.
void report(Context& ctx, const char* header, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The same for a message whose one "%s" is a file name or an argument: the
// name goes out as it came, never translated.
void report_name(Context& ctx, const char* header, const char* fmt, const char* name);

}  // namespace lumo
