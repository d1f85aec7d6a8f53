// The working arrays of an unknown-count search: the accumulated costs and predecessors of
// the three passes over the position sets, their scratch, and the offer of the chains that
// end in omega_plus to a chains record.
#pragma once

#include "engine/chain_buffer.h"
#include "engine/chains_header.h"
#include "engine/etalon_match.h"
#include "engine/omega_sets.h"
#include "engine/work_block.h"

#include <array>
#include <cstdint>

namespace mirokel {

// Working arrays of the three passes over N positions, and of chain retraces.
struct UnknownCountArrays {
    std::int32_t* accumulated;
    std::int32_t* predecessor;
    std::int32_t* keptMeasures; // the ends a chains record keeps, while they are ranked
    std::int32_t* keptEnds;
    std::int64_t* prefixKeys; // least keys of the passes from their block's start
    std::int64_t* suffixKeys; // least keys of the passes to their block's end

    // The arrays of N entries each, in the order they are taken.
    static constexpr std::array<std::int32_t* UnknownCountArrays::*, 4> arrays{
        &UnknownCountArrays::accumulated, &UnknownCountArrays::predecessor, &UnknownCountArrays::keptMeasures,
        &UnknownCountArrays::keptEnds};
    static constexpr std::array<std::int64_t* UnknownCountArrays::*, 2> keyArrays{
        &UnknownCountArrays::prefixKeys, &UnknownCountArrays::suffixKeys};

    static void reserve(WorkBlock& block, std::int32_t seriesSize);
    void prepare(WorkBlock& block, std::int32_t seriesSize);
};

// Accumulated costs by the three passes, each in ascending position order: first-only
// positions start chains; positions of both kinds take a predecessor only when its
// accumulated cost is negative; later-only positions take any cheaper predecessor. Own
// costs come from row `row` of the match table.
void accumulateUnknownCount(const OmegaSets& sets, const MatchTable& matches, std::uint16_t row,
                            std::int32_t seriesSize, std::int32_t tmin, std::int32_t tmax,
                            UnknownCountArrays& arrays);

// Offers the chain ending at every position of omega_plus, in ascending order, with its
// accumulated cost as measure; chains that would drop out are not built.
void offerUnknownCountChains(ChainsHeader& header, const PositionSet& plus, const MatchTable& matches,
                             std::uint16_t row, const UnknownCountArrays& arrays, ChainBuffer& chain);

} // namespace mirokel
