// The banner: the version line and the credits, shown above the usage text
// and at the top of the conversion screen.
#pragma once

#include "platform/console.h"

namespace lumo {

void print_banner(Console& con);

}  // namespace lumo
