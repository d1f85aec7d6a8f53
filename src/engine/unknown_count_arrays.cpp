// The passes of accumulated costs of an unknown pulse count and the offer of its chains.
#include "engine/unknown_count_arrays.h"

#include "engine/first_minimum.h"
#include "engine/kept_ends.h"
#include "engine/search_costs.h"
#include "engine/unknown_count_pass.h"

#include <algorithm>

namespace mirokel {

void UnknownCountArrays::reserve(WorkBlock& block, std::int32_t seriesSize)
{
    reserveArrays(block, arrays, static_cast<std::size_t>(seriesSize));
    reserveArrays(block, keyArrays, static_cast<std::size_t>(seriesSize));
}

void UnknownCountArrays::prepare(WorkBlock& block, std::int32_t seriesSize)
{
    // Filled before each search, or written before they are read.
    takeScratchArrays(block, *this, arrays, static_cast<std::size_t>(seriesSize));
    takeScratchArrays(block, *this, keyArrays, static_cast<std::size_t>(seriesSize));
}

void accumulateUnknownCount(const OmegaSets& sets, const MatchTable& matches, std::uint16_t row,
                            std::int32_t seriesSize, std::int32_t tmin, std::int32_t tmax, UnknownCountArrays& a)
{
    forEachUnwrittenRange(sets, seriesSize, [&](std::int32_t first, std::int32_t last) {
        std::fill(a.accumulated + first, a.accumulated + last + 1, unreachedCost);
        std::fill(a.predecessor + first, a.predecessor + last + 1, unreachedCost);
    });
    forEachPosition(*sets.firstOnly, [&](std::int32_t m) {
        a.accumulated[m] = matches.at(row, m).cost;
        a.predecessor[m] = firstPulseOnly;
    });
    const std::int32_t* costs = matches.row(row).costs;
    const PassArrays arrays{a.accumulated, a.predecessor, a.prefixKeys, a.suffixKeys};
    accumulatePass(*sets.either, 0, costs, tmin, tmax, arrays);
    accumulatePass(*sets.laterOnly, unreachedCost, costs, tmin, tmax, arrays);
}

namespace {

// The predecessor of m in a chain, or −1 where the chain starts. A position that never
// got a predecessor (its set lost an interval to a full set) also starts its chain.
std::int32_t chainPredecessor(const UnknownCountArrays& a, std::int32_t m)
{
    const std::int32_t q = a.predecessor[m];
    return q >= 0 && q < m ? q : -1;
}

// Follows predecessors from `end` back to the chain's first pulse.
void retraceUnknownCount(const UnknownCountArrays& a, std::int32_t end, ChainBuffer& chain)
{
    std::int32_t count = 0;
    for (std::int32_t m = end; m >= 0 && count < chain.capacity; m = chainPredecessor(a, m)) ++count;
    chain.size = count;
    std::int32_t m = end;
    for (std::int32_t k = count - 1; k >= 0; --k, m = chainPredecessor(a, m))
        chain.positions[k] = static_cast<std::int16_t>(m);
}

// A record of one pretender keeps the first end of the lowest measure, where that is below
// the pretender it holds: the ranking of KeptEnds with room for one, found by a search
// for the first minimum of each interval.
void offerBestUnknownCountChain(ChainsHeader& header, const PositionSet& plus, const MatchTable& matches,
                                std::uint16_t row, const UnknownCountArrays& arrays, ChainBuffer& chain)
{
    const std::int32_t* accumulated = arrays.accumulated;
    bool found = header.wPretenders > 0; // `measure` holds the one to beat
    std::int32_t measure = found ? header.distance[0] : 0;
    std::int32_t end = -1;
    forEachInterval(plus, [&](std::int32_t first, std::int32_t last) {
        if (!found) {
            found = true;
            end = first;
            measure = accumulated[first++];
        }
        const std::int32_t lower = firstMinimumBelow(accumulated, first, last, measure);
        if (lower < 0) return;
        end = lower;
        measure = accumulated[lower];
    });
    if (end < 0) return;
    retraceUnknownCount(arrays, end, chain);
    chain.describe(matches, PulseRows::single(row));
    insertPretender(header, measure, chain.pulses());
}

} // namespace

void offerUnknownCountChains(ChainsHeader& header, const PositionSet& plus, const MatchTable& matches,
                             std::uint16_t row, const UnknownCountArrays& arrays, ChainBuffer& chain)
{
    if (header.wMaxSize == 1) {
        offerBestUnknownCountChain(header, plus, matches, row, arrays, chain);
        return;
    }
    KeptEnds kept(header, arrays.keptMeasures, arrays.keptEnds);
    forEachPosition(plus, [&](std::int32_t m) { kept.offer(arrays.accumulated[m], m); });
    const std::int32_t count = kept.sortByEnd();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t m = kept.keptEnds()[k];
        retraceUnknownCount(arrays, m, chain);
        chain.describe(matches, PulseRows::single(row));
        insertPretender(header, arrays.accumulated[m], chain.pulses());
    }
}

} // namespace mirokel
