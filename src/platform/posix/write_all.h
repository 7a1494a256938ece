// The one routine that writes a whole block to a descriptor.
#pragma once

#include <cstddef>

#include "platform/file_system.h"

namespace lumo::posix {

// write_all, telling how it ended and how many bytes went out (done).
Wrote write_out(int fd, const char* p, std::size_t n, std::size_t& done);

// Writes all n bytes at p to fd, again after a signal cut a write short;
// false when a write failed or wrote nothing. After a stop request it waits
// for room only as long as the stop's grace period lasts (false after it),
// and hands a pipe no more than PIPE_BUF bytes at a time, which a pipe takes
// whole without waiting once poll() has found room.
bool write_all(int fd, const char* p, std::size_t n);

}  // namespace lumo::posix
