// The two results that the run's routines return. A routine that can fail
// returns a Status: ok, or failed once the failure has been reported where
// it was met. What became of a record is its Fate. Neither may be dropped.
#pragma once

#include <cstdint>

namespace lumo {

enum class [[nodiscard]] Status : uint8_t{ok, failed};

enum class [[nodiscard]] Fate : uint8_t{written, rejected};

}  // namespace lumo
