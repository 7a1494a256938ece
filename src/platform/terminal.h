// What the tool asks about the terminal it runs on, and the standard
// descriptors it starts with.
#pragma once

namespace lumo {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open. A run
// started with one of them closed would hand that number to the next file
// it opens, and the console would then write into that file.
void open_missing_std_fds();

// True when standard output is a terminal, so that someone watches it.
bool stdout_is_terminal();

// Chooses the console's encoding: LUMO_CONSOLE=sjis or utf-8 decides;
// otherwise UTF-8 when standard output is a terminal whose locale uses it,
// or whose locale is the plain C one (such terminals nearly all speak
// UTF-8), or names UTF-8 without being installed.
bool console_wants_utf8();

// Whether colour sequences may go out: not when NO_COLOR is set to anything
// but the empty text.
bool console_wants_color();

}  // namespace lumo
