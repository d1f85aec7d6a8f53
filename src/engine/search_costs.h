// The sentinel costs and predecessor marks the chain and tuple searches share.
#pragma once

#include <cstdint>

namespace mirokel {

constexpr std::int32_t unreachedCost = 99'999'999;  // own and accumulated cost not (yet) set
constexpr std::int32_t noPredecessorCost = 999'999; // known count: a window without predecessor
constexpr std::int32_t noEndCost = 9'999'999;       // best measure before any end was found
constexpr std::int32_t chainStartsHere = -2;        // predecessor of a chain's first pulse
constexpr std::int32_t firstPulseOnly = -1;         // predecessor of a position that only starts chains

} // namespace mirokel
