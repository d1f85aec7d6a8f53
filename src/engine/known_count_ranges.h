// The known-count search's pieces: the stored start range of every pulse, the accumulated
// costs of the pulses over their ranges, the end of the best chain and its retrace.
//
// The accumulated costs are kept over each pulse's range alone, one row per pulse laid
// end to end: row j holds the cost of pulse j at positions low[j] … high[j] as entries
// 0 … high[j] − low[j]. Their memory is the sum of the range widths, not pulses × N.
#pragma once

#include "engine/chain_buffer.h"
#include "engine/etalon_match.h"
#include "engine/window_minima.h"
#include "engine/work_block.h"
#include "model/series_header.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace mirokel {

// The stored start range of every pulse of a known count, cut to 0 … N − n.
struct PulseRanges {
    std::int32_t* low;
    std::int32_t* high;
    std::int32_t first; // lowest position of any range
    std::int32_t last;  // highest position of any range

    // The arrays of one entry per pulse, in the order they are taken.
    static constexpr std::array<std::int32_t* PulseRanges::*, 2> arrays{&PulseRanges::low, &PulseRanges::high};

    static void reserve(WorkBlock& block, std::int32_t pulses);
    void take(WorkBlock& block, std::int32_t pulses);

    // Entries of the range of pulse j (0 when it is empty), and of every range together.
    std::int32_t width(std::int32_t j) const { return std::max(0, high[j] - low[j] + 1); }
    std::size_t totalWidth(std::int32_t pulses) const;
    std::int32_t widest(std::int32_t pulses) const;

    // Points rows[j] at the entries of pulse j within `costs` (totalWidth entries).
    void layOutRows(std::int32_t pulses, std::int32_t* costs, std::int32_t** rows) const;

    // The ranges the builder stored in the series.
    void fillFromSeries(const SeriesHeader& series);
    // The ranges of K = wImpulseQuantity pulses computed from N, n and the interval bounds.
    void fillFromGeometry(const SeriesHeader& series, std::int32_t tmin, std::int32_t tmax);

private:
    void cut(std::int32_t pulses, std::int32_t lastStart);
};

// Accumulated costs of pulses 0 … K − 1 over their ranges, into rows laid out by
// layOutRows: pulse j at m costs the cheapest accumulated cost of pulse j − 1 in
// m − tmax … m − tmin (999 999 when none is lower) plus its own cost from row rowOf(j)
// of the match table. `window` needs room for the widest range.
void accumulateKnownCount(const PulseRanges& ranges, std::int32_t pulses, const MatchTable& matches,
                          const PulseRows& rowOf, std::int32_t tmin, std::int32_t tmax, std::int32_t* const* rows,
                          WindowMinima& window);

// The first position of the lowest accumulated cost of the last pulse below 9 999 999,
// or −1.
std::int32_t findKnownCountEnd(const PulseRanges& ranges, std::int32_t pulses, std::int32_t* const* rows,
                               std::int32_t& measure);

// Retraces the chain that ends at `end` into chain.positions, over the rows that
// accumulateKnownCount wrote from the same costs. The cheapest accumulated cost in the
// window of a pulse is its own accumulated cost less its cost, so the predecessor is the
// first position of the window that holds it. False when some pulse has no predecessor
// below 999 999.
bool retraceKnownCount(const PulseRanges& ranges, std::int32_t pulses, const MatchTable& matches,
                       const PulseRows& rowOf, std::int32_t end, std::int32_t tmin, std::int32_t tmax,
                       std::int32_t* const* rows, ChainBuffer& chain);

} // namespace mirokel
