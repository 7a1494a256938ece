// What the tool asks about the terminal it runs on.
#pragma once

namespace lumo {

// True when standard output is a terminal, so that someone watches it.
bool stdout_is_terminal();

// Chooses the console's encoding: LUMO_CONSOLE=sjis or utf-8 decides;
// otherwise UTF-8 when standard output is a terminal whose locale uses it.
bool console_wants_utf8();

}  // namespace lumo
