// The one routine that writes a whole block to a descriptor.
#pragma once

#include <cstddef>

namespace lumo::posix {

// Writes all n bytes at p to fd, again after a signal cut a write short;
// false when a write failed or wrote nothing.
bool write_all(int fd, const char* p, std::size_t n);

}  // namespace lumo::posix
