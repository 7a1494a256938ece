// The one routine that writes a whole block to a Windows handle.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>

namespace lumo::windows {

// Writes all n bytes at p to h; false when a write failed, wrote nothing, or
// was cut short after a stop request (see signals.cc).
bool write_all(HANDLE h, const char* p, std::size_t n);
// The same, with the bytes that went out (done).
bool write_all(HANDLE h, const char* p, std::size_t n, std::size_t& done);

}  // namespace lumo::windows
