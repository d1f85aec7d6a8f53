// The first position of the lowest value of a run below a ceiling, and the first position
// of a given value: the ends and the predecessors of the chain searches, which keep the
// first of equal values.
#pragma once

#include <cstdint>

namespace mirokel {

// The first position of the lowest value of values[from … to] below `ceiling`, or −1 when
// none is below it (or the run is empty).
std::int32_t firstMinimumBelow(const std::int32_t* values, std::int32_t from, std::int32_t to, std::int32_t ceiling);

// The first position of `target` in values[from … to], or −1 when none holds it.
std::int32_t firstEqual(const std::int32_t* values, std::int32_t from, std::int32_t to, std::int32_t target);

} // namespace mirokel
