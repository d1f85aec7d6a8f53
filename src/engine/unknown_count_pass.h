// One pass of accumulated costs of an unknown pulse count: each position m of a set, in
// ascending order, takes the first cheapest accumulated cost in m − tmax … m − tmin when
// it is below the pass's start cost (its position is the predecessor), or starts a chain.
//
// Positions m … m + tmin − 1 read only positions below m, which the pass has finished,
// so the set is taken in runs of up to tmin positions. Before a run, the positions its
// windows end at get their first minimum from the start of their block (blocks as wide
// as a window), and each completed block its first minimum from every position to its
// end; then each window is the earlier of the two minima at its ends, in a loop without
// branches.
#pragma once

#include "engine/position_set.h"

#include <cstdint>

namespace mirokel {

struct PassArrays {
    std::int32_t* accumulated;    // [N] read and written
    std::int32_t* predecessor;    // [N] written
    std::int32_t* prefixValues;   // [N] scratch: first minimum from the block start
    std::int32_t* prefixPositions;
    std::int32_t* suffixValues;   // [N] scratch: first minimum to the block end
    std::int32_t* suffixPositions;
};

void accumulatePass(const PositionSet& set, std::int32_t startCost, const std::int32_t* costs, std::int32_t tmin,
                    std::int32_t tmax, const PassArrays& arrays);

} // namespace mirokel
